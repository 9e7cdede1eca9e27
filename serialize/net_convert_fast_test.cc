/*
 * Checks a codec that writes each model parameter as an index into a type table followed by its
 * body, and looks the type up again by that index when decoding. The table is static state shared
 * by the tests, so the fixture resets it around each one and new types start at index 79. Some
 * tests compare exact bytes or compare with NetConvertBinary, whose table has to give the same
 * numbers. Others drive registration, encoding and decoding into failure, then check what remains
 * in the tables, the buffer pool, the result and the error log.
 */
#include "serialize/net_convert_fast.h"

#include <gtest/gtest.h>

#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "runtime/buffers/buffer_pool.h"
#include "runtime/logging/n_debug.h"
#include "runtime/math/vector3.h"
#include "serialize/net_convert_binary.h"
#include "serialize/serialize_settings.h"
#include "serialize/testdata/clone_types.h"
#include "serialize/testdata/test_support.h"

namespace Net::Serialize {
namespace {

using CloneTest::Hero;
using CloneTest::Item;
using CloneTest::Node;
using Share::FuncData;
using Share::RpcHash;
using Share::RPCModel;

std::vector<uint8_t> Bytes(const Net::Array<uint8_t>& a) {
  // A null array becomes an empty vector, so callers can compare or test for empty without a null
  // check.
  return a.IsNull() ? std::vector<uint8_t>() : std::vector<uint8_t>(a.begin(), a.end());
}

// Segments waiting in the class of BufferPool::Take().
int32_t PoolWaiting() {
  // The stacks are shared, so the count is read under the pool's own lock.
  std::lock_guard<std::recursive_mutex> lock(System::BufferPool::SyncRoot());
  return System::BufferPool::STACKS()[System::BufferPool::ClassIndex(System::BufferPool::Size())].Count();
}

// 200 distinct registered types, for filling the table.
template <int N>
struct Filler {
  int32_t v = N;
};
template <int... N>
void RegisterFillers(ModuleBuilder& m, std::integer_sequence<int, N...>) {
  (m.Type<Filler<N>>("Fill.T" + std::to_string(N)).DefaultCtor(), ...);
}
std::vector<const Type*> Fillers() {
  // The static local loads the module on the first call only; later calls get the same types.
  static const Module& m = Registry::LoadModule("Brennick.Serialize.FastFill", [](ModuleBuilder& b) {
    RegisterFillers(b, std::make_integer_sequence<int, 200>());
  });
  return m.Types();
}

// Init runs both before and after each test, so registrations neither leak in from earlier code
// nor out to later tests.
class NetConvertFastTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CloneTest::CloneTestTypesModule();
    NetConvertFast::Init();
  }
  void TearDown() override { NetConvertFast::Init(); }

  // A func of nullopt makes a model without a name, which the payload then identifies by its hash
  // alone.
  static RPCModel Model(std::optional<std::string> func, uint16_t hash, std::vector<Object> pars) {
    return RPCModel(0, std::move(func), Net::Array<Object>::FromVector(std::move(pars)), false, true, RpcHash(hash));
  }

  // gtest builds a new fixture for each test, so line counts start at zero unless the test itself
  // decodes several times.
  Testing::ErrorLog log_;
};

TEST_F(NetConvertFastTest, BuiltInTableIsNetConvertBinarys) {
  EXPECT_EQ(NetConvertFast::Types().size(), 79u);
  EXPECT_EQ(NetConvertFast::Types1().size(), 79u);
  // Checks both directions, index to type and type to index, because encoding needs one and
  // decoding the other.
  for (uint16_t i = 0; i < 79; ++i) {
    const Type* t = NetConvertBinary::IndexToType(i);
    ASSERT_NE(t, nullptr) << i;
    EXPECT_EQ(NetConvertFast::GetTypeHash(i), t) << i;
    EXPECT_EQ(NetConvertFast::GetTypeHash(t), i) << t->FullName();
  }
  // The loop only proves that the two converters agree; these fixed numbers would also catch both
  // tables shifting together.
  EXPECT_EQ(NetConvertFast::GetTypeHash(TypeOf<int32_t>()), 1);
  EXPECT_EQ(NetConvertFast::GetTypeHash(Registry::DBNullType()), 15);
  EXPECT_EQ(NetConvertFast::GetTypeHash(TypeOf<Net::Vector3>()), 63);
}

