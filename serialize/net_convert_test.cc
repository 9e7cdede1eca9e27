/*
 * Pins the byte layout that NetConvert writes and checks how its decoder behaves on good, refused
 * and cut-off input. The fixture sets up the test types and the converter tables before each test
 * and collects error lines in a log that the tests compare. Group and Concat build payloads by
 * hand, so the decoder can be given type names and bodies that the encoder was not asked to
 * produce. RoundTrip holds the checks that run once for each kind of pool segment.
 */
#include "serialize/net_convert.h"

#include <gtest/gtest.h>

#include <string>

#include "runtime/buffers/buffer_pool.h"
#include "runtime/math/quaternion.h"
#include "runtime/math/vector3.h"
#include "serialize/net_convert_binary.h"
#include "serialize/testdata/test_support.h"
#include "serialize/testdata/test_types.h"

namespace Net::Serialize {
namespace {

using namespace Testing;
using Share::FuncData;
using Share::RPCModel;
using System::BufferPool;

class NetConvertTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SerializeTestTypesModule();
    NetConvertBinary::Init();
  }
  // The packed-segment test switches the pool to Version2. Switching back after each test keeps
  // that choice from reaching the next one.
  void TearDown() override { BufferPool::Version(System::SegmentVersion::Version1); }
  static RPCModel Model(std::optional<std::string> name, Net::Array<Net::Object> pars) {
    return RPCModel(1, std::move(name), std::move(pars));
  }
  ErrorLog log_;
};

// The first example starts with head 01 (name, no hash). The name is 02, the length 04 00 with the
// low byte first, then the letters of Move. The type name follows in the same form with length 0C,
// and the value 5 ends the group as 01 05. For the value 0 in the second example that ending
// shrinks to 00.
TEST_F(NetConvertTest, PartExamplesByteForByte) {
  EXPECT_EQ(Hex(NetConvert::Serialize(Model("Move", {Net::Object::Box(int32_t{5})}))),
            "01 02 04 00 4D 6F 76 65 02 0C 00 53 79 73 74 65 6D 2E 49 6E 74 33 32 01 01 05");
  EXPECT_EQ(Hex(NetConvert::Serialize(Model("Move", {Net::Object::Box(int32_t{0})}))),
            "01 02 04 00 4D 6F 76 65 02 0C 00 53 79 73 74 65 6D 2E 49 6E 74 33 32 01 00");
  // With no name the head is 02. The hash is a byte count and then its bytes, low byte first:
  // 0x1234 gives 02 34 12, while hash 1 in the next check needs only 01 01.
  EXPECT_EQ(Hex(NetConvert::Serialize(RPCModel(1, Share::RpcHash(0x1234), Net::Array<Net::Object>(0)))), "02 02 34 12");
  // The flag's bytes come first, raw.
  EXPECT_EQ(
      Hex(NetConvert::Serialize(RPCModel(1, Share::RpcHash(1), Net::Array<Net::Object>(0)), Net::Array<uint8_t>{7, 8})),
      "07 08 02 01 01");

  // A null parameter between two others is the name "System.DBNull" alone.
  Net::Array<uint8_t> p = NetConvert::Serialize(
      Model("M", {Net::Object::Box(std::string("a")), Net::Object(), Net::Object::Box(Net::Vector3(1, 2, 3))}));
  const std::string hex = Hex(p);
  // 0D is 13, the length of System.DBNull. The 02 0B 00 right behind it already opens the next
  // type name, Net.Vector3 with 11 letters, which proves that a null parameter has no body.
  EXPECT_NE(hex.find("02 0D 00 " + Hex(reinterpret_cast<const uint8_t*>("System.DBNull"), 13) + " 02 0B 00"),
            std::string::npos)
      << hex;
  FuncData fd = NetConvert::Deserialize(p);
  ASSERT_FALSE(fd.error);
  ASSERT_EQ(fd.pars.Length(), 3);
  EXPECT_EQ(fd.pars[0].To<std::string>(), "a");
  EXPECT_TRUE(fd.pars[1].IsNull());
  EXPECT_EQ(fd.pars[2].To<Net::Vector3>().z, 3.0f);
  EXPECT_EQ(fd.name, "M");

  // Head and name only: an empty parameter array, no error.
  FuncData empty = NetConvert::Deserialize(FromHex("01 02 01 00 41"));
  EXPECT_FALSE(empty.error);
  // A payload without parameters must give an array of length 0, not a null array, so callers can
  // read its length.
  ASSERT_FALSE(empty.pars.IsNull());
  EXPECT_EQ(empty.pars.Length(), 0);
  EXPECT_EQ(empty.name, "A");
  FuncData hashOnly = NetConvert::Deserialize(FromHex("02 02 34 12"));
  EXPECT_FALSE(hashOnly.name.has_value());
  EXPECT_EQ(hashOnly.hash, 0x1234);
}

