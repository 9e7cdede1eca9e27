#include <cmath>
#include <cstring>
#include <limits>

#include <gtest/gtest.h>

#include "platform/core/errors.h"
#include "serialize/binds/base_binds.h"
#include "serialize/binds/dictionary_binds.h"
#include "serialize/binds/math_binds.h"
#include "serialize/binds/operation_binds.h"
#include "serialize/serialize_types.h"
#include "serialize/testdata/fast2_test_support.h"

namespace {

using namespace Binding;
using Fast2Test::Decode;
using Fast2Test::Encode;
using Fast2Test::Scratch;
using Fast2Test::Window;
using Net::Share::Operation;
using Net::Share::OperationList;

class BindsTest : public ::testing::Test {
 protected:
  void SetUp() override { (void)Net::Serialize::SerializeTypesModule(); }
};

template <typename T>
std::string Base(const T& v) {
  return Encode<BaseBind<T>>(v);
}

TEST_F(BindsTest, ValueFormsOfTheCodec) {
  EXPECT_EQ(Base<uint8_t>(0xAB), "AB");
  EXPECT_EQ(Base<int8_t>(-1), "FF");
  EXPECT_EQ(Base<bool>(true), "01");
  EXPECT_EQ(Base<int16_t>(-2), "02 FE FF");
  EXPECT_EQ(Base<char16_t>(u'中'), "02 2D 4E");
  EXPECT_EQ(Base<int32_t>(0), "00");
  EXPECT_EQ(Base<int32_t>(-1), "04 FF FF FF FF");
  EXPECT_EQ(Base<uint32_t>(300), "02 2C 01");
  EXPECT_EQ(Base<float>(1.5f), "04 00 00 C0 3F");
  EXPECT_EQ(Base<float>(-0.0f), "04 00 00 00 80");  // a value, not a field: the bits are kept
  EXPECT_EQ(Base<int64_t>(-1), "08 FF FF FF FF FF FF FF FF");
  EXPECT_EQ(Base<double>(1.0), "08 00 00 00 00 00 00 F0 3F");
  EXPECT_EQ(Base<std::string>(""), "00");
  EXPECT_EQ(Base<std::string>("中"), "02 03 00 E4 B8 AD");
  // flags (sign, scale 2), then hi, lo, mid: -1.23 is 123 / 10^2.
  const Net::Decimal dec(1u, 2u, 3u, true, 2);  // low, middle, high
  EXPECT_EQ(Base<Net::Decimal>(dec), "00 00 02 80 03 00 00 00 01 00 00 00 02 00 00 00");
  const Net::DateTime utc = Net::DateTime(637134336000000000LL, Net::DateTimeKind::Utc);
  EXPECT_EQ(Base<Net::DateTime>(utc), "08 00 00 7C 8B 4D 8E D7 08");

  // Reads: the kind is dropped, a bool byte of 2 is false, an empty string reads "".
  const Net::DateTime back = Decode<BaseBind<Net::DateTime>>("08 00 00 7C 8B 4D 8E D7 08");
  EXPECT_EQ(back.Ticks(), utc.Ticks());
  EXPECT_EQ(back.Kind(), Net::DateTimeKind::Unspecified);
  EXPECT_FALSE(Decode<BaseBind<bool>>("02"));
  EXPECT_TRUE(Decode<BaseBind<bool>>("01"));
  EXPECT_EQ(Decode<BaseBind<std::string>>("00"), "");
  EXPECT_EQ(Decode<BaseBind<std::string>>("02 03 00 E4 B8 AD"), "中");
  EXPECT_EQ(Decode<BaseBind<Net::Decimal>>("00 00 02 80 03 00 00 00 01 00 00 00 02 00 00 00"), dec);
  const float nan = std::bit_cast<float>(0x7FC01234u);
  EXPECT_EQ(std::bit_cast<uint32_t>(Decode<BaseBind<float>>(Base<float>(nan))), 0x7FC01234u);
}

TEST_F(BindsTest, BaseBindsRefuseNullAndTheNullMarker) {
  auto s = Scratch();
  const BaseBind<std::string> text;
  try {
    text.WriteValue(Net::Object(), *s);
    FAIL();
  } catch (const Net::GeneralError& e) {
    EXPECT_EQ(e.Message(), "错误!基类不能序列化这个类:");
  }
  EXPECT_THROW(BaseBind<std::shared_ptr<Net::DBNull>>().WriteValue(Net::Object::Box(Net::DBNull::Value()), *s),
               Net::GeneralError);
  EXPECT_THROW(BaseArrayBind<std::shared_ptr<Net::DBNull>>().Read(*Window("00")), Net::GeneralError);
  EXPECT_THROW(BaseArrayBind<int32_t>().Write(Net::Array<int32_t>(), *s), Net::GeneralError);
  EXPECT_THROW(BaseListBind<int32_t>().Write(Net::List<int32_t>(), *s), Net::GeneralError);
  EXPECT_EQ(s->Position(), 0);
}

TEST_F(BindsTest, ArrayAndListFormsOfBaseBinds) {
  EXPECT_EQ(Encode<BaseArrayBind<int32_t>>(Net::Array<int32_t>{1, 2}), "01 02 01 01 01 02");
  EXPECT_EQ(Encode<BaseListBind<int32_t>>(Net::List<int32_t>{1, 2}), "01 02 01 01 01 02");
  EXPECT_EQ(Encode<BaseArrayBind<int32_t>>(Net::Array<int32_t>(0)), "00");
  EXPECT_EQ(Decode<BaseListBind<int32_t>>("00").Count(), 0);
  EXPECT_EQ(Decode<BaseArrayBind<uint8_t>>("01 02 07 08").Length(), 2);
  const auto strings = Decode<BaseListBind<std::string>>("01 02 00 02 01 00 41");
  ASSERT_EQ(strings.Count(), 2);
  EXPECT_EQ(strings[1], "A");
}

enum class E8 : uint8_t { A = 0xF0 };
enum class E16 : int16_t { A = -2 };
enum class E32 : int32_t { A = -2 };
enum class E64 : int64_t { A = 0x100000001LL };

template <typename E>
void CheckEnumForms(E e, const char* value, const char* array, const char* list) {
  SCOPED_TRACE(typeid(E).name());
  EXPECT_EQ(Encode<BaseBind<E>>(e), value);
  EXPECT_EQ(Encode<BaseArrayBind<E>>(Net::Array<E>{e}), array);
  EXPECT_EQ(Encode<BaseListBind<E>>(Net::List<E>{e}), list);
  EXPECT_EQ(Decode<BaseArrayBind<E>>(array)[0], e);
}

TEST_F(BindsTest, EnumBaseBindsArrayFormAgainstListAndValueForms) {
  // Value and list elements: the codec's enumeration form (a 32-bit
  // number); array elements: the underlying integer form.
  CheckEnumForms(E8::A, "01 F0", "01 01 F0", "01 01 01 F0");
  CheckEnumForms(E16::A, "04 FE FF FE FF", "01 01 02 FE FF", "01 01 04 FE FF FE FF");
  CheckEnumForms(E32::A, "04 FE FF FF FF", "01 01 04 FE FF FF FF", "01 01 04 FE FF FF FF");
  CheckEnumForms(E64::A, "00", "01 01 05 01 00 00 00 01", "01 01 00");
  EXPECT_EQ(Decode<BaseBind<E32>>("04 FE FF FF FF"), E32::A);
  EXPECT_EQ(Decode<BaseListBind<E8>>("01 01 01 F0")[0], E8::A);
}

TEST_F(BindsTest, PrimitiveBindsGiveTheBaseBindBytes) {
  EXPECT_EQ(Encode<SystemByteBind>(uint8_t{7}), Base<uint8_t>(7));
  EXPECT_EQ(Encode<SystemSByteBind>(int8_t{-7}), Base<int8_t>(-7));
  EXPECT_EQ(Encode<SystemBooleanBind>(true), Base<bool>(true));
  EXPECT_EQ(Encode<SystemInt16Bind>(int16_t{-300}), Base<int16_t>(-300));
  EXPECT_EQ(Encode<SystemUInt16Bind>(uint16_t{300}), Base<uint16_t>(300));
  EXPECT_EQ(Encode<SystemCharBind>(u'x'), Base<char16_t>(u'x'));
  EXPECT_EQ(Encode<SystemInt32Bind>(-5), Base<int32_t>(-5));
  EXPECT_EQ(Encode<SystemUInt32Bind>(5u), Base<uint32_t>(5));
  EXPECT_EQ(Encode<SystemSingleBind>(2.5f), Base<float>(2.5f));
  EXPECT_EQ(Encode<SystemInt64Bind>(int64_t{-5}), Base<int64_t>(-5));
  EXPECT_EQ(Encode<SystemUInt64Bind>(uint64_t{5}), Base<uint64_t>(5));
  EXPECT_EQ(Encode<SystemDoubleBind>(2.5), Base<double>(2.5));
  EXPECT_EQ(Encode<SystemStringBind>(std::string("ab")), Base<std::string>("ab"));
  EXPECT_EQ(Encode<SystemDecimalBind>(Net::Decimal(5)), Base<Net::Decimal>(Net::Decimal(5)));
  EXPECT_FALSE(Decode<SystemBooleanBind>("02"));
}

TEST_F(BindsTest, MathBindsComponentOrder) {
  struct Row {
    const char* name;
    std::string got;
    const char* want;
  };
  const Row rows[] = {
      {"NetVector2", Encode<NetVector2Bind>(Net::Vector2(1, 2)), "03 04 00 00 80 3F 04 00 00 00 40"},
      {"NetVector3", Encode<NetVector3Bind>(Net::Vector3(0, 2.5f, 0)), "02 04 00 00 20 40"},
      {"NetVector4", Encode<NetVector4Bind>(Net::Vector4(0, 0, 0, 1)), "08 04 00 00 80 3F"},
      {"NetQuaternion", Encode<NetQuaternionBind>(Net::Quaternion(0, 0, 0, 1)), "08 04 00 00 80 3F"},
      {"NetRect", Encode<NetRectBind>(Net::Rect(0, 0, 1, 0)), "04 04 00 00 80 3F"},
      {"NetColor", Encode<NetColorBind>(Net::Color(0, 1, 0, 0)), "02 04 00 00 80 3F"},
      {"NetColor32", Encode<NetColor32Bind>(Net::Color32(255, 0, 0, 255)), "09 FF FF"},
      {"EngineVector2", Encode<EngineVector2Bind>(Engine::Vector2(0, 1)), "02 04 00 00 80 3F"},
      {"EngineVector3", Encode<EngineVector3Bind>(Engine::Vector3(0, 0, 1)), "04 04 00 00 80 3F"},
      {"EngineVector4", Encode<EngineVector4Bind>(Engine::Vector4(0, 0, 1, 0)), "04 04 00 00 80 3F"},
      {"EngineQuaternion", Encode<EngineQuaternionBind>(Engine::Quaternion(1, 0, 0, 0)), "01 04 00 00 80 3F"},
      {"EngineRect", Encode<EngineRectBind>(Engine::Rect(0, 0, 0, 1)), "08 04 00 00 80 3F"},
      {"EngineColor", Encode<EngineColorBind>(Engine::Color(0, 0, 1, 0)), "04 04 00 00 80 3F"},
      {"EngineColor32", Encode<EngineColor32Bind>(Engine::Color32(0, 9, 0, 0)), "02 09"},
      {"EngineVector2Int", Encode<EngineVector2IntBind>(Engine::Vector2Int(0, -1)), "02 04 FF FF FF FF"},
      {"EngineVector3Int", Encode<EngineVector3IntBind>(Engine::Vector3Int(0, 0, 3)), "04 01 03"},
      {"EngineRectInt", Encode<EngineRectIntBind>(Engine::RectInt(1, 0, 0, 2)), "09 01 01 01 02"},
      {"EngineRectOffset", Encode<EngineRectOffsetBind>(std::make_shared<Engine::RectOffset>(0, 1, 0, 2)),
       "0A 01 01 01 02"},
  };
  for (const Row& r : rows) EXPECT_EQ(r.got, r.want) << r.name;
  EXPECT_EQ(Encode<NetVector3Bind>(Net::Vector3(0, 0, 0)), "00");
  EXPECT_EQ(Encode<NetVector3Bind>(Net::Vector3(1, 0, 0)), "01 04 00 00 80 3F");

  const Net::Rect r = Decode<NetRectBind>("0F 01 01 01 02 01 03 01 04");
  EXPECT_EQ(std::bit_cast<uint32_t>(r.m_XMin), 1u);
  EXPECT_EQ(std::bit_cast<uint32_t>(r.m_Height), 4u);
  const auto off = Decode<EngineRectOffsetBind>("0A 01 01 01 02");
  EXPECT_EQ(off->right, 1);
  EXPECT_EQ(off->bottom, 2);
}

TEST_F(BindsTest, ColoursDoNotCarryHex) {
  Net::Color c(1, 0, 0, 1);
  c.hex = "FF0000FF";
  Net::Color32 c32(1, 2, 3, 4);
  c32.hex = "010203";
  EXPECT_EQ(Encode<NetColorBind>(c), "09 04 00 00 80 3F 04 00 00 80 3F");
  EXPECT_TRUE(Decode<NetColorBind>(Encode<NetColorBind>(c)).hex.empty());
  const Net::Color32 back = Decode<NetColor32Bind>(Encode<NetColor32Bind>(c32));
  EXPECT_TRUE(back.hex.empty());
  EXPECT_EQ(back.a, 4);
}

TEST_F(BindsTest, ZeroesNegativeZeroAndNaNComponents) {
  EXPECT_EQ(Encode<NetVector3Bind>(Net::Vector3(-0.0f, 0, 0)), "00");
  const float nan = std::bit_cast<float>(0x7FC00001u);
  const std::string bytes = Encode<NetVector3Bind>(Net::Vector3(nan, 0, 0));
  EXPECT_EQ(bytes, "01 04 01 00 C0 7F");
  EXPECT_EQ(std::bit_cast<uint32_t>(Decode<NetVector3Bind>(bytes).x), 0x7FC00001u);
  const Net::Vector3 z = Decode<NetVector3Bind>("00");
  EXPECT_FALSE(std::signbit(z.x));
}

TEST_F(BindsTest, NullsAndWrongTypesAreFailures) {
  auto s = Scratch();
  EXPECT_THROW(EngineRectOffsetBind().Write(nullptr, *s), Net::NullReferenceError);
  EXPECT_THROW(EngineRectOffsetArrayBind().Write(Net::Array<std::shared_ptr<Engine::RectOffset>>{nullptr}, *s),
               Net::NullReferenceError);
  EXPECT_THROW(NetVector3ArrayBind().Write(Net::Array<Net::Vector3>(), *s), Net::NullReferenceError);
  EXPECT_THROW(NetVector3GenericBind().Write(Net::List<Net::Vector3>(), *s), Net::NullReferenceError);
  EXPECT_THROW(NetVector3Bind().WriteValue(Net::Object::Box(Net::Vector2(1, 2)), *s), Net::InvalidCastError);
  EXPECT_THROW(NetShareOperationBind().WriteValue(Net::Object::Box(5), *s), Net::InvalidCastError);
  EXPECT_THROW(BaseBind<int32_t>().WriteValue(Net::Object::Box(std::string("5")), *s), Net::InvalidCastError);
  EXPECT_THROW(EngineRectOffsetBind().WriteValue(Net::Object::Box(Net::Vector3()), *s), Net::InvalidCastError);
}

TEST_F(BindsTest, StructArrayAndListBinds) {
  EXPECT_EQ(Encode<NetVector3ArrayBind>(Net::Array<Net::Vector3>(0)), "00");
  EXPECT_EQ(Encode<NetVector3GenericBind>(Net::List<Net::Vector3>::New()), "00");
  const std::string two = Encode<NetVector3ArrayBind>(Net::Array<Net::Vector3>{{1, 0, 0}, {0, 0, 0}});
  EXPECT_EQ(two, "01 02 01 04 00 00 80 3F 00");
  EXPECT_EQ(Encode<NetVector3GenericBind>(Net::List<Net::Vector3>{{1, 0, 0}, {0, 0, 0}}), two);
  const auto list = Decode<NetVector3GenericBind>(two);
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list[0].x, 1.0f);
  EXPECT_EQ(Decode<NetVector3ArrayBind>("00").Length(), 0);
  EXPECT_FALSE(Decode<NetVector3ArrayBind>("00").IsNull());
}