// A value of each built-in type, for the byte-identity table.
Object Sample(const Type* t) {
  if (t == Registry::StringType()) return Object::Box(std::string("s"));
  if (t == Registry::TypeType()) return Object::Box(TypeOf<int32_t>());
  if (t->IsArray()) {
    Object a = t->MakeCollection(2);
    // Only slot 1 is filled, so the encoders meet an untouched element as well as a set one. The
    // call recurses for the element's type.
    t->SetItem(a, 1, Sample(t->ElementType()));
    return a;
  }
  if (t->Collection() == CollectionKind::List) {
    Object l = t->MakeCollection(2);
    t->AddItem(l, Sample(t->GenericArguments().front()));
    return l;
  }
  if (t == TypeOf<int32_t>()) return Object::Box(int32_t{-5});
  if (t == TypeOf<Net::Vector3>()) return Object::Box(Net::Vector3(1.5f, 0, 2));
  return t->DefaultValue();
}

TEST_F(NetConvertFastTest, BuiltInParametersAreByteIdenticalToSerializeModel) {
  for (uint16_t i = 0; i < 79; ++i) {
    const Type* t = NetConvertBinary::IndexToType(i);
    // The DBNull entry stands for a null parameter, so it is tested with a null object instead of
    // a sample.
    const Object value = t == Registry::DBNullType() ? Object() : Sample(t);
    // The trailing 3 guards the boundary: if the first body were read too long or too short, this
    // int would not come back.
    const RPCModel model = Model("Cast", 9, {value, Object::Box(int32_t{3})});
    const auto binary = Bytes(NetConvertBinary::SerializeModel(model, false));
    // Every built-in type has a body.
    ASSERT_FALSE(binary.empty()) << t->FullName();
    const auto fast = Bytes(NetConvertFast::Serialize(model, false));
    EXPECT_EQ(fast, binary) << t->FullName();
    const auto arr = Net::Array<uint8_t>::FromVector(fast);
    FuncData back = NetConvertFast::Deserialize(arr, 0, arr.Length(), false);
    // Decoding agrees with NetConvertBinary's (neither can make a System.Type).
    const FuncData ref = NetConvertBinary::DeserializeModel(arr, 0, arr.Length(), false, true);
    ASSERT_EQ(back.error, ref.error) << t->FullName();
    // Only System.Type may fail here, and a failed result is not examined further.
    if (back.error) {
      EXPECT_EQ(t, Registry::TypeType());
      continue;
    }
    EXPECT_EQ(back.name, "Cast");
    EXPECT_EQ(back.hash, 9);
    ASSERT_EQ(back.pars.Length(), 2) << t->FullName();
    EXPECT_EQ(back.pars[0].GetType(), value.GetType()) << t->FullName();
    EXPECT_EQ(back.pars[1].To<int32_t>(), 3);
  }
}

// In the first payload 0x01 marks a name, 0x02 0x01 0x00 is its prefix and 0x41 is "A"; then 0x01
// 0x01 is type index 1 and 0x01 0x00 the int 0. A hash of 0 takes no bytes. In the second, 0x02
// marks a hash, stored low byte first, and 0x0F is index 15 for null.
TEST_F(NetConvertFastTest, EdgeCasePayloads) {
  // Name "A", hash 0, the int 0.
  EXPECT_EQ(Bytes(NetConvertFast::Serialize(Model("A", 0, {Object::Box(int32_t{0})}))),
            (std::vector<uint8_t>{0x01, 0x02, 0x01, 0x00, 0x41, 0x01, 0x01, 0x01, 0x00}));
  // Null and a hash without a name.
  EXPECT_EQ(Bytes(NetConvertFast::Serialize(Model(std::nullopt, 0x1234, {Object()}))),
            (std::vector<uint8_t>{0x02, 0x02, 0x34, 0x12, 0x01, 0x0F}));
  const auto nulls = Net::Array<uint8_t>{0x02, 0x02, 0x34, 0x12, 0x01, 0x0F};
  FuncData d = NetConvertFast::Deserialize(nulls, 0, nulls.Length());
  EXPECT_FALSE(d.error);
  EXPECT_EQ(d.name, std::nullopt);
  EXPECT_EQ(d.hash, 0x1234);
  ASSERT_EQ(d.pars.Length(), 1);
  EXPECT_TRUE(d.pars[0].IsNull());
}

