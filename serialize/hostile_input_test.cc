// Decoders of outside bytes: counts beyond the window, nesting beyond
// Serialize.MaxDepth, and payloads cut at every length inside a larger
// array whose following bytes would complete the cut value.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "runtime/buffers/buffer_pool.h"
#include "runtime/buffers/segment_guard.h"
#include "serialize/net_convert.h"
#include "serialize/net_convert_binary.h"
#include "serialize/serialize_settings.h"
#include "serialize/testdata/test_support.h"
#include "serialize/testdata/test_types.h"

namespace Net::Serialize {
namespace {

using namespace Testing;
using Share::FuncData;
using Share::RPCModel;
using System::BufferPool;
using System::Segment;

// Supplies the tests with registered sample types, builders for payloads and object graphs, and a
// capture of the error log.
class HostileInputTest : public ::testing::Test {
 protected:
  void SetUp() override { RegisterSampleTypes(); }
  // Places p at index `before` of a larger array, so a decoder must respect both ends of its
  // window. With before 3 and after 0, a 10-byte payload fills indexes 3 to 12 of 13.
  static Net::Array<uint8_t> Framed(const Net::Array<uint8_t>& p, int32_t before, int32_t after) {
    Net::Array<uint8_t> out(before + p.Length() + after);
    for (int32_t i = 0; i < before; ++i) out[i] = 0xA5;
    std::copy(p.begin(), p.end(), out.data() + before);
    for (int32_t i = 0; i < after; ++i) out[before + p.Length() + i] = 0x01;
    return out;
  }
  // Fills scalars, a nested object, arrays, a dictionary and a null array element, so that cuts
  // fall inside many kinds of value. The same Inner is both a field and an element.
  static std::shared_ptr<AllKinds> Sample() {
    auto v = std::make_shared<AllKinds>();
    v->i32 = 123456;
    v->text = "text";
    v->inner = std::make_shared<Inner>();
    v->inner->b = "in";
    v->ints = Net::Array<int32_t>{1, 2, 300};
    v->inners = Net::Array<std::shared_ptr<Inner>>{v->inner, nullptr};
    v->names = Net::Dictionary<int32_t, std::string>::New();
    v->names.Add(7, "seven");
    v->bytes = Net::Array<uint8_t>{1, 2, 3};
    return v;
  }
  // Builds from the tail, so the head carries the largest value: Chain(3) is 3, 2, 1 and then
  // null. Chain(0) is null. The head's value therefore equals the number of nested bodies.
  static std::shared_ptr<Node> Chain(int32_t n) {
    std::shared_ptr<Node> head;
    for (int32_t i = 0; i < n; ++i) {
      auto node = std::make_shared<Node>();
      node->value = i + 1;
      node->next = head;
      head = node;
    }
    return head;
  }
  ErrorLog log_;
};

TEST_F(HostileInputTest, CountsBeyondTheWindowAreRefusedBeforeAllocating) {
  // An AllKinds body with only innerList (member 27: byte 3, bit 3) or names
  // (member 29: byte 3, bit 5), then a count of 2^31 - 1 and nothing more.
  const std::string huge = "04 FF FF FF 7F";
  struct Case {
    const char* what;
    std::string hex;
  };
  // In the third case 40 is bit 6 of byte 2, which is member 22. The last case's count bytes 00 00
  // 00 80 make 2^31, one more than int32_t can hold, so it must not slip through as a negative
  // number.
  const Case cases[] = {{"object list", "00 00 00 08 00 " + huge + " FF FF"},
                        {"dictionary", "00 00 00 20 00 " + huge + " 01 01"},
                        {"primitive array", "00 00 40 00 00 " + huge},
                        {"object list over 32 bits", "00 00 00 08 00 04 00 00 00 80 FF"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Net::Array<uint8_t> bytes = FromHex(c.hex);
    EXPECT_ANY_THROW(NetConvertBinary::DeserializeObject<std::shared_ptr<AllKinds>>(bytes, 0, bytes.Length()));
  }
  // The loop has already required a throw, so this repeat pins the message. An exception of
  // another type is not caught here and fails the test.
  try {
    Net::Array<uint8_t> bytes = FromHex(cases[0].hex);
    NetConvertBinary::DeserializeObject<std::shared_ptr<AllKinds>>(bytes, 0, bytes.Length());
  } catch (const IndexOutOfRangeError& e) {
    EXPECT_EQ(e.Message(), "A count in the payload is larger than the bytes left.");
  }
}

TEST_F(HostileInputTest, NestingAtAndPastTheDepthLimit) {
  ScopedSetting<int32_t> depth(SerializeSettings::MaxDepth, 32);
  // Encode: 32 bodies deep passes, 33 fail.
  Net::Array<uint8_t> ok = NetConvertBinary::SerializeModel(RPCModel(1, "N", {Net::Object::Box(Chain(32))}));
  ASSERT_GT(ok.Length(), 0);
  // The 33rd guard finds 32 bodies open and throws, which the serializer reports as an empty
  // array. Since 32 nodes pass, the surrounding model uses up no level.
  EXPECT_EQ(NetConvertBinary::SerializeModel(RPCModel(1, "N", {Net::Object::Box(Chain(33))})).Length(), 0);
  EXPECT_EQ(NetConvert::Serialize(RPCModel(1, "N", {Net::Object::Box(Chain(33))})).Length(), 0);
  // A cyclic object stops at the limit instead of overflowing the stack.
  auto cyclic = Chain(2);
  cyclic->next->next = cyclic;
  EXPECT_EQ(NetConvertBinary::SerializeModel(RPCModel(1, "C", {Net::Object::Box(cyclic)})).Length(), 0);
  EXPECT_EQ(NetConvert::Serialize(RPCModel(1, "C", {Net::Object::Box(cyclic)})).Length(), 0);
  auto stream = Segment::Create(Net::Array<uint8_t>(4096), 0, 0, false);
  EXPECT_FALSE(NetConvertBinary::SerializeObject(*stream, Net::Object::Box(cyclic)));
  // The failed write must leave the position where it started, even though it failed 32 bodies
  // down.
  EXPECT_EQ(stream->Position(), 0);
  cyclic->next->next = nullptr;  // let the chain go
  EXPECT_FALSE(log_.Lines().empty());
  EXPECT_NE(log_.Lines().back().find("Serialize.MaxDepth"), std::string::npos) << log_.Lines().back();

  // Decode: payloads encoded under a higher limit, read under 32.
  Net::Array<uint8_t> deep, deepNamed;
  {
    // The encoder obeys the same limit, so it has to be raised to produce these payloads at all.
    // The block ends before decoding so that the readers run under 32 again.
    ScopedSetting<int32_t> high(SerializeSettings::MaxDepth, 100000);
    deep = NetConvertBinary::SerializeModel(RPCModel(1, "N", {Net::Object::Box(Chain(33))}));
    deepNamed = NetConvert::Serialize(RPCModel(1, "N", {Net::Object::Box(Chain(5000))}));
  }
  FuncData a = NetConvertBinary::DeserializeModel(ok, 0, ok.Length());
  ASSERT_FALSE(a.error);
  EXPECT_EQ(a.pars[0].To<std::shared_ptr<Node>>()->value, 32);
  FuncData b = NetConvertBinary::DeserializeModel(deep, 0, deep.Length());
  EXPECT_TRUE(b.error);
  // No partly decoded parameters may reach the caller along with the error flag.
  EXPECT_TRUE(b.pars.IsNull());
  FuncData c = NetConvert::Deserialize(deepNamed);
  EXPECT_TRUE(c.error);
  // DeserializeModel turns the failure into an error flag, while DeserializeObject lets the
  // exception through.
  EXPECT_THROW(NetConvertBinary::DeserializeObject<std::shared_ptr<Node>>(deep, 7, deep.Length() - 7),
               SerializationError);
}

// Cuts every decoder's input at every length inside a larger array whose
// next bytes are the rest of the value.
TEST_F(HostileInputTest, TruncationAtEveryLength) {
  auto v = Sample();
  const Net::Array<Net::Object> pars{Net::Object::Box(int32_t{5}), Net::Object::Box(v), Net::Object(),
                                     Net::Object::Box(std::string("tail"))};
  Net::Array<uint8_t> model = NetConvertBinary::SerializeModel(RPCModel(1, "Cut", pars));
  Net::Array<uint8_t> named = NetConvertBinary::Serialize(std::string("Cut"), pars);
  // Lengths at which a shorter payload is whole: the head, then each parameter.
  std::set<int32_t> modelWhole, namedWhole;
  // A cut that falls exactly between parameters decodes as a shorter call, so those lengths are
  // gathered by encoding each prefix of pars. Four parameters give five prefixes; the last is the
  // full payload, which the cut loops stop short of.
  for (int32_t n = 0; n <= pars.Length(); ++n) {
    Net::Array<Net::Object> prefix(n);
    for (int32_t i = 0; i < n; ++i) prefix[i] = pars[i];
    modelWhole.insert(NetConvertBinary::SerializeModel(RPCModel(1, "Cut", prefix)).Length());
    namedWhole.insert(NetConvertBinary::Serialize(std::string("Cut"), prefix).Length());
  }
  // Nothing is added after the payload: beyond each cut lie its own remaining bytes, so a reader
  // that overruns the window would find a plausible value. The 3 bytes in front expose a reader
  // that ignores the offset.
  const Net::Array<uint8_t> framedModel = Framed(model, 3, 0);
  const Net::Array<uint8_t> framedNamed = Framed(named, 3, 0);
  for (int32_t cut = 0; cut < model.Length(); ++cut) {
    SCOPED_TRACE("model " + std::to_string(cut));
    FuncData fd = NetConvertBinary::DeserializeModel(framedModel, 3, cut);
    // Checks both directions: a cut inside a value must fail, and a cut on a boundary must
    // succeed.
    EXPECT_EQ(fd.error, modelWhole.count(cut) == 0);
    if (fd.error) {
      EXPECT_TRUE(fd.pars.IsNull());
    }
  }
  for (int32_t cut = 0; cut < named.Length(); ++cut) {
    SCOPED_TRACE("named " + std::to_string(cut));
    FuncData fd = NetConvertBinary::Deserialize(framedNamed, 3, cut);
    EXPECT_EQ(fd.error, namedWhole.count(cut) == 0);
  }

  // Single values: every cut fails, never a value made of the bytes after the window.
  auto seg = NetConvertBinary::SerializeObject(Net::Object::Box(v), true, false);
  Net::Array<uint8_t> single = seg->ToArray(true, false);
  const Net::Array<uint8_t> framedSingle = Framed(single, 2, 0);
  for (int32_t cut = 0; cut < single.Length(); ++cut) {
    SCOPED_TRACE("single " + std::to_string(cut));
    EXPECT_ANY_THROW(NetConvertBinary::DeserializeObject<std::shared_ptr<AllKinds>>(framedSingle, 2, cut, true, false));
    auto window = System::UnpooledSegment(framedSingle, 2, cut);
    // An empty window is the one cut that Deserialize answers with a null object;
    // DeserializeObject above must throw even for that.
    if (cut == 0) {
      EXPECT_TRUE(NetConvertBinary::Deserialize(window, false).IsNull());
    } else {
      EXPECT_ANY_THROW(NetConvertBinary::Deserialize(window, false));
    }
    // Reading moves a segment's position, so this decoder gets a fresh window.
    auto body = System::UnpooledSegment(framedSingle, 2, cut);
    if (cut > 0) {
      body->ReadUInt16();
      // The 2 is the window's offset in the array, so Position() - 2 is what ReadUInt16 consumed.
      // Count shrinks by that amount and Offset moves up to match, which keeps the window's end at
      // 2 + cut.
      body->Count(cut - (body->Position() - 2));
      body->Offset(body->Position());
      EXPECT_ANY_THROW(NetConvertBinary::ReadObject(*body, Net::TypeOf<AllKinds>(), true, false));
    }
  }

  // A pooled buffer holding a whole body after the window's end.
  for (int32_t cut : {1, single.Length() / 2, single.Length() - 1}) {
    // Encoded anew for each cut, because only Count is reduced and the rest of the value stays in
    // the buffer behind it. A reader bounded by the buffer instead of Count would succeed here.
    auto pooled = NetConvertBinary::SerializeObject(Net::Object::Box(v), true, false);
    pooled->Count(cut);
    EXPECT_ANY_THROW(NetConvertBinary::DeserializeObject(pooled, nullptr, true, true, false));
  }
}

}  // namespace
}  // namespace Net::Serialize
