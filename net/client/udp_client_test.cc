#include "net/client/udp_client.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "net/net_types.h"
#include "net/rlp/rlp_kernel.h"
#include "net/testdata/test_client.h"
#include "net/testdata/udp_peer.h"
#include "platform/reflection/registry.h"
#include "runtime/buffers/segment_guard.h"
#include "serialize/net_cmd.h"

namespace Net::Testing {
namespace {

using Client::ClientServices;
using Client::UdpClient;
using Client::UdpClientTest;
using Share::NetCmd;
using Share::RlpKernel;

// A UdpClient whose Close wait advances the manual clock and ticks, as the
// network thread would during the wait.
class DrivenUdpClient final : public UdpClient {
 public:
  DrivenUdpClient(ManualTickClock& clock, ManualExecutor& executor)
      : UdpClient(false, ClientServices{&clock, &executor, SocketFactory::Posix()}), clock_(clock) {}
  RlpKernel& Kernel() const { return dynamic_cast<RlpKernel&>(*Rlp()); }

 protected:
  void CloseWait(int32_t ms) override {
    for (int32_t t = 0; t < ms; t += 10) {
      clock_.Advance(10);
      NetworkTick();
    }
  }

 private:
  ManualTickClock& clock_;
};

class UdpClientTest_ : public ::testing::Test {
 protected:
  void SetUp() override {
    client_ = std::make_shared<DrivenUdpClient>(clock_, executor_);
    client_->IsMultiThread(false);  // the test drives every tick
    client_->OnSerializeRPC(&TestRpcCodec::Serialize);
    client_->OnDeserializeRPC(&TestRpcCodec::Deserialize);
  }
  void TearDown() override {
    if (client_) client_->Close(false, 0);
  }

  // One step: the clock, the executor's identify round or the client's
  // loop, and the peer.
  void Step(uint32_t ms = 10) {
    clock_.Advance(ms);
    if (!executor_.RunOne()) client_->NetworkProcessing(false);
    peer_.Pump(2);
  }
  template <typename P>
  bool Until(P done, int steps = 3000, uint32_t ms = 10) {
    for (int i = 0; i < steps; ++i) {
      if (done()) return true;
      Step(ms);
    }
    return done();
  }
  bool ConnectClient() {
    task_ = client_->Connect("127.0.0.1", peer_.Port());
    return Until([&] { return task_.IsDone(); }) && task_.Result();
  }
  EndPoint ClientPoint() const { return EndPoint::Loopback(client_->Client()->LocalEndPoint().Port()); }
  std::vector<WireEntry> ReceivedVia(bool viaKernel) {
    std::vector<WireEntry> out;
    for (auto& r : peer_.TakeReceived())
      if (r.viaKernel == viaKernel) out.push_back(r.entry);
    return out;
  }

  ManualTickClock clock_{1};
  ManualExecutor executor_;
  UdpPeer peer_{clock_};
  std::shared_ptr<DrivenUdpClient> client_;
  Net::Task<bool> task_;
};

// Every datagram of the client is one frame with one raw command-15 entry.
void ExpectSingleSegmentDatagrams(const std::vector<Net::Array<uint8_t>>& datagrams) {
  ASSERT_FALSE(datagrams.empty());
  for (const auto& d : datagrams) {
    auto entries = ReadFrame(d);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].cmd, NetCmd::ReliableTransport);
    EXPECT_FALSE(entries[0].kernel);
  }
}

TEST_F(UdpClientTest_, IdentifiesThroughTheKernelAndExchangesBothWays) {
  ASSERT_TRUE(ConnectClient());
  EXPECT_EQ(client_->UID(), 10000);
  EXPECT_TRUE(client_->Connected());
  // The identify request went through the kernel, before the client was connected.
  EXPECT_THAT(ReceivedVia(true), ::testing::Contains(WireEntry{false, NetCmd::Identify, {0}}));
  ExpectSingleSegmentDatagrams(peer_.TakeDatagrams());

  std::vector<std::vector<uint8_t>> raw;
  std::vector<std::string> rpcs;
  client_->OnReceiveDataHandle().Add([&](const Share::RPCModel& m) {
    raw.emplace_back(m.buffer.data() + m.index, m.buffer.data() + m.index + m.count);
  });
  client_->OnRPCExecute([&](const Share::RPCModel& m) { rpcs.push_back(m.func.value_or("")); });
  client_->Send(Net::Array<uint8_t>::FromVector({1, 2, 3}));
  client_->Send("Hello", Net::Array<Net::Object>(0));
  const EndPoint point = ClientPoint();
  peer_.Send(point, {{false, NetCmd::OtherCmd, {9, 8}},
                     {true, NetCmd::CallRpc, TestRpcCodec::Encode("Back", Net::Array<Net::Object>(0))}});
  std::vector<WireEntry> got;
  ASSERT_TRUE(Until([&] {
    for (auto& e : ReceivedVia(true)) got.push_back(e);
    return got.size() >= 2 && raw.size() == 1 && rpcs.size() == 1;
  }));
  EXPECT_EQ(got[0], (WireEntry{false, NetCmd::OtherCmd, {1, 2, 3}}));
  EXPECT_TRUE(got[1].kernel);
  EXPECT_EQ(TestRpcCodec::Deserialize(Net::Array<uint8_t>::FromVector(std::vector<uint8_t>(got[1].payload)), 0,
                                      static_cast<int32_t>(got[1].payload.size()))
                .name,
            "Hello");
  EXPECT_EQ(raw[0], (std::vector<uint8_t>{9, 8}));
  EXPECT_EQ(rpcs[0], "Back");
  ExpectSingleSegmentDatagrams(peer_.TakeDatagrams());
}

