#include "net/client/tcp_client.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

#include "net/net_settings.h"
#include "net/testdata/log_lines.h"
#include "net/testdata/tcp_test_peer.h"
#include "net/testdata/test_client.h"
#include "platform/net/icmp.h"
#include "platform/net/socket_factory.h"
#include "platform/settings/setting.h"
#include "platform/settings/socket_settings.h"
#include "runtime/buffers/segment.h"
#include "runtime/buffers/segment_guard.h"
#include "serialize/net_cmd.h"

namespace Net::Testing {
namespace {

using Client::ClientServices;
using Client::TcpClient;
using Share::NetCmd;
using ::testing::ElementsAre;

struct Fixture {
  ManualTickClock clock{1};
  ManualExecutor executor;
  std::shared_ptr<TcpClient> client;
  std::vector<std::vector<uint8_t>> received;

  Fixture() {
    client = std::make_shared<TcpClient>(false, ClientServices{&clock, &executor, SocketFactory::Posix()});
    client->IsMultiThread(false);
    client->OnReceiveDataHandle().Add([this](const Share::RPCModel& m) {
      received.emplace_back(m.buffer.data() + m.index, m.buffer.data() + m.index + m.count);
    });
  }
  ~Fixture() { client->Close(false, 0); }

  // Connects to the peer, checks the hello and answers it with `uid`.
  bool Connect(TcpTestPeer& peer, int32_t uid, std::optional<uint32_t>* hello = nullptr) {
    Net::Task<bool> task = client->Connect("127.0.0.1", peer.Port());
    executor.RunOne();  // connect, hello, the first tick
    if (!peer.Accept()) return false;
    auto h = peer.ReadHello();
    if (hello) *hello = h;
    peer.SendIdentify(uid, "tcp");
    for (int i = 0; i < 10000 && !task.IsDone(); ++i) {
      clock.Advance(1);
      executor.RunOne();
    }
    return task.IsDone() && task.Result();
  }
};

// The hello carries the previous user id; the identify reply completes the
// connect, messages go both ways, and Close sends the goodbye.
TEST(TcpClient, HelloIdentifyAndExchange) {
  for (int32_t pre : {0, 10001}) {
    TcpTestPeer peer;
    Fixture f;
    f.client->PreUserId(pre);
    std::optional<uint32_t> hello;
    ASSERT_TRUE(f.Connect(peer, 31, &hello));
    EXPECT_EQ(hello, static_cast<uint32_t>(pre));
    EXPECT_EQ(f.client->UID(), 31);
    EXPECT_TRUE(f.client->Connected());

    f.client->Send(Net::Array<uint8_t>::FromVector({1, 2, 3}));
    f.client->NetworkTick();
    EXPECT_THAT(peer.ReadEntries(), ElementsAre(WireEntry{false, NetCmd::OtherCmd, {1, 2, 3}}));
    peer.SendFrame({{false, NetCmd::OtherCmd, {9, 8}}});
    ASSERT_TRUE(f.client->Client()->Readable(5000));
    f.client->NetworkTick();
    EXPECT_THAT(f.received, ElementsAre(std::vector<uint8_t>{9, 8}));

    LogLines logs;
    f.client->Close(false, 0);
    EXPECT_THAT(peer.ReadEntries(), ElementsAre(WireEntry{false, NetCmd::Disconnect, {}}));
    EXPECT_EQ(LinesContaining(logs, Client::TcpMessages::Closed), 1);
    // A closed client logs it again, and sends nothing.
    f.client->Close(false, 0);
    EXPECT_EQ(LinesContaining(logs, Client::TcpMessages::Closed), 2);
  }
}

// The load-test client connects at once, waits for no identify reply, and
// counts what it sends, receives and dispatches until the next second.
TEST(TcpClient, LoadTestClientConnectsAtOnceAndCounts) {
  TcpTestPeer peer;
  ManualTickClock clock{1};
  ManualExecutor executor;
  auto client = std::make_shared<Client::TcpClientTest>(ClientServices{&clock, &executor, SocketFactory::Posix()});
  client->IsMultiThread(false);
  Net::Task<bool> task = client->Connect("127.0.0.1", peer.Port());
  ASSERT_TRUE(task.IsDone());
  EXPECT_TRUE(task.Result());
  EXPECT_EQ(executor.Pending(), 0u);  // nothing left to run: no identify wait
  EXPECT_EQ(client->ToString(), "uid:0 conv:True");
  ASSERT_TRUE(peer.Accept());
  EXPECT_EQ(peer.ReadHello(), 0u);
  peer.SendFrame({{false, NetCmd::Identify, IdentifyReply(55, "load")}, {false, NetCmd::OtherCmd, {1}}});
  ASSERT_TRUE(client->Client()->Readable(5000));
  client->NetworkTick();
  EXPECT_EQ(client->ToString(), "uid:55 conv:True");
  EXPECT_EQ(client->revdNum(), 1);
  EXPECT_GT(client->revdSize(), 0);
  EXPECT_EQ(client->resolveNum(), 2);
  client->SendRT(NetCmd::Local, Net::Array<uint8_t>(16));
  client->NetworkTick();
  EXPECT_EQ(peer.ReadEntries(), (std::vector<WireEntry>{{false, NetCmd::Local, std::vector<uint8_t>(16, 0)}}));
  EXPECT_EQ(client->sendNum(), 1);
  EXPECT_GT(client->sendSize(), 16);
  client->NetworkFlowHandler();
  EXPECT_EQ(client->sendNum() + client->sendSize() + client->revdNum() + client->revdSize() + client->resolveNum(), 0);
  client->Close(false, 0);
}

// A connect that fails ends the run: the clients made so far are closed.
TEST(TcpClientThreads, TestingEndsAtAFailedConnect) {
  ManualExecutor executor;
  std::vector<std::shared_ptr<Client::TcpClientTest>> made;
  auto cts = TcpClient::Testing(
      "127.0.0.1", 9, 3, 16, 10, [&](const std::shared_ptr<Client::TcpClientTest>& c) { made.push_back(c); }, {},
      nullptr, &executor);
  executor.RunAll();  // port 9 on loopback refuses: the run ends at once
  ASSERT_EQ(made.size(), 1u);
  EXPECT_FALSE(made[0]->IsOpenClient());
  EXPECT_FALSE(cts.IsCancellationRequested());
}

TEST(TcpClient, IdentifyTimesOutAndSplitReplyConnects) {
  {
    TcpTestPeer peer;
    Fixture f;
    LogLines logs;
    Net::Task<bool> task = f.client->Connect("127.0.0.1", peer.Port());
    f.executor.RunOne();
    ASSERT_TRUE(peer.Accept());
    f.clock.Advance(8000);
    f.executor.RunOne();
    ASSERT_TRUE(task.IsDone());
    EXPECT_FALSE(task.Result());
    EXPECT_EQ(LinesContaining(logs, Client::TcpMessages::UidTimeout), 1);
    EXPECT_EQ(LinesContaining(logs, Client::TcpMessages::ConnectError), 1);
  }
  {
    // The identify reply arrives in two pieces.
    TcpTestPeer peer;
    Fixture f;
    Net::Task<bool> task = f.client->Connect("127.0.0.1", peer.Port());
    f.executor.RunOne();
    ASSERT_TRUE(peer.Accept());
    ASSERT_TRUE(peer.ReadHello());
    Net::Array<uint8_t> reply = BuildFrame({{false, NetCmd::Identify, IdentifyReply(44, "split")}});
    std::span<const uint8_t> all(reply.data(), static_cast<size_t>(reply.Length()));
    peer.SendRaw(all.first(3));
    ASSERT_TRUE(f.client->Client()->Readable(5000));
    f.clock.Advance(1);
    f.executor.RunOne();
    EXPECT_FALSE(task.IsDone());
    peer.SendRaw(all.subspan(3));
    for (int i = 0; i < 10000 && !task.IsDone(); ++i) {
      f.clock.Advance(1);
      f.executor.RunOne();
    }
    ASSERT_TRUE(task.IsDone());
    EXPECT_TRUE(task.Result());
    EXPECT_EQ(f.client->UID(), 44);
  }
}

// A client fed by hand, with what it dispatched and reported.
struct Probe {
  ManualTickClock clock{1};
  ManualExecutor executor;
  std::shared_ptr<TcpClient> client =
      std::make_shared<TcpClient>(false, ClientServices{&clock, &executor, SocketFactory::Posix()});
  std::vector<std::vector<uint8_t>> received;
  std::vector<float> progress;
  Probe() {
    client->OnReceiveDataHandle().Add([this](const Share::RPCModel& m) {
      received.emplace_back(m.buffer.data() + m.index, m.buffer.data() + m.index + m.count);
    });
    client->OnRevdRTProgress().Add([this](Share::RTProgress p) { progress.push_back(p.progress); });
  }

