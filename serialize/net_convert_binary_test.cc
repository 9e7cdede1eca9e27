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

class NetConvertBinaryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SerializeTestTypesModule();
    NetConvertBinary::Init();
  }
  void TearDown() override { BufferPool::Version(System::SegmentVersion::Version1); }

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
  static std::vector<std::string> Names(const MemberList& list) {
    std::vector<std::string> out;
    for (const auto& m : list) out.push_back(m->name);
    return out;
  }
  ErrorLog log_;
};

TEST_F(NetConvertBinaryTest, BuiltInTableHasTheSeventyNineEntriesInOrder) {
  const std::vector<std::string> p = {"System.Int16",  "System.Int32",   "System.Int64",  "System.UInt16",
                                      "System.UInt32", "System.UInt64",  "System.Single", "System.Double",
                                      "System.Boolean", "System.Char",   "System.String", "System.Byte",
                                      "System.SByte",  "System.DateTime", "System.Decimal"};
  std::vector<std::string> want(79);
  for (int k = 0; k < 15; ++k) {
    want[k] = p[k];
    want[17 + k] = p[k] + "[]";
    want[32 + k] = "System.Collections.Generic.List`1[" + p[k] + "]";
    want[47 + k] = "System.Collections.Generic.List`1[" + p[k] + "[]]";
  }
  want[15] = "System.DBNull";
  want[16] = "System.Type";
  const char* tail[] = {"Net.Vector2",    "Net.Vector3",    "Net.Vector4",    "Net.Quaternion",   "Net.Rect",
                        "Net.Color",      "Net.Color32",    "Engine.Vector2", "Engine.Vector3",   "Engine.Vector4",
                        "Engine.Quaternion", "Engine.Rect", "Engine.Color",   "Engine.Color32",   "Net.Share.Operation",
                        "Net.Share.Operation[]", "Net.Share.OperationList"};
  for (int i = 0; i < 17; ++i) want[62 + i] = tail[i];
  for (uint16_t i = 0; i < 79; ++i) {
    const Net::Type* t = NetConvertBinary::IndexToType(i);
    ASSERT_NE(t, nullptr) << i;
    EXPECT_EQ(t->FullName(), want[i]) << i;
    EXPECT_EQ(NetConvertBinary::TypeToIndex(t), i);
  }
  EXPECT_EQ(NetConvertBinary::IndexToType(79), nullptr);
  EXPECT_EQ(NetConvertBinary::Current().serializeTypes.Count(), 79);
}

TEST_F(NetConvertBinaryTest, BuiltInMemberLists) {
  const std::vector<std::string> xy{"x", "y"}, xyz{"x", "y", "z"}, xyzw{"x", "y", "z", "w"},
      rect{"x", "y", "width", "height"}, rgba{"r", "g", "b", "a"};
  const std::vector<std::vector<std::string>> want = {
      xy, xyz, xyzw, xyzw, rect, rgba, rgba, xy, xyz, xyzw, xyzw, rect, rgba, rgba,
      {"cmd", "cmd1", "cmd2", "name", "position", "rotation", "direction", "identity", "uid", "index", "index1",
       "index2", "index3", "buffer", "name1", "name2"},
      {"Net.Share.Operation[]"},
      {"frame", "operations"}};
  for (uint16_t i = 62; i < 79; ++i) {
    auto list = NetConvertBinary::GetMembers(NetConvertBinary::IndexToType(i));
    EXPECT_EQ(Names(*list), want[i - 62]) << i;
  }
  // The primitive types carry one pseudo-member named after the type.
  auto intList = NetConvertBinary::GetMembers(NetConvertBinary::IndexToType(1));
  ASSERT_EQ(intList->size(), 1u);
  EXPECT_EQ((*intList)[0]->name, "System.Int32");
  EXPECT_TRUE((*intList)[0]->defaultV.IsNull());
  EXPECT_EQ((*intList)[0]->ToString(), "System.Int32 System.Int32");
}

