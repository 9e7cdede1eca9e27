/*
 * Drives the UDP servers over real loopback sockets with manualPump set, so that receiving happens
 * when a test calls WorkerPass or ReceiveStep. Frames from BuildFrame leave a bound PosixSocket,
 * and the player they create is then found in AllClients under that socket's local end point. For
 * the outgoing direction, a second RlpKernel in the test takes the server's datagrams and puts the
 * message together again. Settings, clock and handlers are put in place before Start, and the port
 * is read back with LocalPort() afterwards.
 */
#include "server/udp_server.h"

#include <gtest/gtest.h>

#include "net/testdata/test_client.h"
#include "platform/time/clock.h"
#include "serialize/net_cmd.h"

namespace Net::Server {
namespace {

using Net::Share::NetCmd;
using Net::Testing::WireEntry;

struct UdpServerTest : ::testing::Test {
  Net::ManualTickClock clock{1000};
  RlpServer<> server;
  Net::PosixSocket peer{Net::SocketKind::Udp};

  void SetUp() override {
    // These values differ by setting, so the kernel checks in the first test can tell which one
    // was carried over.
    server.RunOptions.manualPump = true;
    server.RunOptions.tickClock = &clock;
    server.MaxThread = 2;
    server.MTU = 600;
    server.RTO = 300;
    server.MTPS = 4096;
    server.FlowControl = Net::Share::FlowControlMode::Quick;
    server.Start(0);
    // The explicit loopback bind gives LocalEndPoint() the address the server sees as the sender.
    // An unbound UDP socket would report the wildcard address after sending, and the lookup in
    // PlayerOfPeer would miss.
    ASSERT_FALSE(peer.Bind(Net::EndPoint::Loopback(0)));
  }
  void TearDown() override { server.Close(); }

  void SendToServer(const std::vector<WireEntry>& entries) {
    const auto frame = Net::Testing::BuildFrame(entries);
    peer.SendTo(std::span<const uint8_t>(frame.data(), static_cast<size_t>(frame.Length())),
                Net::EndPoint::Loopback(server.LocalPort()));
  }
  void Pump() {
    auto groups = server.ThreadGroups;
    for (auto& g : groups) server.WorkerPass(*g);
  }
  // Pumps up to 200 times, since the datagram may not have arrived at the first pass, and returns
  // right after the pass that made the player. It gives null when none appears, so callers assert
  // the result before using it.
  PlayerPtr PlayerOfPeer() {
    for (int i = 0; i < 200; ++i) {
      Pump();
      PlayerPtr p;
      if (server.AllClients.TryGetValue(peer.LocalEndPoint(), p)) return p;
      // Serves only as a short pause between passes; the result is ignored.
      peer.Readable(1);
    }
    return nullptr;
  }
};

// A datagram from a new end point makes a player whose kernel carries the
// server's settings and the player's end point; the datagram waits in the
// player's queue.
TEST_F(UdpServerTest, NewEndPointMakesAPlayerWithItsKernel) {
  SendToServer({{false, NetCmd::SendHeartbeat, {}}});
  PlayerPtr p = PlayerOfPeer();
  ASSERT_TRUE(p);
  auto* kernel = dynamic_cast<Net::Share::RlpKernel*>(p->Rlp.get());
  ASSERT_NE(kernel, nullptr);
  EXPECT_EQ(kernel->MTU(), 600);
  EXPECT_EQ(kernel->RTO(), 300);
  EXPECT_EQ(kernel->MTPS(), 4096);
  EXPECT_EQ(kernel->FlowControl(), Net::Share::FlowControlMode::Quick);
  EXPECT_EQ(kernel->MaxMessageLength(), server.PackageSize);
  EXPECT_EQ(kernel->RemotePoint(), peer.LocalEndPoint());
  // No pass has run since the one that made the player, so both counts reflect the single
  // heartbeat.
  EXPECT_EQ(p->RevdQueue.Count(), 1);
  EXPECT_EQ(server.receiveAmount.load(), 1);
}

// What the kernel emits leaves as datagrams, each one frame of one raw
// command-15 entry holding one kernel segment, to the player's end point.
TEST_F(UdpServerTest, KernelOutputLeavesAsCommand15Datagrams) {
  SendToServer({{false, NetCmd::SendHeartbeat, {}}});
  PlayerPtr p = PlayerOfPeer();
  ASSERT_TRUE(p);
  const auto message = Net::Testing::BuildFrame({{false, 90, std::vector<uint8_t>(1500, 3)}});
  server.SendByteData(p, message);
  // Counts the message once, before Update, although it goes out as three datagrams.
  EXPECT_EQ(server.sendAmount.load(), 1);
  p->Rlp->Update();
  Net::Share::RlpKernel receiver;
  // Matches the sending kernel's MTU of 600.
  receiver.MTU(600);
  int datagrams = 0;
  // The wait is bounded, so too few datagrams end the loop and fail the count below instead of
  // hanging the test.
  while (peer.Readable(1000)) {
    std::vector<uint8_t> buffer(65536);
    Net::EndPoint from;
    Net::IoResult r = peer.ReceiveFrom(buffer, from);
    ASSERT_TRUE(r.Ok());
    EXPECT_EQ(from.Port(), server.LocalPort());
    auto entries =
        Net::Testing::ReadFrame(Net::Array<uint8_t>::FromSpan(std::span<const uint8_t>(buffer.data(), r.count)));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].cmd, NetCmd::ReliableTransport);
    EXPECT_FALSE(entries[0].kernel);
    receiver.Input(Net::Array<uint8_t>::FromVector(entries[0].payload), 0,
                   static_cast<int32_t>(entries[0].payload.size()));
    if (++datagrams == 3) break;
  }
  EXPECT_EQ(datagrams, 3);  // 1500 bytes and the frame head over an MTU of 600
  Net::System::SegmentGuard got;
  // Asserted first because the next line dereferences the guard, which is filled by Receive.
  ASSERT_GT(receiver.Receive(got), 0);
  EXPECT_EQ(got->Count(), message.Length());
}

