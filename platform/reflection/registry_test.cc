/*
 * Exercises the type registry from registration to use: a small set of game-like types is
 * registered as one module, and the tests look those types up by name, walk their members, invoke
 * methods, box values and create instances. RegisterGame supplies the metadata, GameModule loads
 * it on the first call, and the fixture goes through GameModule before each test. Expected names,
 * orders and counts follow from the registration chains, so an edit in RegisterGame can shift
 * numbers in several tests. Two process-wide counters record constructor and load-method runs;
 * they are not reset, so tests compare them with a snapshot.
 */
#include "platform/reflection/registry.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <typeindex>

#include "platform/time/decimal.h"

namespace game {

using Net::Object;

// An aggregate, so a registration can set just the members it needs: RPC{.hash = 7} leaves cmd at
// 0.
struct RPC {
  uint8_t cmd = 0;
  uint16_t hash = 0;
};
// The MarkBase alias is what lets a search for RPC find this mark too. Move carries only Rpc{},
// yet both GetMark<RPC>() and GetMark<Rpc>() succeed on it.
struct Rpc : RPC {
  using MarkBase = RPC;
};
// Field mark that also supplies an accessor: what MakeFieldAccessor returns at registration is
// kept on the member and read back through MemberInfo::Accessor().
struct SyncVar {
  uint16_t id = 0;
  const char* hook = nullptr;
  // Made once per marked field, at registration.
  template <typename T, typename V>
  static std::any MakeFieldAccessor(V T::*p) {
    // The member pointer is captured by value, so the accessor does not depend on the registration
    // call still running. It returns a reference, so assigning through it writes the field itself.
    // The any holds exactly std::function<V&(T&)>, and a reader must name that type: for
    // Player::hp it is std::function<int32_t&(Player&)>.
    return std::function<V&(T&)>([p](T& t) -> V& { return t.*p; });
  }
};
// Empty, since only its presence is tested. It does not raise the not-serialized flag;
// Net::NotSerializedFlag does that, which is why the field `secret` is given both.
struct NonSerialized {};

// The underlying type matters to the tests: it gives the enum its type code, and a boxed Color can
// be read as int32_t but not as int64_t. No constant has the value 0.
enum class Color : int32_t { Red = 1, Blue = 2 };

struct Vec {  // no operator==: boxes compare field by field
  float x = 0, y = 0;
};

// Only Inner is registered, under the name "Game.Outer+Inner"; the part before the plus sign shows
// up in the full name but not in the simple name.
struct Outer {
  struct Inner {
    int32_t v = 0;
  };
};

template <typename T>
struct Box {
  T value{};
};

// Player lists this base second, after Unit, so a pointer to its IHandler part differs from one to
// its Unit part. That makes it a real check of the casts recorded at registration.
struct IHandler {
  virtual ~IHandler() = default;
  virtual int32_t Handle() = 0;
};

// Polymorphic through its virtual destructor, which lets a box made from a Unit pointer report the
// most-derived type. For the same reason its registered fields have no byte offset.
class Unit {
 public:
  virtual ~Unit() = default;
  int32_t id = 0;
  // Adds to id instead of assigning it, so calls accumulate and a test can tell from id whether a
  // call ran.
  void Move(int32_t x, std::string s) {
    id += x;
    last = std::move(s);
  }
  std::string last;

 protected:
  int32_t prot = 1;

 private:
  int32_t priv = 2;
  // Needed to form &Unit::prot and &Unit::priv in RegisterGame. The signature must stay the same
  // in both places, or the friendship no longer applies to that function.
  friend void RegisterGame(Net::ModuleBuilder&);
};

// Counts runs of the Player and Npc constructors; building a plain Unit does not change it.
inline int g_ctor_runs = 0;
inline int g_loads = 0;

// The main subject: one base class, one interface, two constructors, and fields of value,
// nullable, collection and generic types.
class Player : public Unit, public IHandler {
 public:
  Player() { ++g_ctor_runs; }
  explicit Player(int32_t h) : hp(h) { ++g_ctor_runs; }
  // The initial 10 is relied on: it tells the default constructor apart from the one taking a
  // number, and Handle() returns it.
  int32_t hp = 10;
  std::optional<std::string> nick;
  // Starts as a real, empty list, so an item can be added through the boxed field and then be seen
  // here.
  Net::List<int32_t> items = Net::List<int32_t>::New();
  // Starts as a null array, unlike `items`; reading it through the registry gives a null Object.
  Net::Array<Vec> path;
  Net::Dictionary<std::string, Net::List<int32_t>> bags;
  Box<int32_t> boxed;
  // Public in C++ but registered as Private: the visibility that reflection reports comes from the
  // registration, not from the C++ access level.
  int32_t secret = 0;
  Color color = Color::Red;
  int32_t GetLevel() const { return level_; }
  void SetLevel(int32_t v) { level_ = v; }
  int32_t Handle() override { return hp; }
  int32_t Add(int32_t a, int32_t b) const { return a + b; }
  // The 100 shows whether a unit arrived: Inner{4} with a null pointer gives id 4, with a real
  // unit it would give 104.
  void Place(Outer::Inner in, std::shared_ptr<Unit> u) { id = in.v + (u ? 100 : 0); }
  static void OnLoad() { ++g_loads; }