TEST_F(NetConvertBinaryTest, RegistrationRulesAndTexts) {
  NetConvertBinary::AddSerializeType<Inner>();
  EXPECT_EQ(NetConvertBinary::TypeToIndex(Net::TypeOf<Inner>()), 79) << "the first user type after Init";
  try {
    NetConvertBinary::AddSerializeType<Inner>();
    FAIL();
  } catch (const GeneralError& e) {
    EXPECT_EQ(e.Message(), "已经添加Test.Inner键，不需要添加了!");
  }
  EXPECT_EQ(NetConvertBinary::Current().serializeTypes.Count(), 80);
  NetConvertBinary::AddBaseType<Inner>();
  NetConvertBinary::AddBaseType<Point>();
  NetConvertBinary::AddBaseType<Point>();
  EXPECT_EQ(NetConvertBinary::TypeToIndex(Net::TypeOf<Point>()), 80);
  EXPECT_EQ(NetConvertBinary::Current().serializeTypes.Count(), 81);

  try {
    NetConvertBinary::TypeToIndex(Net::TypeOf<Dog>());
    FAIL();
  } catch (const KeyNotFoundError& e) {
    EXPECT_EQ(e.Message(),
              "没有注册[Test.Dog]类为序列化对象, 请使用NetConvertBinary.AddSerializeType<Test.Dog>()进行注册类型!");
  }

  // The module walk: public, top-level, concrete, non-generic types, skipping registered ones.
  NetConvertBinary::AddNetworkTypeAssembly(Net::TypeOf<Inner>());
  const int32_t after = NetConvertBinary::Current().serializeTypes.Count();
  NetConvertBinary::AddNetworkTypeAssembly(Net::TypeOf<Dog>());
  EXPECT_EQ(NetConvertBinary::Current().serializeTypes.Count(), after);
  EXPECT_EQ(NetConvertBinary::TypeToIndex(Net::TypeOf<Inner>()), 79);
  EXPECT_EQ(NetConvertBinary::TypeToIndex(Net::TypeOf<Mood>()), 81) << "module order after the registered two";
  EXPECT_THROW(NetConvertBinary::AddNetworkTypeAssembly(Net::TypeOf<Net::Array<Inner>>()), ArgumentError);

  EXPECT_TRUE(NetConvertBinary::Init());
  EXPECT_EQ(NetConvertBinary::Current().serializeTypes.Count(), 79);
  EXPECT_EQ(NetConvertBinary::IndexToType(79), nullptr);
}

TEST_F(NetConvertBinaryTest, MemberWalkLeavesOutMarkedUnwritableAndEngineMembers) {
  auto list = NetConvertBinary::GetMembers(Net::TypeOf<AllKinds>());
  const std::vector<std::string> names = Names(*list);
  const std::vector<std::string> want = {"flag",  "u8",    "i8",     "i16",    "u16",       "ch",     "i32",
                                         "u32",   "i64",   "u64",    "f32",    "f64",       "dec",    "when",
                                         "text",  "plain", "mood",   "tiny",   "point",     "vec",    "inner",
                                         "pet",   "ints",  "words",  "bytes",  "moods",     "inners", "innerList",
                                         "points", "names", "groups", "lists", "innerMap",  "Level"};
  EXPECT_EQ(names, want);
  EXPECT_EQ(Names(*NetConvertBinary::GetMembers(Net::TypeOf<HasNoCtorMember>())), std::vector<std::string>{"kept"});

  // Only- and ignore-lists.
  NetConvertBinary::AddSerializeType<Inner>(std::vector<std::string>{"c", "a"});
  EXPECT_EQ(Names(*NetConvertBinary::GetMembers(Net::TypeOf<Inner>())), (std::vector<std::string>{"a", "c"}));
  NetConvertBinary::AddSerializeType<Point>(std::nullopt, {"x"});
  EXPECT_EQ(Names(*NetConvertBinary::GetMembers(Net::TypeOf<Point>())), std::vector<std::string>{"y"});

  // Another exclusion mark: NonSerialized no longer excludes.
  struct OtherMark {};
  NetConvertBinary::MakeNonSerializedAttribute<OtherMark>();
  auto again = NetConvertBinary::GetMembers(Net::TypeOf<Holder>());  // built after the change
  EXPECT_EQ(Names(*again), std::vector<std::string>{"loose"});
  EXPECT_EQ(NetConvertBinary::Current().nonSerialized, std::type_index(typeid(OtherMark)));
  NetConvertBinary::Init();
  EXPECT_EQ(NetConvertBinary::Current().nonSerialized, std::type_index(typeid(NonSerialized)));
}

