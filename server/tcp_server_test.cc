#include "server/tcp_server.h"
#include "server/tcp_server_iocp.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "net/net_settings.h"
#include "net/protocol/frame_codec.h"
#include "net/protocol/package_adapters.h"
#include "net/testdata/log_lines.h"
#include "platform/text/to_text.h"
#include "platform/time/clock.h"
#include "runtime/buffers/segment_guard.h"
#include "serialize/net_cmd.h"
#include "server/testdata/stream_peer.h"
#include "server/testdata/stream_probe.h"

namespace Net::Server {
namespace {

using Net::Share::NetCmd;
using Net::Testing::StreamPeer;
using Net::Testing::WireEntry;

using Net::Testing::ProbeOf;

// The user id of an identify reply frame.
int32_t IdentifiedAs(const std::vector<WireEntry>& entries) {
  if (entries.size() != 1 || entries[0].cmd != NetCmd::Identify) return -1;
  auto seg = Net::System::UnpooledSegment(Net::Array<uint8_t>::FromVector(entries[0].payload), 0,
                                          static_cast<int32_t>(entries[0].payload.size()));
  return static_cast<int32_t>(seg->ReadUInt32());
}

const std::vector<WireEntry> kLogin{{false, 100, {1}}};

template <class Server>
struct StreamFixture : ::testing::Test {
  Net::ManualTickClock clock{1000};
  ProbeOf<Server> server{&clock};
  std::function<void()> pump = [this] { server.Pump(); };

  void SetUp() override {
    Net::ServerSettings::IoThreads.Set(2);
    server.Start(0);
  }
  void TearDown() override { server.Close(); }

  // A new logged-in player over a fresh peer.
  PlayerPtr Join(StreamPeer& peer) {
    peer.SendHello(0);
    const int32_t uid = IdentifiedAs(peer.ReadEntries(pump));
    peer.SendFrame(kLogin);
    EXPECT_EQ(IdentifiedAs(peer.ReadEntries(pump)), uid);  // the reply of the login
    return server.UIDClients[uid];
  }
  void PumpUntil(const std::function<bool()>& done) {
    for (int i = 0; i < 2000 && !done(); ++i) {
      pump();
    }
  }
  // Pumps until the player is lost.
  void Lose(const PlayerPtr& p) {
    for (int i = 0; i < 2000 && p->Connected.load(); ++i) pump();
    ASSERT_FALSE(p->Connected.load());
  }
};

using TcpServerTest = StreamFixture<TcpServer<>>;

// A fresh client is a new logged-in player; after its socket ends it is
// lost, keeps its tables for the window, and a hello with its user id
// from the same address takes it back on the new socket: same player and
// login, queued messages first and then the identify reply, and the
// AllClients key and RemotePoint moved to the new end point.
TEST_F(TcpServerTest, ReconnectionTakesBackTheLostPlayerAndRekeysIt) {
  auto a = std::make_unique<StreamPeer>(server.LocalPort());
  PlayerPtr p = Join(*a);
  const Net::EndPoint oldPoint = p->RemotePoint;
  EXPECT_EQ(oldPoint, a->LocalEndPoint());
  EXPECT_EQ(p->PlayerID, Net::ToText(p->UserID));

  a->Close();
  Lose(p);
  EXPECT_EQ(server.lost.load(), 1);
  EXPECT_TRUE(server.UIDClients.ContainsKey(p->UserID));
  // Queued while lost: it waits for the new socket.
  p->Connected.store(true);
  server.Send(p, 77, Net::Array<uint8_t>::FromVector({7}));
  p->Connected.store(false);

  clock.Advance(9000);
  StreamPeer b(server.LocalPort());
  b.SendHello(static_cast<uint32_t>(p->UserID));
  std::vector<WireEntry> entries = b.ReadEntries(pump);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0], (WireEntry{false, 77, {7}}));
  EXPECT_EQ(IdentifiedAs({entries[1]}), p->UserID);
  EXPECT_TRUE(p->Connected.load());
  EXPECT_TRUE(p->Login.load());
  EXPECT_EQ(p->RemotePoint, b.LocalEndPoint());
  EXPECT_EQ(server.AllClients[b.LocalEndPoint()], p);
  EXPECT_FALSE(server.AllClients.ContainsKey(oldPoint));
  EXPECT_EQ(server.GetClients().size(), 1u);

  // The reconnected player is served on the new socket.
  b.SendFrame({{false, 101, {}}});
  for (int i = 0; i < 2000 && server.Seen().empty(); ++i) pump();
  EXPECT_EQ(server.Seen(), (std::vector<std::pair<int32_t, uint8_t>>{{p->UserID, 101}}));
}

