// ctest-labels: concurrency
#include "platform/engine/engine_types.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/errors.h"
#include "platform/engine/animation.h"
#include "platform/engine/animator.h"
#include "platform/engine/scene_object.h"
#include "platform/engine/ui.h"
#include "platform/engine/value_types.h"
#include "platform/reflection/registry.h"

namespace Engine {
namespace {

using Net::Registry;
using Net::TypeKind;
using ::testing::ElementsAreArray;

std::vector<std::string> Names(const std::vector<const Net::Type*>& types) {
  std::vector<std::string> out;
  for (const Net::Type* t : types) out.push_back(t->FullName());
  return out;
}

std::vector<std::string> FieldNames(const Net::Type* t) {
  std::vector<std::string> out;
  for (const Net::MemberInfo* f : t->GetFields()) out.push_back(f->Name());
  return out;
}

// The first call registers; every call gives the one module, also when
// threads race for the first one.
TEST(EngineTypes, RegisteredOnceOnFirstCallFromAnyThread) {
  EXPECT_EQ(Registry::FindModule("Engine"), nullptr);
  EXPECT_EQ(Registry::FindType("Engine.Vector3"), nullptr);
  const size_t before = Registry::Modules().size();

  std::vector<const Net::Module*> got(8, nullptr);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < got.size(); ++i) threads.emplace_back([&got, i] { got[i] = &EngineTypesModule(); });
  for (auto& t : threads) t.join();
  for (const Net::Module* m : got) EXPECT_EQ(m, got[0]);

