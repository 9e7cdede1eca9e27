/*
 * Checks that the registered module agrees with the C++ structs in names, order, kind,
 * constructors and live property access. Each test calls MathTypesModule() itself before it looks
 * anything up, so none depends on another having run.
 */
#include "runtime/math/math_types.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/reflection/registry.h"
#include "runtime/math/color.h"
#include "runtime/math/color32.h"
#include "runtime/math/quaternion.h"
#include "runtime/math/rect.h"
#include "runtime/math/vector2.h"
#include "runtime/math/vector3.h"
#include "runtime/math/vector4.h"

namespace Net {
namespace {

// Fields come first, then properties, so the Rect row lists its m_ names ahead of x, y, width and
// height.
std::vector<std::string> MemberNames(const Type* t) {
  std::vector<std::string> out;
  for (const MemberInfo* f : t->GetFields()) out.push_back(f->Name());
  for (const MemberInfo* p : t->GetProperties()) out.push_back(p->Name());
  return out;
}

TEST(MathTypesTest, RegistersTheSevenTypesWithTheirMembersInOrder) {
  const Module& m = MathTypesModule();
  EXPECT_EQ(&m, &MathTypesModule());
  EXPECT_EQ(m.Name(), "Brennick.Math");
  struct Row {
    const Type* type;
    const char* name;
    std::vector<std::string> members;
  };
  const Row rows[] = {
      {TypeOf<Vector2>(), "Net.Vector2", {"x", "y"}},
      {TypeOf<Vector3>(), "Net.Vector3", {"x", "y", "z"}},
      {TypeOf<Vector4>(), "Net.Vector4", {"x", "y", "z", "w"}},
      {TypeOf<Quaternion>(), "Net.Quaternion", {"x", "y", "z", "w"}},
      {TypeOf<Rect>(), "Net.Rect", {"m_XMin", "m_YMin", "m_Width", "m_Height", "x", "y", "width", "height"}},
      {TypeOf<Color>(), "Net.Color", {"r", "g", "b", "a", "hex"}},
      {TypeOf<Color32>(), "Net.Color32", {"r", "g", "b", "a", "hex"}},
  };
  // An ASSERT, because the loop indexes m.Types() by row and a shorter list would be read past its
  // end.
  ASSERT_EQ(m.Types().size(), std::size(rows));
  for (size_t i = 0; i < std::size(rows); ++i) {
    // Stops before the null pointer would be dereferenced below.
    ASSERT_NE(rows[i].type, nullptr) << rows[i].name;
    EXPECT_EQ(m.Types()[i], rows[i].type);
    EXPECT_EQ(rows[i].type->FullName(), rows[i].name);
    EXPECT_EQ(rows[i].type->Kind(), TypeKind::Struct) << rows[i].name;
    EXPECT_TRUE(rows[i].type->IsWireConstructible()) << rows[i].name;
    EXPECT_NE(rows[i].type->DefaultConstructor(), nullptr) << rows[i].name;
    EXPECT_EQ(MemberNames(rows[i].type), rows[i].members) << rows[i].name;
  }
}

TEST(MathTypesTest, RectPropertiesReadAndWriteThroughTheRegistry) {
  MathTypesModule();
  const Type* t = TypeOf<Rect>();
  // The rectangle is a temporary, so the writes land in the box and have to be read back from it
  // at the end.
  Object box = Object::Box(Rect(1, 2, 3, 4));
  const char* names[] = {"x", "y", "width", "height"};
  for (int i = 0; i < 4; ++i) {
    const MemberInfo* p = t->GetProperty(names[i]);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->CanRead() && p->CanWrite());
    // The rectangle starts as 1, 2, 3, 4, so property i reads i + 1; it is then set to 10 + i, a
    // value no property started with.
    EXPECT_EQ(p->GetValue(box).To<float>(), static_cast<float>(i + 1));
    p->SetValue(box, Object::Box(10.0f + static_cast<float>(i)));
  }
  // Read through the raw fields rather than the accessors, which shows that the setters reached
  // the real storage.
  const Rect r = box.To<Rect>();
  EXPECT_EQ(r.m_XMin, 10.0f);
  EXPECT_EQ(r.m_YMin, 11.0f);
  EXPECT_EQ(r.m_Width, 12.0f);
  EXPECT_EQ(r.m_Height, 13.0f);
}

TEST(MathTypesTest, EngineModuleComesFirst) {
  MathTypesModule();
  std::vector<std::string> names;
  for (const Module* m : Registry::Modules()) names.push_back(m->Name());
  // Guards the three index reads below; more modules may follow.
  ASSERT_GE(names.size(), 3u);
  EXPECT_EQ(names[0], "System");
  EXPECT_EQ(names[1], "Engine");
  EXPECT_EQ(names[2], "Brennick.Math");
}

}  // namespace
}  // namespace Net