// Claims that must not take a session: after the window (the player is
// removed), on a holder still connected, and from another address.
TEST_F(TcpServerTest, RefusedClaimsMakeNewPlayers) {
  enum Case { AfterWindow, HolderConnected, OtherAddress };
  for (Case c : {AfterWindow, HolderConnected, OtherAddress}) {
    SCOPED_TRACE(static_cast<int>(c));
    auto a = std::make_unique<StreamPeer>(server.LocalPort());
    PlayerPtr p = Join(*a);
    if (c != HolderConnected) {
      a->Close();
      Lose(p);
    }
    if (c == AfterWindow) {
      clock.Advance(10000);
      pump();
      EXPECT_TRUE(p->isDispose.load());
    }
    const Net::EndPoint from = c == OtherAddress ? Net::EndPoint::Parse("127.0.0.2", 0) : Net::EndPoint::Loopback(0);
    StreamPeer b(server.LocalPort(), from);
    b.SendHello(static_cast<uint32_t>(p->UserID));
    const int32_t uid = IdentifiedAs(b.ReadEntries(pump));
    ASSERT_GT(uid, 0);
    PlayerPtr q = server.UIDClients[uid];
    EXPECT_NE(q, p);
    EXPECT_FALSE(q->Login.load());
    EXPECT_EQ(q->RemotePoint, b.LocalEndPoint());
    if (c == HolderConnected) {
      EXPECT_TRUE(p->Connected.load());
    }
    server.RemoveClient(q);
    server.RemoveClient(p);
  }
}

// The hello arrives in pieces and shares its last read with frames: those
// frames are the client's data and are handled (here: commands 20 and 21,
// which the transport takes silently, then a heartbeat, answered).
TEST_F(TcpServerTest, HelloInPiecesAndFramesInItsRead) {
  StreamPeer a(server.LocalPort());
  const std::vector<uint8_t> hello = Net::Testing::HelloBytes(0x012345);
  a.SendRaw(std::span<const uint8_t>(hello.data(), 2));
  for (int i = 0; i < 20; ++i) pump();
  EXPECT_EQ(server.PendingCount(), 1u);
  EXPECT_EQ(server.UIDClients.Count(), 0);

  std::vector<uint8_t> rest(hello.begin() + 2, hello.end());
  const auto frame = Net::Testing::BuildFrame(
      {{false, NetCmd::Broadcast, {1}}, {false, NetCmd::Connect, {2}}, {false, NetCmd::SendHeartbeat, {}}});
  rest.insert(rest.end(), frame.data(), frame.data() + frame.Length());
  a.SendRaw(rest);
  std::vector<WireEntry> entries = a.ReadEntries(pump);
  ASSERT_EQ(entries.size(), 2u);  // one send pass, one frame
  EXPECT_GT(IdentifiedAs({entries[0]}), 0);
  EXPECT_EQ(entries[1], (WireEntry{false, NetCmd::RevdHeartbeat, {}}));
  EXPECT_EQ(server.PendingCount(), 0u);
  EXPECT_TRUE(server.GetClients().empty());
  PlayerPtr p = server.UnClients().at(0);
  EXPECT_FALSE(p->Login.load());  // 20 and 21 did not reach the login table
}

// A connection that never sends its hello is closed at its deadline on the
// tick clock, and no player is made.
TEST_F(TcpServerTest, SilentConnectionClosedAtItsDeadline) {
  StreamPeer a(server.LocalPort());
  for (int i = 0; i < 200 && server.PendingCount() == 0; ++i) pump();
  ASSERT_EQ(server.PendingCount(), 1u);
  clock.Advance(TcpTransport::HelloTimeoutMs - 1);
  pump();
  EXPECT_EQ(server.PendingCount(), 1u);
  clock.Advance(1);
  EXPECT_TRUE(a.WaitEnd(pump));
  EXPECT_EQ(server.PendingCount(), 0u);
  EXPECT_EQ(server.UIDClients.Count(), 0);
}

