#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "net/client/client_base.h"
#include "net/client/client_messages.h"
#include "net/net_types.h"
#include "net/testdata/log_lines.h"
#include "net/testdata/test_client.h"
#include "platform/reflection/registry.h"
#include "runtime/buffers/buffer_pool.h"
#include "serialize/net_cmd.h"
#include "serialize/net_convert.h"
#include "serialize/net_convert_fast2.h"

namespace Net::Testing {
namespace {

namespace M = Client::ClientMessages;
using Share::NetCmd;
using ::testing::ElementsAre;

// An operation batch encodes as the compact number of its operations.
Net::Array<uint8_t> CountOnly(const Share::OperationList& list) {
  const auto bytes = Compact(static_cast<uint64_t>(list.operations.Length()));
  return Net::Array<uint8_t>::FromSpan(std::span<const uint8_t>(bytes));
}

Net::Array<uint8_t> Bytes(int32_t n, uint8_t fill = 0xAB) {
  Net::Array<uint8_t> a(n);
  for (int32_t i = 0; i < n; ++i) a[i] = fill;
  return a;
}

class ClientSend : public ::testing::Test {
 protected:
  void SetUp() override {
    client->OnSerializeOPT(Client::ClientBase::SerializeOptHook(&CountOnly));
    ASSERT_TRUE(client->ConnectAndIdentify());
    client->NetworkUpdate();
    client->WrittenEntries();
  }
  void TearDown() override { client->Close(false, 0); }

  // The frames one tick writes, each as its entries.
  std::vector<std::vector<WireEntry>> Tick() {
    client->NetworkTick();
    std::vector<std::vector<WireEntry>> frames;
    for (const auto& f : client->Link()->TakeWritten()) frames.push_back(ReadFrame(f));
    return frames;
  }
  int Count(std::string_view text) const { return LinesContaining(logs, text); }

  ManualTickClock clock{100};
  ManualExecutor executor;
  LogLines logs;
  std::shared_ptr<TestClient> client = TestClient::Create(clock, executor);
};

TEST_F(ClientSend, FormsWriteTheirEntries) {
  Net::Array<Net::Object> pars(1);
  pars[0] = Net::Object::Box(int32_t{5});
  client->Send(Bytes(2));
  client->Send(uint8_t{40}, Bytes(1, 7));
  client->Send("Move", pars);
  client->Send(NetCmd::Scene, "Jump", pars);
  client->Send(Share::RpcHash(77), pars);
  client->SendRT(NetCmd::Notice, Share::RpcHash(78), pars);
  client->SendRT(Bytes(3));
  auto frames = Tick();
  ASSERT_EQ(frames.size(), 1u);
  const auto& e = frames[0];
  ASSERT_EQ(e.size(), 7u);
  EXPECT_EQ(e[0], (WireEntry{false, NetCmd::OtherCmd, {0xAB, 0xAB}}));
  EXPECT_EQ(e[1], (WireEntry{false, 40, {7}}));
  EXPECT_EQ(e[2], (WireEntry{true, NetCmd::CallRpc, TestRpcCodec::Encode("Move", pars)}));
  EXPECT_EQ(e[3], (WireEntry{true, NetCmd::Scene, TestRpcCodec::Encode("Jump", pars)}));
  EXPECT_EQ(e[4], (WireEntry{true, NetCmd::CallRpc, TestRpcCodec::Encode("", pars, 77)}));
  EXPECT_EQ(e[5], (WireEntry{true, NetCmd::Notice, TestRpcCodec::Encode("", pars, 78)}));
  EXPECT_EQ(e[6].cmd, NetCmd::OtherCmd);
  EXPECT_TRUE(Tick().empty());  // nothing queued: nothing written
}

struct FrameCase {
  const char* name;
  std::vector<int32_t> raw;        // raw payload sizes queued before the first tick
  std::vector<size_t> firstTick;   // entries per frame written by the first tick
  std::vector<size_t> secondTick;  // and by the second
};

TEST_F(ClientSend, PassSplitsFramesAndStopsAfterBigOrFullFrames) {
  const std::vector<FrameCase> cases = {
      {"1001 small: 1000 now, 1 next tick", std::vector<int32_t>(1001, 1), {1000}, {1}},
      {"overflowing 64 KiB: several frames in one tick", {30000, 30000, 30000}, {2, 1}, {}},
      {"a big message ends the frame and the pass", {40000, 10}, {1}, {1}},
      {"two big messages never share a frame", {40000, 40000}, {1}, {1}},
      {"32767 bytes is not big", {32767, 10}, {2}, {}},
      {"32768 bytes is big", {32768, 10}, {1}, {1}},
  };
  for (const auto& c : cases) {
    for (int32_t n : c.raw) client->Send(Bytes(n));
    std::vector<size_t> first, second;
    for (const auto& f : Tick()) first.push_back(f.size());
    for (const auto& f : Tick()) second.push_back(f.size());
    EXPECT_EQ(first, c.firstTick) << c.name;
    EXPECT_EQ(second, c.secondTick) << c.name;
  }
}

TEST_F(ClientSend, AMessageQueuedDuringThePassWaitsForTheNextTick) {
  bool once = false;
  client->OnSerializeRPC(Client::ClientBase::SerializeRpcHook([&](const Share::RPCModel& m) {
    if (!once) {
      once = true;
      client->Send(Bytes(1));
    }
    return TestRpcCodec::Serialize(m);
  }));
  client->Send("A", Net::Array<Net::Object>(0));
  auto first = Tick();
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0].size(), 1u);
  auto second = Tick();
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(second[0][0].cmd, NetCmd::OtherCmd);
}

