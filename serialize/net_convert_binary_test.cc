/*
 * Pins the exact bytes, member lists, registration rules and error texts of NetConvertBinary, and
 * checks that values survive a write and a read. The registry is static state: one fixture resets
 * it with Init and registers types test by test, the other starts from RegisterSampleTypes.
 * Payloads carry type indices, so registration order decides the expected hex, and member order
 * decides which bitmap bit stands for which member. FullAllKinds builds one value with every kind
 * of member, which the round-trip tests compare through ExpectAllKindsEqual and the byte tests
 * print through EveryFormBytes. BufferPool::Version, also static, selects the segment kind and is
 * put back to Version1 after each test.
 */
#include "serialize/net_convert_binary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/value_types.h"
#include "runtime/buffers/buffer_pool.h"
#include "runtime/buffers/segment_guard.h"
#include "runtime/math/color.h"
#include "runtime/math/color32.h"
#include "runtime/math/quaternion.h"
#include "runtime/math/rect.h"
#include "runtime/math/vector2.h"
#include "runtime/math/vector3.h"
#include "runtime/math/vector4.h"
#include "serialize/operation.h"
#include "serialize/testdata/test_support.h"
#include "serialize/testdata/test_types.h"

namespace Net::Serialize {
namespace {

using namespace Testing;
using Share::FuncData;
using Share::Operation;
using Share::OperationList;
using Share::RPCModel;
using System::BufferPool;
using System::Segment;
using System::SegmentGuard;

// Fixture for tests that register their own types. Init runs before each one, so the first type a
// test adds gets index 79, whatever an earlier test registered.
class NetConvertBinaryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SerializeTestTypesModule();
    NetConvertBinary::Init();
  }
  // The version is static on BufferPool, so a test that chose Version2 would otherwise change the
  // bytes that later tests in the same process expect.
  void TearDown() override { BufferPool::Version(System::SegmentVersion::Version1); }

  // Boxes each argument as one parameter. A null parameter is not made here: tests that need one
  // write Net::Object() into the array by hand.
  template <typename... A>
  static Net::Array<Net::Object> Pars(const A&... a) {
    return Net::Array<Net::Object>{Net::Object::Box(a)...};
  }
  // The single-value body of `v` (no index).
  static std::string Body(const Net::Object& v, bool recordType = false, bool ignore = false) {
    std::shared_ptr<Segment> s = NetConvertBinary::SerializeObject(v, recordType, ignore);
    Net::Array<uint8_t> bytes = s->ToArray(true, false);
    return Hex(bytes);
  }
  // Keeps the order of the list, since that order is part of what the tests compare: it fixes
  // bitmap bits and the sequence of values in a body.
  static std::vector<std::string> Names(const MemberList& list) {
    std::vector<std::string> out;
    for (const auto& m : list) out.push_back(m->name);
    return out;
  }
  ErrorLog log_;
};

// The built-in indices appear in payloads, so moving or inserting an entry changes the bytes of
// everything after it. The layout is 0-14 primitives, 15-16 DBNull and Type, 17-31 arrays, 32-46
// lists, 47-61 lists of arrays and 62-78 the value types and operations: 4 * 15 + 2 + 17 = 79.
TEST_F(NetConvertBinaryTest, BuiltInTableHasTheSeventyNineEntriesInOrder) {
  const std::vector<std::string> p = {"System.Int16",   "System.Int32",    "System.Int64",  "System.UInt16",
                                      "System.UInt32",  "System.UInt64",   "System.Single", "System.Double",
                                      "System.Boolean", "System.Char",     "System.String", "System.Byte",
                                      "System.SByte",   "System.DateTime", "System.Decimal"};
  std::vector<std::string> want(79);
  // One primitive fills four slots. For k = 1, System.Int32 is 1, its array 18, its list 33 and
  // its list of arrays 48; the 18 comes back as the byte 12 before an int array in the pinned
  // payloads.
  for (int k = 0; k < 15; ++k) {
    want[k] = p[k];
    want[17 + k] = p[k] + "[]";
    want[32 + k] = "System.Collections.Generic.List`1[" + p[k] + "]";
    want[47 + k] = "System.Collections.Generic.List`1[" + p[k] + "[]]";
  }
  want[15] = "System.DBNull";
  want[16] = "System.Type";
  const char* tail[] = {"Net.Vector2",
                        "Net.Vector3",
                        "Net.Vector4",
                        "Net.Quaternion",
                        "Net.Rect",
                        "Net.Color",
                        "Net.Color32",
                        "Engine.Vector2",
                        "Engine.Vector3",
                        "Engine.Vector4",
                        "Engine.Quaternion",
                        "Engine.Rect",
                        "Engine.Color",
                        "Engine.Color32",
                        "Net.Share.Operation",
                        "Net.Share.Operation[]",
                        "Net.Share.OperationList"};
  for (int i = 0; i < 17; ++i) want[62 + i] = tail[i];
  // Checks the mapping both ways, so a type entered twice or under a wrong index fails even when
  // the names are in order.
  for (uint16_t i = 0; i < 79; ++i) {
    const Net::Type* t = NetConvertBinary::IndexToType(i);
    ASSERT_NE(t, nullptr) << i;
    EXPECT_EQ(t->FullName(), want[i]) << i;
    EXPECT_EQ(NetConvertBinary::TypeToIndex(t), i);
  }
  // An index past the end gives null, whereas TypeToIndex raises for a type that is not
  // registered. Readers depend on the null to stop at an unknown index.
  EXPECT_EQ(NetConvertBinary::IndexToType(79), nullptr);
  EXPECT_EQ(NetConvertBinary::Current().serializeTypes.Count(), 79);
}

TEST_F(NetConvertBinaryTest, BuiltInMemberLists) {
  const std::vector<std::string> xy{"x", "y"}, xyz{"x", "y", "z"}, xyzw{"x", "y", "z", "w"},
      rect{"x", "y", "width", "height"}, rgba{"r", "g", "b", "a"};
  const std::vector<std::vector<std::string>> want = {
      xy,
      xyz,
      xyzw,
      xyzw,
      rect,
      rgba,
      rgba,
      xy,
      xyz,
      xyzw,
      xyzw,
      rect,
      rgba,
      rgba,
      {"cmd", "cmd1", "cmd2", "name", "position", "rotation", "direction", "identity", "uid", "index", "index1",
       "index2", "index3", "buffer", "name1", "name2"},
      {"Net.Share.Operation[]"},
      {"frame", "operations"}};
  // The offset 62 lines the expectations up with the tail of the table: index 66, Net.Rect, is
  // compared with want[4]. Operation[] at 77 has a single pseudo-member, as the primitives do.
  for (uint16_t i = 62; i < 79; ++i) {
    auto list = NetConvertBinary::GetMembers(NetConvertBinary::IndexToType(i));
    EXPECT_EQ(Names(*list), want[i - 62]) << i;
  }
  // The primitive types carry one pseudo-member named after the type.
  auto intList = NetConvertBinary::GetMembers(NetConvertBinary::IndexToType(1));
  ASSERT_EQ(intList->size(), 1u);
  EXPECT_EQ((*intList)[0]->name, "System.Int32");
  // The default is null and not 0, which fits the top-level bodies tested below: an int 0 there
  // still counts as present and writes 01 00.
  EXPECT_TRUE((*intList)[0]->defaultV.IsNull());
  EXPECT_EQ((*intList)[0]->ToString(), "System.Int32 System.Int32");
}