TEST_F(NetConvertBinaryTest, PartExamplesOfBodiesAndPayloads) {
  NetConvertBinary::AddSerializeType<Inner>();
  NetConvertBinary::AddSerializeType<EmptyClass>();
  NetConvertBinary::AddSerializeType<Bits8>();
  NetConvertBinary::AddSerializeType<Bits9>();
  auto inner = std::make_shared<Inner>();
  inner->a = 3;
  EXPECT_EQ(Body(Net::Object::Box(inner)), "01 01 03");
  EXPECT_EQ(Body(Net::Object::Box(std::make_shared<EmptyClass>())), "00");
  Bits9 nine;
  nine.f0 = nine.f1 = nine.f2 = nine.f3 = nine.f4 = nine.f5 = nine.f6 = nine.f7 = nine.f8 = 1;
  EXPECT_EQ(Body(Net::Object::Box(std::make_shared<Bits9>(nine))), "FF 01 01 01 01 01 01 01 01 01 01 01 01 01 01 01 01 01 01 01");

  EXPECT_EQ(Hex(NetConvertBinary::SerializeModel(RPCModel(1, "A", Pars(int32_t{0})))), "01 02 01 00 41 01 01 01 00");
  EXPECT_EQ(Hex(NetConvertBinary::SerializeModel(RPCModel(1, "A", Net::Array<Net::Object>{Net::Object()}))),
            "01 02 01 00 41 01 0F");
  EXPECT_EQ(Hex(NetConvertBinary::SerializeModel(RPCModel(1, "A", Pars(Net::Vector3(1.5f, 0, 0))))),
            "01 02 01 00 41 01 3F 01 04 00 00 C0 3F");
  EXPECT_EQ(Hex(NetConvertBinary::SerializeModel(RPCModel(1, Share::RpcHash(0x1234), Pars(std::string("x"))))),
            "02 02 34 12 01 0A 01 02 01 00 78");
  // The name-first payload: the name always, null parameters left out.
  EXPECT_EQ(Hex(NetConvertBinary::Serialize(std::string("A"),
                                            Net::Array<Net::Object>{Net::Object::Box(int32_t{5}), Net::Object()})),
            "02 01 00 41 01 01 01 01 05");
  EXPECT_EQ(Hex(NetConvertBinary::Serialize(std::nullopt, Net::Array<Net::Object>(0))), "00");
}

TEST_F(NetConvertBinaryTest, StringsDefaultsAndAbsentMembers) {
  NetConvertBinary::AddSerializeType<Inner>();
  auto v = std::make_shared<Inner>();
  v->b = "";
  EXPECT_EQ(Body(Net::Object::Box(v)), "02 00") << "an empty string is present";
  v->b = std::nullopt;
  v->c = 2.0f;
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
  for (int i = 1; i < 37; ++i) want += " 00";
  want += " 08 01 01 01 09";
  EXPECT_EQ(body, want);
  auto seg = NetConvertBinary::SerializeObject(Net::Object::Box(b300));
  auto back = NetConvertBinary::DeserializeObject<std::shared_ptr<Bits300>>(seg, true);
  EXPECT_EQ(back->f0, 1);
  EXPECT_EQ(back->f299, 9);
  EXPECT_EQ(back->f150, 0);
}

}  // namespace
}  // namespace Net::Serialize
