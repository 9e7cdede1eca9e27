/*
 * Exercises reflected fields whose type wraps a value behind Get and Set. HolderType registers a
 * holder with two such fields, and both tests look their members up through it. One test moves
 * boxed plain values in and out, while the other checks the member pointer that KeepPointer stored
 * for "hp".
 */
#include <gtest/gtest.h>

#include <any>
#include <cstdint>
#include <string>

#include "platform/reflection/registry.h"

namespace Net {
namespace {

template <typename V>
class Wrapped {
 public:
  using ReflectedValue = V;
  V Get() const { return value_; }
  void Set(V v) {
    value_ = std::move(v);
    // Lets a test see that one reflected write makes exactly one Set call.
    ++sets;
  }
  int sets = 0;

 private:
  V value_{};
};

// A test mark that keeps the pointer it was given.
struct KeepPointer {
  // Returns the member pointer as it came, so a reader must any_cast to the exact type, here
  // Wrapped<int32_t> Holder::*.
  template <class T, class V>
  static std::any MakeFieldAccessor(V T::*p) {
    return p;
  }
};

struct Holder {
  Wrapped<int32_t> hp;
  Wrapped<std::string> name;
};

const Type* HolderType() {
  // The static's initializer runs once, so the module is loaded a single time whichever test calls
  // first.
  static const Type* t = [] {
    Registry::LoadModule("WrapperFieldTest", [](ModuleBuilder& m) {
      m.Type<Holder>("WrapperTest.Holder")
          .DefaultCtor()
          .Field("hp", &Holder::hp, KeepPointer{})
          .Field("name", &Holder::name);
    });
    return Registry::Find(typeid(Holder));
  }();
  return t;
}

TEST(WrapperField, ReadsAndWritesTheValueType) {
  const Type* t = HolderType();
  ASSERT_NE(t, nullptr);
  const MemberInfo* hp = t->GetField("hp");
  const MemberInfo* name = t->GetField("name");
  ASSERT_NE(hp, nullptr);
  EXPECT_EQ(hp->MemberType(), TypeOf<int32_t>());
  EXPECT_EQ(name->MemberType(), TypeOf<std::string>());

  auto h = std::make_shared<Holder>();
  Object box = Object::Box(h);
  hp->SetValue(box, Object::Box(int32_t{42}));
  EXPECT_EQ(h->hp.Get(), 42);
  EXPECT_EQ(h->hp.sets, 1);
  EXPECT_EQ(hp->GetValue(box).To<int32_t>(), 42);
  EXPECT_THROW(hp->SetValue(box, Object::Box(std::string("x"))), InvalidCastError);

  name->SetAt(h.get(), Object::Box(std::string("bob")));
  EXPECT_EQ(h->name.Get(), "bob");
  EXPECT_EQ(name->GetAt(h.get()).To<std::string>(), "bob");
}

TEST(WrapperField, KeepsTheWrapperPointer) {
  const MemberInfo* hp = HolderType()->GetField("hp");
  EXPECT_EQ((hp->FieldPointer<Holder, Wrapped<int32_t>>()), &Holder::hp);
  // Asking by the wrapped value's type instead of the declared field type yields null.
  EXPECT_EQ((hp->FieldPointer<Holder, int32_t>()), nullptr);
  auto p = std::any_cast<Wrapped<int32_t> Holder::*>(&hp->Accessor());
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(*p, &Holder::hp);
  EXPECT_EQ(hp->FieldOffset(), -1);  // not read in place
}

}  // namespace
}  // namespace Net