// AddSerializeType refuses a duplicate, while AddBaseType and the module walk pass over it
// silently. Indices are handed out in call order and the count shows whether a call used one up.
TEST_F(NetConvertBinaryTest, RegistrationRulesAndTexts) {
  NetConvertBinary::AddSerializeType<Inner>();
  EXPECT_EQ(NetConvertBinary::TypeToIndex(Net::TypeOf<Inner>()), 79) << "the first user type after Init";
  try {
    NetConvertBinary::AddSerializeType<Inner>();
    FAIL();
  } catch (const GeneralError& e) {
    EXPECT_EQ(e.Message(), "已经添加Test.Inner键，不需要添加了!");
  }
  // The refused duplicate took no index: 79 built-in types plus Inner make 80.
  EXPECT_EQ(NetConvertBinary::Current().serializeTypes.Count(), 80);
  // Inner is already known, so this call leaves the table alone and Point below gets 80, not 81.
  // The second Point call changes nothing either, which leaves a count of 81.
  NetConvertBinary::AddBaseType<Inner>();
  NetConvertBinary::AddBaseType<Point>();
  NetConvertBinary::AddBaseType<Point>();
  EXPECT_EQ(NetConvertBinary::TypeToIndex(Net::TypeOf<Point>()), 80);
  EXPECT_EQ(NetConvertBinary::Current().serializeTypes.Count(), 81);

  try {
    NetConvertBinary::TypeToIndex(Net::TypeOf<Dog>());
    FAIL();
  } catch (const KeyNotFoundError& e) {
    // The whole text is compared, including the type name, which appears both in the brackets and
    // in the suggested call.
    EXPECT_EQ(e.Message(),
              "没有注册[Test.Dog]类为序列化对象, 请使用NetConvertBinary.AddSerializeType<Test.Dog>()进行注册类型!");
  }

  // The module walk: public, top-level, concrete, non-generic types, skipping registered ones.
  NetConvertBinary::AddNetworkTypeAssembly(Net::TypeOf<Inner>());
  const int32_t after = NetConvertBinary::Current().serializeTypes.Count();
  // Dog lies in the same module as Inner, so a second walk finds everything registered and the
  // count stays as it was.
  NetConvertBinary::AddNetworkTypeAssembly(Net::TypeOf<Dog>());
  EXPECT_EQ(NetConvertBinary::Current().serializeTypes.Count(), after);
  EXPECT_EQ(NetConvertBinary::TypeToIndex(Net::TypeOf<Inner>()), 79);
  // Existing indices must survive the walk: Inner keeps 79 and Point 80, so the first type the
  // walk adds gets 81.
  EXPECT_EQ(NetConvertBinary::TypeToIndex(Net::TypeOf<Mood>()), 81) << "module order after the registered two";
  // An array type is not accepted as the way to name a module, even though its element type would
  // be.
  EXPECT_THROW(NetConvertBinary::AddNetworkTypeAssembly(Net::TypeOf<Net::Array<Inner>>()), ArgumentError);

  // A second Init drops every user type, so index 79 is free again. Indices taken before an Init
  // must not be used after it.
  EXPECT_TRUE(NetConvertBinary::Init());
  EXPECT_EQ(NetConvertBinary::Current().serializeTypes.Count(), 79);
  EXPECT_EQ(NetConvertBinary::IndexToType(79), nullptr);
}

// Also fixes the order that later tests count on. In AllKinds, plain is member 15, mood 16, pet 21
// and innerList 27, and the read-write property Level follows the fields as member 33.
TEST_F(NetConvertBinaryTest, MemberWalkLeavesOutMarkedUnwritableAndEngineMembers) {
  auto list = NetConvertBinary::GetMembers(Net::TypeOf<AllKinds>());
  const std::vector<std::string> names = Names(*list);
  const std::vector<std::string> want = {"flag",   "u8",    "i8",     "i16",   "u16",      "ch",     "i32",
                                         "u32",    "i64",   "u64",    "f32",   "f64",      "dec",    "when",
                                         "text",   "plain", "mood",   "tiny",  "point",    "vec",    "inner",
                                         "pet",    "ints",  "words",  "bytes", "moods",    "inners", "innerList",
                                         "points", "names", "groups", "lists", "innerMap", "Level"};
  EXPECT_EQ(names, want);
  EXPECT_EQ(Names(*NetConvertBinary::GetMembers(Net::TypeOf<HasNoCtorMember>())), std::vector<std::string>{"kept"});

  // Only- and ignore-lists.
  NetConvertBinary::AddSerializeType<Inner>(std::vector<std::string>{"c", "a"});
  // The only-list filters but does not sort: given as c, a, it still yields a, c. Both ends
  // therefore agree on the order however the list was typed.
  EXPECT_EQ(Names(*NetConvertBinary::GetMembers(Net::TypeOf<Inner>())), (std::vector<std::string>{"a", "c"}));
  // The first argument is the only-list, with nullopt meaning no such limit; the second names the
  // members to leave out.
  NetConvertBinary::AddSerializeType<Point>(std::nullopt, {"x"});
  EXPECT_EQ(Names(*NetConvertBinary::GetMembers(Net::TypeOf<Point>())), std::vector<std::string>{"y"});

  // Another exclusion mark: NonSerialized no longer excludes.
  struct OtherMark {};
  NetConvertBinary::MakeNonSerializedAttribute<OtherMark>();
  auto again = NetConvertBinary::GetMembers(Net::TypeOf<Holder>());  // built after the change
  EXPECT_EQ(Names(*again), std::vector<std::string>{"loose"});
  EXPECT_EQ(NetConvertBinary::Current().nonSerialized, std::type_index(typeid(OtherMark)));
  // Init restores the exclusion mark as well as the type table. Without that, members marked
  // NonSerialized would be treated differently in whatever runs next.
  NetConvertBinary::Init();
  EXPECT_EQ(NetConvertBinary::Current().nonSerialized, std::type_index(typeid(NonSerialized)));
}

// A body is a presence bitmap, lowest bit first, followed by the values of the present members. In
// these plain segments an int, a float or an index is led by its width in bytes, so 3 is 01 03.
TEST_F(NetConvertBinaryTest, PartExamplesOfBodiesAndPayloads) {
  NetConvertBinary::AddSerializeType<Inner>();
  NetConvertBinary::AddSerializeType<EmptyClass>();
  NetConvertBinary::AddSerializeType<Bits8>();
  NetConvertBinary::AddSerializeType<Bits9>();
  auto inner = std::make_shared<Inner>();
  inner->a = 3;
  // Bit 0 of the bitmap stands for a, then width 01 and value 03. The members b and c are absent
  // and cost only their zero bits.
  EXPECT_EQ(Body(Net::Object::Box(inner)), "01 01 03");
  // A type without members still writes one bitmap byte, so its body is never zero bytes long.
  EXPECT_EQ(Body(Net::Object::Box(std::make_shared<EmptyClass>())), "00");
  Bits9 nine;
  nine.f0 = nine.f1 = nine.f2 = nine.f3 = nine.f4 = nine.f5 = nine.f6 = nine.f7 = nine.f8 = 1;
  // Nine members need two bitmap bytes, FF and 01, followed by nine pairs of width and value: 2 +
  // 18 = 20 bytes.
  EXPECT_EQ(Body(Net::Object::Box(std::make_shared<Bits9>(nine))),
            "FF 01 01 01 01 01 01 01 01 01 01 01 01 01 01 01 01 01 01 01");

  // The leading 01 marks a call by name; then come the string A as 02 01 00 41, index 1 for Int32
  // as 01 01, and the body 01 00. A zero has width 0 and no value bytes.
  EXPECT_EQ(Hex(NetConvertBinary::SerializeModel(RPCModel(1, "A", Pars(int32_t{0})))), "01 02 01 00 41 01 01 01 00");
  // A null parameter is written as index 15, DBNull, with no body, so it keeps its place among the
  // parameters.
  EXPECT_EQ(Hex(NetConvertBinary::SerializeModel(RPCModel(1, "A", Net::Array<Net::Object>{Net::Object()}))),
            "01 02 01 00 41 01 0F");
  // 3F is 63, the index of Net.Vector3. Only x is set in the bitmap, so y and z take no room; 1.5f
  // is four little-endian bytes after the width 04.
  EXPECT_EQ(Hex(NetConvertBinary::SerializeModel(RPCModel(1, "A", Pars(Net::Vector3(1.5f, 0, 0))))),
            "01 02 01 00 41 01 3F 01 04 00 00 C0 3F");
  // A leading 02 marks a call by hash: 0x1234 follows as width 02 and bytes 34 12. Index 0A is
  // System.String, whose length takes two bytes even for one character.
  EXPECT_EQ(Hex(NetConvertBinary::SerializeModel(RPCModel(1, Share::RpcHash(0x1234), Pars(std::string("x"))))),
            "02 02 34 12 01 0A 01 02 01 00 78");
  // The name-first payload: the name always, null parameters left out.
  EXPECT_EQ(Hex(NetConvertBinary::Serialize(std::string("A"),
                                            Net::Array<Net::Object>{Net::Object::Box(int32_t{5}), Net::Object()})),
            "02 01 00 41 01 01 01 01 05");
  // Without a name the payload is the single byte 00, the same byte an empty string gives. This
  // form has no leading kind byte, and since it leaves out null parameters, the ones after a null
  // move up when read back.
  EXPECT_EQ(Hex(NetConvertBinary::Serialize(std::nullopt, Net::Array<Net::Object>(0))), "00");
}