TEST_F(ClientSend, OperationsTravelFiveHundredToAnEntry) {
  for (int i = 0; i < 1200; ++i) client->AddOperation(Share::Operation(static_cast<uint8_t>(i)));
  auto frames = Tick();
  ASSERT_EQ(frames.size(), 1u);
  ASSERT_EQ(frames[0].size(), 3u);
  EXPECT_EQ(frames[0][0], (WireEntry{false, NetCmd::OperationSync, Compact(500)}));
  EXPECT_EQ(frames[0][1], (WireEntry{false, NetCmd::OperationSync, Compact(500)}));
  EXPECT_EQ(frames[0][2], (WireEntry{false, NetCmd::OperationSync, Compact(200)}));
  EXPECT_EQ(client->Operations().Count(), 0);
}

TEST_F(ClientSend, AFailedOrEmptyOperationBatchIsNotQueued) {
  client->OnSerializeOPT(Client::ClientBase::SerializeOptHook(
      [](const Share::OperationList&) -> Net::Array<uint8_t> { throw SerializationError("too many"); }));
  for (int i = 0; i < 3; ++i) client->AddOperation(Share::Operation(1));
  EXPECT_TRUE(Tick().empty());
  EXPECT_EQ(Count("丢失3个操作"), 1);
  client->OnSerializeOPT(
      Client::ClientBase::SerializeOptHook([](const Share::OperationList&) { return Net::Array<uint8_t>(0); }));
  client->AddOperation(Share::Operation(1));
  EXPECT_TRUE(Tick().empty());
  EXPECT_EQ(Count("丢失1个操作"), 1);
}