  EXPECT_EQ(&EngineTypesModule(), got[0]);
  EXPECT_EQ(Registry::Modules().size(), before + 1);
  EXPECT_EQ(Registry::FindModule("Engine"), got[0]);
  EXPECT_EQ(got[0]->Name(), "Engine");
}

TEST(EngineTypes, NamesResolveToTheirCppTypesInOrder) {
  const Net::Module& m = EngineTypesModule();
  struct Case {
    const char* name;
    const Net::Type* cpp;
    TypeKind kind;
  };
  const Case cases[] = {
      {"Engine.Vector2", Net::TypeOf<Vector2>(), TypeKind::Struct},
      {"Engine.Vector3", Net::TypeOf<Vector3>(), TypeKind::Struct},
      {"Engine.Vector4", Net::TypeOf<Vector4>(), TypeKind::Struct},
      {"Engine.Quaternion", Net::TypeOf<Quaternion>(), TypeKind::Struct},
      {"Engine.Rect", Net::TypeOf<Rect>(), TypeKind::Struct},
      {"Engine.Color", Net::TypeOf<Color>(), TypeKind::Struct},
      {"Engine.Color32", Net::TypeOf<Color32>(), TypeKind::Struct},
      {"Engine.Vector2Int", Net::TypeOf<Vector2Int>(), TypeKind::Struct},
      {"Engine.Vector3Int", Net::TypeOf<Vector3Int>(), TypeKind::Struct},
      {"Engine.RectInt", Net::TypeOf<RectInt>(), TypeKind::Struct},
      {"Engine.RectOffset", Net::TypeOf<RectOffset>(), TypeKind::Class},
      {"Engine.Object", Net::TypeOf<Object>(), TypeKind::Class},
      {"Engine.Component", Net::TypeOf<Component>(), TypeKind::Class},
      {"Engine.Behaviour", Net::TypeOf<Behaviour>(), TypeKind::Class},
      {"Engine.Script", Net::TypeOf<Script>(), TypeKind::Class},
      {"Engine.Transform", Net::TypeOf<Transform>(), TypeKind::Class},
      {"Engine.Text", Net::TypeOf<Text>(), TypeKind::Class},
      {"Engine.Scrollbar", Net::TypeOf<Scrollbar>(), TypeKind::Class},
      {"Engine.Image", Net::TypeOf<Image>(), TypeKind::Class},
      {"Engine.Animator", Net::TypeOf<Animator>(), TypeKind::Class},
      {"Engine.Animation", Net::TypeOf<Animation>(), TypeKind::Class},
      {"Engine.UpdateMode", Net::TypeOf<UpdateMode>(), TypeKind::Enum},
      {"Engine.CullingMode", Net::TypeOf<CullingMode>(), TypeKind::Enum},
      {"Engine.IKGoal", Net::TypeOf<IKGoal>(), TypeKind::Enum},
      {"Engine.IKHint", Net::TypeOf<IKHint>(), TypeKind::Enum},
      {"Engine.HumanBone", Net::TypeOf<HumanBone>(), TypeKind::Enum},
      {"Engine.WrapMode", Net::TypeOf<WrapMode>(), TypeKind::Enum},
      {"Engine.CullingType", Net::TypeOf<CullingType>(), TypeKind::Enum},
      {"Engine.PlayMode", Net::TypeOf<PlayMode>(), TypeKind::Enum},
      {"Engine.QueueMode", Net::TypeOf<QueueMode>(), TypeKind::Enum},
      {"Engine.AnimatorController", Net::TypeOf<AnimatorController>(), TypeKind::Class},
      {"Engine.Avatar", Net::TypeOf<Avatar>(), TypeKind::Class},
      {"Engine.AnimationClip", Net::TypeOf<AnimationClip>(), TypeKind::Class},
      {"Engine.StateMachineBehaviour", Net::TypeOf<StateMachineBehaviour>(), TypeKind::Class},
      {"Engine.AnimatorStateInfo", Net::TypeOf<AnimatorStateInfo>(), TypeKind::Struct},
      {"Engine.AnimatorTransitionInfo", Net::TypeOf<AnimatorTransitionInfo>(), TypeKind::Struct},
      {"Engine.ParameterKind", Net::TypeOf<ParameterKind>(), TypeKind::Enum},
      {"Engine.AnimatorControllerParameter", Net::TypeOf<AnimatorControllerParameter>(), TypeKind::Struct},
      {"Engine.AnimationState", Net::TypeOf<AnimationState>(), TypeKind::Struct},
  };
  std::vector<std::string> order;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Net::Type* t = Registry::FindType(c.name);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t, c.cpp);
    EXPECT_EQ(t->Kind(), c.kind);
    EXPECT_EQ(t->Namespace(), "Engine");
    EXPECT_EQ(t->GetModule(), &m);
    order.push_back(c.name);
  }
  EXPECT_THAT(Names(m.Types()), ElementsAreArray(order));
  EXPECT_EQ(ComponentType(), Registry::FindType("Engine.Component"));
}