TEST_F(NetConvertBinaryTest, StringsDefaultsAndAbsentMembers) {
  NetConvertBinary::AddSerializeType<Inner>();
  auto v = std::make_shared<Inner>();
  v->b = "";
  // Bit 1 is set for b and the string itself is 00. A null b would leave the bit clear, which is
  // how a reader tells null from empty.
  EXPECT_EQ(Body(Net::Object::Box(v)), "02 00") << "an empty string is present";
  v->b = std::nullopt;
  v->c = 2.0f;
  // With b null again only bit 2 remains, giving 04; the second 04 is the width of the float and
  // 00 00 00 40 is 2.0f.
  EXPECT_EQ(Body(Net::Object::Box(v)), "04 04 00 00 00 40");

  // An absent int keeps what the constructor gave it.
  auto seg = NetConvertBinary::SerializeObject(Net::Object::Box(v));
  auto back = NetConvertBinary::DeserializeObject<std::shared_ptr<Inner>>(seg, true);
  EXPECT_EQ(back->a, 0);
  EXPECT_FALSE(back->b.has_value());
  EXPECT_EQ(back->c, 2.0f);
  // A top-level value is always present, also at its default.
  EXPECT_EQ(Body(Net::Object::Box(int32_t{0})), "01 00");
  EXPECT_EQ(Body(Net::Object::Box(std::string())), "01 00");
}

// The bitmap takes the member count divided by eight, rounded up: 8 members use 1 byte, 16 use 2,
// 17 use 3 and 300 use 38. The sizes here sit on both sides of a byte border.
TEST_F(NetConvertBinaryTest, Bitmaps) {
  NetConvertBinary::AddSerializeType<Bits8>();
  NetConvertBinary::AddSerializeType<Bits16>();
  NetConvertBinary::AddSerializeType<Bits17>();
  NetConvertBinary::AddSerializeType<Bits300>();
  auto b8 = std::make_shared<Bits8>();
  b8->f7 = 2;
  EXPECT_EQ(Body(Net::Object::Box(b8)), "80 01 02");
  auto b16 = std::make_shared<Bits16>();
  b16->f8 = 1;
  b16->f15 = 3;
  // f8 is bit 0 and f15 bit 7 of the second byte, together 81. The first byte is written although
  // nothing in it is set.
  EXPECT_EQ(Body(Net::Object::Box(b16)), "00 81 01 01 01 03");
  auto b17 = std::make_shared<Bits17>();
  b17->f16 = 4;
  EXPECT_EQ(Body(Net::Object::Box(b17)), "00 00 01 01 04");
  auto b300 = std::make_shared<Bits300>();
  b300->f0 = 1;
  b300->f299 = 9;
  const std::string body = Body(Net::Object::Box(b300));
  // 38 bitmap bytes: bit 0 of byte 0, bit 3 of byte 37 (299 = 37 * 8 + 3).
  std::string want = "01";
  // Bytes 1 to 36 are empty; byte 37 follows as 08. The two values then come in member order, f0
  // before f299.
  for (int i = 1; i < 37; ++i) want += " 00";
  want += " 08 01 01 01 09";
  EXPECT_EQ(body, want);
  auto seg = NetConvertBinary::SerializeObject(Net::Object::Box(b300));
  auto back = NetConvertBinary::DeserializeObject<std::shared_ptr<Bits300>>(seg, true);
  EXPECT_EQ(back->f0, 1);
  EXPECT_EQ(back->f299, 9);
  // A member from the middle of the zero run shows that the reader skips absent members rather
  // than taking the next value for them.
  EXPECT_EQ(back->f150, 0);
}

// Builds the sample that the round trips and the pinned bytes share. Nearly every member has a
// value other than its default, so its bit is set and its codec runs. Any change to a value here
// changes the hex strings at the end of the file.
std::shared_ptr<AllKinds> FullAllKinds() {
  auto v = std::make_shared<AllKinds>();
  v->flag = true;
  v->u8 = 200;
  v->i8 = -5;
  // Needs both bytes: -300 is FED4 and is written as 02 D4 FE. Small negatives gain nothing from
  // the width, since their upper bytes are FF: the int -2 takes four bytes.
  v->i16 = -300;
  v->u16 = 60000;
  v->ch = u'字';
  v->i32 = -70000;
  v->u32 = 4000000000u;
  v->i64 = -(int64_t{1} << 40);
  v->u64 = ~uint64_t{0};
  v->f32 = 1.25f;
  v->f64 = -2.5;
  v->dec = Net::Decimal(12345);
  v->when = Net::DateTime(2026, 1, 2, 3, 4, 5);
  // Two characters but six bytes in UTF-8; the length in the payload is 6, counted in bytes.
  v->text = "文字";
  v->plain = "";
  v->mood = Mood::Angry;
  v->tiny = Tiny::Big;
  v->point = Point{3, -4};
  v->vec = Net::Vector3(1, 2, 3);
  v->inner = std::make_shared<Inner>();
  v->inner->a = 9;
  // Holds a derived object in a member declared as Animal. Whether bark survives depends on
  // recordType, which is what the derivedPet argument of the comparison is for.
  auto dog = std::make_shared<Dog>();
  dog->legs = 4;
  dog->bark = "woof";
  v->pet = dog;
  v->ints = Net::Array<int32_t>{1, -2, 3};
  v->words = Net::List<std::string>::New();
  v->words.Add("a");
  // The empty string must stay an element of its own: the list is written with count 2 and its
  // second string as 00.
  v->words.Add("");
  v->bytes = Net::Array<uint8_t>{9, 8, 7};
  v->moods = Net::Array<Mood>{Mood::Happy, Mood::Angry};
  auto x = std::make_shared<Inner>();
  x->a = 1;
  auto y = std::make_shared<Inner>();
  y->b = "y";
  // The null in the middle is recorded in an element bitmap, bits 0 and 2 giving 05, so it needs
  // no body. The object x also goes into innerList and innerMap and is written out again in each.
  v->inners = Net::Array<std::shared_ptr<Inner>>{x, nullptr, y};
  v->innerList = Net::List<std::shared_ptr<Inner>>::New();
  v->innerList.Add(x);
  v->innerList.Add(nullptr);
  v->innerList.Add(y);
  // Point{0, 0} has all members at their default, but a struct element is still present: its body
  // is the lone bitmap byte 00.
  v->points = Net::Array<Point>{Point{1, 1}, Point{0, 0}};
  v->names = Net::Dictionary<int32_t, std::string>::New();
  v->names.Add(1, "one");
  v->names.Add(2, "two");
  v->groups = Net::Dictionary<std::string, Net::Array<int32_t>>::New();
  v->groups.Add("g", Net::Array<int32_t>{5, 6});
  v->lists = Net::Dictionary<int32_t, Net::List<int32_t>>::New();
  auto l = Net::List<int32_t>::New();
  l.Add(7);
  v->lists.Add(3, l);
  v->innerMap = Net::Dictionary<int32_t, std::shared_ptr<Inner>>::New();
  v->innerMap.Add(4, x);
  // Set so that the exclusion can be seen: the copy must come back with 0, not 77.
  v->hidden = 77;
  v->Level(12);
  return v;
}