TEST_F(NetConvertFastTest, RegisteredParameterWithUnregisteredNestedTypes) {
  // Hero is registered here only; its Item, Bag and Stats members nowhere.
  NetConvertFast::AddSerializeType<std::shared_ptr<Hero>>();
  // The built-in types take 0 to 78, so the first added type gets 79.
  EXPECT_EQ(NetConvertFast::GetTypeHash(TypeOf<Hero>()), 79);
  auto hero = std::make_shared<Hero>();
  hero->id = 8;
  hero->name = "Bo";
  auto item = std::make_shared<Item>();
  item->name = "sword";
  // The null element checks that a gap inside an array keeps its place and stays null.
  hero->items = Net::Array<std::shared_ptr<Item>>{item, nullptr};
  // The same item also sits in the array. The checks compare its name in both places and do not
  // ask for one shared object after decoding.
  hero->bag->first = item;
  hero->stats.hp = 30;
  const auto payload = NetConvertFast::Serialize(Model("Join", 0, {Object::Box(hero), Object::Box(std::string("x"))}));
  FuncData d = NetConvertFast::Deserialize(payload, 0, payload.Length());
  ASSERT_FALSE(d.error);
  ASSERT_EQ(d.pars.Length(), 2);
  auto back = d.pars[0].To<std::shared_ptr<Hero>>();
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->id, 8);
  EXPECT_EQ(back->name, "Bo");
  ASSERT_EQ(back->items.Length(), 2);
  EXPECT_EQ(back->items[0]->name, "sword");
  EXPECT_EQ(back->items[1], nullptr);
  EXPECT_EQ(back->bag->first->name, "sword");
  EXPECT_EQ(back->stats.hp, 30);
  EXPECT_EQ(d.pars[1].To<std::string>(), "x");
}

TEST_F(NetConvertFastTest, RegistrationFailuresLeaveBothTables) {
  NetConvertFast::AddSerializeType<std::shared_ptr<Item>>();
  try {
    NetConvertFast::AddSerializeType<std::shared_ptr<Item>>();
    FAIL() << "no raise";
  } catch (const GeneralError& e) {
    EXPECT_EQ(e.Message(), "已经添加Game.Item键，不需要添加了!");
  }
  // 79 built-in types plus Item make 80; the refused repeat changed neither direction of the
  // table.
  EXPECT_EQ(NetConvertFast::Types().size(), 80u);
  EXPECT_EQ(NetConvertFast::Types1().size(), 80u);

  // Fill to 256 with any other registered types, and keep one more.
  std::vector<const Type*> others = Fillers();
  // Takes 177 of the 200 fillers: 176 fill indices 80 to 255, and the last is held back for the
  // overflow check.
  others.resize(256 - 80 + 1);
  const Type* extra = others.back();
  others.pop_back();
  for (const Type* t : others) NetConvertFast::AddSerializeType(t);
  EXPECT_EQ(NetConvertFast::GetTypeHash(TypeOf<Item>()), 79);
  EXPECT_EQ(NetConvertFast::GetTypeHash(others.back()), 255);
  // The 257th wraps to index 0, which is taken.
  EXPECT_THROW(NetConvertFast::AddSerializeType(extra), ArgumentError);
  EXPECT_EQ(NetConvertFast::Types().size(), 256u);
  EXPECT_EQ(NetConvertFast::Types1().size(), 256u);
  // Index 0 still gives its first owner, so the failed add did not overwrite it.
  EXPECT_EQ(NetConvertFast::GetTypeHash(uint16_t{0}), TypeOf<int16_t>());
  // Looking up an unregistered type raises, while looking up an unknown index returns null.
  EXPECT_THROW(NetConvertFast::GetTypeHash(extra), IOError);
  EXPECT_THROW(NetConvertFast::AddSerializeType(nullptr), ArgumentNullError);
}

