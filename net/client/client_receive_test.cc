/*
 * Feeds hand-built frames to an identified client and checks what each command does and when. The
 * fixture's handlers write short strings into one list, and Run splits that list into what
 * happened during Receive and what waited for NetworkUpdate. Other tests cover cut payloads,
 * buffer reuse, identify replies, the reliable kernel and throwing handlers. Failures inside the
 * client show up as log lines, which Count looks up, and as later entries that were or were not
 * dispatched.
 */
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
#include "runtime/buffers/segment.h"
#include "serialize/net_cmd.h"

namespace Net::Testing {
namespace {

namespace M = Client::ClientMessages;
using Share::NetCmd;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

std::vector<uint8_t> Cat(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

std::vector<uint8_t> Payload(const std::vector<WireEntry>& frameEntries) {
  const auto frame = BuildFrame(frameEntries);
  return std::vector<uint8_t>(frame.data(), frame.data() + frame.Length());
}

// The host comes first and the port second, boxed as uint16_t, matching the order in the expected
// "switch host:port" text.
Net::Array<Net::Object> SwitchPars(const std::string& host, uint16_t port) {
  Net::Array<Net::Object> pars(2);
  pars[0] = Net::Object::Box(host);
  pars[1] = Net::Object::Box(port);
  return pars;
}

// Operation lists decode as "the compact number of operations".
Share::OperationList CountDecoder(const Net::Array<uint8_t>& buffer, int32_t index, int32_t count) {
  // The segment covers just this entry's window, so a count that promises more bytes than the
  // window holds fails instead of reading into the next entry.
  auto s = System::Segment::Create(
      Net::Array<uint8_t>::FromSpan(std::span<const uint8_t>(buffer.data() + index, static_cast<size_t>(count))),
      false);
  const uint32_t n = s->ReadUInt32();
  // Checked before the array is made, so a huge count from the wire cannot size an allocation.
  if (n > 1000) throw FormatError("too many operations");
  return Share::OperationList(0, Net::Array<Share::Operation>(static_cast<int32_t>(n)));
}

// A client whose queued work waits for NetworkUpdate, so "at once" and
// "queued" can be told apart.
class ClientReceive : public ::testing::Test {
 protected:
  // Connects first, then drains the events and written entries that connecting caused, and only
  // then adds the recording handlers. In another order, set-up traffic would appear in a test's
  // results. A failed ASSERT here makes the framework skip the test body.
  void SetUp() override {
    client->OnDeserializeOPT(Client::ClientBase::DeserializeOptHook(&CountDecoder));
    ASSERT_TRUE(client->ConnectAndIdentify());
    client->NetworkUpdate();
    client->WrittenEntries();
    // Stands in for running RPC methods, so a test sees that an RPC was dispatched without
    // registering a target for it.
    client->OnRPCExecute(Client::ClientBase::RpcExecuteHook([this](const Share::RPCModel& m) {
      calls.push_back("rpc " + std::to_string(m.cmd) + " " + m.func.value_or(""));
    }));
    client->OnReceiveDataHandle().Add([this](const Share::RPCModel& m) {
      calls.push_back("raw " + std::to_string(m.cmd) + " " + std::to_string(m.count));
    });
    client->OnSyncPropertyHandle().Add(
        [this](const Share::RPCModel& m) { calls.push_back("sync " + std::to_string(m.count)); });
    client->OnSwitchPortHandle().Add(
        [this](const std::string& h, uint16_t p) { calls.push_back("switch " + h + ":" + std::to_string(p)); });
    client->OnOperationSync().Add(
        [this](const Share::OperationList& l) { calls.push_back("ops " + std::to_string(l.operations.Length())); });
    client->OnPingCallback().Add([this](uint32_t rtt) { calls.push_back("ping " + std::to_string(rtt)); });
    client->OnP2PCallback().Add([this](EndPoint e) { calls.push_back("p2p " + e.ToString()); });
    client->OnWhenQueuing().Add(
        [this](int32_t t, int32_t p) { calls.push_back("queue " + std::to_string(t) + "/" + std::to_string(p)); });
    client->OnQueueCancellation().Add([this] { calls.push_back("cancel"); });
    client->OnServerFull().Add([this] { calls.push_back("full"); });
  }
  void TearDown() override { client->Close(false, 0); }

  struct Split {
    std::vector<std::string> atOnce, queued;
  };
  // Whatever is logged before NetworkUpdate counts as at once, the rest as queued. An RPC entry
  // for "f" gives {"rpc 1 f"} and {}, while a raw CallRpc entry of two bytes gives {} and {"raw 1
  // 2"}. The list is cleared at both ends, so runs do not mix.
  Split Run(const std::vector<WireEntry>& entries) {
    calls.clear();
    client->Receive(entries);
    Split s;
    s.atOnce = calls;
    calls.clear();
    client->NetworkUpdate();
    s.queued = calls;
    calls.clear();
    return s;
  }
  int Count(std::string_view text) const { return LinesContaining(logs, text); }

  ManualTickClock clock{1000};
  ManualExecutor executor;
  LogLines logs;
  // Declared above the client because the client's handlers append to it; it is therefore
  // destroyed after the client.
  std::vector<std::string> calls;
  std::shared_ptr<TestClient> client = TestClient::Create(clock, executor, true);
};

// One row per command, run alone so that its effect cannot be confused with a neighbour's.
TEST_F(ClientReceive, CommandSwitch) {
  const auto rpc = [](const std::string& f) { return TestRpcCodec::Encode(f, Net::Array<Net::Object>(0)); };
  struct Row {
    WireEntry entry;
    std::vector<std::string> atOnce, queued;
  };
  // The flag that opens an entry marks an RPC payload. The same command can take either route:
  // CallRpc runs its RPC at once when flagged but queues a raw message when not. A raw ThreadRpc
  // is the exception that reaches the raw callback at once, and a flagged OtherCmd is still
  // delivered raw, with its encoded size as the count.
  const std::vector<Row> rows = {
      {{true, NetCmd::CallRpc, rpc("f")}, {"rpc 1 f"}, {}},
      {{false, NetCmd::CallRpc, {1, 2}}, {}, {"raw 1 2"}},
      {{true, NetCmd::Local, rpc("l")}, {"rpc 3 l"}, {}},
      {{true, NetCmd::Scene, rpc("s")}, {"rpc 4 s"}, {}},
      {{true, NetCmd::SceneRT, rpc("s")}, {"rpc 5 s"}, {}},
      {{true, NetCmd::Notice, rpc("n")}, {"rpc 6 n"}, {}},
      {{true, NetCmd::NoticeRT, rpc("n")}, {"rpc 7 n"}, {}},
      {{true, NetCmd::LocalRT, rpc("l")}, {"rpc 23 l"}, {}},
      {{false, NetCmd::LocalRT, {9}}, {}, {"raw 23 1"}},
      {{true, NetCmd::ThreadRpc, rpc("t")}, {"rpc 10 t"}, {}},
      {{false, NetCmd::ThreadRpc, {1, 2, 3}}, {"raw 10 3"}, {}},
      {{true, NetCmd::OtherCmd, rpc("o")}, {}, {"raw 12 " + std::to_string(rpc("o").size())}},
      {{false, NetCmd::SyncPropertyData, {4, 4}}, {}, {"sync 2"}},
      {{true, NetCmd::SwitchPort, TestRpcCodec::Encode("", SwitchPars("10.0.0.2", 7777))},
       {},
       {"switch 10.0.0.2:7777"}},
      {{false, NetCmd::OperationSync, Compact(3)}, {}, {"ops 3"}},
      {{false, NetCmd::PingCallback, {0xE8, 0x03, 0, 0}}, {}, {"ping 0"}},  // sent at 1000, now 1000
      {{false, NetCmd::P2P, Cat({Compact(0x0100007F), Compact(4000)})}, {}, {"p2p 127.0.0.1:4000"}},
      {{false, NetCmd::QueueUp, Cat({Compact(9), Compact(4)})}, {}, {"queue 9/4"}},
      {{false, NetCmd::QueueCancellation, {}}, {}, {"cancel"}},
      {{false, NetCmd::ServerFull, {}}, {}, {"full"}},
  };
  for (const auto& r : rows) {
    // The payload E8 03 00 00 is 1000, low byte first. Pinning the clock there makes the expected
    // round trip 0 whatever the earlier rows did.
    if (r.entry.cmd == NetCmd::PingCallback) clock.Set(1000);
    const Split s = Run({r.entry});
    EXPECT_EQ(s.atOnce, r.atOnce) << "cmd " << int{r.entry.cmd};
    EXPECT_EQ(s.queued, r.queued) << "cmd " << int{r.entry.cmd};
  }
  // Commands without handling of their own reach the raw callback, queued.
  for (uint8_t cmd : {0, 2, 11, 13, 20, 22, 26, 27, 32, 33, 34, 16, 99, 200}) {
    // The payload is a single byte, so command 99 must yield "raw 99 1".
    const Split s = Run({{false, cmd, {5}}});
    EXPECT_THAT(s.atOnce, IsEmpty()) << int{cmd};
    EXPECT_THAT(s.queued, ElementsAre("raw " + std::to_string(cmd) + " 1")) << int{cmd};
  }
  EXPECT_EQ(client->Traffic().resolveNumber > 0, true);
}

TEST_F(ClientReceive, HeartbeatAndConnectCommands) {
  client->Receive({{false, NetCmd::SendHeartbeat, {}}});
  EXPECT_THAT(client->WrittenEntries(), ElementsAre(WireEntry{false, NetCmd::RevdHeartbeat, {}}));
  // The heartbeat answer fed below must bring the count back to zero after these three steps.
  for (int i = 0; i < 3; ++i) client->HeartHandler();
  client->Link()->Feed(BuildFrame({{false, NetCmd::RevdHeartbeat, {}}}));
  client->ReceiveHandler();
  EXPECT_EQ(client->HeartCount(), 0);
  // Disconnects first, so that the final check can only pass through the Connect command.
  client->Disconnect(true);
  client->Receive({{false, NetCmd::Connect, {}}});
  EXPECT_TRUE(client->Connected());
}

// Both forms of ping come back with payload and flag unchanged, even without a connection. A full
// send queue refuses the echo.
TEST_F(ClientReceive, PingIsEchoedEvenWhileDisconnectedButNotPastTheQueueLimit) {
  client->Disconnect(true);
  client->WrittenEntries();
  const auto rpc = TestRpcCodec::Encode("p", Net::Array<Net::Object>(0));
  client->Receive({{false, NetCmd::Ping, {1, 2, 3, 4}}, {true, NetCmd::Ping, rpc}});
  EXPECT_THAT(client->WrittenEntries(), ElementsAre(WireEntry{false, NetCmd::PingCallback, {1, 2, 3, 4}},
                                                    WireEntry{true, NetCmd::PingCallback, rpc}));
  // Fills the send queue with empty messages. The echo must then be refused, leaving the count as
  // it was and logging the refusal once.
  for (int i = 0; i < 65535; ++i) client->TestRPCQueue(Share::RPCModel(1, Net::Array<uint8_t>(0)));
  const int32_t before = client->RpcModels()->Count();
  // Walked without sending: the frame is read by the receive step alone.
  client->Link()->Feed(BuildFrame({{false, NetCmd::Ping, {1}}}));
  client->ReceiveHandler();
  EXPECT_EQ(client->RpcModels()->Count(), before);
  EXPECT_EQ(Count(M::QueueFull), 1);
}

// The round trip is an unsigned 32-bit difference: 16 minus 0xFFFFFFF0 wraps to 32. The payload
// holds the send time low byte first, and its fifth byte, 0x99, must be ignored.
TEST_F(ClientReceive, PingRoundTripAcrossTheTickWrap) {
  const uint32_t sent = 0xFFFFFFF0u;
  clock.Set(sent + 32);  // wrapped to 16
  const Split s = Run({{false, NetCmd::PingCallback, {0xF0, 0xFF, 0xFF, 0xFF, 0x99}}});
  EXPECT_THAT(s.queued, ElementsAre("ping 32"));
}

// A cut payload must fail within its own window and end the walk, so the complete entry behind it
// is not dispatched either.
TEST_F(ClientReceive, ShortPayloadsAreRefusedWithoutReadingTheNextEntry) {
  // Each cut payload is followed by an entry whose bytes would complete it.
  const WireEntry next{false, NetCmd::OtherCmd, {0x04, 0x05, 0x06, 0x07, 0x08}};
  // In a compact number the first byte tells how many value bytes follow. So {5, 1, 2} promises
  // five and has two, and {5, 1, 0, 0, 0, 1} is 2^32 + 1, one bit too wide for an address. That
  // row carries a valid port, so the address alone can cause its refusal.
  const std::vector<WireEntry> cut = {
      {false, NetCmd::Identify, {1, 9}},                                                 // user id, no identity
      {false, NetCmd::PingCallback, {1, 2}},                                             // under 4 bytes
      {false, NetCmd::P2P, {5, 1, 2}},                                                   // 5 address bytes promised
      {false, NetCmd::P2P, Cat({{5, 1, 0, 0, 0, 1}, Compact(80)})},                      // address above 32 bits
      {false, NetCmd::P2P, Cat({Compact(1), {3, 0xFF, 0xFF, 0x01}})},                    // port above 65535
      {false, NetCmd::QueueUp, Compact(9)},                                              // position missing
      {true, NetCmd::SwitchPort, TestRpcCodec::Encode("", Net::Array<Net::Object>(0))},  // no parameters
  };
  for (const auto& e : cut) {
    // Cleared for each case, so the single error line counted below belongs to this payload.
    logs.Clear();
    const Split s = Run({e, next});
    EXPECT_THAT(s.atOnce, IsEmpty()) << int{e.cmd};
    EXPECT_THAT(s.queued, IsEmpty()) << "the walk ended at cmd " << int{e.cmd};
    EXPECT_EQ(Count(M::SendReceiveError), 1) << int{e.cmd};
  }
  EXPECT_EQ(client->UID(), 7);  // the cut identify reply changed nothing
}

// Unlike the cut payloads above, a failing operation batch costs only its own entry: the walk goes
// on and the next batch arrives as "ops 2".
TEST_F(ClientReceive, ABadOperationBatchIsSkippedAlone) {
  const Split s = Run({{false, NetCmd::OperationSync, {4, 1}},  // 4 count bytes promised
                       {false, NetCmd::OperationSync, Compact(2)}});
  EXPECT_THAT(s.queued, ElementsAre("ops 2"));
  EXPECT_EQ(Count(M::SendReceiveError), 1);
}

// Both frames are received before NetworkUpdate delivers anything. Had the first message merely
// pointed into the pooled buffer, the handler would see bytes of the second frame in it.
TEST_F(ClientReceive, RawDataIsCopiedBeforeTheFrameBufferIsReused) {
  std::vector<std::vector<uint8_t>> got;
  client->OnReceiveDataHandle().Add([&](const Share::RPCModel& m) {
    got.emplace_back(m.buffer.data() + m.index, m.buffer.data() + m.index + m.count);
  });
  client->Receive({{false, NetCmd::OtherCmd, {1, 2, 3}}});
  client->Receive({{false, NetCmd::OtherCmd, {9, 9, 9, 9, 9, 9}}});  // the same pooled buffer
  client->NetworkUpdate();
  EXPECT_THAT(got, ElementsAre(std::vector<uint8_t>{1, 2, 3}, std::vector<uint8_t>{9, 9, 9, 9, 9, 9}));
}

// The long frame leaves more than 200 old bytes behind the short one. A walk bounded by the buffer
// and not by the datagram's length would go on into them and queue more than "full".
TEST_F(ClientReceive, AShortDatagramAfterALongOneDispatchesNothingOld) {
  Run({{false, NetCmd::OtherCmd, std::vector<uint8_t>(200, 1)}, {false, NetCmd::OtherCmd, {2}}});
  const Split s = Run({{false, NetCmd::ServerFull, {}}});
  EXPECT_THAT(s.queued, ElementsAre("full"));
}

// A reply may end after the identity or carry a version and an adapter name as well. Each form is
// followed by, or compared with, what the client keeps from it.
TEST_F(ClientReceive, IdentifyReplyForms) {
  std::vector<int32_t> versions;
  client->OnUpdateVersion().Add([&](int32_t v) { versions.push_back(v); });
  // Without the optional fields, followed by another entry: nothing installed.
  Split s = Run({{false, NetCmd::Identify, IdentifyReply(11, "plain")}, {false, NetCmd::ServerFull, {}}});
  // The absent optional fields must not be read from the next entry, which is dispatched as usual.
  EXPECT_THAT(s.queued, ElementsAre("full"));
  EXPECT_EQ(client->UID(), 11);
  EXPECT_EQ(client->Identify(), "plain");
  EXPECT_EQ(client->SerializeAdapter(), nullptr);
  EXPECT_THAT(versions, IsEmpty());
  // An empty adapter name and another version: the version event only.
  Run({{false, NetCmd::Identify, IdentifyReply(12, "v", true, "", 2)}});
  EXPECT_THAT(versions, ElementsAre(2));
  // Names that are no serialize adapter: the miss text, the rest dropped.
  NetTypesModule();
  for (const char* name : {"No.Such.Type", "System.String", "Net.Adapter.DataAdapter"}) {
    logs.Clear();
    s = Run({{false, NetCmd::Identify, IdentifyReply(13, "n", true, name, 1)}, {false, NetCmd::ServerFull, {}}});
    EXPECT_THAT(s.queued, IsEmpty()) << name;
    // The user id is set before the adapter name is looked up, so it stays changed even though the
    // failed lookup ends the walk and drops ServerFull.
    EXPECT_EQ(client->UID(), 13) << name;
    EXPECT_EQ(Count(std::string("找不到类型:") + name), 1) << name;
    EXPECT_EQ(client->SerializeAdapter(), nullptr) << name;
  }
}

// The entry's payload goes to the kernel, and the frame the kernel then delivers is walked in
// place. That is why "full", from the delivered frame, precedes "cancel", from the outer one.
TEST_F(ClientReceive, ReliableTransportGoesThroughTheKernel) {
  auto kernel = client->Kernel();
  kernel->Deliver(Payload({{false, NetCmd::ServerFull, {}}}));
  Split s = Run({{false, NetCmd::ReliableTransport, {7, 7}}, {false, NetCmd::QueueCancellation, {}}});
  EXPECT_THAT(s.queued, ElementsAre("full", "cancel"));
  ASSERT_EQ(kernel->Inputs().size(), 1u);
  EXPECT_EQ(kernel->Inputs()[0].Length(), 2);  // the payload window only

  // Input refused by the kernel costs one warning and that entry alone; the walk continues to
  // ServerFull.
  kernel->InputStatus(Share::RlpInputStatus::Refused);
  s = Run({{false, NetCmd::ReliableTransport, {1}}, {false, NetCmd::ServerFull, {}}});
  EXPECT_THAT(s.queued, ElementsAre("full"));
  EXPECT_EQ(Count("Warning:"), 1);

  client->Rlp(nullptr);  // a client without a kernel drops the entry alike
  // Without this the warning from the refused input would be counted again.
  logs.Clear();
  s = Run({{false, NetCmd::ReliableTransport, {1}}, {false, NetCmd::ServerFull, {}}});
  EXPECT_THAT(s.queued, ElementsAre("full"));
  EXPECT_EQ(Count("Warning:"), 1);
}

// With the fixture's handler removed, the client follows the request itself. Run only puts it into
// the connecting state; the new link is opened when the executor runs its work.
TEST_F(ClientReceive, SwitchPortWithoutAHandlerReconnectsThere) {
  client->OnSwitchPortHandle().Clear();
  Run({{true, NetCmd::SwitchPort, TestRpcCodec::Encode("", SwitchPars("10.1.2.3", 6000))}});
  EXPECT_EQ(client->GetNetworkState(), Share::NetworkState::Connection);
  executor.RunOne();
  EXPECT_EQ(client->Link()->Remote(), EndPoint({10, 1, 2, 3}, 6000));
  EXPECT_EQ(client->host(), "10.1.2.3");
}

// Uses a raw ThreadRpc because its handlers run at once, inside the walk, so the exception is
// raised there. The fixture's handler was added earlier and has already recorded the message. The
// error is logged once and ServerFull is still queued.
TEST_F(ClientReceive, AThrowingRawHandlerDoesNotEndTheWalk) {
  client->OnReceiveDataHandle().Add([](const Share::RPCModel&) { throw std::runtime_error("game code"); });
  const Split s = Run({{false, NetCmd::ThreadRpc, {1}}, {false, NetCmd::ServerFull, {}}});
  EXPECT_THAT(s.atOnce, ElementsAre("raw 10 1"));
  EXPECT_THAT(s.queued, ElementsAre("full"));
  EXPECT_EQ(Count("game code"), 1);
}

// A serialize adapter a server may name: registered wire-constructible.
struct WireAdapter : Adapter::ISerializeAdapter {
  bool IsEncrypt() const override { return false; }
  void IsEncrypt(bool) override {}
  int32_t Password() const override { return 0; }
  void Password(int32_t) override {}
  // Uses the codec that also builds the test frames, so RPC payloads stay readable once this
  // adapter is installed.
  Net::Array<uint8_t> OnSerializeRpc(const Share::RPCModel& m) override { return TestRpcCodec::Serialize(m); }
  Share::FuncData OnDeserializeRpc(const Net::Array<uint8_t>& b, int32_t i, int32_t c) override {
    return TestRpcCodec::Deserialize(b, i, c);
  }
  // The operation forms return empty results, as the test below sends no operations.
  Net::Array<uint8_t> OnSerializeOpt(const Share::OperationList&) override { return Net::Array<uint8_t>(0); }
  Share::OperationList OnDeserializeOpt(const Net::Array<uint8_t>&, int32_t, int32_t) override { return {}; }
};

TEST_F(ClientReceive, IdentifyReplyInstallsANamedWireSerializeAdapter) {
  NetTypesModule();
  // The server names the type by this text, so it must match the name in the identify reply
  // exactly. The default constructor allows an instance to be made from the name alone.
  Registry::LoadModule("Test.ClientReceive", [](ModuleBuilder& m) {
    m.Type<WireAdapter>("Test.ClientReceive.WireAdapter")
        .Interface<Adapter::ISerializeAdapter>()
        .Interface<Adapter::IAdapter>()
        .DefaultCtor()
        .Wire();
  });
  const Split s = Run({{false, NetCmd::Identify, IdentifyReply(21, "w", true, "Test.ClientReceive.WireAdapter", 1)},
                       {false, NetCmd::ServerFull, {}}});
  // A successful lookup lets the walk continue, in contrast to the unknown names tested earlier.
  EXPECT_THAT(s.queued, ElementsAre("full"));
  auto installed = client->SerializeAdapter();
  ASSERT_NE(installed, nullptr);
  // The cast proves that the named type itself was built, not just some adapter.
  EXPECT_NE(dynamic_cast<WireAdapter*>(installed.get()), nullptr);
}

}  // namespace
}  // namespace Net::Testing