// Compares a value from FullAllKinds with its copy. Several checks use literals from that builder,
// so a must come from it. An ASSERT here ends only this helper and not the calling test.
void ExpectAllKindsEqual(const AllKinds& a, const AllKinds& b, bool derivedPet) {
  EXPECT_EQ(a.flag, b.flag);
  EXPECT_EQ(a.u8, b.u8);
  EXPECT_EQ(a.i8, b.i8);
  EXPECT_EQ(a.i16, b.i16);
  EXPECT_EQ(a.u16, b.u16);
  EXPECT_EQ(a.ch, b.ch);
  EXPECT_EQ(a.i32, b.i32);
  EXPECT_EQ(a.u32, b.u32);
  EXPECT_EQ(a.i64, b.i64);
  EXPECT_EQ(a.u64, b.u64);
  EXPECT_EQ(a.f32, b.f32);
  EXPECT_EQ(a.f64, b.f64);
  EXPECT_TRUE(a.dec == b.dec);
  EXPECT_EQ(a.when.Ticks(), b.when.Ticks());
  EXPECT_EQ(a.text, b.text);
  EXPECT_EQ(a.plain, b.plain);
  EXPECT_EQ(a.mood, b.mood);
  EXPECT_EQ(a.tiny, b.tiny);
  EXPECT_EQ(a.point, b.point);
  EXPECT_EQ(a.vec.x, b.vec.x);
  EXPECT_EQ(a.vec.z, b.vec.z);
  ASSERT_NE(b.inner, nullptr);
  EXPECT_EQ(a.inner->a, b.inner->a);
  ASSERT_NE(b.pet, nullptr);
  EXPECT_EQ(a.pet->legs, b.pet->legs);
  auto dog = std::dynamic_pointer_cast<Dog>(b.pet);
  // Without type indices the reader creates the declared Animal: legs survive, but the object is
  // no Dog and bark is lost. Both outcomes are checked, so gaining the type unasked would fail
  // too.
  EXPECT_EQ(dog != nullptr, derivedPet);
  if (dog != nullptr) {
    EXPECT_EQ(dog->bark, "woof");
  }
  ASSERT_EQ(b.ints.Length(), 3);
  EXPECT_EQ(b.ints[1], -2);
  ASSERT_EQ(b.words.Count(), 2);
  EXPECT_EQ(b.words[0], "a");
  EXPECT_EQ(b.words[1], "");
  ASSERT_EQ(b.bytes.Length(), 3);
  EXPECT_EQ(b.bytes[2], 7);
  ASSERT_EQ(b.moods.Length(), 2);
  EXPECT_EQ(b.moods[1], Mood::Angry);
  ASSERT_EQ(b.inners.Length(), 3);
  EXPECT_EQ(b.inners[0]->a, 1);
  // The null has to keep its slot; if it were dropped, the element y would move from index 2 to 1.
  EXPECT_EQ(b.inners[1], nullptr);
  EXPECT_EQ(b.inners[2]->b, "y");
  ASSERT_EQ(b.innerList.Count(), 3);
  EXPECT_EQ(b.innerList[1], nullptr);
  EXPECT_EQ(b.innerList[2]->b, "y");
  ASSERT_EQ(b.points.Length(), 2);
  EXPECT_EQ(b.points[0], (Point{1, 1}));
  ASSERT_EQ(b.names.Count(), 2);
  EXPECT_EQ(b.names[2], "two");
  ASSERT_EQ(b.groups.Count(), 1);
  EXPECT_EQ(b.groups["g"][1], 6);
  ASSERT_EQ(b.lists.Count(), 1);
  EXPECT_EQ(b.lists[3][0], 7);
  ASSERT_EQ(b.innerMap.Count(), 1);
  EXPECT_EQ(b.innerMap[4]->a, 1);
  EXPECT_EQ(b.hidden, 0) << "NonSerialized";
  EXPECT_EQ(b.Level(), a.Level()) << "a read-write property";
}

// Fixture for bodies and payloads over the sample types. Tests and pinned bytes rely on the
// indices RegisterSampleTypes assigns, such as 79 for Inner and 83 for AllKinds.
class NetConvertBinaryBodies : public ::testing::Test {
 protected:
  void SetUp() override { RegisterSampleTypes(); }
  void TearDown() override { BufferPool::Version(System::SegmentVersion::Version1); }
  ErrorLog log_;
};

TEST_F(NetConvertBinaryBodies, EveryMemberKindRoundTripsWithAndWithoutRecordType) {
  auto v = FullAllKinds();
  // Writer and reader must be given the same flag. With recordType an index stands before nested
  // objects, and a reader not told so would take it for the start of a body.
  for (bool recordType : {false, true}) {
    SCOPED_TRACE(recordType);
    Net::Array<uint8_t> payload =
        NetConvertBinary::SerializeModel(RPCModel(1, "All", Net::Array<Net::Object>{Net::Object::Box(v)}), recordType);
    // SerializeModel reports failure as an empty array and puts the reason in the log, so the
    // first log line is printed when this fails.
    ASSERT_GT(payload.Length(), 0) << (log_.Lines().empty() ? "" : log_.Lines()[0]);
    FuncData fd = NetConvertBinary::DeserializeModel(payload, 0, payload.Length(), recordType);
    ASSERT_FALSE(fd.error) << (log_.Lines().empty() ? "" : log_.Lines()[0]);
    ASSERT_EQ(fd.pars.Length(), 1);
    ExpectAllKindsEqual(*v, *fd.pars[0].To<std::shared_ptr<AllKinds>>(), recordType);
  }
  EXPECT_TRUE(log_.Lines().empty());
}

TEST_F(NetConvertBinaryBodies, ObjectListsWithNullElementsAndEnums) {
  // [x, null, y]: count 3, bitmap 05, two bodies.
  auto v = std::make_shared<AllKinds>();
  auto x = std::make_shared<Inner>();
  x->a = 1;
  auto y = std::make_shared<Inner>();
  y->a = 2;
  v->innerList = Net::List<std::shared_ptr<Inner>>::New();
  v->innerList.Add(x);
  v->innerList.Add(nullptr);
  v->innerList.Add(y);
  v->mood = Mood::Happy;
  auto s = NetConvertBinary::SerializeObject(Net::Object::Box(v));
  // After the bitmap 00 80 0D 08 00 come plain as 00, mood as 01 01, then point and vec as empty
  // bodies 00 00. The list follows as count 01 03, element bitmap 05 and the bodies 01 01 01 and
  // 01 01 02.
  Net::Array<uint8_t> bytes = s->ToArray(true, false);
  // 34 members: 5 bitmap bytes. Present: plain (15, always: a std::string is
  // never null), mood (16), the structs point (18) and vec (19), innerList (27).
  EXPECT_EQ(Hex(bytes), "00 80 0D 08 00 00 01 01 00 00 01 03 05 01 01 01 01 01 02");
  // A top-level enumeration: its one member value__.
  EXPECT_EQ(Hex(NetConvertBinary::SerializeObject(Net::Object::Box(Mood::Angry))->ToArray(true)), "01 01 07");
  // Unlike a top-level int 0, an enumeration at zero is absent: its member value__ equals its
  // default, so only the empty bitmap is left.
  EXPECT_EQ(Hex(NetConvertBinary::SerializeObject(Net::Object::Box(Mood::Calm))->ToArray(true)), "00");
}