TEST_F(ClientSend, CodecFailuresLoseTheirMessageAlone) {
  client->OnSerializeRPC(Client::ClientBase::SerializeRpcHook([](const Share::RPCModel& m) -> Net::Array<uint8_t> {
    if (m.func == "bad") throw SerializationError("no codec for it");
    if (m.func == "empty") return Net::Array<uint8_t>(0);
    if (m.func == "huge") return Bytes(70000);
    return TestRpcCodec::Serialize(m);
  }));
  Tick();  // the pool now holds the pass's segment
  const int32_t cls = System::BufferPool::ClassIndex(System::BufferPool::Size());
  size_t waiting = 0;
  {
    std::lock_guard<std::recursive_mutex> g(System::BufferPool::SyncRoot());
    waiting = static_cast<size_t>(System::BufferPool::STACKS()[cls].Count());
  }
  for (const char* f : {"a", "bad", "b", "empty", "huge", "c"}) client->Send(f, Net::Array<Net::Object>(0));
  auto frames = Tick();
  ASSERT_EQ(frames.size(), 1u);
  std::vector<std::vector<uint8_t>> payloads;
  for (const auto& e : frames[0]) payloads.push_back(e.payload);
  EXPECT_EQ(payloads, (std::vector<std::vector<uint8_t>>{TestRpcCodec::Encode("a", Net::Array<Net::Object>(0)),
                                                         TestRpcCodec::Encode("b", Net::Array<Net::Object>(0)),
                                                         TestRpcCodec::Encode("c", Net::Array<Net::Object>(0))}));
  EXPECT_EQ(Count("no codec for it"), 1);
  EXPECT_EQ(Count(M::TooBig), 1);
  std::lock_guard<std::recursive_mutex> g(System::BufferPool::SyncRoot());
  EXPECT_EQ(static_cast<size_t>(System::BufferPool::STACKS()[cls].Count()), waiting);
}

TEST_F(ClientSend, RawSizeLimits) {
  struct Case {
    bool rt;
    int32_t size;
    bool queued;
  };
  for (const Case c :
       {Case{false, 65507, true}, Case{false, 65508, false}, Case{true, 65525, true}, Case{true, 65526, false}}) {
    logs.Clear();
    const int32_t before = client->RpcModels()->Count();
    if (c.rt)
      client->SendRT(Bytes(c.size));
    else
      client->Send(Bytes(c.size));
    EXPECT_EQ(client->RpcModels()->Count() - before, c.queued ? 1 : 0) << c.size;
    EXPECT_EQ(Count(M::TooBig), c.queued ? 0 : 1) << c.size;
  }
  // The accepted SendRT size fits an empty frame; 65507 raw bytes from Send
  // do too: both leave, one per tick.
  size_t frames = Tick().size() + Tick().size();
  EXPECT_EQ(frames, 2u);
}

TEST_F(ClientSend, QueueLimitRefusesMessagesButNotOperations) {
  auto queue = client->RpcModels();
  for (int i = 0; i < 65535; ++i) client->TestRPCQueue(Share::RPCModel(1, Bytes(0)));
  EXPECT_FALSE(client->CheckSend());
  client->Send(Bytes(1));
  EXPECT_EQ(queue->Count(), 65535);
  EXPECT_EQ(Count(M::QueueFull), 1);
  client->AddOperation(Share::Operation(3));
  EXPECT_EQ(client->Operations().Count(), 1);
}

TEST_F(ClientSend, SendsWhileDisconnectedAreDroppedSilently) {
  client->Close(false, 0);
  logs.Clear();
  client->Send(Bytes(1));
  client->SendRT("x", Net::Array<Net::Object>(0));
  EXPECT_EQ(client->RpcModels()->Count(), 0);
  EXPECT_EQ(Count(M::QueueFull) + Count(M::TooBig), 0);
}

TEST_F(ClientSend, EncodingAddOperationNeedsTheHook) {
  client->AddOperation(NetCmd::Scene, "Fire", Net::Array<Net::Object>(0));
  client->AddOperation(Share::RpcHash(9), Net::Array<Net::Object>(0));
  EXPECT_EQ(client->Operations().Count(), 2);
  Net::Array<Share::Operation> ops = client->Operations().GetRemoveRange(0, 2);
  EXPECT_EQ(ops[0].cmd, NetCmd::Scene);
  const auto fire = TestRpcCodec::Encode("Fire", Net::Array<Net::Object>(0));
  EXPECT_EQ(std::vector<uint8_t>(ops[0].buffer.data(), ops[0].buffer.data() + ops[0].buffer.Length()), fire);
  EXPECT_EQ(ops[1].cmd, NetCmd::CallRpc);
  client->OnSerializeRPC(nullptr);
  EXPECT_THROW(client->AddOperation("Fire", Net::Array<Net::Object>(0)), NullReferenceError);
}