 private:
  // Not registered as a field, so reflection reaches it only through the Level and Handled
  // properties.
  int32_t level_ = 0;
};

// Serves the negative cases: it does not implement IHandler and is registered without Wire().
class Npc : public Unit {
 public:
  Npc() { ++g_ctor_runs; }
};

// Registered with Wire() all the same, so a test can show that the wire setting alone does not
// make a type creatable.
class Abstract : public Unit {
 public:
  virtual void F() = 0;
};

// The order of calls in a chain is data: member lists come back in declaration order, and the
// tests compare them in that order. Arguments after a member pointer are marks or a visibility;
// without a visibility the member counts as public.
void RegisterGame(Net::ModuleBuilder& m) {
  m.Enum<Color>("Game.Color").Value("Red", Color::Red).Value("Blue", Color::Blue);
  m.Struct<Vec>("Game.Vec").DefaultCtor().Field("x", &Vec::x).Field("y", &Vec::y);
  // Registered without DefaultCtor(), so CreateInstance() on it raises InvalidOperationError even
  // though C++ could build one.
  m.Struct<Outer::Inner>("Game.Outer+Inner").Field("v", &Outer::Inner::v);
  // The name given is that of the generic definition, with its arity after the backtick. Together
  // with Args<int32_t>() the instance becomes "Game.Box`1[System.Int32]".
  m.Struct<Box<int32_t>>("Game.Box`1").Args<int32_t>().Field("value", &Box<int32_t>::value);
  m.Interface<IHandler>("Game.IHandler");
  m.Type<Unit>("Game.Unit")
      .DefaultCtor()
      .Field("id", &Unit::id)
      .Field("last", &Unit::last)
      .Field("prot", &Unit::prot, Net::Visibility::Protected)
      .Field("priv", &Unit::priv, Net::Visibility::Private)
      .Method("Move", &Unit::Move, Rpc{});
  // Adds eight fields, two properties, three instance methods and one static method. Handled has a
  // getter only, so it cannot be written. Move is absent here and is found through Base<Unit>().
  m.Type<Player>("Game.Player")
      .Base<Unit>()
      .Interface<IHandler>()
      .DefaultCtor()
      .Ctor<int32_t>()
      .Wire()
      .Field("hp", &Player::hp, SyncVar{.id = 1, .hook = "OnHp"})
      .Field("nick", &Player::nick)
      .Field("items", &Player::items)
      .Field("path", &Player::path)
      .Field("bags", &Player::bags)
      .Field("boxed", &Player::boxed)
      .Field("secret", &Player::secret, NonSerialized{}, Net::NotSerializedFlag{}, Net::Visibility::Private)
      .Field("color", &Player::color)
      .Property("Level", &Player::GetLevel, &Player::SetLevel)
      .Property("Handled", &Player::GetLevel)
      .Method("Handle", &Player::Handle)
      .Method("Add", &Player::Add, RPC{.hash = 7})
      .Method("Place", &Player::Place)
      .Method("OnLoad", &Player::OnLoad, Net::LoadTimeMethod{}, Net::Visibility::Private);
  m.Type<Npc>("Game.Npc").Base<Unit>().DefaultCtor();
  m.Type<Abstract>("Game.Abstract").Base<Unit>().Wire();
}

// The function-local static makes the load happen once, on the first call, however many tests ask
// for it. A second load would register the same types again. Keeping a reference is fine because
// modules are never moved or freed.
const Net::Module& GameModule() {
  static const Net::Module& m = Net::Registry::LoadModule("Game", RegisterGame);
  return m;
}

class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override { GameModule(); }
};

using Net::Registry;
using Net::TypeOf;

// Keeps the order of the input, so comparing the result checks order as well as content. Works for
// fields, properties and methods alike, since it needs only Name(); the pointers must not be null.
std::vector<std::string> Names(const auto& members) {
  std::vector<std::string> out;
  for (const auto* m : members) out.push_back(m->Name());
  return out;
}