  // Feeds `bytes` cut at `cuts`, each chunk in a pool buffer whose bytes
  // past those received hold a valid frame (never to be read); returns the
  // payloads dispatched by this call.
  std::vector<std::vector<uint8_t>> Feed(const std::vector<uint8_t>& bytes, const std::vector<size_t>& cuts = {}) {
    received.clear();
    const Net::Array<uint8_t> decoy = BuildFrame({{false, NetCmd::OtherCmd, {0xEE}}});
    size_t from = 0;
    std::vector<size_t> ends = cuts;
    ends.push_back(bytes.size());
    for (size_t to : ends) {
      if (to < from) continue;
      System::SegmentGuard s = System::SegmentGuard::Take(65536);
      const size_t n = to - from;
      std::memcpy(s->Buffer().data(), bytes.data() + from, n);
      std::memcpy(s->Buffer().data() + n, decoy.data(), static_cast<size_t>(decoy.Length()));
      s->Offset(0);
      s->Count(static_cast<int32_t>(n));
      s->Position(0);
      client->ResolveBuffer(*s, false);
      from = to;
    }
    client->NetworkUpdate();
    return received;
  }
};

std::vector<uint8_t> Bytes(const Net::Array<uint8_t>& a) { return {a.data(), a.data() + a.Length()}; }

TEST(TcpClient, ReassemblesAStreamCutAtEveryOffset) {
  std::vector<uint8_t> stream = Bytes(BuildFrame({{false, NetCmd::OtherCmd, {1, 2, 3}}}));
  auto second = Bytes(BuildFrame({{false, NetCmd::OtherCmd, std::vector<uint8_t>(40, 7)}}));
  stream.insert(stream.end(), second.begin(), second.end());
  const std::vector<std::vector<uint8_t>> want = {{1, 2, 3}, std::vector<uint8_t>(40, 7)};
  for (size_t cut = 0; cut <= stream.size(); ++cut) {
    Probe p;
    EXPECT_EQ(p.Feed(stream, {cut}), want) << "cut at " << cut;
    EXPECT_EQ(p.client->stack(), 0) << "cut at " << cut;
    // Three pieces too.
    for (size_t cut2 = cut; cut2 <= stream.size(); cut2 += 7)
      EXPECT_EQ(p.Feed(stream, {cut, cut2}), want) << cut << "," << cut2;
  }
}

TEST(TcpClient, ReassemblyCases) {
  const auto big = Bytes(BuildFrame({{false, NetCmd::OtherCmd, std::vector<uint8_t>(50, 1)}}));
  {
    // A first piece shorter than the head: held with stackCount 0.
    Probe p;
    EXPECT_TRUE(p.Feed({big.begin(), big.begin() + 3}).empty());
    EXPECT_EQ(p.client->stack(), 1);
    EXPECT_EQ(p.client->stackIndex(), 3);
    EXPECT_EQ(p.client->stackCount(), 0);
  }
  {
    // A body in three chunks reports progress after the second and
    // resolves after the third.
    Probe p;
    EXPECT_TRUE(p.Feed({big.begin(), big.begin() + 20}).empty());
    EXPECT_TRUE(p.Feed({big.begin() + 20, big.begin() + 40}).empty());
    EXPECT_EQ(p.progress.size(), 1u);
    EXPECT_EQ(p.Feed({big.begin() + 40, big.end()}).size(), 1u);
    EXPECT_EQ(p.client->stack(), 0);
  }
  {
    // The chunk that completes a pending frame and carries the next one and
    // the start of a third: the held bytes are only that start, never more
    // than one frame.
    Probe p;
    std::vector<uint8_t> rest(big.begin() + 20, big.end());
    rest.insert(rest.end(), big.begin(), big.end());
    rest.insert(rest.end(), big.begin(), big.begin() + 7);
    EXPECT_TRUE(p.Feed({big.begin(), big.begin() + 20}).empty());
    EXPECT_EQ(p.Feed(rest).size(), 2u);
    EXPECT_EQ(p.client->stackIndex(), 7);
    EXPECT_EQ(p.client->stackCount(), static_cast<int32_t>(big.size()) - 5);
    EXPECT_EQ(p.Feed({big.begin() + 7, big.end()}).size(), 1u);
  }
  for (int extra : {0, 1}) {
    // Body length at PackageSize accepted, one more refused with the log.
    Probe p;
    p.client->PackageSize(static_cast<int32_t>(big.size()) - 5 - extra);
    LogLines logs;
    EXPECT_EQ(p.Feed(big).size(), extra == 0 ? 1u : 0u);
    EXPECT_EQ(LinesContaining(logs, "如果想传输大数据"), extra);
  }
  {
    // A checksum failure drops the rest of the chunk and the pending frame.
    Probe p;
    EXPECT_TRUE(p.Feed({big.begin(), big.begin() + 20}).empty());
    auto bad = big;
    bad[4] ^= 0xFF;
    bad.insert(bad.end(), big.begin(), big.end());
    Probe q;
    LogLines logs;
    EXPECT_TRUE(q.Feed(bad).empty());
    EXPECT_EQ(LinesContaining(logs, "CRC校验失败"), 1);
    EXPECT_EQ(q.client->stack(), 0);
  }
  {
    // A malformed first entry ends its frame; the next frame still resolves.
    Probe p;
    auto good = Bytes(BuildFrame({{false, NetCmd::OtherCmd, {5}}}));
    auto broken = good;
    broken[broken.size() - 2] = 0x7F;  // the entry's length now runs past its frame
    broken.insert(broken.end(), good.begin(), good.end());
    EXPECT_THAT(p.Feed(broken), ElementsAre(std::vector<uint8_t>{5}));
  }
}

// A peer that stops reading: frames wait whole in the output buffer and
// arrive in order once it reads again; past the bound a frame is dropped
// whole with the log and the stream stays in step.
TEST(TcpClient, OutputBufferKeepsFramesWholeAndInOrder) {
  ScopedSetting<int64_t> bound(NetSettings::TcpOutputBound, 65536);
  TcpTestPeer peer;
  Fixture f;
  ASSERT_TRUE(f.Connect(peer, 5));
  f.client->Client()->SetSendBufferSize(4096);
  peer.ShrinkReceiveBuffer(4096);
  LogLines logs;
  int sent = 0, dropped = 0;
  for (int i = 0; i < 400 && dropped == 0; ++i) {
    const size_t before = LinesContaining(logs, Client::TcpMessages::WindowFull);
    f.client->Send(Net::Array<uint8_t>::FromVector(std::vector<uint8_t>(1000, static_cast<uint8_t>(i))));
    f.client->SendDirect();
    if (static_cast<size_t>(LinesContaining(logs, Client::TcpMessages::WindowFull)) > before)
      ++dropped;
    else
      ++sent;
  }
  EXPECT_EQ(dropped, 1);
  EXPECT_GT(f.client->PendingOutput(), 0u);
  EXPECT_LE(f.client->PendingOutput(), 65536u);
  for (int i = 0; i < sent; ++i) {
    auto entries = peer.ReadEntries(5000, [&] { f.client->SendDirect(); });
    ASSERT_EQ(entries.size(), 1u) << "frame " << i;
    EXPECT_EQ(entries[0].payload, std::vector<uint8_t>(1000, static_cast<uint8_t>(i)));
  }
  EXPECT_EQ(f.client->PendingOutput(), 0u);
  // In step after the drop.
  f.client->Send(Net::Array<uint8_t>::FromVector({4, 4}));
  f.client->SendDirect();
  EXPECT_THAT(peer.ReadEntries(), ElementsAre(WireEntry{false, NetCmd::OtherCmd, {4, 4}}));
}

TEST(TcpClient, ResetPeerRaisesSendError) {
  int errors = 0;  // outlives the client, whose close may still raise it
  TcpTestPeer peer;
  Fixture f;
  ASSERT_TRUE(f.Connect(peer, 5));
  f.client->OnSendErrorHandle().Add([&](const Net::Array<uint8_t>&) { ++errors; });
  peer.Reset();
  for (int i = 0; i < 200 && errors == 0; ++i) {
    f.client->Send(Net::Array<uint8_t>::FromVector(std::vector<uint8_t>(1000, 1)));
    f.client->SendDirect();
  }
  EXPECT_GE(errors, 1);
}

// A peer close is a loss; the reconnection's hello carries the previous
// user id, and a message queued while lost goes out after it.
TEST(TcpClient, ReconnectsWithThePreviousUserIdAndKeepsTheQueue) {
  TcpTestPeer peer;
  Fixture f;
  ASSERT_TRUE(f.Connect(peer, 31));
  int lost = 0;
  f.client->OnConnectLostHandle().Add([&] { ++lost; });
  peer.Close();
  ASSERT_TRUE(f.client->Client()->Readable(5000));
  f.client->NetworkTick();
  EXPECT_EQ(lost, 1);
  EXPECT_FALSE(f.client->Connected());
  f.client->TestRPCQueue(Share::RPCModel(NetCmd::OtherCmd, Net::Array<uint8_t>::FromVector({6, 6})));
  for (int i = 0; i <= f.client->HeartLimit(); ++i) f.client->HeartHandler();  // the last one reconnects
  f.executor.RunOne();                                                         // the connect and the hello
  ASSERT_TRUE(peer.Accept());
  EXPECT_EQ(peer.ReadHello(), 31u);
  peer.SendIdentify(32, "again");
  for (int i = 0; i < 10000 && f.client->UID() != 32; ++i) {
    f.clock.Advance(1);
    f.executor.RunOne();
  }
  EXPECT_EQ(f.client->UID(), 32);
  f.client->SendDirect();
  EXPECT_THAT(peer.ReadEntries(), ElementsAre(WireEntry{false, NetCmd::OtherCmd, {6, 6}}));
}

TEST(TcpClient, HeartbeatOnlyProbes) {
  TcpTestPeer peer;
  Fixture f;
  ASSERT_TRUE(f.Connect(peer, 5));
  EXPECT_EQ(f.client->HeartInterval(), 600000);
  EXPECT_EQ(f.client->HeartLimit(), 2);
  for (int i = 0; i < 20; ++i) f.client->HeartHandler();
  EXPECT_TRUE(f.client->Connected());
  f.client->SendDirect();
  auto entries = peer.ReadEntries();
  ASSERT_FALSE(entries.empty());
  EXPECT_EQ(entries[0].cmd, NetCmd::SendHeartbeat);
}

// The round trip of Ping across the tick's wrap, through the peer's echo of
// command 24 as 25.
TEST(TcpClient, PingRoundTripAcrossTheWrap) {
  std::vector<uint32_t> rtts;
  TcpTestPeer peer;
  Fixture f;
  f.clock.Set(0xFFFFFFF0u);
  ASSERT_TRUE(f.Connect(peer, 5));
  f.client->Ping([&](uint32_t rtt) { rtts.push_back(rtt); });
  f.client->SendDirect();
  auto entries = peer.ReadEntries();
  ASSERT_EQ(entries.size(), 1u);
  ASSERT_EQ(entries[0].cmd, NetCmd::Ping);
  ASSERT_EQ(entries[0].payload.size(), 4u);
  f.clock.Advance(40);  // past 2^32
  peer.SendFrame({{false, NetCmd::PingCallback, entries[0].payload}});
  ASSERT_TRUE(f.client->Client()->Readable(5000));
  f.client->NetworkTick();
  EXPECT_THAT(rtts, ElementsAre(40u));
}

TEST(TcpClient, PingServer) {
  if (!IcmpEcho::CanOpen(IcmpSocketKind::Datagram) && !IcmpEcho::CanOpen(IcmpSocketKind::Raw))
    GTEST_SKIP() << "no ICMP socket kind may be opened here";
  EXPECT_TRUE(Client::ClientBase::PingServer("127.0.0.1"));
  // Tests send nothing off this machine: the failing cases are the ones
  // that never reach the network.
  EXPECT_FALSE(Client::ClientBase::PingServer("not an address"));
  EXPECT_FALSE(Client::ClientBase::PingServer(""));
}

}  // namespace
}  // namespace Net::Testing