Operation Example() {
  Operation op(109, 10001, Net::Vector3(1, 0, 0), Net::Quaternion(0, 0, 0, 1));
  return op;
}

TEST_F(BindsTest, OperationExampleBytes) {
  EXPECT_EQ(Encode<NetShareOperationBind>(Example()), "B1 00 6D 01 04 00 00 80 3F 08 04 00 00 80 3F 02 11 27");
  const Operation back = Decode<NetShareOperationBind>("B1 00 6D 01 04 00 00 80 3F 08 04 00 00 80 3F 02 11 27");
  EXPECT_EQ(back.cmd, 109);
  EXPECT_EQ(back.identity, 10001);
  EXPECT_EQ(back.position.x, 1.0f);
  EXPECT_EQ(back.rotation.w, 1.0f);
  EXPECT_FALSE(back.name.has_value());
  EXPECT_TRUE(back.buffer.IsNull());
}

TEST_F(BindsTest, OperationFieldMasksAndPresence) {
  struct Row {
    const char* field;
    void (*set)(Operation&);
    const char* bytes;
  };
  const Row rows[] = {
      {"cmd", [](Operation& o) { o.cmd = 2; }, "01 00 02"},
      {"cmd1", [](Operation& o) { o.cmd1 = 3; }, "02 00 03"},
      {"cmd2", [](Operation& o) { o.cmd2 = 4; }, "04 00 04"},
      {"name", [](Operation& o) { o.name = "A"; }, "08 00 02 01 00 41"},
      {"position",
       [](Operation& o) {
         o.position = {0, 0, 1};
       },
       "10 00 04 04 00 00 80 3F"},
      {"rotation",
       [](Operation& o) {
         o.rotation = {0, 1, 0, 0};
       },
       "20 00 02 04 00 00 80 3F"},
      {"direction",
       [](Operation& o) {
         o.direction = {0, 1, 0};
       },
       "40 00 02 04 00 00 80 3F"},
      {"identity", [](Operation& o) { o.identity = -1; }, "80 00 04 FF FF FF FF"},
      {"uid", [](Operation& o) { o.uid = 5; }, "00 01 01 05"},
      {"index", [](Operation& o) { o.index = 6; }, "00 02 01 06"},
      {"index1", [](Operation& o) { o.index1 = 7; }, "00 04 01 07"},
      {"index2", [](Operation& o) { o.index2 = 8; }, "00 08 01 08"},
      {"index3", [](Operation& o) { o.index3 = 9; }, "00 10 01 09"},
      {"buffer",
       [](Operation& o) {
         o.buffer = Net::Array<uint8_t>{7, 8};
       },
       "00 20 01 02 07 08"},
      {"buffer empty", [](Operation& o) { o.buffer = Net::Array<uint8_t>(0); }, "00 20 00"},
      {"name1", [](Operation& o) { o.name1 = "B"; }, "00 40 02 01 00 42"},
      {"name2", [](Operation& o) { o.name2 = "C"; }, "00 80 02 01 00 43"},
      // Absent: zero, empty text, the all-zero rotation, -0.0 components.
      {"empty name", [](Operation& o) { o.name = ""; }, "00 00"},
      {"zero rotation",
       [](Operation& o) {
         o.rotation = {0, 0, 0, 0};
       },
       "00 00"},
      {"negative zero",
       [](Operation& o) {
         o.position = {-0.0f, 0, -0.0f};
       },
       "00 00"},
  };
  for (const Row& r : rows) {
    Operation op;
    r.set(op);
    const std::string bytes = Encode<NetShareOperationBind>(op);
    EXPECT_EQ(bytes, r.bytes) << r.field;
    EXPECT_EQ(Encode<NetShareOperationBind>(Decode<NetShareOperationBind>(bytes)), bytes) << r.field;
  }
  Operation empty;
  empty.name = "";
  empty.buffer = Net::Array<uint8_t>(0);
  const Operation back = Decode<NetShareOperationBind>(Encode<NetShareOperationBind>(empty));
  EXPECT_FALSE(back.name.has_value());
  ASSERT_FALSE(back.buffer.IsNull());
  EXPECT_EQ(back.buffer.Length(), 0);
}