TEST_F(RegistryTest, NameForms) {
  struct Case {
    std::string full, name, ns;
    const Net::Type* expected;
  };
  // The simple name of a generic instance keeps the arity but drops the arguments, while an array
  // keeps its brackets. The namespace ends before the type's own name, whatever dots the arguments
  // contain: for the dictionary it is "System.Collections.Generic".
  const Case cases[] = {
      {"System.Int32", "Int32", "System", TypeOf<int32_t>()},
      {"System.String", "String", "System", TypeOf<std::string>()},
      {"Game.Player", "Player", "Game", TypeOf<Player>()},
      {"Game.Outer+Inner", "Inner", "Game", TypeOf<Outer::Inner>()},
      {"System.Collections.Generic.List`1[System.Int32]", "List`1", "System.Collections.Generic",
       TypeOf<Net::List<int32_t>>()},
      {"Game.Vec[]", "Vec[]", "Game", TypeOf<Net::Array<Vec>>()},
      {"System.Collections.Generic.Dictionary`2[System.String,System.Collections.Generic.List`1[System.Int32]]",
       "Dictionary`2", "System.Collections.Generic", TypeOf<Net::Dictionary<std::string, Net::List<int32_t>>>()},
      {"Game.Box`1[System.Int32]", "Box`1", "Game", TypeOf<Box<int32_t>>()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.full);
    const Net::Type* t = Registry::FindType(c.full);
    // Must be fatal, as the checks below dereference t.
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t, c.expected);
    EXPECT_EQ(t->FullName(), c.full);
    EXPECT_EQ(t->Name(), c.name);
    EXPECT_EQ(t->Namespace(), c.ns);
  }
  EXPECT_TRUE(TypeOf<Outer::Inner>()->IsNested());
  // Wrappers that only express nullability or ownership in C++ share the registered type of what
  // they wrap.
  EXPECT_EQ(TypeOf<std::optional<std::string>>(), TypeOf<std::string>());
  EXPECT_EQ(TypeOf<std::shared_ptr<Player>>(), TypeOf<Player>());
  EXPECT_EQ(Registry::FindType("Game.Missing"), nullptr);
  // Lookup by name is case-sensitive.
  EXPECT_EQ(Registry::FindType("game.player"), nullptr);
}

TEST_F(RegistryTest, KindsCodesAndGenericShape) {
  EXPECT_EQ(TypeOf<int32_t>()->Kind(), Net::TypeKind::Primitive);
  EXPECT_EQ(TypeOf<Color>()->Kind(), Net::TypeKind::Enum);
  // An enum reports the code of its underlying type; only Kind() tells it from a plain integer.
  EXPECT_EQ(TypeOf<Color>()->Code(), Net::TypeCode::Int32);
  EXPECT_EQ(TypeOf<Color>()->EnumUnderlyingType(), TypeOf<int32_t>());
  EXPECT_EQ(TypeOf<Net::Decimal>()->Code(), Net::TypeCode::Decimal);
  EXPECT_EQ(TypeOf<std::string>()->Code(), Net::TypeCode::String);
  EXPECT_EQ(TypeOf<Player>()->Code(), Net::TypeCode::Object);
  EXPECT_EQ(Registry::DBNullType()->Code(), Net::TypeCode::DBNull);
  EXPECT_EQ(Net::TypeCodeName(Net::TypeCode::UInt16), "UInt16");
  // Pins the number itself: the enumeration goes from 16 to 18, so closing the gap would change
  // this code.
  EXPECT_EQ(static_cast<int>(Net::TypeCode::String), 18);

  const Net::Type* list = TypeOf<Net::List<int32_t>>();
  EXPECT_TRUE(list->IsGenericType());
  EXPECT_EQ(list->GenericTypeDefinition(), Registry::FindType("System.Collections.Generic.List`1"));
  EXPECT_TRUE(list->GenericTypeDefinition()->IsGenericTypeDefinition());
  EXPECT_EQ(list->GenericArguments(), (std::vector<const Net::Type*>{TypeOf<int32_t>()}));
  EXPECT_EQ(list->Collection(), Net::CollectionKind::List);
  ASSERT_EQ(list->Interfaces().size(), 1u);
  EXPECT_EQ(list->Interfaces()[0]->FullName(), "System.Collections.Generic.IList`1[System.Int32]");

  const Net::Type* arr = TypeOf<Net::Array<Vec>>();
  EXPECT_TRUE(arr->IsArray());
  EXPECT_EQ(arr->ElementType(), TypeOf<Vec>());
  EXPECT_EQ(arr->Interfaces()[0]->GenericArguments()[0], TypeOf<Vec>());

  const Net::Type* box = TypeOf<Box<int32_t>>();
  ASSERT_NE(box->GenericTypeDefinition(), nullptr);
  EXPECT_EQ(box->GenericTypeDefinition()->FullName(), "Game.Box`1");
  EXPECT_EQ(box->GenericTypeDefinition()->GenericArity(), 1);
  // Definition plus arguments must lead back to the very same Type object, since types are
  // compared by pointer.
  EXPECT_EQ(Registry::FindInstance(box->GenericTypeDefinition(), std::vector<const Net::Type*>{TypeOf<int32_t>()}),
            box);

  // Instances and arrays are in no module's type list; definitions are.
  const auto& types = GameModule().Types();
  EXPECT_EQ(std::find(types.begin(), types.end(), box), types.end());
  EXPECT_EQ(std::find(types.begin(), types.end(), arr), types.end());
  EXPECT_NE(GameModule().GetType("Game.Box`1"), nullptr);
  EXPECT_EQ(TypeOf<Player>()->GetModule(), &GameModule());
  EXPECT_EQ(box->GetModule(), nullptr);

  EXPECT_EQ(TypeOf<Player>()->BaseType(), TypeOf<Unit>());
  EXPECT_EQ(TypeOf<Unit>()->BaseType(), Registry::ObjectType());
  EXPECT_EQ(TypeOf<Player>()->Interfaces(), (std::vector<const Net::Type*>{TypeOf<IHandler>()}));
  EXPECT_TRUE(TypeOf<Player>()->IsAssignableTo(TypeOf<IHandler>()));
  EXPECT_TRUE(TypeOf<Player>()->IsSubclassOf(TypeOf<Unit>()));
  EXPECT_FALSE(TypeOf<Npc>()->IsAssignableTo(TypeOf<IHandler>()));
  EXPECT_TRUE(TypeOf<Abstract>()->IsAbstract());
  EXPECT_NE(TypeOf<Player>()->Id(), TypeOf<Unit>()->Id());
  EXPECT_EQ(Registry::ById(TypeOf<Player>()->Id()), TypeOf<Player>());
}