TEST_F(UdpClientTest_, SettingsReachTheKernelAndGetP2PAsksForTheUser) {
  client_->MTU(500);
  client_->RTO(300);
  client_->MTPS(4096);
  client_->FlowControl(Share::FlowControlMode::Quick);
  EXPECT_EQ(client_->Kernel().MTU(), 500);
  EXPECT_EQ(client_->Kernel().RTO(), 300);
  EXPECT_EQ(client_->Kernel().MTPS(), 4096);
  EXPECT_EQ(client_->Kernel().FlowControl(), Share::FlowControlMode::Quick);
  client_->Kernel().RTO(700);
  EXPECT_EQ(client_->RTO(), 700);
  for (int32_t bad : {0, -1, RlpKernel::MaxMTU + 1, 70000}) EXPECT_THROW(client_->MTU(bad), ArgumentOutOfRangeError);
  EXPECT_EQ(client_->MTU(), 500);
  client_->FlowControl(Share::FlowControlMode::Normal);
  client_->RTO(1000);

  ASSERT_TRUE(ConnectClient());
  std::vector<EndPoint> answers;
  client_->OnP2PCallback().Add([&](EndPoint p) { answers.push_back(p); });
  client_->GetP2P(10000);  // itself
  std::vector<WireEntry> asked;
  ASSERT_TRUE(Until([&] {
    for (auto& e : ReceivedVia(true))
      if (e.cmd == NetCmd::P2P) asked.push_back(e);
    return !asked.empty() && !answers.empty();
  }));
  EXPECT_EQ(asked[0], (WireEntry{false, NetCmd::P2P, {0x10, 0x27, 0, 0}}));
  EXPECT_EQ(answers[0], ClientPoint());
}

TEST_F(UdpClientTest_, GetP2PPayloadBytes) {
  ASSERT_TRUE(ConnectClient());
  client_->GetP2P(10001);
  std::vector<WireEntry> asked;
  ASSERT_TRUE(Until([&] {
    for (auto& e : ReceivedVia(true))
      if (e.cmd == NetCmd::P2P) asked.push_back(e);
    return !asked.empty();
  }));
  EXPECT_EQ(asked[0].payload, (std::vector<uint8_t>{0x11, 0x27, 0x00, 0x00}));
}

TEST_F(UdpClientTest_, OneDatagramWithTwoSegmentsIsFedInOrder) {
  ASSERT_TRUE(ConnectClient());
  std::vector<std::vector<uint8_t>> raw;
  client_->OnReceiveDataHandle().Add([&](const Share::RPCModel& m) {
    raw.emplace_back(m.buffer.data() + m.index, m.buffer.data() + m.index + m.count);
  });
  const EndPoint point = ClientPoint();
  const uint32_t next = peer_.KernelOf(point)->PushPackage();
  auto segmentOf = [](uint32_t p, std::vector<uint8_t> message) {
    System::SegmentGuard s = System::SegmentGuard::Take(256);
    s->WriteByte(RlpKernel::Frame);
    s->Write(p);
    s->Write(uint32_t{0});
    s->Write(static_cast<uint32_t>(message.size()));
    s->Write(message.data(), static_cast<int32_t>(message.size()));
    return std::vector<uint8_t>(s->Buffer().data(), s->Buffer().data() + s->Position());
  };
  auto frameOf = [](uint8_t b) {
    auto f = BuildFrame({{false, NetCmd::OtherCmd, {b}}});
    return std::vector<uint8_t>(f.data(), f.data() + f.Length());
  };
  peer_.TakeDatagrams();
  peer_.SendRaw(point, BuildFrame({{false, NetCmd::ReliableTransport, segmentOf(next + 1, frameOf(2))},
                                   {false, NetCmd::ReliableTransport, segmentOf(next, frameOf(1))}}));
  ASSERT_TRUE(Until([&] { return raw.size() == 2; }));
  EXPECT_EQ(raw, (std::vector<std::vector<uint8_t>>{{1}, {2}}));
  // The acknowledgements left in the order the segments were fed.
  std::vector<uint32_t> acked;
  for (const auto& d : peer_.TakeDatagrams()) {
    for (const auto& e : ReadFrame(d)) {
      auto bytes = Net::Array<uint8_t>::FromVector(std::vector<uint8_t>(e.payload));
      auto s = System::UnpooledSegment(bytes, 0, bytes.Length());
      if (s->ReadByte() == RlpKernel::Ack) acked.push_back(s->ReadUInt32());
    }
  }
  EXPECT_EQ(acked, (std::vector<uint32_t>{next + 1, next}));
}