TEST_F(BindsTest, OperationVectorsArePresentWhenAnyComponentIsNotZero) {
  // Squared lengths 0.02, 0.0324 and 0.030000001: all are sent now, and
  // decode as sent.
  const Net::Vector3 cases[] = {{0.1f, 0, 0.1f},
                                {0.18f, 0, 0},
                                {0.1f, 0.1f, 0.1f},
                                {1e-30f, 0, 0},
                                {0, std::numeric_limits<float>::quiet_NaN(), 0}};
  for (const Net::Vector3& v : cases) {
    Operation op;
    op.position = v;
    op.direction = v;
    const Operation back = Decode<NetShareOperationBind>(Encode<NetShareOperationBind>(op));
    EXPECT_EQ(std::bit_cast<uint32_t>(back.position.x), std::bit_cast<uint32_t>(v.x));
    EXPECT_EQ(std::bit_cast<uint32_t>(back.position.y), std::bit_cast<uint32_t>(v.y));
    EXPECT_EQ(std::bit_cast<uint32_t>(back.direction.z), std::bit_cast<uint32_t>(v.z));
  }
}

TEST_F(BindsTest, OperationListBytes) {
  OperationList one(7, Net::Array<Operation>{Example()});
  EXPECT_EQ(Encode<NetShareOperationListBind>(one),
            "03 01 07 01 01 B1 00 6D 01 04 00 00 80 3F 08 04 00 00 80 3F 02 11 27");
  EXPECT_EQ(Encode<NetShareOperationListBind>(OperationList(0, Net::Array<Operation>(0))), "02 00");
  EXPECT_EQ(Encode<NetShareOperationListBind>(OperationList()), "00");
  EXPECT_TRUE(Decode<NetShareOperationListBind>("00").operations.IsNull());
  const OperationList back = Decode<NetShareOperationListBind>(Encode<NetShareOperationListBind>(one));
  EXPECT_EQ(back.frame, 7u);
  ASSERT_EQ(back.operations.Length(), 1);
  EXPECT_EQ(back.operations[0].identity, 10001);
}