TEST_F(RegistryTest, ModulesInLoadOrderAndDuplicates) {
  // Local structs are distinct C++ types, so registering them here cannot clash with the types of
  // the Game module.
  struct A {};
  struct B {};
  struct C {};
  auto mods = Registry::Modules();
  // A lower bound only, because other tests in the same process may have loaded more modules.
  ASSERT_GE(mods.size(), 2u);
  EXPECT_EQ(mods[0]->Name(), "System");
  EXPECT_EQ(mods[0]->GetType("System.Int32"), TypeOf<int32_t>());
  // Snapshot for two checks: the failed load must leave the generation as it was, and the two good
  // loads must raise it by one each.
  const uint64_t gen = Registry::Generation();

  // One module may not define one name twice; nothing of it is kept.
  EXPECT_THROW(Registry::LoadModule("Bad",
                                    [](Net::ModuleBuilder& m) {
                                      m.Type<C>("Dup.C");
                                      m.Type<C>("Dup.C");
                                    }),
               Net::InvalidOperationError);
  EXPECT_EQ(Registry::FindModule("Bad"), nullptr);
  EXPECT_EQ(Registry::FindType("Dup.C"), nullptr);
  EXPECT_EQ(Registry::Generation(), gen);

  const auto& a = Registry::LoadModule("ModA", [](Net::ModuleBuilder& m) { m.Type<A>("Dup.X"); });
  const auto& b = Registry::LoadModule("ModB", [](Net::ModuleBuilder& m) { m.Type<B>("Dup.X"); });
  EXPECT_EQ(Registry::Generation(), gen + 2);
  EXPECT_EQ(Registry::FindType("Dup.X"), TypeOf<A>());  // the earlier module wins
  EXPECT_EQ(b.GetType("Dup.X"), TypeOf<B>());
  EXPECT_LT(a.Index(), b.Index());
  EXPECT_EQ(Registry::Modules().back(), &b);
  EXPECT_EQ(Registry::FindModule("ModB"), &b);
}

TEST_F(RegistryTest, MemberOrderAcrossInheritance) {
  const Net::Type* p = TypeOf<Player>();
  // Own members in declaration order, then the base's; base-private left out.
  EXPECT_EQ(Names(p->GetFields(Net::kAllInstance)),
            (std::vector<std::string>{"hp", "nick", "items", "path", "bags", "boxed", "secret", "color", "id", "last",
                                      "prot"}));
  // The default flags select public instance members, so `secret` and `prot` drop out and 11 names
  // become 9.
  EXPECT_EQ(Names(p->GetFields()),
            (std::vector<std::string>{"hp", "nick", "items", "path", "bags", "boxed", "color", "id", "last"}));
  // Asked directly, Unit does show its private field; it is left out only when reached from a
  // derived type.
  EXPECT_EQ(Names(TypeOf<Unit>()->GetFields(Net::kAllInstance)),
            (std::vector<std::string>{"id", "last", "prot", "priv"}));
  EXPECT_EQ(Names(p->GetFields(Net::kAllInstance | Net::BindingFlags::DeclaredOnly)).size(), 8u);
  EXPECT_EQ(Names(p->GetProperties()), (std::vector<std::string>{"Level", "Handled"}));
  EXPECT_TRUE(p->GetProperty("Level")->CanWrite());
  EXPECT_FALSE(p->GetProperty("Handled")->CanWrite());
  EXPECT_EQ(Names(p->GetMethods()), (std::vector<std::string>{"Handle", "Add", "Place", "Move"}));
  EXPECT_EQ(Names(p->GetStaticMethods()), (std::vector<std::string>{"OnLoad"}));

  // The full walk: methods, then properties, then fields.
  auto all = p->GetMembers(Net::kAllInstance);
  // Three own methods plus the inherited Move make 4, then 2 properties, then 8 own and 3
  // inherited fields. So index 4 is the first property and index 6 the first field. The static
  // OnLoad is not counted.
  ASSERT_EQ(all.size(), 4u + 2u + 11u);
  EXPECT_EQ(all[0].method->Name(), "Handle");
  EXPECT_EQ(all[4].member->Name(), "Level");
  EXPECT_EQ(all[6].member->Name(), "hp");
  EXPECT_EQ(all.back().member->Name(), "prot");
}