TEST(ClientDefaultCodec, ConnectInstallsTheTypeNameCodecWhereNoneIsSet) {
  NetTypesModule();
  ManualTickClock clock{1};
  ManualExecutor executor;
  auto client = TestClient::Create(clock, executor);
  client->OnSerializeRPC(nullptr);
  client->OnDeserializeRPC(nullptr);
  ASSERT_TRUE(client->ConnectAndIdentify());
  ASSERT_TRUE(client->OnSerializeRPC());
  ASSERT_TRUE(client->OnDeserializeRPC());
  client->WrittenEntries();
  Net::Array<Net::Object> pars(1);
  pars[0] = Net::Object::Box(int32_t{42});
  client->Send("Move", pars);
  client->NetworkTick();
  const auto entries = client->WrittenEntries();
  ASSERT_EQ(entries.size(), 1u);
  const auto payload = Net::Array<uint8_t>::FromSpan(std::span<const uint8_t>(entries[0].payload));
  const Share::FuncData data = Serialize::NetConvert::Deserialize(payload, 0, payload.Length());
  EXPECT_FALSE(data.error);
  EXPECT_EQ(data.name, "Move");
  ASSERT_EQ(data.pars.Length(), 1);
  EXPECT_EQ(data.pars[0].To<int32_t>(), 42);
  // The same payload received as a 'D' entry reaches RPC dispatch decoded.
  std::vector<std::string> executed;
  client->OnRPCExecute(Client::ClientBase::RpcExecuteHook([&](const Share::RPCModel& m) {
    executed.push_back(m.func.value_or("") + ":" + std::to_string(m.pars[0].To<int32_t>()));
  }));
  client->Receive({{true, NetCmd::CallRpc, entries[0].payload}});
  EXPECT_THAT(executed, ElementsAre("Move:42"));
  client->Close(false, 0);
}

TEST(ClientDefaultCodec, ConnectInstallsTheOperationListCodecWhereNoneIsSet) {
  NetTypesModule();
  ManualTickClock clock{1};
  ManualExecutor executor;
  auto client = TestClient::Create(clock, executor);
  client->OnSerializeOPT(nullptr);
  client->OnDeserializeOPT(nullptr);
  ASSERT_TRUE(client->ConnectAndIdentify());
  ASSERT_TRUE(client->OnSerializeOPT());
  ASSERT_TRUE(client->OnDeserializeOPT());
  const int64_t outstanding = Net::System::BufferPool::Outstanding();
  Share::OperationList list(7, Net::Array<Share::Operation>{Share::Operation(109, 10001)});
  const Net::Array<uint8_t> bytes = client->OnSerializeOPT()(list);
  EXPECT_EQ(Net::System::BufferPool::Outstanding(), outstanding);
  ASSERT_GT(bytes.Length(), 0);
  // The payload sits inside a larger array: the decoder reads only its window.
  Net::Array<uint8_t> framed(bytes.Length() + 4);
  for (int32_t i = 0; i < bytes.Length(); ++i) framed[i + 2] = bytes[i];
  const Share::OperationList back = client->OnDeserializeOPT()(framed, 2, bytes.Length());
  EXPECT_EQ(back.frame, 7u);
  ASSERT_EQ(back.operations.Length(), 1);
  EXPECT_EQ(back.operations[0].cmd, 109);
  EXPECT_EQ(back.operations[0].identity, 10001);
  EXPECT_EQ(Net::System::BufferPool::Outstanding(), outstanding);
  client->Close(false, 0);
}

}  // namespace
}  // namespace Net::Testing