TEST_F(BindsTest, DictionaryBinds) {
  using Dict = Net::Dictionary<int32_t, std::string>;
  using My = Net::System::MyDictionary<int32_t, std::string>;
  const DictionaryBind<int32_t, std::string> dict;
  const MyDictionaryBind<int32_t, std::string> my;
  auto s = Scratch();
  dict.Write(Dict::New(), *s, SystemStringBind());
  EXPECT_EQ(Fast2Test::Written(*s), "00");
  EXPECT_EQ(dict.Read(*Window("00"), SystemStringBind()).Count(), 0);

  // Slot order after a removal: the freed slot takes the next insertion.
  Dict d = Dict::New();
  d.Add(1, "a");
  d.Add(2, "b");
  d.Add(3, "c");
  d.Remove(2);
  d.Add(4, "d");
  s = Scratch();
  dict.Write(d, *s, SystemStringBind());
  const std::string want = "01 03 01 01 02 01 00 61 01 04 02 01 00 64 01 03 02 01 00 63";
  EXPECT_EQ(Fast2Test::Written(*s), want);
  auto m = std::make_shared<My>();
  m->Add(1, "a");
  m->Add(2, "b");
  m->Add(3, "c");
  m->Remove(2);
  m->Add(4, "d");
  s = Scratch();
  my.Write(m, *s, SystemStringBind());
  EXPECT_EQ(Fast2Test::Written(*s), want);
  EXPECT_EQ(my.Read(*Window(want), SystemStringBind())->Get(4), "d");
  EXPECT_EQ(dict.Read(*Window(want), SystemStringBind())[3], "c");

  // Repeated keys.
  const std::string twice = "01 02 01 01 00 01 01 00";
  try {
    (void)my.Read(*Window(twice), SystemStringBind());
    FAIL();
  } catch (const Net::GeneralError& e) {
    EXPECT_EQ(e.Message(), "已经有1键存在!, 添加失败!");
  }
  EXPECT_THROW((void)dict.Read(*Window(twice), SystemStringBind()), Net::ArgumentError);
  EXPECT_THROW(dict.Write(Dict(), *Scratch(), SystemStringBind()), Net::NullReferenceError);
  EXPECT_THROW(my.Write(nullptr, *Scratch(), SystemStringBind()), Net::NullReferenceError);
}