// With recordType the reader creates the type whose index was written. That index comes from the
// payload, so it is checked against the declared member type before the object is stored.
TEST_F(NetConvertBinaryBodies, PolymorphismThroughRecordTypeAndMistypedIndexRefused) {
  auto h = std::make_shared<AllKinds>();
  auto dog = std::make_shared<Dog>();
  dog->legs = 3;
  dog->bark = "b";
  h->pet = dog;
  for (bool recordType : {false, true}) {
    auto s = NetConvertBinary::SerializeObject(Net::Object::Box(h), recordType, false);
    auto back = NetConvertBinary::DeserializeObject<std::shared_ptr<AllKinds>>(s, true, recordType, false);
    ASSERT_NE(back->pet, nullptr);
    EXPECT_EQ(back->pet->legs, 3);
    EXPECT_EQ(std::dynamic_pointer_cast<Dog>(back->pet) != nullptr, recordType);
  }
  // The index of Test.Inner where an Animal is declared: refused, not cast.
  const uint16_t inner = NetConvertBinary::TypeToIndex(Net::TypeOf<Inner>());
  // Both indices are placed below as a single byte after the width 01, which holds as long as they
  // lie between 1 and 255.
  const uint16_t all = NetConvertBinary::TypeToIndex(Net::TypeOf<AllKinds>());
  // AllKinds body with only `pet` (member 21: byte 2, bit 5) set, then [index of Inner] and an empty Inner body.
  auto bytes = FromHex("01 " + Hex(std::vector<uint8_t>{static_cast<uint8_t>(all)}.data(), 1) + " 00 00 20 00 00 01 " +
                       Hex(std::vector<uint8_t>{static_cast<uint8_t>(inner)}.data(), 1) + " 00");
  // The body is well formed and Inner is registered, so the mismatch with Animal is the one reason
  // left to raise.
  EXPECT_THROW(NetConvertBinary::DeserializeObject<std::shared_ptr<AllKinds>>(bytes, 0, bytes.Length(), true, false),
               SerializationError);
}

// The same missing registration shows in two ways: SerializeModel logs it and returns an empty
// array, while DeserializeObject lets the GeneralError reach the caller.
TEST_F(NetConvertBinaryBodies, UnregisteredNestedTypesNeedIgnore) {
  auto h = std::make_shared<Holder>();
  h->loose = std::make_shared<Loose>();
  h->loose->x = 5;
  Net::Array<uint8_t> payload =
      NetConvertBinary::SerializeModel(RPCModel(1, "H", Net::Array<Net::Object>{Net::Object::Box(h)}));
  EXPECT_EQ(payload.Length(), 0);
  ASSERT_EQ(log_.Lines().size(), 1u);
  // rfind with position 0 tests whether the line starts with the text. Together with the find
  // below it leaves the parameter list in between unpinned.
  EXPECT_EQ(log_.Lines()[0].rfind("序列化:函数:H 参数:[", 0), 0u) << log_.Lines()[0];
  EXPECT_NE(log_.Lines()[0].find("方法出错 详细信息:GeneralError: 你没有标记此类[Test.Loose]为可序列化! "
                                 "请使用NetConvertBinary.AddNetworkType<T>()方法进行添加此类为可序列化类型!"),
            std::string::npos)
      << log_.Lines()[0];
  // With ignore the nested type needs no registration, on both ends.
  auto s = NetConvertBinary::SerializeObject(Net::Object::Box(h), false, true);
  ASSERT_GT(s->Count(), 0);
  auto back = NetConvertBinary::DeserializeObject<std::shared_ptr<Holder>>(s, true, false, true);
  ASSERT_NE(back->loose, nullptr);
  EXPECT_EQ(back->loose->x, 5);
  // Reading without ignore refuses it too.
  auto s2 = NetConvertBinary::SerializeObject(Net::Object::Box(h), false, true);
  // The bytes are those that ignore has just read successfully, so what fails here is the reader's
  // own registration check and not the data.
  EXPECT_THROW(NetConvertBinary::DeserializeObject<std::shared_ptr<Holder>>(s2, true, false, false), GeneralError);
}

// Sets out how each entry point fails: false with the position put back, an empty segment, an
// empty array, an error flag with partial results, or an exception. The log is cleared between
// steps so that line counts belong to one step.
TEST_F(NetConvertBinaryBodies, FailureTable) {
  // A dictionary with a key that is not primitive.
  auto bad = std::make_shared<BadKey>();
  bad->map = Net::Dictionary<Net::Vector3, int32_t>::New();
  bad->map.Add(Net::Vector3(1, 1, 1), 1);
  Net::Array<uint8_t> bytes{0xAA, 0xBB};
  std::shared_ptr<Segment> stream = Segment::Create(Net::Array<uint8_t>(16), 0, 0, false);
  // One byte goes in first so that the start position is 1. Going back to 0 on failure would then
  // be noticed, as it would wipe out what the caller had written.
  stream->Write(static_cast<uint8_t>(0x55));
  stream->Flush(false);
  EXPECT_FALSE(NetConvertBinary::SerializeObject(*stream, Net::Object::Box(bad)));
  EXPECT_EQ(stream->Position(), 1) << "the caller's segment gets its position back";
  EXPECT_EQ(stream->Count(), 1);
  ASSERT_EQ(log_.Lines().size(), 1u);
  EXPECT_EQ(log_.Lines()[0], "序列化:Test.BadKey出错 详细信息:GeneralError: 字典Key必须是基础类型！");
  log_.Clear();

  // The pooled forms: Count 0 and Position 0.
  auto pooled = NetConvertBinary::SerializeObject(Net::Object::Box(bad));
  EXPECT_EQ(pooled->Count(), 0);
  EXPECT_EQ(pooled->Position(), 0);
  // A failed call still hands out a pooled segment, empty but not null, and the caller gives it
  // back as after a success.
  BufferPool::Push(pooled);
  auto indexed = NetConvertBinary::Serialize(Net::Object::Box(bad), false, false);
  EXPECT_EQ(indexed->Count(), 0);
  BufferPool::Push(indexed);
  // A null value yields no segment at all, which differs from the empty segment of a failure.
  // Callers must test for null before looking at Count.
  EXPECT_EQ(NetConvertBinary::Serialize(Net::Object(), false, false), nullptr);
  log_.Clear();

  // SerializeModel: an unregistered parameter type, and a null pars.
  Net::Array<uint8_t> none =
      NetConvertBinary::SerializeModel(RPCModel(1, "F",
                                                Net::Array<Net::Object>{Net::Object::Box(int32_t{1}), Net::Object(),
                                                                        Net::Object::Box(std::make_shared<Loose>())}));
  // The first two parameters could be written, but one bad parameter gives up the whole payload;
  // no partial bytes are returned.
  EXPECT_EQ(none.Length(), 0);
  ASSERT_EQ(log_.Lines().size(), 1u);
  // The log names the parameters by kind: the int by its value, the null as null and an object by
  // its type name.
  EXPECT_EQ(
      log_.Lines()[0],
      "序列化:函数:F 参数:[1][null][Test.Loose]方法出错 详细信息:KeyNotFoundError: 没有注册[Test.Loose]类为序列化对象, "
      "请使用NetConvertBinary.AddSerializeType<Test.Loose>()进行注册类型!");
  log_.Clear();
  // A default-constructed array is null, not empty. An empty one, Array(0), is accepted elsewhere
  // in these tests, whereas the null one ends in a logged NullReferenceError.
  RPCModel nullPars(1, "N", Net::Array<Net::Object>());
  EXPECT_EQ(NetConvertBinary::SerializeModel(nullPars).Length(), 0);
  EXPECT_EQ(NetConvertBinary::Serialize(std::string("N"), Net::Array<Net::Object>()).Length(), 0);
  ASSERT_EQ(log_.Lines().size(), 2u);
  EXPECT_EQ(log_.Lines()[0].rfind("序列化:函数:N 参数:方法出错 详细信息:NullReferenceError", 0), 0u) << log_.Lines()[0];
  log_.Clear();

  // DeserializeModel: a failure keeps the name; an unknown index keeps the parameters before it.
  Net::Array<uint8_t> cut = FromHex("01 02 01 00 41 01 01 01 02 05");  // the int's value cut
  // The width byte 02 promises two bytes but only 05 is left. The name was read before that point
  // and is kept; pars stays null because the failure came from an error and not from an unknown
  // index.
  FuncData f1 = NetConvertBinary::DeserializeModel(cut, 0, cut.Length());
  EXPECT_TRUE(f1.error);
  EXPECT_TRUE(f1.pars.IsNull());
  EXPECT_EQ(f1.name, "A");
  ASSERT_EQ(log_.Lines().size(), 1u);
  EXPECT_EQ(log_.Lines()[0].rfind("解析[A]出错 详细信息:", 0), 0u) << log_.Lines()[0];
  Net::Array<uint8_t> unknown = FromHex("01 02 01 00 41 01 01 01 01 05 02 E8 03 00");
  FuncData f2 = NetConvertBinary::DeserializeModel(unknown, 0, unknown.Length());
  // The index 02 E8 03 is 1000, which no type has. Without the type the length of its body cannot
  // be known, so reading stops, with error set and the 5 already read kept.
  EXPECT_TRUE(f2.error);
  ASSERT_EQ(f2.pars.Length(), 1);
  EXPECT_EQ(f2.pars[0].To<int32_t>(), 5);
  // The same case in the name-first form, which lacks the leading kind byte. The 13 is the exact
  // number of bytes in the hex string.
  FuncData f3 = NetConvertBinary::Deserialize(FromHex("02 01 00 41 01 01 01 01 05 02 E8 03 00"), 0, 13);
  EXPECT_TRUE(f3.error);
  EXPECT_EQ(f3.pars.Length(), 1);

  // The body reader and writer raise.
  auto seg = Segment::Create(Net::Array<uint8_t>(8), 0, 8, false);
  // At this level nothing is caught or logged. The forms above turn such errors into log lines and
  // empty results.
  EXPECT_THROW(NetConvertBinary::WriteObject(*seg, Net::TypeOf<BadKey>(), Net::Object::Box(bad), false, false),
               GeneralError);
  auto empty = Segment::Create(Net::Array<uint8_t>(8), 0, 0, false);
  EXPECT_THROW(NetConvertBinary::ReadObject(*empty, Net::TypeOf<Inner>(), false, false), IndexOutOfRangeError);
  (void)bytes;
}

