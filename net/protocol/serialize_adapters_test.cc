/*
 * Creates each serialize adapter through the registry by its wire name and compares its output
 * with a direct call to the codec it should use. The encoded bytes are then placed inside larger
 * arrays and decoded again, to show that only the given window is read. One model and one
 * operation list serve all the adapters.
 */
#include "net/protocol/serialize_adapters.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "net/net_types.h"
#include "platform/reflection/registry.h"
#include "runtime/buffers/buffer_pool.h"
#include "serialize/net_convert_binary.h"
#include "serialize/net_convert_fast.h"
#include "serialize/net_convert_fast2.h"
#include "serialize/operation.h"
#include "serialize/rpc_model.h"

namespace Net::Adapter {
namespace {

using Bytes = std::vector<uint8_t>;
using Serialize::NetConvertBinary;
using Serialize::NetConvertFast;
using Serialize::NetConvertFast2;

// A null array becomes an empty vector, so a failed encode shows up in the emptiness checks and
// doesn't crash the test.
Bytes Of(const Net::Array<uint8_t>& a) { return a.IsNull() ? Bytes() : Bytes(a.begin(), a.end()); }

Share::RPCModel Model() {
  return Share::RPCModel(1, std::string("Move"),
                         Net::Array<Object>{Object::Box(int32_t{42}), Object::Box(std::string("north"))});
}

// The two operations set different fields, so the round trip covers a number in one and a string
// in the other.
Share::OperationList List() {
  Share::OperationList list;
  list.frame = 7;
  list.operations = Net::Array<Share::Operation>(2);
  list.operations[0].cmd = 100;
  list.operations[0].identity = 10001;
  list.operations[1].cmd = 101;
  list.operations[1].name = "n";
  return list;
}

// `rpc` computes the expected payload by calling the codec directly, without the adapter.
struct Case {
  const char* name;
  std::function<Bytes(const Share::RPCModel&)> rpc;
};

// The first two entries expect the same codec, since SerializeAdapter2 adds nothing to its base.
std::vector<Case> Cases() {
  return {
      {"Net.Adapter.SerializeAdapter",
       [](const Share::RPCModel& m) { return Of(NetConvertBinary::SerializeModel(m, false)); }},
      {"Net.Adapter.SerializeAdapter2",
       [](const Share::RPCModel& m) { return Of(NetConvertBinary::SerializeModel(m, false)); }},
      {"Net.Adapter.SerializeFastAdapter",
       [](const Share::RPCModel& m) { return Of(NetConvertFast::Serialize(m, false)); }},
      {"Net.Adapter.SerializeAdapter3",
       [](const Share::RPCModel& m) { return Of(NetConvertFast2::SerializeModel(m)); }},
  };
}

TEST(SerializeAdaptersTest, EachPicksItsCodecs) {
  NetTypesModule();
  const Share::RPCModel model = Model();
  const Share::OperationList list = List();
  // All adapters must produce these same bytes for the list. They are copied before Push, because
  // the pool may hand the segment out again afterwards.
  const Bytes opt = [&] {
    auto s = NetConvertFast2::SerializeObject(list);
    Bytes b(s->Buffer().data(), s->Buffer().data() + s->Count());
    System::BufferPool::Push(s);
    return b;
  }();
  ASSERT_FALSE(opt.empty());
  // The bind-table codec's model payload is not the reflection codec's.
  ASSERT_NE(Of(NetConvertFast2::SerializeModel(model)), Of(NetConvertBinary::SerializeModel(model, false)));
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    // Made by the name a server sends, as a serialize adapter.
    const Object made = Registry::CreateFromWire(c.name, TypeOf<ISerializeAdapter>());
    ASSERT_FALSE(made.IsNull());
    const auto a = made.To<std::shared_ptr<ISerializeAdapter>>();
    ASSERT_NE(a, nullptr);
    EXPECT_FALSE(a->IsEncrypt());
    const Bytes rpc = Of(a->OnSerializeRpc(model));
    // Checked before the comparison, as two failed encodes would both be empty and compare equal.
    ASSERT_FALSE(rpc.empty());
    EXPECT_EQ(rpc, c.rpc(model));
    EXPECT_EQ(Of(a->OnSerializeOpt(list)), opt);
    // The stored values change no byte.
    a->IsEncrypt(true);
    // Set after the first encode, so the two checks below compare output from before and after the
    // change.
    a->Password(12345678);
    EXPECT_TRUE(a->IsEncrypt());
    EXPECT_EQ(a->Password(), 12345678);
    EXPECT_EQ(Of(a->OnSerializeRpc(model)), rpc);
    EXPECT_EQ(Of(a->OnSerializeOpt(list)), opt);

    // Decoding reads the window only: the payload inside a larger array.
    Bytes framed(3, 0xEE);
    // The payload ends up at index 3 with five foreign bytes behind it; a decoder that starts at 0
    // or runs on to the array's end reads the wrong data.
    framed.insert(framed.end(), rpc.begin(), rpc.end());
    framed.insert(framed.end(), 5, 0x4A);
    const auto buf = Net::Array<uint8_t>::FromSpan(framed);
    const Share::FuncData d = a->OnDeserializeRpc(buf, 3, static_cast<int32_t>(rpc.size()));
    EXPECT_FALSE(d.error);
    EXPECT_EQ(d.name, "Move");
    ASSERT_EQ(d.pars.Length(), 2);
    EXPECT_EQ(d.pars[0].To<int32_t>(), 42);
    EXPECT_EQ(d.pars[1].To<std::string>(), "north");
    // One byte less in the count must give an error, even though the missing byte is still there
    // in the array right after the window.
    const Share::FuncData cut = a->OnDeserializeRpc(buf, 3, static_cast<int32_t>(rpc.size()) - 1);
    EXPECT_TRUE(cut.error);

    Bytes optFramed(2, 0xEE);
    optFramed.insert(optFramed.end(), opt.begin(), opt.end());
    // The extra byte plays the same part for the operation list, whose window starts at index 2.
    optFramed.push_back(0x01);
    const auto obuf = Net::Array<uint8_t>::FromSpan(optFramed);
    const Share::OperationList back = a->OnDeserializeOpt(obuf, 2, static_cast<int32_t>(opt.size()));
    EXPECT_EQ(back.frame, 7);
    ASSERT_EQ(back.operations.Length(), 2);
    // A field of the last operation proves that decoding got through the whole list.
    EXPECT_EQ(back.operations[1].name, "n");
  }
}

}  // namespace
}  // namespace Net::Adapter