// The peer forgets the client and goes quiet: the heartbeat declares the
// connection lost, the client reconnects from a new local port with a fresh
// kernel, the peer takes it as a new player, and traffic resumes.
TEST_F(UdpClientTest_, ReconnectsWithFreshKernelsAfterThePeerForgetsIt) {
  client_->HeartInterval(1000);
  client_->ReconnectInterval(2000);
  ASSERT_TRUE(ConnectClient());
  const EndPoint before = ClientPoint();
  client_->Send(Net::Array<uint8_t>::FromVector({5}));
  ASSERT_TRUE(Until([&] { return client_->Kernel().PushPackage() >= 2; }));
  peer_.ForgetAll();
  peer_.Deaf(true);
  ASSERT_TRUE(Until([&] { return !client_->Connected(); }, 3000, 50));
  EXPECT_EQ(client_->GetNetworkState(), Share::NetworkState::ConnectLost);
  peer_.Deaf(false);
  ASSERT_TRUE(Until([&] { return client_->UID() != 0 && client_->Client() && ClientPoint() != before; }, 3000, 50));
  const EndPoint after = ClientPoint();
  EXPECT_NE(after.Port(), before.Port());
  EXPECT_EQ(peer_.Players(), std::vector<EndPoint>{after});
  peer_.TakeReceived();
  ASSERT_TRUE(Until([&] { return client_->Connected(); }));
  client_->Send(Net::Array<uint8_t>::FromVector({6}));
  std::vector<WireEntry> got;
  ASSERT_TRUE(Until([&] {
    for (auto& e : ReceivedVia(true))
      if (e.cmd == NetCmd::OtherCmd) got.push_back(e);
    return !got.empty();
  }));
  EXPECT_EQ(got[0].payload, std::vector<uint8_t>{6});
}

TEST_F(UdpClientTest_, CloseSendsTheGoodbyeAndDisposesTheKernel) {
  ASSERT_TRUE(ConnectClient());
  EXPECT_GT(client_->Kernel().PushPackage(), 0u);
  peer_.TakeReceived();
  client_->Close(true, 200);
  peer_.Pump(50);
  std::vector<WireEntry> got = ReceivedVia(true);
  EXPECT_THAT(got, ::testing::Contains(WireEntry{false, NetCmd::Disconnect, {}}));
  EXPECT_EQ(client_->Kernel().PushPackage(), 0u);
  EXPECT_EQ(client_->Kernel().SenderDictCount(), 0);
  client_.reset();
}

TEST_F(UdpClientTest_, LoadTestClientSendsCommand21AsOneDatagram) {
  auto test = std::make_shared<UdpClientTest>(ClientServices{&clock_, &executor_, SocketFactory::Posix()});
  Net::Task<bool> t = test->Connect("127.0.0.1", peer_.Port());
  ASSERT_TRUE(t.IsDone());
  EXPECT_TRUE(t.Result());
  EXPECT_TRUE(test->Connected());
  peer_.Pump(500);
  auto datagrams = peer_.TakeDatagrams();
  ASSERT_EQ(datagrams.size(), 1u);
  EXPECT_EQ(std::vector<uint8_t>(datagrams[0].data(), datagrams[0].data() + datagrams[0].Length()),
            (std::vector<uint8_t>{3, 0, 0, 0, 0xB1, 0x4A, 21, 0}));
  EXPECT_EQ(test->sendNum(), 1);
  // The peer echoed 21 outside the kernel.
  ASSERT_TRUE(test->Client()->Readable(5000));
  test->Update();
  EXPECT_EQ(test->revdNum(), 1);
  EXPECT_EQ(test->resolveNum(), 1);
  EXPECT_EQ(test->ToString(), "uid:0 conv:True");
  test->Close(false, 0);
}

TEST_F(UdpClientTest_, TypesRegisteredWithTheirConstructors) {
  NetTypesModule();
  const Net::Type* udp = Registry::FindType("Net.Client.UdpClient");
  const Net::Type* rlp = Registry::FindType("Net.Client.RlpClient");
  ASSERT_NE(udp, nullptr);
  ASSERT_NE(rlp, nullptr);
  EXPECT_EQ(rlp->BaseType(), udp);
  EXPECT_EQ(udp->Constructors().size(), 2u);
  EXPECT_EQ(rlp->Constructors().size(), 1u);
  EXPECT_FALSE(udp->IsWireConstructible());
}

}  // namespace
}  // namespace Net::Testing