// A null target writes the bitmap with no bit set, sized by the type: 34 members give five zero
// bytes, while strings, ints, arrays and lists have one pseudo-member and give one.
TEST_F(NetConvertBinaryBodies, NullTargetWritesTheAllAbsentBody) {
  struct Case {
    const Net::Type* type;
    const char* hex;
  };
  const Case cases[] = {{Net::TypeOf<Inner>(), "00"},
                        {Net::TypeOf<AllKinds>(), "00 00 00 00 00"},
                        {Net::TypeOf<std::string>(), "00"},
                        {Net::TypeOf<int32_t>(), "00"},
                        {Net::TypeOf<Net::Array<int32_t>>(), "00"},
                        {Net::TypeOf<Net::List<std::string>>(), "00"}};
  for (const Case& c : cases) {
    auto s = Segment::Create(Net::Array<uint8_t>(16), 0, 0, false);
    NetConvertBinary::WriteObject(*s, c.type, Net::Object(), false, false);
    s->Flush(true);
    EXPECT_EQ(Hex(s->ToArray()), c.hex) << c.type->FullName();
  }
}

TEST_F(NetConvertBinaryBodies, SingleValueAndSegmentForms) {
  auto inner = std::make_shared<Inner>();
  inner->a = 4;
  const Net::Object v = Net::Object::Box(inner);
  const uint16_t index = NetConvertBinary::TypeToIndex(Net::TypeOf<Inner>());
  // Serialize(obj, ...) always writes the index; the position stays after the bytes.
  auto s = NetConvertBinary::Serialize(v, false, false);
  EXPECT_EQ(s->Position(), s->Count());
  // Serialize leaves the position at the end, and Deserialize reads from the current position, so
  // it would find nothing left without this step.
  s->Position(0);
  Net::Object back = NetConvertBinary::Deserialize(s, true);
  EXPECT_EQ(back.To<std::shared_ptr<Inner>>()->a, 4);
  // Deserialize(segment) with nothing left gives null; with an unknown index too.
  auto nothing = Segment::Create(Net::Array<uint8_t>(4), 0, 0, false);
  // An exhausted segment and an unknown index both give null without raising, so a null result
  // alone does not tell the caller which it was.
  EXPECT_TRUE(NetConvertBinary::Deserialize(nothing, false).IsNull());
  auto unknown = Segment::Create(FromHex("02 E8 03"), 0, 3, false);
  EXPECT_TRUE(NetConvertBinary::Deserialize(unknown, false).IsNull());
  // SerializeObject with recordType leads with the index; into a caller's segment at its position.
  auto stream = Segment::Create(Net::Array<uint8_t>(32), 0, 0, false);
  stream->Write(static_cast<uint8_t>(0xEE));
  EXPECT_TRUE(NetConvertBinary::SerializeObject(*stream, v, true, false));
  EXPECT_EQ(stream->Count(), stream->Position());
  // The object starts after the byte EE written earlier, so reading has to begin at 1.
  stream->Position(1);
  // No type is passed: with recordType the leading index supplies it, which the next check
  // confirms.
  Net::Object typed = NetConvertBinary::DeserializeObject(stream, nullptr, false, true, false);
  EXPECT_EQ(typed.GetType(), Net::TypeOf<Inner>());
  EXPECT_EQ(index, 79);
  // A null value writes nothing.
  const int32_t before = stream->Position();
  // Writing null counts as success although no byte is added, so a caller cannot take true to mean
  // that there is something to read.
  EXPECT_TRUE(NetConvertBinary::SerializeObject(*stream, Net::Object()));
  EXPECT_EQ(stream->Position(), before);
}