namespace Net::Testing {
namespace {

// Discovery on loopback: a UDP responder on port 0 answers the request
// with UTF-16 text; with none, the result is false at the 5000 ms limit.
TEST(ClientDiscovery, ReplyAndTimeOut) {
  ScopedSetting<std::string> address(SocketSettings::BroadcastAddress, std::string("127.0.0.1"));
  PosixSocket responder(SocketKind::Udp);
  ASSERT_FALSE(responder.Bind(EndPoint::Loopback(0)));
  {
    Fixture f;
    bool ok = false;
    std::string text;
    Net::Task<bool> task = f.client->Broadcast(responder.LocalEndPoint().Port(), [&](bool o, const std::string& t) {
      ok = o;
      text = t;
    });
    f.executor.RunPending();  // the first request, the first receive round
    ASSERT_TRUE(responder.Readable(5000));
    uint8_t buffer[64];
    EndPoint from;
    IoResult r = responder.ReceiveFrom(buffer, from);
    ASSERT_EQ(r.count, 8u);
    EXPECT_EQ(buffer[5], 'J');
    EXPECT_EQ(buffer[6], NetCmd::Broadcast);
    const uint8_t reply[] = {'1', 0, '0', 0, '.', 0, '1', 0, 'x'};  // odd last byte
    responder.SendTo(reply, from);
    for (int i = 0; i < 10000 && !task.IsDone(); ++i) {
      f.clock.Advance(1);
      f.executor.RunOne();
    }
    ASSERT_TRUE(task.IsDone());
    EXPECT_TRUE(task.Result());
    f.client->NetworkUpdate();
    EXPECT_TRUE(ok);
    EXPECT_EQ(text, "10.1\xEF\xBF\xBD");
  }
  {
    PosixSocket silent(SocketKind::Udp);
    ASSERT_FALSE(silent.Bind(EndPoint::Loopback(0)));
    Fixture f;
    bool called = false, ok = true;
    Net::Task<bool> task = f.client->Broadcast(silent.LocalEndPoint().Port(), [&](bool o, const std::string&) {
      called = true;
      ok = o;
    });
    int requests = 0;
    for (int i = 0; i < 100 && !task.IsDone(); ++i) {
      f.executor.RunPending();
      while (silent.Readable(0)) {
        uint8_t buffer[64];
        EndPoint from;
        silent.ReceiveFrom(buffer, from);
        ++requests;
      }
      f.clock.Advance(100);
    }
    ASSERT_TRUE(task.IsDone());
    EXPECT_FALSE(task.Result());
    f.client->NetworkUpdate();
    EXPECT_TRUE(called);
    EXPECT_FALSE(ok);
    EXPECT_GE(requests, 4);
    EXPECT_LE(requests, 6);
  }
}

}  // namespace
}  // namespace Net::Testing