// The reflection walk of a value type sees exactly its components, in the
// order the binds write them, each of the component's own type.
TEST(EngineTypes, ValueTypeFieldsInOrder) {
  EngineTypesModule();
  struct Case {
    const char* name;
    std::vector<std::string> fields;
    const char* fieldType;
  };
  const std::vector<std::string> xyzw{"x", "y", "z", "w"}, rect{"x", "y", "width", "height"}, rgba{"r", "g", "b", "a"};
  const Case cases[] = {
      {"Engine.Vector2", {"x", "y"}, "System.Single"},
      {"Engine.Vector3", {"x", "y", "z"}, "System.Single"},
      {"Engine.Vector4", xyzw, "System.Single"},
      {"Engine.Quaternion", xyzw, "System.Single"},
      {"Engine.Rect", rect, "System.Single"},
      {"Engine.Color", rgba, "System.Single"},
      {"Engine.Color32", rgba, "System.Byte"},
      {"Engine.Vector2Int", {"x", "y"}, "System.Int32"},
      {"Engine.Vector3Int", {"x", "y", "z"}, "System.Int32"},
      {"Engine.RectInt", rect, "System.Int32"},
      {"Engine.RectOffset", {"left", "right", "top", "bottom"}, "System.Int32"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Net::Type* t = Registry::FindType(c.name);
    ASSERT_NE(t, nullptr);
    EXPECT_THAT(FieldNames(t), ElementsAreArray(c.fields));
    for (const Net::MemberInfo* f : t->GetFields()) {
      EXPECT_EQ(f->MemberType()->FullName(), c.fieldType) << f->Name();
      EXPECT_TRUE(f->CanRead() && f->CanWrite()) << f->Name();
      EXPECT_FALSE(f->IsNotSerialized()) << f->Name();
      EXPECT_EQ(f->DeclaringType(), t) << f->Name();
    }
    // No property joins the walk of the serializers.
    EXPECT_TRUE(t->GetProperties(Net::kAllInstance).empty());
    EXPECT_TRUE(t->IsWireConstructible());
    EXPECT_NE(t->DefaultConstructor(), nullptr);
  }
}

double ReadNumber(const Net::Object& v) {
  switch (v.GetType()->Code()) {
    case Net::TypeCode::Single:
      return v.To<float>();
    case Net::TypeCode::Int32:
      return v.To<int32_t>();
    case Net::TypeCode::Byte:
      return v.To<uint8_t>();
    default:
      ADD_FAILURE() << v.GetType()->FullName();
      return -1;
  }
}

// Each name reads its own C++ member: a value whose components are 1, 2, 3,
// ... reads back in field order; a set through a name lands in that member.
TEST(EngineTypes, FieldsMapToTheirMembers) {
  EngineTypesModule();
  const Net::Object values[] = {
      Net::Object::Box(Vector2(1, 2)),
      Net::Object::Box(Vector3(1, 2, 3)),
      Net::Object::Box(Vector4(1, 2, 3, 4)),
      Net::Object::Box(Quaternion(1, 2, 3, 4)),
      Net::Object::Box(Rect(1, 2, 3, 4)),
      Net::Object::Box(Color(1, 2, 3, 4)),
      Net::Object::Box(Color32(1, 2, 3, 4)),
      Net::Object::Box(Vector2Int(1, 2)),
      Net::Object::Box(Vector3Int(1, 2, 3)),
      Net::Object::Box(RectInt(1, 2, 3, 4)),
      Net::Object::Box(std::make_shared<RectOffset>(1, 2, 3, 4)),
  };
  for (const Net::Object& v : values) {
    SCOPED_TRACE(v.GetType()->FullName());
    std::vector<double> got;
    for (const Net::MemberInfo* f : v.GetType()->GetFields()) got.push_back(ReadNumber(f->GetValue(v)));
    std::vector<double> want;
    for (size_t i = 0; i < got.size(); ++i) want.push_back(static_cast<double>(i + 1));
    EXPECT_EQ(got, want);
  }

  Net::Object r = Net::Object::Box(RectInt(5, 6, 7, 8));
  for (auto [name, value] : {std::pair{"x", 50}, {"y", 60}, {"width", 70}, {"height", 80}})
    r.GetType()->GetField(name)->SetValue(r, Net::Object::Box(int32_t{value}));
  EXPECT_EQ(r.To<RectInt>(), RectInt(50, 60, 70, 80));
  Net::Object c = Net::Object::Box(Color32(1, 2, 3, 4));
  c.GetType()->GetField("a")->SetValue(c, Net::Object::Box(uint8_t{255}));
  EXPECT_EQ(c.To<Color32>(), Color32(1, 2, 3, 255));
}

// Value types box by copy, compare field by field, and default to zero;
// RectOffset is a class and boxes by reference.
TEST(EngineTypes, BoxingValueTypesByCopyAndRectOffsetByReference) {
  EngineTypesModule();
  Vector3 v(1, 2, 3);
  Net::Object box = Net::Object::Box(v);
  v.x = 9;
  EXPECT_EQ(box.To<Vector3>().x, 1.0f);
  box.GetType()->GetField("y")->SetValue(box, Net::Object::Box(7.0f));
  EXPECT_EQ(box.To<Vector3>().y, 7.0f);
  EXPECT_EQ(v.y, 2.0f);

  // Equality without operator==: field by field.
  EXPECT_TRUE(Net::Object::Box(Vector3(1, 7, 3)).Equals(box));
  EXPECT_FALSE(Net::Object::Box(Vector3(1, 7, 4)).Equals(box));
  EXPECT_EQ(Net::Object::Box(Vector3(1, 7, 3)).GetHashCode(), box.GetHashCode());
  EXPECT_FALSE(Net::Object::Box(Vector2(1, 7)).Equals(Net::Object::Box(Vector3(1, 7, 0))));

  // The default value is all zeros (the quaternion too, not the identity).
  Quaternion dq = Net::TypeOf<Quaternion>()->DefaultValue().To<Quaternion>();
  EXPECT_EQ(dq.x + dq.y + dq.z + dq.w, 0.0f);
  EXPECT_TRUE(Net::TypeOf<Color>()->DefaultValue().Equals(Net::Object::Box(Color(0, 0, 0, 0))));
  EXPECT_FALSE(Net::TypeOf<Color>()->DefaultValue().Equals(Net::Object::Box(Color(0, 0, 0))));

  auto pad = std::make_shared<RectOffset>(1, 2, 3, 4);
  Net::Object ref = Net::Object::Box(pad);
  EXPECT_EQ(ref.GetType()->FullName(), "Engine.RectOffset");
  ref.GetType()->GetField("top")->SetValue(ref, Net::Object::Box(int32_t{30}));
  EXPECT_EQ(pad->top, 30);
  EXPECT_EQ(ref.To<std::shared_ptr<RectOffset>>(), pad);
  EXPECT_FALSE(ref.Equals(Net::Object::Box(std::make_shared<RectOffset>(1, 2, 30, 4))));
  EXPECT_TRUE(Net::TypeOf<RectOffset>()->DefaultValue().IsNull());
  EXPECT_TRUE(Net::Object::Box(std::shared_ptr<RectOffset>()).IsNull());
}

// A component is found by every base up to Engine.Object; each registered
// name is the object's own TypeName.
TEST(EngineTypes, ComponentsFoundByTheirBaseTypes) {
  const Net::Module& m = EngineTypesModule();
  const Net::Type* object = Registry::FindType("Engine.Object");
  const Net::Type* component = ComponentType();
  const Net::Type* behaviour = Registry::FindType("Engine.Behaviour");
  struct Case {
    std::shared_ptr<Component> instance;
    const char* base;
  };
  const Case cases[] = {
      {std::make_shared<Component>(), "Engine.Object"}, {std::make_shared<Behaviour>(), "Engine.Component"},
      {std::make_shared<Script>(), "Engine.Behaviour"}, {std::make_shared<Transform>(), "Engine.Component"},
      {std::make_shared<Text>(), "Engine.Behaviour"},   {std::make_shared<Scrollbar>(), "Engine.Behaviour"},
      {std::make_shared<Image>(), "Engine.Behaviour"},  {std::make_shared<Animator>(), "Engine.Behaviour"},
      {std::make_shared<Animation>(), "Engine.Behaviour"},
  };
  std::vector<std::string> components;
  for (const Case& c : cases) {
    const std::string name = c.instance->TypeName();
    SCOPED_TRACE(name);
    const Net::Type* t = Registry::FindType(name);
    ASSERT_NE(t, nullptr);
    components.push_back(name);
    ASSERT_NE(t->BaseType(), nullptr);
    EXPECT_EQ(t->BaseType()->FullName(), c.base);
    EXPECT_TRUE(t->IsAssignableTo(component));
    EXPECT_TRUE(t->IsAssignableTo(object));
    EXPECT_EQ(object->BaseType(), Registry::ObjectType());

    // Boxing through a base handle finds the registered most-derived type,
    // and the casts give back the same object at every level.
    Net::Object box = Net::Object::Box(c.instance);
    EXPECT_EQ(box.GetType(), t);
    EXPECT_EQ(box.To<std::shared_ptr<Component>>().get(), c.instance.get());
    EXPECT_EQ(box.To<std::shared_ptr<Object>>().get(), static_cast<Object*>(c.instance.get()));
    EXPECT_EQ(box.Is<std::shared_ptr<Behaviour>>(), t->IsAssignableTo(behaviour));
    if (t->IsAssignableTo(behaviour))
      EXPECT_EQ(box.To<std::shared_ptr<Behaviour>>().get(), dynamic_cast<Behaviour*>(c.instance.get()));
    else
      EXPECT_THROW(box.To<std::shared_ptr<Behaviour>>(), Net::InvalidCastError);
  }
  // A walk by base over the module finds exactly the components.
  std::vector<std::string> found;
  for (const Net::Type* t : m.Types())
    if (t->IsAssignableTo(component)) found.push_back(t->FullName());
  EXPECT_THAT(found, ElementsAreArray(components));
  EXPECT_FALSE(object->IsAssignableTo(component));
  EXPECT_EQ(Object().TypeName(), "Engine.Object");
}

// No engine object is made from a name a peer sent; the value types are.
// A signed bundle's template makes the UI components with CreateInstance.
TEST(EngineTypes, WireCreatesValueTypesOnlyNeverEngineObjects) {
  EngineTypesModule();
  for (const char* name : {"Engine.Object", "Engine.Component", "Engine.Behaviour", "Engine.Script", "Engine.Transform",
                           "Engine.Text", "Engine.Scrollbar", "Engine.Image", "Engine.Animator", "Engine.Animation",
                           "Engine.AnimationClip", "Engine.Avatar", "Engine.AnimatorController",
                           "Engine.AnimatorStateInfo", "Engine.HumanBone"}) {
    SCOPED_TRACE(name);
    const Net::Type* t = Registry::FindType(name);
    ASSERT_NE(t, nullptr);
    EXPECT_FALSE(t->IsWireConstructible());
    EXPECT_TRUE(Registry::CreateFromWire(name, nullptr).IsNull());
    EXPECT_TRUE(Registry::CreateFromWire(t, ComponentType()).IsNull());
    EXPECT_TRUE(Registry::CreateFromWire(t, Registry::ObjectType()).IsNull());
  }
  for (const char* name : {"Engine.Text", "Engine.Scrollbar", "Engine.Image", "Engine.Animator", "Engine.Animation"}) {
    Net::Object made = Registry::FindType(name)->CreateInstance();
    ASSERT_FALSE(made.IsNull()) << name;
    EXPECT_EQ(made.To<std::shared_ptr<Component>>()->TypeName(), name);
  }
  for (const char* name :
       {"Engine.Object", "Engine.Component", "Engine.Behaviour", "Engine.Script", "Engine.Transform"})
    EXPECT_THROW(Registry::FindType(name)->CreateInstance(), Net::InvalidOperationError) << name;

  Net::Object v = Registry::CreateFromWire("Engine.Vector3Int", nullptr);
  ASSERT_FALSE(v.IsNull());
  EXPECT_EQ(v.To<Vector3Int>(), Vector3Int());
  Net::Object pad = Registry::CreateFromWire("Engine.RectOffset", nullptr);
  ASSERT_FALSE(pad.IsNull());
  EXPECT_EQ(pad.To<std::shared_ptr<RectOffset>>()->bottom, 0);
  // A value type is no component.
  EXPECT_TRUE(Registry::CreateFromWire("Engine.Vector3", ComponentType()).IsNull());
}

}  // namespace
}  // namespace Engine