// (Run in a process of its own: the pool keeps the kind of a waiting segment.)
TEST_F(NetConvertBinaryBodies, PackedSegmentsRoundTripEveryForm) {
  // Must come before the first segment is taken from the pool, because the setting decides which
  // kind of segment is created.
  BufferPool::Version(System::SegmentVersion::Version2);
  auto v = FullAllKinds();
  Net::Array<uint8_t> model = NetConvertBinary::SerializeModel(
      RPCModel(1, "P", Net::Array<Net::Object>{Net::Object::Box(v), Net::Object::Box(int32_t{300}), Net::Object()}),
      true);
  FuncData fd = NetConvertBinary::DeserializeModel(model, 0, model.Length(), true);
  ASSERT_FALSE(fd.error) << (log_.Lines().empty() ? "" : log_.Lines()[0]);
  // The null parameter is counted, as this form writes it as an index. The name-first form used
  // below would leave it out.
  ASSERT_EQ(fd.pars.Length(), 3);
  ExpectAllKindsEqual(*v, *fd.pars[0].To<std::shared_ptr<AllKinds>>(), true);
  EXPECT_EQ(fd.pars[1].To<int32_t>(), 300);
  Net::Array<uint8_t> named =
      NetConvertBinary::Serialize(std::string("P"), Net::Array<Net::Object>{Net::Object::Box(v)});
  FuncData fn = NetConvertBinary::Deserialize(named, 0, named.Length());
  ASSERT_FALSE(fn.error);
  // The name-first call was given no record types, so pet comes back as a plain Animal and
  // derivedPet is false.
  ExpectAllKindsEqual(*v, *fn.pars[0].To<std::shared_ptr<AllKinds>>(), false);
  auto single = NetConvertBinary::SerializeObject(Net::Object::Box(v));
  // Proves that the run really used the packed kind; with a plain segment the round trips would
  // pass just the same and show nothing about packing.
  EXPECT_NE(dynamic_cast<System::Segment2*>(single.get()), nullptr);
  Net::Array<uint8_t> copy = single->ToArray(true, false);
  ExpectAllKindsEqual(*v, *NetConvertBinary::DeserializeObject<std::shared_ptr<AllKinds>>(copy, 0, copy.Length()),
                      false);
}

// The bytes of every payload form over every member kind, pinned for both
// segment kinds: the walker's single values go through the inline codec,
// its run-time forms through the segment, and the two must interleave
// exactly as the segment alone would write them.
std::string EveryFormBytes() {
  // Returns four payloads joined by " | ": the model without and with record types, the name-first
  // form, and a single value with record types. The bytes depend on the BufferPool version set by
  // the caller.
  auto v = FullAllKinds();
  std::string out;
  for (bool recordType : {false, true}) {
    // After the large object come small parameters of different widths, so the switch from one
    // value to the next is covered too. Vector3(0.5f, 0, -1) skips y and has bitmap 05.
    Net::Array<Net::Object> pars{Net::Object::Box(v),
                                 Net::Object::Box(int32_t{300}),
                                 Net::Object(),
                                 Net::Object::Box(std::string("hi")),
                                 Net::Object::Box(Net::Vector3(0.5f, 0, -1)),
                                 Net::Object::Box(2.5),
                                 Net::Object::Box(int64_t{-7}),
                                 Net::Object::Box(Net::Array<int32_t>{4, 5})};
    out += Hex(NetConvertBinary::SerializeModel(RPCModel(1, "P", pars), recordType)) + " | ";
  }
  out += Hex(NetConvertBinary::Serialize(std::string("P"), Net::Array<Net::Object>{Net::Object::Box(v)})) + " | ";
  out += Hex(NetConvertBinary::SerializeObject(Net::Object::Box(v), true)->ToArray(true, false));
  return out;
}

TEST_F(NetConvertBinaryBodies, EveryFormKeepsItsBytesPlain) {
  // The first two payloads differ only by the indices of nested objects: point is 03 01 03 04 FC
  // FF FF FF in one and has 01 50 before it in the other. Dog also grows from 01 01 04 to bitmap
  // 03 with bark ahead of legs. Enumerations and primitive arrays get no index.
  EXPECT_EQ(EveryFormBytes(),
            "01 02 01 00 50 01 53 FF FF FF FF 03 01 C8 FB 02 D4 FE 02 60 EA 02 57 5B 04 90 EE FE FF 04 00 28 "
            "6B EE 08 00 00 00 00 00 FF FF FF 08 FF FF FF FF FF FF FF FF 04 00 00 A0 3F 08 00 00 00 00 00 00 "
            "04 C0 00 00 00 00 00 00 00 00 39 30 00 00 00 00 00 00 08 80 00 B7 96 AB 49 DE 08 02 06 00 E6 96 "
            "87 E5 AD 97 00 01 07 01 C8 03 01 03 04 FC FF FF FF 07 04 00 00 80 3F 04 00 00 00 40 04 00 00 40 "
            "40 01 01 09 01 01 04 01 03 01 01 04 FE FF FF FF 01 03 01 02 02 01 00 61 00 01 03 09 08 07 01 02 "
            "01 01 01 07 01 03 05 01 01 01 02 02 01 00 79 01 03 05 01 01 01 02 02 01 00 79 01 02 03 03 01 01 "
            "01 01 00 01 02 01 01 02 03 00 6F 6E 65 01 02 02 03 00 74 77 6F 01 01 02 01 00 67 01 02 01 05 01 "
            "06 01 01 01 03 01 01 01 07 01 01 01 04 01 01 01 01 0C 01 01 01 02 2C 01 01 0F 01 0A 01 02 02 00 "
            "68 69 01 3F 05 04 00 00 00 3F 04 00 00 80 BF 01 07 01 08 00 00 00 00 00 00 04 40 01 02 01 08 F9 "
            "FF FF FF FF FF FF FF 01 12 01 01 02 01 04 01 05 | 01 02 01 00 50 01 53 FF FF FF FF 03 01 C8 FB "
            "02 D4 FE 02 60 EA 02 57 5B 04 90 EE FE FF 04 00 28 6B EE 08 00 00 00 00 00 FF FF FF 08 FF FF FF "
            "FF FF FF FF FF 04 00 00 A0 3F 08 00 00 00 00 00 00 04 C0 00 00 00 00 00 00 00 00 39 30 00 00 00 "
            "00 00 00 08 80 00 B7 96 AB 49 DE 08 02 06 00 E6 96 87 E5 AD 97 00 01 07 01 C8 01 50 03 01 03 04 "
            "FC FF FF FF 01 3F 07 04 00 00 80 3F 04 00 00 00 40 04 00 00 40 40 01 4F 01 01 09 01 52 03 02 04 "
            "00 77 6F 6F 66 01 04 01 03 01 01 04 FE FF FF FF 01 03 01 02 02 01 00 61 00 01 03 09 08 07 01 02 "
            "01 01 01 07 01 03 05 01 4F 01 01 01 01 4F 02 02 01 00 79 01 03 05 01 4F 01 01 01 01 4F 02 02 01 "
            "00 79 01 02 03 01 50 03 01 01 01 01 01 50 00 01 02 01 01 02 03 00 6F 6E 65 01 02 02 03 00 74 77 "
            "6F 01 01 02 01 00 67 01 02 01 05 01 06 01 01 01 03 01 01 01 07 01 01 01 04 01 4F 01 01 01 01 0C "
            "01 01 01 02 2C 01 01 0F 01 0A 01 02 02 00 68 69 01 3F 05 04 00 00 00 3F 04 00 00 80 BF 01 07 01 "
            "08 00 00 00 00 00 00 04 40 01 02 01 08 F9 FF FF FF FF FF FF FF 01 12 01 01 02 01 04 01 05 | 02 "
            "01 00 50 01 53 FF FF FF FF 03 01 C8 FB 02 D4 FE 02 60 EA 02 57 5B 04 90 EE FE FF 04 00 28 6B EE "
            "08 00 00 00 00 00 FF FF FF 08 FF FF FF FF FF FF FF FF 04 00 00 A0 3F 08 00 00 00 00 00 00 04 C0 "
            "00 00 00 00 00 00 00 00 39 30 00 00 00 00 00 00 08 80 00 B7 96 AB 49 DE 08 02 06 00 E6 96 87 E5 "
            "AD 97 00 01 07 01 C8 03 01 03 04 FC FF FF FF 07 04 00 00 80 3F 04 00 00 00 40 04 00 00 40 40 01 "
            "01 09 01 01 04 01 03 01 01 04 FE FF FF FF 01 03 01 02 02 01 00 61 00 01 03 09 08 07 01 02 01 01 "
            "01 07 01 03 05 01 01 01 02 02 01 00 79 01 03 05 01 01 01 02 02 01 00 79 01 02 03 03 01 01 01 01 "
            "00 01 02 01 01 02 03 00 6F 6E 65 01 02 02 03 00 74 77 6F 01 01 02 01 00 67 01 02 01 05 01 06 01 "
            "01 01 03 01 01 01 07 01 01 01 04 01 01 01 01 0C | 01 53 FF FF FF FF 03 01 C8 FB 02 D4 FE 02 60 "
            "EA 02 57 5B 04 90 EE FE FF 04 00 28 6B EE 08 00 00 00 00 00 FF FF FF 08 FF FF FF FF FF FF FF FF "
            "04 00 00 A0 3F 08 00 00 00 00 00 00 04 C0 00 00 00 00 00 00 00 00 39 30 00 00 00 00 00 00 08 80 "
            "00 B7 96 AB 49 DE 08 02 06 00 E6 96 87 E5 AD 97 00 01 07 01 C8 01 50 03 01 03 04 FC FF FF FF 01 "
            "3F 07 04 00 00 80 3F 04 00 00 00 40 04 00 00 40 40 01 4F 01 01 09 01 52 03 02 04 00 77 6F 6F 66 "
            "01 04 01 03 01 01 04 FE FF FF FF 01 03 01 02 02 01 00 61 00 01 03 09 08 07 01 02 01 01 01 07 01 "
            "03 05 01 4F 01 01 01 01 4F 02 02 01 00 79 01 03 05 01 4F 01 01 01 01 4F 02 02 01 00 79 01 02 03 "
            "01 50 03 01 01 01 01 01 50 00 01 02 01 01 02 03 00 6F 6E 65 01 02 02 03 00 74 77 6F 01 01 02 01 "
            "00 67 01 02 01 05 01 06 01 01 01 03 01 01 01 07 01 01 01 04 01 4F 01 01 01 01 0C");
}