TEST_F(RegistryTest, Marks) {
  const Net::Type* p = TypeOf<Player>();
  const Net::MethodInfo* move = p->GetMethod("Move");
  ASSERT_NE(move->GetMark<RPC>(), nullptr);  // an alias counts as the mark
  EXPECT_NE(move->GetMark<Rpc>(), nullptr);
  EXPECT_EQ(p->GetMethod("Add")->GetMark<RPC>()->hash, 7);
  EXPECT_EQ(p->GetMethod("Handle")->GetMark<RPC>(), nullptr);

  const Net::MemberInfo* hp = p->GetField("hp");
  ASSERT_NE(hp->GetMark<SyncVar>(), nullptr);
  EXPECT_STREQ(hp->GetMark<SyncVar>()->hook, "OnHp");
  // The pointer form of any_cast returns null on a type mismatch instead of throwing, so the next
  // check can report it.
  auto acc = std::any_cast<std::function<int32_t&(Player&)>>(&hp->Accessor());
  ASSERT_NE(acc, nullptr);
  Player pl;
  (*acc)(pl) = 42;
  EXPECT_EQ(pl.hp, 42);
  EXPECT_EQ((hp->FieldPointer<Player, int32_t>()), &Player::hp);
  // The member pointer must match exactly; a wider integer type gives null and no conversion.
  EXPECT_EQ((hp->FieldPointer<Player, int64_t>()), nullptr);

  // The default flags would not find it, as it is registered as private.
  const Net::MemberInfo* secret = p->GetField("secret", Net::kAllInstance);
  EXPECT_TRUE(secret->IsNotSerialized());
  EXPECT_TRUE(secret->GetMarks().Has(typeid(NonSerialized)));
  EXPECT_FALSE(hp->IsNotSerialized());
  EXPECT_EQ(secret->GetVisibility(), Net::Visibility::Private);
  EXPECT_NE(
      p->GetMethod("OnLoad", Net::BindingFlags::Static | Net::BindingFlags::NonPublic)->GetMark<Net::LoadTimeMethod>(),
      nullptr);
}

TEST_F(RegistryTest, ConstructorsBySignature) {
  const Net::Type* p = TypeOf<Player>();
  // Parameter types pick the constructor. The value 5 below differs from the default 10, so it
  // proves which one ran.
  const Net::ConstructorInfo* one = p->GetConstructor({TypeOf<int32_t>()});
  ASSERT_NE(one, nullptr);
  Object made = one->Invoke({Object::Box(int32_t{5})});
  EXPECT_EQ(made.GetType(), p);
  EXPECT_EQ(made.To<std::shared_ptr<Player>>()->hp, 5);
  EXPECT_EQ(p->GetConstructor({TypeOf<bool>()}), nullptr);
  EXPECT_THROW(one->Invoke({}), Net::TargetParameterCountError);
  EXPECT_EQ(p->CreateInstance().To<std::shared_ptr<Player>>()->hp, 10);
  EXPECT_THROW(TypeOf<IHandler>()->CreateInstance(), Net::InvalidOperationError);
  EXPECT_THROW(TypeOf<Outer::Inner>()->CreateInstance(), Net::InvalidOperationError);

  // A struct's constructor makes a box.
  Object v = TypeOf<Vec>()->CreateInstance();
  EXPECT_EQ(v.GetType(), TypeOf<Vec>());
}

TEST_F(RegistryTest, StrictInvokerErrors) {
  auto player = std::make_shared<Player>();
  Object target = Object::Box(player);
  const Net::MethodInfo* move = TypeOf<Player>()->GetMethod("Move");  // inherited from Unit
  // Primitives print by simple name, strings and classes by full name, and a nested type by its
  // simple name, as in "Void Place(Inner, Game.Unit)".
  EXPECT_EQ(move->SignatureText(), "Void Move(Int32, System.String)");
  EXPECT_EQ(TypeOf<Player>()->GetMethod("Place")->SignatureText(), "Void Place(Inner, Game.Unit)");
  EXPECT_EQ(TypeOf<Player>()->GetMethod("Add")->SignatureText(), "Int32 Add(Int32, Int32)");

  move->Invoke(target, {Object::Box(int32_t{3}), Object::Box("go")});
  EXPECT_EQ(player->id, 3);
  EXPECT_EQ(player->last, "go");

  EXPECT_THROW(move->Invoke(target, {Object::Box(int32_t{3})}), Net::TargetParameterCountError);
  EXPECT_THROW(move->Invoke(target, {Object::Box(int32_t{3}), Object::Box("a"), Object::Box("b")}),
               Net::TargetParameterCountError);
  EXPECT_THROW(move->Invoke(target, {Object::Box("3"), Object::Box("a")}), Net::InvalidCastError);
  // Numbers are not converted: an int64_t is refused for an int32_t parameter even when its value
  // would fit.
  EXPECT_THROW(move->Invoke(target, {Object::Box(int64_t{3}), Object::Box("a")}), Net::InvalidCastError);
  EXPECT_THROW(move->Invoke(Object(), {Object::Box(int32_t{3}), Object::Box("a")}), Net::NullReferenceError);
  EXPECT_THROW(move->Invoke(Object::Box(int32_t{1}), {Object::Box(int32_t{3}), Object::Box("a")}),
               Net::InvalidCastError);
  // The strict invoker gives a value kind its default for null.
  move->Invoke(target, {Object(), Object()});
  // The null became 0 and was added to 3. The unchanged total also shows that none of the refused
  // calls above reached Move, since one more run with 3 would have given 6.
  EXPECT_EQ(player->id, 3);

  Object sum = TypeOf<Player>()->GetMethod("Add")->Invoke(target, {Object::Box(int32_t{2}), Object::Box(int32_t{5})});
  EXPECT_EQ(sum.To<int32_t>(), 7);

  const int before = g_loads;
  // A static method ignores its target, so a null Object is accepted here, unlike for Move above.
  TypeOf<Player>()->GetStaticMethods()[0]->Invoke(Object(), std::span<const Object>());
  EXPECT_EQ(g_loads, before + 1);
}