Net::Array<uint8_t> Group(std::string_view typeName, std::string_view bodyHex) {
  // The temporary vector lives until the end of the whole expression, so the pointer from data()
  // is still valid while Hex reads it.
  std::string hex = "02 " + Hex(std::vector<uint8_t>{static_cast<uint8_t>(typeName.size())}.data(), 1) + " 00 " +
                    Hex(reinterpret_cast<const uint8_t*>(typeName.data()), typeName.size()) + " " +
                    std::string(bodyHex);
  return FromHex(hex);
}

Net::Array<uint8_t> Concat(std::initializer_list<Net::Array<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (const auto& a : parts) out.insert(out.end(), a.begin(), a.end());
  return Net::Array<uint8_t>::FromSpan(out);
}

// Each payload holds the name A, a good Int32 group with the value 5 and then the group under
// test. A readable name gives two parameters. A refused name sets the error flag but keeps the 5
// that was decoded before it.
TEST_F(NetConvertTest, NamesThePeerMayAndMayNotUse) {
  const Net::Array<uint8_t> head = FromHex("01 02 01 00 41");
  const Net::Array<uint8_t> first = Group("System.Int32", "01 01 05");
  struct Case {
    const char* name;
    const char* body;
    bool read;
  };
  // After its leading 01, the Int32 array body holds the count 2 as 01 02, then the values 1 and 2
  // as 01 01 and 01 02. The dictionary body holds the count 1, the key 1 and the string x.
  const Case cases[] = {
      {"System.Int32[]", "01 01 02 01 01 01 02", true},
      {"System.Collections.Generic.List`1[System.String]", "01 01 01 02 01 00 78", true},
      {"System.Collections.Generic.Dictionary`2[System.Int32,System.String]", "01 01 01 01 01 02 01 00 78", true},
      {"Test.Mood", "01 01 07", true},
      {"Net.Vector3", "01 04 00 00 80 3F", true},
      {"Test.Inner", "01 01 03", true},
      {"Test.Inner[]", "01 01 01 01 01 01 03", true},
      {"Test.NotWire", "01 01 01", false},
      {"Test.NotWire[]", "01 00", false},
      {"Engine.Transform", "00", false},
      {"System.Object", "00", false},
      {"No.Such.Type", "00", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Net::Array<uint8_t> p = Concat({head, first, Group(c.name, c.body)});
    FuncData fd = NetConvert::Deserialize(p);
    if (c.read) {
      // The log is tested for emptiness first because back() on an empty vector is undefined.
      EXPECT_FALSE(fd.error) << (log_.Lines().empty() ? "" : log_.Lines().back());
      EXPECT_EQ(fd.pars.Length(), 2);
    } else {
      EXPECT_TRUE(fd.error);
      ASSERT_FALSE(fd.pars.IsNull());
      ASSERT_EQ(fd.pars.Length(), 1) << "the parameters before it are kept";
      EXPECT_EQ(fd.pars[0].To<int32_t>(), 5);
    }
  }
  // Checked after the loop, so it covers both Test.NotWire and its array form.
  EXPECT_EQ(NotWire::constructed, 0) << "no constructor runs for a refused name";
}

// A parameter that cannot be written discards the whole payload: the valid Int32 before it is not
// returned either, and one error line is logged. The expected text says that a dictionary key must
// be a basic type, which Vector3 is not.
TEST_F(NetConvertTest, FailingBodyAndNullPars) {
  NetConvertBinary::AddSerializeType<BadKey>();
  auto bad = std::make_shared<BadKey>();
  bad->map = Net::Dictionary<Net::Vector3, int32_t>::New();
  bad->map.Add(Net::Vector3(), 1);
  Net::Array<uint8_t> p = NetConvert::Serialize(Model("F", {Net::Object::Box(int32_t{1}), Net::Object::Box(bad)}));
  EXPECT_EQ(p.Length(), 0);
  ASSERT_EQ(log_.Lines().size(), 1u);
  EXPECT_EQ(log_.Lines()[0], "序列化:Test.BadKey出错 详细信息:GeneralError: 字典Key必须是基础类型！");
  // A default-constructed array is null, unlike the zero-length array that the byte examples
  // serialize without trouble. Null is raised to the caller instead of being logged.
  EXPECT_THROW(NetConvert::Serialize(Model("F", Net::Array<Net::Object>())), NullReferenceError);
}

TEST_F(NetConvertTest, TruncatedPayloadInsideALargerArrayFails) {
  NetConvertBinary::AddSerializeType<Inner>();
  auto inner = std::make_shared<Inner>();
  // 300 does not fit in one byte, so some cuts fall inside the number itself.
  inner->a = 300;
  inner->b = "bee";
  Net::Array<uint8_t> p = NetConvert::Serialize(
      RPCModel(1, "Cut", Net::Array<Net::Object>{Net::Object::Box(inner)}, true, true, Share::RpcHash(0x4321)));
  // Cuts inside the head, name, hash and the one group; the bytes after the
  // window (the rest of the payload) would complete every cut value.
  const int32_t headEnd = 1 + 3 + 3 + 3;  // head, "Cut", hash
  for (int32_t cut = 0; cut < p.Length(); ++cut) {
    if (cut == headEnd) continue;  // a payload without parameters
    SCOPED_TRACE(cut);
    log_.Clear();
    // Two bytes in front and one behind make the window start at 2, so a decoder that ignored the
    // start or the length would read foreign bytes.
    Net::Array<uint8_t> framed = Concat({FromHex("AA BB"), p, FromHex("CC")});
    FuncData fd = NetConvert::Deserialize(framed, 2, cut);
    EXPECT_TRUE(fd.error);
    EXPECT_TRUE(fd.pars.IsNull() || fd.pars.Length() == 0);
    // The name is complete after 1 + 6 = 7 bytes. A cut at 6 must leave it unset, and a cut at 8
    // keeps the name but leaves the hash 0.
    EXPECT_EQ(fd.name, cut >= 7 ? std::optional<std::string>("Cut") : std::nullopt);
    EXPECT_EQ(fd.hash, cut >= headEnd ? 0x4321 : 0);
    // The log is cleared at the top of each pass, so this means exactly one line for each failed
    // decode.
    EXPECT_EQ(log_.Lines().size(), 1u);
  }
  FuncData whole = NetConvert::Deserialize(Concat({FromHex("AA BB"), p, FromHex("CC")}), 2, p.Length());
  ASSERT_FALSE(whole.error);
  EXPECT_EQ(whole.hash, 0x4321);
  EXPECT_EQ(whole.pars[0].To<std::shared_ptr<Inner>>()->b, "bee");
}

// The pool's kind is set once per process (a waiting segment keeps its
// kind), so each kind has its own test.
void RoundTrip(ErrorLog& log) {
  NetConvertBinary::AddSerializeType<Animal>();
  NetConvertBinary::AddSerializeType<Dog>();
  NetConvertBinary::AddSerializeType<AllKinds>();
  NetConvertBinary::AddSerializeType<Point>();
  auto holder = std::make_shared<AllKinds>();
  auto dog = std::make_shared<Dog>();
  dog->bark = "w";
  holder->pet = dog;
  // Encoder and decoder get the same flag. It decides whether the runtime type of pet survives:
  // with false the cast to Dog gives null, with true it gives a Dog.
  for (bool recordType : {false, true}) {
    SCOPED_TRACE(recordType);
    Net::Array<uint8_t> p = NetConvert::Serialize(
        RPCModel(1, "R", {Net::Object::Box(holder), Net::Object::Box(Net::Quaternion(0, 0, 0, 1)), Net::Object()}),
        nullptr, recordType);
    FuncData fd = NetConvert::Deserialize(p, recordType);
    ASSERT_FALSE(fd.error) << (log.Lines().empty() ? "" : log.Lines().back());
    ASSERT_EQ(fd.pars.Length(), 3);
    auto back = fd.pars[0].To<std::shared_ptr<AllKinds>>();
    EXPECT_EQ(std::dynamic_pointer_cast<Dog>(back->pet) != nullptr, recordType);
    EXPECT_EQ(fd.pars[1].To<Net::Quaternion>().w, 1.0f);
    EXPECT_TRUE(fd.pars[2].IsNull());
  }
}

TEST_F(NetConvertTest, RoundTripWithRecordType) { RoundTrip(log_); }

TEST_F(NetConvertTest, RoundTripWithPackedSegments) {
  BufferPool::Version(System::SegmentVersion::Version2);
  RoundTrip(log_);
}

}  // namespace
}  // namespace Net::Serialize