// (Run in a process of its own: the pool keeps the kind of a waiting segment.)
TEST_F(NetConvertBinaryBodies, EveryFormKeepsItsBytesPacked) {
  BufferPool::Version(System::SegmentVersion::Version2);
  // The values are the same, but widths are gathered into shared bytes: -300 is D4 FE here,
  // against 02 D4 FE in the plain form. Where a shared byte falls depends on what was written
  // before it. The third payload has D4 FE 4A 60 EA, the fourth D4 FE 60 EA 57 5B 24, so a body
  // cannot be cut out of one payload and compared with another.
  EXPECT_EQ(EveryFormBytes(),
            "01 49 01 50 53 FF FF FF FF 03 01 C8 FB D4 FE 4A 60 EA 57 5B 90 EE FE FF 44 00 28 6B EE 00 00 00 "
            "00 00 FF FF FF 48 FF FF FF FF FF FF FF FF 00 00 A0 3F 88 00 00 00 00 00 00 04 C0 00 00 00 00 00 "
            "00 00 00 39 30 00 00 00 00 00 00 80 00 B7 96 AB 49 DE 08 01 06 E6 96 87 E5 AD 97 09 07 C8 03 21 "
            "03 FC FF FF FF 07 24 00 00 80 3F 00 00 00 40 0C 00 00 40 40 01 09 01 09 04 03 21 01 FE FF FF FF "
            "09 03 02 01 01 61 09 03 09 08 07 02 09 01 07 09 03 05 01 01 02 09 01 79 03 05 01 09 01 02 01 79 "
            "09 02 03 03 01 09 01 00 02 09 01 03 6F 6E 65 09 02 03 74 77 6F 09 01 01 67 09 02 05 09 06 01 09 "
            "03 01 09 07 01 09 04 01 01 49 0C 01 01 2C 01 15 0F 0A 01 02 68 69 91 3F 05 00 00 00 3F 00 00 80 "
            "BF 61 07 01 00 00 00 00 00 00 04 40 02 01 18 F9 FF FF FF FF FF FF FF 12 01 09 02 04 01 05 | 01 "
            "49 01 50 53 FF FF FF FF 03 01 C8 FB D4 FE 4A 60 EA 57 5B 90 EE FE FF 44 00 28 6B EE 00 00 00 00 "
            "00 FF FF FF 48 FF FF FF FF FF FF FF FF 00 00 A0 3F 88 00 00 00 00 00 00 04 C0 00 00 00 00 00 00 "
            "00 00 39 30 00 00 00 00 00 00 80 00 B7 96 AB 49 DE 08 01 06 E6 96 87 E5 AD 97 49 07 C8 50 03 61 "
            "03 FC FF FF FF 3F 07 24 00 00 80 3F 00 00 00 40 2C 00 00 40 40 4F 01 09 25 52 03 04 77 6F 6F 66 "
            "04 09 03 01 0C FE FF FF FF 03 09 02 01 61 08 03 09 08 07 09 02 01 49 07 03 05 4F 01 29 01 4F 02 "
            "01 79 29 03 05 4F 01 01 25 4F 02 01 79 02 03 25 50 03 01 01 25 50 00 02 01 09 03 6F 6E 65 02 09 "
            "03 74 77 6F 01 09 01 67 02 09 05 06 09 01 03 09 01 07 49 01 04 4F 01 49 01 0C 01 01 2A 2C 01 0F "
            "0A 01 89 02 68 69 3F 05 00 00 00 3F 0C 00 00 80 BF 07 01 18 00 00 00 00 00 00 04 40 02 01 18 F9 "
            "FF FF FF FF FF FF FF 12 01 09 02 04 01 05 | 49 01 50 53 FF FF FF FF 03 01 C8 FB D4 FE 4A 60 EA "
            "57 5B 90 EE FE FF 44 00 28 6B EE 00 00 00 00 00 FF FF FF 48 FF FF FF FF FF FF FF FF 00 00 A0 3F "
            "88 00 00 00 00 00 00 04 C0 00 00 00 00 00 00 00 00 39 30 00 00 00 00 00 00 80 00 B7 96 AB 49 DE "
            "08 01 06 E6 96 87 E5 AD 97 09 07 C8 03 21 03 FC FF FF FF 07 24 00 00 80 3F 00 00 00 40 0C 00 00 "
            "40 40 01 09 01 09 04 03 21 01 FE FF FF FF 09 03 02 01 01 61 09 03 09 08 07 02 09 01 07 09 03 05 "
            "01 01 02 09 01 79 03 05 01 09 01 02 01 79 09 02 03 03 01 09 01 00 02 09 01 03 6F 6E 65 09 02 03 "
            "74 77 6F 09 01 01 67 09 02 05 09 06 01 09 03 01 09 07 01 09 04 01 01 01 0C | A9 53 FF FF FF FF "
            "03 01 C8 FB D4 FE 60 EA 57 5B 24 90 EE FE FF 00 28 6B EE 88 00 00 00 00 00 FF FF FF FF FF FF FF "
            "FF FF FF FF 44 00 00 A0 3F 00 00 00 00 00 00 04 C0 00 00 00 00 00 00 00 00 39 30 00 00 00 00 00 "
            "00 18 80 00 B7 96 AB 49 DE 08 06 E6 96 87 E5 AD 97 08 07 29 C8 50 03 03 8C FC FF FF FF 3F 07 00 "
            "00 80 3F 64 00 00 00 40 00 00 40 40 4F 01 29 09 52 03 04 77 6F 6F 66 09 04 03 21 01 FE FF FF FF "
            "09 03 02 01 01 61 09 03 09 08 07 02 09 01 07 29 03 05 4F 01 01 25 4F 02 01 79 03 05 25 4F 01 01 "
            "4F 02 49 01 79 02 03 50 03 49 01 01 50 00 09 02 01 09 03 6F 6E 65 02 09 03 74 77 6F 01 09 01 67 "
            "02 09 05 06 09 01 03 09 01 07 49 01 04 4F 01 09 01 0C");
}

}  // namespace
}  // namespace Net::Serialize