TEST_F(BindsTest, HostileCountsAreRefusedBeforeAllocation) {
  // 0x7FFFFFFF and -1 as compact 32-bit counts, followed by a few bytes.
  const char* huge = "04 FF FF FF 7F 00 00";
  const char* negative = "04 FF FF FF FF 00 00";
  for (const char* c : {huge, negative}) {
    SCOPED_TRACE(c);
    EXPECT_THROW((void)NetVector3ArrayBind().Read(*Window(c)), Net::SerializationError);
    EXPECT_THROW((void)NetVector3GenericBind().Read(*Window(c)), Net::SerializationError);
    EXPECT_THROW((void)BaseListBind<int32_t>().Read(*Window(c)), Net::SerializationError);
    using D = DictionaryBind<int32_t, int32_t>;
    using M = MyDictionaryBind<int32_t, int32_t>;
    EXPECT_THROW((void)D().Read(*Window(c), SystemInt32Bind()), Net::SerializationError);
    EXPECT_THROW((void)M().Read(*Window(c), SystemInt32Bind()), Net::SerializationError);
    // Operation.buffer: bitmap 00 20, then the count.
    EXPECT_THROW((void)NetShareOperationBind().Read(*Window(std::string("00 20 ") + c)), Net::SerializationError);
  }
  // A count just beyond the window, though the array has the bytes.
  EXPECT_THROW((void)NetVector3ArrayBind().Read(*Window("01 03 00 00", 0, "00 00 00")), Net::SerializationError);
}

}  // namespace