TEST_F(RegistryTest, TypedCallsAndDelegates) {
  auto player = std::make_shared<Player>();
  Object target = Object::Box(player);
  const Net::MethodInfo* add = TypeOf<Player>()->GetMethod("Add");
  std::vector<Object> three{Object::Box(int32_t{1}), Object::Box(int32_t{2}), Object::Box("extra")};
  EXPECT_EQ(add->Call(target, three).To<int32_t>(), 3);  // more are ignored
  EXPECT_THROW(add->Call(target, std::span<const Object>(three).first(1)), Net::IndexOutOfRangeError);
  // The same null that Invoke turns into a default is an error for Call when the parameter is a
  // value kind.
  std::vector<Object> withNull{Object(), Object::Box(int32_t{2})};
  EXPECT_THROW(add->Call(target, withNull), Net::NullReferenceError);
  std::vector<Object> wrong{Object::Box(1.5), Object::Box(int32_t{2})};
  EXPECT_THROW(add->Call(target, wrong), Net::InvalidCastError);

  // Null passes for a reference parameter.
  const Net::MethodInfo* place = TypeOf<Player>()->GetMethod("Place");
  std::vector<Object> args{Object::Box(Outer::Inner{4}), Object()};
  place->Call(target, args);
  EXPECT_EQ(player->id, 4);

  auto fn = add->Bind<int32_t(int32_t, int32_t)>(target);
  EXPECT_EQ(fn(20, 22), 42);
  // The signature must be exact, return type included, and a mismatch is raised when binding, not
  // when the delegate is called.
  EXPECT_THROW(add->Bind<int64_t(int32_t, int32_t)>(target), Net::InvalidCastError);
  auto mv = TypeOf<Player>()->GetMethod("Move")->Bind<void(int32_t, std::string)>(target);
  mv(1, "x");
  // Place left id at 4 and the bound Move added 1.
  EXPECT_EQ(player->id, 5);
}

TEST_F(RegistryTest, BoxingCopiesValuesAndSharesReferences) {
  // Value kinds: the box is a copy of the value; copies of the Object share the box.
  Vec v{1, 2};
  Object box = Object::Box(v);
  // Copying the Object does not copy the boxed value, so the write through `alias` below is
  // visible through `box`, while the local `v` keeps its 1.
  Object alias = box;
  TypeOf<Vec>()->GetField("x")->SetValue(alias, Object::Box(9.0f));
  EXPECT_EQ(box.To<Vec>().x, 9.0f);
  EXPECT_EQ(v.x, 1.0f);
  // The literal 9.0 is a double and the field a float. The refused write leaves the box unchanged,
  // as the comparison with {9, 2} then confirms.
  EXPECT_THROW(TypeOf<Vec>()->GetField("x")->SetValue(box, Object::Box(9.0)), Net::InvalidCastError);
  EXPECT_TRUE(box.Equals(Object::Box(Vec{9, 2})));  // field by field
  EXPECT_EQ(box.GetHashCode(), Object::Box(Vec{9, 2}).GetHashCode());
  EXPECT_FALSE(box.Equals(Object::Box(Vec{9, 3})));

  // Classes: by shared reference, most-derived type, identity equality.
  auto player = std::make_shared<Player>();
  Object asUnit = Object::Box(std::shared_ptr<Unit>(player));
  EXPECT_EQ(asUnit.GetType(), TypeOf<Player>());
  // Starts from a different pointer than asUnit but must end up as the same instance, or the
  // equality and hash checks below would fail.
  Object asHandler = Object::Box(std::shared_ptr<IHandler>(player));
  EXPECT_EQ(asHandler.GetType(), TypeOf<Player>());
  EXPECT_TRUE(asUnit.Equals(asHandler));
  EXPECT_EQ(asUnit.GetHashCode(), asHandler.GetHashCode());
  EXPECT_FALSE(asUnit.Equals(Object::Box(std::make_shared<Player>())));
  EXPECT_EQ(asHandler.To<std::shared_ptr<Unit>>().get(), static_cast<Unit*>(player.get()));
  // Must come before the write of 77, as it expects the initial hp.
  EXPECT_EQ(asUnit.To<std::shared_ptr<IHandler>>()->Handle(), 10);
  TypeOf<Player>()->GetField("hp")->SetValue(asUnit, Object::Box(int32_t{77}));
  EXPECT_EQ(player->hp, 77);
  EXPECT_THROW(asUnit.To<std::shared_ptr<Npc>>(), Net::InvalidCastError);
  // Same mismatch as the line above, but As reports it as null where To throws.
  EXPECT_EQ(asUnit.As<std::shared_ptr<Npc>>(), nullptr);
  EXPECT_EQ(Object().To<std::shared_ptr<Unit>>(), nullptr);
  // Members declared on the base work through the derived box.
  EXPECT_EQ(TypeOf<Unit>()->GetField("id")->GetValue(asHandler).To<int32_t>(), 0);

  // Lists and arrays by shared reference.
  Object items = TypeOf<Player>()->GetField("items")->GetValue(asUnit);
  TypeOf<Net::List<int32_t>>()->AddItem(items, Object::Box(int32_t{5}));
  EXPECT_EQ(player->items.Count(), 1);
  EXPECT_TRUE(items.Equals(Object::Box(player->items)));
  EXPECT_TRUE(TypeOf<Player>()->GetField("path")->GetValue(asUnit).IsNull());
}