// A client that stops reading while the server sends, then reads again,
// gets only whole frames in order; frames past the output bound are
// dropped whole with the window-full line, and sending goes on once the
// client reads.
TEST_F(TcpServerTest, SlowReaderGetsOnlyWholeFrames) {
  Net::NetSettings::TcpOutputBound.Set(65536);
  StreamPeer a(server.LocalPort());
  PlayerPtr p = Join(a);
  const int32_t before = server.sendAmount.load();
  Net::Testing::LogLines logs;
  constexpr int kFrames = 3000;
  auto body = [](int i) {
    std::vector<uint8_t> b(3000, static_cast<uint8_t>(i));
    b[0] = static_cast<uint8_t>(i >> 8);
    return b;
  };
  for (int i = 0; i < kFrames; ++i) {
    server.Send(p, 90, Net::Array<uint8_t>::FromVector(body(i)));
    server.Pump();
  }
  const int handed = server.sendAmount.load() - before;
  EXPECT_LT(handed, kFrames);
  EXPECT_EQ(Net::Testing::LinesContaining(logs, "发送窗口已满"), kFrames - handed);
  server.Send(p, 91, Net::Array<uint8_t>::FromVector({1}));
  int got = 0, last = -1;
  for (;;) {
    auto entries = a.ReadEntries(pump, 5000);
    ASSERT_EQ(entries.size(), 1u);
    if (entries[0].cmd == 91) break;
    ASSERT_EQ(entries[0].payload.size(), 3000u);
    const int n = entries[0].payload[0] << 8 | entries[0].payload[1];
    EXPECT_GT(n, last);
    EXPECT_EQ(entries[0].payload, body(n));
    last = n;
    ++got;
  }
  Net::NetSettings::TcpOutputBound.Set(Net::NetSettings::TcpOutputBound.Default());
  EXPECT_EQ(got, handed);
}

// A peer that resets while the server sends: the send fails without a
// signal, the failure is reported and the player becomes lost.
TEST_F(TcpServerTest, PeerResetMidSendMakesThePlayerLost) {
  StreamPeer a(server.LocalPort());
  PlayerPtr p = Join(a);
  int raised = 0;
  server.OnSendErrorHandle.Add([&](const PlayerPtr& who, const Net::Array<uint8_t>&) { raised += who == p; });
  a.Reset();
  for (int i = 0; i < 2000 && p->Connected.load(); ++i) {
    server.Send(p, 90, Net::Array<uint8_t>::FromVector(std::vector<uint8_t>(1000, 1)));
    server.Pump();
  }
  EXPECT_FALSE(p->Connected.load());
  EXPECT_EQ(server.lost.load(), 1);
  EXPECT_FALSE(p->isDispose.load());
  // The reset shows as a failed write, or as the end of the stream first.
  EXPECT_EQ(raised, server.sendFailures.load());
}

using TcpServerIocpTest = StreamFixture<TcpServerIocp<>>;

// The I/O threads read each player's socket: a frame in two pieces arrives
// whole, and after a reconnection the new socket is registered in place of
// the old one and read again.
TEST_F(TcpServerIocpTest, ReceivesOnIoThreadsAndAgainAfterReconnection) {
  ASSERT_EQ(server.IoThreadCount(), 2u);
  auto a = std::make_unique<StreamPeer>(server.LocalPort());
  PlayerPtr p = Join(*a);
  EXPECT_GE(p->Link->ioThread.load(), 0);
  a->Close();
  Lose(p);
  EXPECT_EQ(p->Link->ioThread.load(), -1);

  StreamPeer b(server.LocalPort());
  b.SendHello(static_cast<uint32_t>(p->UserID));
  EXPECT_EQ(IdentifiedAs(b.ReadEntries(pump)), p->UserID);
  EXPECT_GE(p->Link->ioThread.load(), 0);

  const auto frame = Net::Testing::BuildFrame({{false, 101, std::vector<uint8_t>(5000, 4)}});
  const int32_t reads = server.receiveAmount.load();
  b.SendRaw(std::span<const uint8_t>(frame.data(), 2000));
  PumpUntil([&] { return server.receiveAmount.load() > reads; });
  EXPECT_TRUE(server.Seen().empty());
  b.SendRaw(std::span<const uint8_t>(frame.data() + 2000, static_cast<size_t>(frame.Length()) - 2000));
  PumpUntil([&] { return !server.Seen().empty(); });
  EXPECT_EQ(server.Seen(), (std::vector<std::pair<int32_t, uint8_t>>{{p->UserID, 101}}));
}

// The worker groups exist before any transport thread starts: a connection
// accepted (or a datagram read) at once is handed to a group, and the
// threads see the groups without racing Start.
template <class Server>
struct GroupsAtThreadStart : Server {
  size_t atSocketHandler = 0, atOtherThreads = 0;
  void StartSocketHandler() override {
    atSocketHandler = this->ThreadGroups.size();
    Server::StartSocketHandler();
  }
  void CreateOtherThread() override {
    atOtherThreads = this->ThreadGroups.size();
    Server::CreateOtherThread();
  }
};

TEST(ServerStart, WorkerGroupsExistBeforeTheTransportThreads) {
  GroupsAtThreadStart<TcpServerIocp<>> server;
  server.MaxThread = 3;
  server.Start(0);
  EXPECT_EQ(server.atSocketHandler, 3u);
  EXPECT_EQ(server.atOtherThreads, 3u);
  server.Close();
}

}  // namespace
}  // namespace Net::Server