// An MTU the kernel refuses fails Start before any step.
TEST(UdpServerStart, RefusedMtuFailsStart) {
  UdpServer<> server;
  server.RunOptions.manualPump = true;
  // One above the limit, the smallest value that has to be refused.
  server.MTU = Net::Share::RlpKernel::MaxMTU + 1;
  int starting = 0;
  server.OnStartingHandle.Add([&] { ++starting; });
  EXPECT_THROW(server.Start(0), Net::ArgumentOutOfRangeError);
  EXPECT_EQ(starting, 0);
  EXPECT_FALSE(server.IsRunServer.load());
}

// The one server-wide receive, handled in place: a datagram of a player
// that is not connected is dropped, and the ones after it arrive intact.
TEST(UdpServerIocpTest, DropsDatagramsOfPlayersNotConnected) {
  Net::ManualTickClock clock{1000};
  UdpServerIocp<> server;
  server.RunOptions.manualPump = true;
  server.RunOptions.tickClock = &clock;
  server.MaxThread = 2;
  std::vector<std::pair<int32_t, std::vector<uint8_t>>> got;
  server.OnRevdBufferHandle.Add([&](const PlayerPtr& p, const Net::Share::RPCModel& m) {
    // The message is only the count bytes from index on; the rest of the buffer does not belong to
    // it.
    got.emplace_back(p->UserID, std::vector<uint8_t>(m.buffer.data() + m.index, m.buffer.data() + m.index + m.count));
  });
  server.Start(0);
  ASSERT_TRUE(server.ServerArgs);
  Net::PosixSocket a(Net::SocketKind::Udp), b(Net::SocketKind::Udp);
  ASSERT_FALSE(a.Bind(Net::EndPoint::Loopback(0)));
  ASSERT_FALSE(b.Bind(Net::EndPoint::Loopback(0)));
  const Net::EndPoint to = Net::EndPoint::Loopback(server.LocalPort());
  auto send = [&](Net::PosixSocket& s, std::vector<uint8_t> payload) {
    const auto frame = Net::Testing::BuildFrame({{false, 90, std::move(payload)}});
    s.SendTo(std::span<const uint8_t>(frame.data(), static_cast<size_t>(frame.Length())), to);
  };
  auto receive = [&](int datagrams) {
    // Adds up what each ReceiveStep reports and gives up after 100 steps, so a lost datagram shows
    // as a failed check and not as an endless loop.
    for (int n = 0, i = 0; n < datagrams && i < 100; ++i) n += server.ReceiveStep(5000);
  };
  // Neither of these two payloads appears in the expected list below: a first datagram logs the
  // player in and does not reach the handler.
  send(a, {1});  // logs a in
  send(b, {1});  // logs b in
  receive(2);
  PlayerPtr pa = server.AllClients[a.LocalEndPoint()];
  PlayerPtr pb = server.AllClients[b.LocalEndPoint()];
  ASSERT_TRUE(pa->Login.load() && pb->Login.load());
  pa->Connected.store(false);
  send(a, {2});
  // The lengths go from 1 to 3000 and back to 1, so a count or offset left over from the datagram
  // before would show in the bytes compared below.
  send(b, std::vector<uint8_t>(3000, 7));
  send(b, {8});
  receive(3);
  EXPECT_EQ(got, (std::vector<std::pair<int32_t, std::vector<uint8_t>>>{{pb->UserID, std::vector<uint8_t>(3000, 7)},
                                                                         {pb->UserID, {8}}}));
  server.Close();
  EXPECT_FALSE(server.ServerArgs);
}

}  // namespace
}  // namespace Net::Server