TEST_F(NetConvertFastTest, ModuleOrderAndWhereRegistrationStops) {
  const Module& m = CloneTest::CloneTestTypesModule();
  NetConvertFast::AddNameSpaceTypes(&m, "Fast.A");
  NetConvertFast::AddNameSpaceTypes(&m, "Fast.B");
  // In the module's order; the abstract Fast.A.Shape is left out.
  EXPECT_EQ(NetConvertFast::GetTypeHash(TypeOf<Fast::A::One>()), 79);
  EXPECT_EQ(NetConvertFast::GetTypeHash(TypeOf<Fast::A::Three>()), 80);
  // Numbers follow the order of the calls: Fast.A had already taken 79 and 80.
  EXPECT_EQ(NetConvertFast::GetTypeHash(TypeOf<Fast::B::Two>()), 81);
  EXPECT_EQ(NetConvertFast::GetTypeHash(TypeOf<Fast::B::Four>()), 82);
  EXPECT_FALSE(NetConvertFast::Types1().contains(TypeOf<Fast::A::Shape>()));

  // The whole module: every concrete type in order, up to the first one
  // already registered (Fast.A.One), which raises.
  std::vector<const Type*> expected;
  for (const Type* t : m.Types()) {
    if (t == TypeOf<Fast::A::One>()) break;
    if (!t->IsAbstract()) expected.push_back(t);
  }
  // With nothing ahead of Fast.A.One the loop below would check nothing and still pass.
  ASSERT_FALSE(expected.empty());
  EXPECT_THROW(NetConvertFast::AddAssembly(&m), GeneralError);
  // 83 is the 79 built-in types plus the four added above. Types registered before the raise stay;
  // nothing is rolled back.
  ASSERT_EQ(NetConvertFast::Types().size(), 83u + expected.size());
  for (size_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ(NetConvertFast::GetTypeHash(static_cast<uint16_t>(83 + i)), expected[i]) << i;
  // A namespace with a registered type stops there too.
  NetConvertFast::Init();
  // Three takes 79 first. The namespace call then adds One at 80 and raises on reaching Three,
  // which leaves 81 entries.
  NetConvertFast::AddSerializeType<std::shared_ptr<Fast::A::Three>>();
  EXPECT_THROW(NetConvertFast::AddNameSpaceTypes(&m, "Fast.A"), GeneralError);
  EXPECT_EQ(NetConvertFast::GetTypeHash(TypeOf<Fast::A::One>()), 80);
  EXPECT_EQ(NetConvertFast::Types().size(), 81u);

  EXPECT_THROW(NetConvertFast::AddAssembly(nullptr), ArgumentError);
  EXPECT_THROW(NetConvertFast::AddNameSpaceTypes(nullptr, "Fast.A"), ArgumentError);
}

TEST_F(NetConvertFastTest, EncodingFailuresReachTheCaller) {
  // The pool count is taken before the failures and compared at the end, so an encoding that
  // raised without returning its segment would show as a lower count.
  System::BufferPool::Push(System::BufferPool::Take());  // one waiting segment to reuse
  const int32_t waiting = PoolWaiting();
  // An unregistered parameter type.
  auto item = std::make_shared<Item>();
  try {
    // The valid int comes first, so the raise happens after part of the payload has been written.
    NetConvertFast::Serialize(Model("A", 0, {Object::Box(int32_t{1}), Object::Box(item)}));
    FAIL() << "no raise";
  } catch (const IOError& e) {
    EXPECT_EQ(e.Message(),
              "参数类型:[Game.Item]没有被注册! 请使用NetConvertFast.AddSerializeType<Game.Item>()添加序列化类型! "
              "双端都要添加");
  }
  // A body nested past the depth limit (a cyclic object).
  NetConvertFast::AddSerializeType<std::shared_ptr<Node>>();
  auto node = std::make_shared<Node>();
  // The node points to itself, so following next never ends and only the depth limit stops the
  // encoder.
  node->next = node;
  EXPECT_THROW(NetConvertFast::Serialize(Model("A", 0, {Object::Box(node)})), SerializationError);
  // Breaks the cycle; otherwise the shared pointer would keep its own node alive for good.
  node->next = nullptr;
  // A null parameter array.
  RPCModel none = Model("A", 0, {});
  none.pars = nullptr;
  EXPECT_THROW(NetConvertFast::Serialize(none), NullReferenceError);
  EXPECT_EQ(PoolWaiting(), waiting);
}

TEST_F(NetConvertFastTest, UnknownIndexEndsTheParameters) {
  // int 7, then index 200 (unregistered), then an int that is never read.
  const auto payload = Net::Array<uint8_t>{0x01, 0x02, 0x01, 0x00, 0x41, 0x01, 0x01, 0x01,
                                           0x01, 0x07, 0x01, 0xC8, 0x01, 0x01, 0x01, 0x00};
  FuncData d = NetConvertFast::Deserialize(payload, 0, payload.Length());
  EXPECT_TRUE(d.error);
  EXPECT_EQ(d.name, "A");
  // Parameters decoded before the unknown index are kept, unlike a truncated payload, which yields
  // a null array.
  ASSERT_EQ(d.pars.Length(), 1);
  EXPECT_EQ(d.pars[0].To<int32_t>(), 7);
  ASSERT_EQ(log_.Lines().size(), 1u);
  EXPECT_EQ(
      log_.Lines()[0],
      "找不到哈希代码类型:200, 类型太复杂时需要使用 NetConvertOld.AddSerializeType(type) 添加类型后再进行系列化!");
  EXPECT_EQ(NetConvertFast::GetTypeHash(uint16_t{200}), nullptr);
}

TEST_F(NetConvertFastTest, TruncatedPayloadsFailInsideTheirWindow) {
  NetConvertFast::AddSerializeType<std::shared_ptr<Item>>();
  auto item = std::make_shared<Item>();
  item->id = 300;
  item->name = "gem";
  const std::vector<Object> pars = {Object::Box(int32_t{70000}), Object::Box(std::string("hello")),
                                    Object::Box(Net::Vector3(1, 2, 3)), Object::Box(item),
                                    Object::Box(Net::Array<int32_t>{1, 2})};
  // Parameter boundaries: where a payload of the first k parameters ends.
  std::set<int32_t> bounds;
  // The payload holds no parameter count, so a cut exactly between two parameters is a valid
  // shorter payload. These lengths tell such cuts from real truncation.
  for (size_t k = 0; k <= pars.size(); ++k)
    bounds.insert(NetConvertFast::Serialize(Model("Go", 0x0102, {pars.begin(), pars.begin() + k})).Length());
  const auto full = Bytes(NetConvertFast::Serialize(Model("Go", 0x0102, pars)));
  const int32_t n = static_cast<int32_t>(full.size());
  ASSERT_EQ(*bounds.rbegin(), n);
  // This gives 6, so the hash is complete at 9. A cut at 7 keeps the name but reports hash 0.
  const int32_t nameEnd = 1 + 3 + 2;  // head, "Go"; then the hash's 3 bytes
  // Behind the window: the rest of the payload, then a valid model.
  std::vector<uint8_t> tail(full.begin(), full.end());
  const auto next = Bytes(NetConvertFast::Serialize(Model("Go", 0x0102, pars)));
  tail.insert(tail.end(), next.begin(), next.end());
  for (int32_t cut = 0; cut < n; ++cut) {
    // Three filler bytes move the window away from index 0, so a decoder that ignores the offset
    // reads the wrong data.
    std::vector<uint8_t> bytes = {0xEE, 0xEE, 0xEE};
    bytes.insert(bytes.end(), full.begin(), full.begin() + cut);
    // Because the bytes past the window continue the payload correctly, a decoder that overran its
    // window would succeed and be caught by the error check.
    bytes.insert(bytes.end(), tail.begin() + cut, tail.end());
    const auto arr = Net::Array<uint8_t>::FromVector(bytes);
    // The fixture's log lasts for the whole loop, so it is emptied to count the lines of this cut
    // alone.
    log_.Clear();
    FuncData d = NetConvertFast::Deserialize(arr, 3, cut);
    if (bounds.contains(cut)) {
      EXPECT_FALSE(d.error) << cut;
      // The position in the ordered set equals the number of whole parameters: the smallest bound
      // is the payload with none, so it expects 0.
      EXPECT_EQ(d.pars.Length(), std::distance(bounds.begin(), bounds.find(cut))) << cut;
      EXPECT_TRUE(log_.Lines().empty()) << cut;
      continue;
    }
    EXPECT_TRUE(d.error) << cut;
    EXPECT_TRUE(d.pars.IsNull()) << cut;
    ASSERT_EQ(log_.Lines().size(), 1u) << cut;
    // Searching backwards from position 0 can only match at the start, so this is a prefix test.
    EXPECT_EQ(log_.Lines()[0].rfind("反序列化:", 0), 0u) << cut << " " << log_.Lines()[0];
    if (cut >= nameEnd) {
      EXPECT_EQ(d.name, "Go") << cut;
    } else {
      EXPECT_EQ(d.name, std::nullopt) << cut;
    }
    EXPECT_EQ(d.hash, cut >= nameEnd + 3 ? 0x0102 : 0) << cut;
  }
}

TEST_F(NetConvertFastTest, RoundTripWithRecordType) {
  NetConvertFast::AddSerializeType<std::shared_ptr<Item>>();
  auto item = std::make_shared<Item>();
  item->id = 4;
  item->chain = Net::List<std::shared_ptr<Item>>{std::make_shared<Item>()};
  item->chain[0]->name = "inner";
  // Adds Item to NetConvertBinary's own table as well, which is separate from the one filled
  // above.
  NetConvertBinary::AddBaseType<std::shared_ptr<Item>>();
  // The last argument is true for both encoding and decoding, so the two sides use the same form
  // of body.
  const auto payload = NetConvertFast::Serialize(Model("R", 0, {Object::Box(item)}), true);
  FuncData d = NetConvertFast::Deserialize(payload, 0, payload.Length(), true);
  ASSERT_FALSE(d.error);
  auto back = d.pars[0].To<std::shared_ptr<Item>>();
  EXPECT_EQ(back->id, 4);
  EXPECT_EQ(back->chain[0]->name, "inner");
  // TearDown resets only NetConvertFast, so the type added to the other converter is removed here.
  NetConvertBinary::Init();
}

// (Run in a process of its own: the pool keeps the kind of a waiting segment.)
TEST_F(NetConvertFastTest, PackedSegmentsRoundTrip) {
  // The version is set for the whole pool, so it covers the segments of both the encode and the
  // decode below.
  System::BufferPool::Version(System::SegmentVersion::Version2);
  NetConvertFast::AddSerializeType<std::shared_ptr<Item>>();
  auto item = std::make_shared<Item>();
  item->id = 300;
  item->name = "gem";
  const auto payload = NetConvertFast::Serialize(
      Model("P", 7, {Object::Box(item), Object::Box(int32_t{70000}), Object(), Object::Box(std::string("s"))}));
  FuncData d = NetConvertFast::Deserialize(payload, 0, payload.Length());
  // Restored before the assertions, because a failing ASSERT leaves the test at once and would
  // skip a later reset.
  System::BufferPool::Version(System::SegmentVersion::Version1);
  ASSERT_FALSE(d.error);
  EXPECT_EQ(d.name, "P");
  EXPECT_EQ(d.hash, 7);
  ASSERT_EQ(d.pars.Length(), 4);
  EXPECT_EQ(d.pars[0].To<std::shared_ptr<Item>>()->name, "gem");
  EXPECT_EQ(d.pars[1].To<int32_t>(), 70000);
  // The null in the middle checks that a parameter without a body does not shift the string after
  // it.
  EXPECT_TRUE(d.pars[2].IsNull());
  EXPECT_EQ(d.pars[3].To<std::string>(), "s");
}

}  // namespace
}  // namespace Net::Serialize