TEST_F(RegistryTest, ToAndAsWithEnumsAndNull) {
  // Holds Blue, so the number read from it below is 2.
  Object red = Object::Box(Color::Blue);
  EXPECT_EQ(red.To<Color>(), Color::Blue);
  EXPECT_EQ(red.To<int32_t>(), 2);  // enum -> underlying
  EXPECT_EQ(Object::Box(int32_t{1}).To<Color>(), Color::Red);
  EXPECT_THROW(red.To<int64_t>(), Net::InvalidCastError);
  EXPECT_THROW(Object::Box(int32_t{1}).To<int64_t>(), Net::InvalidCastError);
  // Equal width is not enough: a change of signedness is refused as well.
  EXPECT_THROW(Object::Box(int32_t{1}).To<uint32_t>(), Net::InvalidCastError);
  EXPECT_THROW(Object().To<int32_t>(), Net::NullReferenceError);
  // A plain std::string cannot express null, so this throws; asking for an optional, as below,
  // gives nullopt.
  EXPECT_THROW(Object().To<std::string>(), Net::NullReferenceError);
  EXPECT_EQ(Object().To<std::optional<std::string>>(), std::nullopt);
  EXPECT_EQ(Object::Box(int32_t{1}).As<int64_t>(), std::nullopt);
  EXPECT_EQ(Object::Box(int32_t{1}).As<int32_t>(), 1);
  EXPECT_EQ(Object().As<int32_t>(), std::nullopt);

  EXPECT_TRUE(Object::Box(std::optional<std::string>()).IsNull());
  EXPECT_EQ(Object::Box(std::optional<std::string>("a")).To<std::string>(), "a");
  EXPECT_TRUE(Object::Box("x").Equals(Object::Box(std::string("x"))));  // strings by value
  EXPECT_EQ(Object::Box("x").GetHashCode(), Object::Box(std::string("x")).GetHashCode());
  EXPECT_FALSE(Object::Box(int32_t{1}).Equals(Object::Box(int64_t{1})));
  // An enum converts to its underlying type but does not equal it: both sides hold 2 here, yet
  // their types differ.
  EXPECT_FALSE(Object::Box(int32_t{2}).Equals(red));
  EXPECT_TRUE(Object::Box(TypeOf<Player>()).Equals(Object::Box(TypeOf<Player>())));
  EXPECT_EQ(Object::Box(TypeOf<Player>()).To<const Net::Type*>(), TypeOf<Player>());
  EXPECT_EQ(Object::Box(TypeOf<Player>()).GetType(), Registry::TypeType());

  // A field of a value kind set to null takes its default; nullable fields take null.
  auto player = std::make_shared<Player>();
  Object target = Object::Box(player);
  TypeOf<Player>()->GetField("hp")->SetValue(target, Object());
  // Null gives the type's default of 0, not the 10 from the member initializer.
  EXPECT_EQ(player->hp, 0);
  // Set first, because nick starts out empty and the reset below would otherwise prove nothing.
  player->nick = "n";
  TypeOf<Player>()->GetField("nick")->SetValue(target, Object());
  EXPECT_EQ(player->nick, std::nullopt);
  TypeOf<Player>()->GetField("color")->SetValue(target, Object::Box(int32_t{2}));
  EXPECT_EQ(player->color, Color::Blue);
  EXPECT_THROW(TypeOf<Player>()->GetField("hp")->SetValue(target, Object::Box("1")), Net::InvalidCastError);
  EXPECT_THROW(TypeOf<Player>()->GetProperty("Handled")->SetValue(target, Object::Box(int32_t{1})), Net::ArgumentError);
  TypeOf<Player>()->GetProperty("Level")->SetValue(target, Object::Box(int32_t{4}));
  EXPECT_EQ(player->GetLevel(), 4);
}

TEST_F(RegistryTest, WireCreationRefusedBeforeAnyConstructor) {
  // Taken before the refusals, so the check after them shows that no counted constructor ran for a
  // refused name. The one accepted request then adds exactly 1, because the Unit base does not
  // count.
  const int before = g_ctor_runs;
  EXPECT_TRUE(Registry::CreateFromWire("Game.Npc", TypeOf<Unit>()).IsNull());       // not wire-constructible
  EXPECT_TRUE(Registry::CreateFromWire("Game.Player", TypeOf<Npc>()).IsNull());     // wrong base
  EXPECT_TRUE(Registry::CreateFromWire("Game.Abstract", TypeOf<Unit>()).IsNull());  // abstract
  EXPECT_TRUE(Registry::CreateFromWire("Game.Nope", nullptr).IsNull());
  EXPECT_EQ(g_ctor_runs, before);
  Object made = Registry::CreateFromWire("Game.Player", TypeOf<IHandler>());
  EXPECT_EQ(made.GetType(), TypeOf<Player>());
  EXPECT_EQ(g_ctor_runs, before + 1);
}

TEST_F(RegistryTest, CollectionsDefaultsConstantsAndText) {
  const Net::Type* arr = TypeOf<Net::Array<Vec>>();
  // For an array the argument is the length, so indexes 0 to 2 exist and 3 is the first one out of
  // range.
  Object a = arr->MakeCollection(3);
  EXPECT_EQ(arr->Count(a), 3);
  arr->SetItem(a, 1, Object::Box(Vec{5, 6}));
  EXPECT_EQ(arr->GetItem(a, 1).To<Vec>().y, 6.0f);
  EXPECT_THROW(arr->GetItem(a, 3), Net::IndexOutOfRangeError);
  EXPECT_THROW(arr->AddItem(a, Object::Box(Vec{})), Net::NotSupportedError);

  const Net::Type* dict = TypeOf<Net::Dictionary<std::string, Net::List<int32_t>>>();
  // For a dictionary the argument is a capacity, so it starts empty and holds one pair after the
  // AddPair below.
  Object d = dict->MakeCollection(0);
  dict->AddPair(d, Object::Box("k"), Object::Box(Net::List<int32_t>{1, 2}));
  auto pairs = dict->Pairs(d);
  ASSERT_EQ(pairs.size(), 1u);
  EXPECT_EQ(pairs[0].first.To<std::string>(), "k");
  EXPECT_EQ(pairs[0].second.To<Net::List<int32_t>>().Count(), 2);
  // The type the operation is called on decides: `d` is a dictionary, but Player has no collection
  // operations.
  EXPECT_THROW(TypeOf<Player>()->Count(d), Net::NotSupportedError);

  EXPECT_EQ(TypeOf<int32_t>()->DefaultValue().To<int32_t>(), 0);
  EXPECT_EQ(TypeOf<Vec>()->DefaultValue().To<Vec>().x, 0.0f);
  EXPECT_TRUE(TypeOf<Player>()->DefaultValue().IsNull());
  EXPECT_TRUE(TypeOf<std::string>()->DefaultValue().IsNull());

  EXPECT_EQ(*TypeOf<Color>()->ConstantName(Object::Box(int32_t{2})), "Blue");
  // A number without a constant gives a null pointer, so callers must check before dereferencing
  // as the line above does.
  EXPECT_EQ(TypeOf<Color>()->ConstantName(int64_t{3}), nullptr);

  EXPECT_EQ(Net::ToText(Color::Blue), "Blue");
  // An array prints its type name, not its elements.
  EXPECT_EQ(Net::ToText(Net::Array<Vec>(1)), "Game.Vec[]");
  EXPECT_EQ(Object::Box(Color::Red).ToString(), "Red");
  EXPECT_EQ(Object::Box(std::make_shared<Npc>()).ToString(), "Game.Npc");
  EXPECT_EQ(Object::Box(int32_t{-5}).ToString(), "-5");
  EXPECT_EQ(Object().ToString(), "");
  EXPECT_EQ(TypeOf<Player>()->GetField("hp")->ToString(), "Int32 hp");
}

TEST_F(RegistryTest, FieldOffsetsForInPlaceAccess) {
  const Net::MemberInfo* y = TypeOf<Vec>()->GetField("y");
  ASSERT_NE(y, nullptr);
  EXPECT_EQ(y->FieldOffset(), static_cast<int32_t>(offsetof(Vec, y)));
  EXPECT_EQ(y->FieldCppType(), std::type_index(typeid(float)));
  Vec v{1.0f, 2.5f};
  // Reads the field in place, without boxing: the start of the struct plus the offset must land on
  // y, hence 2.5.
  EXPECT_EQ(*reinterpret_cast<const float*>(reinterpret_cast<const char*>(&v) + y->FieldOffset()), 2.5f);
  // Properties and fields of polymorphic types have none.
  EXPECT_EQ(TypeOf<Player>()->GetProperty("Level")->FieldOffset(), -1);
  EXPECT_EQ(TypeOf<Unit>()->GetField("id")->FieldOffset(), -1);
  EXPECT_EQ(TypeOf<Unit>()->GetField("id")->FieldCppType(), std::type_index(typeid(void)));
}

}  // namespace game
