/*
 * Drives the server by hand, without worker threads, and checks what it queues, removes and
 * promotes. A manual clock supplies the ticks and a fake factory the sockets; the tests call
 * WorkerPass or the single handlers themselves and then read each player's send queue. Since the
 * test server's SendDirect does nothing, replies stay in that queue until Drain takes them, so a
 * test drains before the step whose replies it wants to see alone.
 */
#include "server/server_base.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "net/testdata/fake_transport.h"
#include "net/testdata/log_lines.h"
#include "platform/core/errors.h"
#include "platform/time/clock.h"
#include "serialize/net_cmd.h"

namespace Net::Server {
namespace {

using Net::Share::NetCmd;
using Net::Share::RPCModel;

class Player : public NetPlayer {};
class Scene : public NetScene<Player> {};

class TestServer : public ServerBase<Player, Scene> {
 public:
  // Records the two startup hooks in call order; game handlers of a test may push into it too.
  std::vector<std::string> order;
  void OnStarting() override { order.push_back("OnStarting"); }
  void OnStartupCompleted() override { order.push_back("OnStartupCompleted"); }
  // These tests read the send queue itself: the pass leaves it alone.
  void SendDirect(const PlayerPtr&) override {}
};

// One queued message reduced to command and payload, with the default comparison, so that whole
// reply lists can be compared in one expectation.
struct Wire {
  uint8_t cmd;
  std::vector<uint8_t> bytes;
  bool operator==(const Wire&) const = default;
};

// The player's queued messages, drained.
std::vector<Wire> Drain(const std::shared_ptr<Player>& p) {
  // The payload is copied out because the next TryDequeue overwrites the model. An empty result
  // means that nothing was queued since the last drain.
  std::vector<Wire> out;
  RPCModel m;
  while (p->RpcModels.TryDequeue(m)) {
    auto b = m.Buffer();
    out.push_back({m.cmd, std::vector<uint8_t>(b.begin(), b.end())});
  }
  return out;
}

class ServerTest : public ::testing::Test {
 protected:
  // Runs before Start, which reads these options: manualPump stops it from creating worker
  // threads, and MaxThread still sets how many groups it makes.
  void SetUp() override {
    server.RunOptions.manualPump = true;
    server.RunOptions.tickClock = &clock;
    server.MaxThread = 2;
  }
  std::shared_ptr<Player> Accept(uint16_t port) {
    return std::static_pointer_cast<Player>(
        server.AcceptHander(factory.Create(Net::SocketKind::Tcp), Net::EndPoint::Loopback(port)));
  }
  Net::ManualTickClock clock{1000};
  Net::Testing::FakeSocketFactory factory;
  TestServer server;
};

TEST_F(ServerTest, StartAndCloseOrder) {
  Net::Testing::LogLines log;
  std::vector<std::string>& order = server.order;
  // Added before Start, so it precedes the server's own starting hook, which Start appends to the
  // same event.
  server.OnStartingHandle.Add([&] { order.push_back("game starting"); });
  server.Start(9000);
  EXPECT_EQ(order, (std::vector<std::string>{"game starting", "OnStarting", "OnStartupCompleted"}));
  EXPECT_TRUE(server.IsRunServer.load());
  EXPECT_EQ(TestServer::Instance(), &server);
  ASSERT_EQ(server.ThreadGroups.size(), 2u);
  EXPECT_EQ(server.ThreadGroups[0]->Id, 1);
  EXPECT_EQ(server.ThreadGroups[1]->Id, 2);
  EXPECT_TRUE(server.threads.empty());
  EXPECT_EQ(server.GetScenes().size(), 1u);
  EXPECT_EQ(server["MainScene"]->Name, "MainScene");

  try {
    server.Start(9001);
    ADD_FAILURE();
  } catch (const Net::InvalidOperationError& e) {
    EXPECT_NE(std::string(e.what()).find("服务器已经运行，不可重新启动，请先关闭后在重启服务器"), std::string::npos);
  }
  // The refusal comes before Start stores the port, so the running server keeps its old one.
  EXPECT_EQ(server.Port, 9000);

  // A second server of the same type pair runs without taking over Instance, and its Close must
  // leave the first one's claim in place.
  TestServer second;
  second.RunOptions.manualPump = true;
  second.Start(9002);
  EXPECT_EQ(TestServer::Instance(), &server);
  second.Close();

  auto p = Accept(5000);
  server.Close();
  EXPECT_FALSE(server.IsRunServer.load());
  EXPECT_EQ(TestServer::Instance(), nullptr);
  EXPECT_TRUE(p->isDispose.load());
  // One sum checks three tables: it is 0 exactly when the end point, user id and login tables are
  // all empty.
  EXPECT_EQ(server.AllClients.Count() + server.UIDClients.Count() + server.Players.Count(), 0);
  auto lines = log.Lines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Log:服务器已关闭！"), lines.end());

  // Restart: each hook runs once; the kept scene is reused.
  order.clear();
  server.Start(9000);
  EXPECT_EQ(order, (std::vector<std::string>{"game starting", "OnStarting", "OnStartupCompleted"}));
  EXPECT_EQ(server.GetScenes().size(), 1u);
  server.Close();
}

// Fails in the middle of Start, after the hooks are subscribed and the instance is claimed but
// before the groups exist, so the undo path has real work to do.
class FailingSocketServer : public TestServer {
 public:
  bool fail = true;
  void CreateServerSocket(uint16_t) override {
    if (fail) throw Net::IOError("port in use");
  }
};

TEST(ServerStartTest, AFailedStartLeavesNothingAndARetryRunsEachHookOnce) {
  FailingSocketServer s;
  s.RunOptions.manualPump = true;
  EXPECT_THROW(s.Start(9000), Net::IOError);
  EXPECT_FALSE(s.IsRunServer.load());
  EXPECT_EQ(TestServer::Instance(), nullptr);
  EXPECT_TRUE(s.ThreadGroups.empty());
  s.fail = false;
  // The failed attempt had already run OnStarting; clearing the list makes the retry countable. A
  // hook left subscribed by the first attempt would show up here twice.
  s.order.clear();
  s.Start(9000);
  EXPECT_EQ(s.order, (std::vector<std::string>{"OnStarting", "OnStartupCompleted"}));
  s.Close();
}

TEST_F(ServerTest, UserIdsAndGroupsInTurn) {
  server.MaxThread = 3;
  server.Start(9000);
  std::vector<std::shared_ptr<Player>> ps;
  for (uint16_t i = 0; i < 4; ++i) ps.push_back(Accept(5000 + i));
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(ps[i]->UserID, 10000 + i);
    EXPECT_EQ(ps[i]->Name, std::to_string(10000 + i));
    // Groups are dealt in turn: with three groups, players 0 to 3 get group ids 1, 2, 3 and 1.
    EXPECT_EQ(ps[i]->Group()->Id, (i % 3) + 1);
    EXPECT_TRUE(ps[i]->Connected.load());
  }
  server.RemoveClient(ps[1]);
  server.RemoveClient(ps[2]);
  // 10001 was freed before 10002, so the stack gives 10002 first, then 10001; once it is empty the
  // counter goes on at 10004.
  EXPECT_EQ(Accept(6000)->UserID, 10002);  // last freed first
  EXPECT_EQ(Accept(6001)->UserID, 10001);
  EXPECT_EQ(Accept(6002)->UserID, 10004);
  EXPECT_EQ(server[10000], ps[0]);
  EXPECT_EQ(server[Net::EndPoint::Loopback(5000)], ps[0]);
  EXPECT_THROW(server[12345], Net::KeyNotFoundError);
  server.Close();
}

TEST_F(ServerTest, IdentifyReplyAndQueueArithmetic) {
  server.OnlineLimit = 2;
  server.LineUp = 3;
  server.Start(9000);
  auto p1 = Accept(5001);
  // The payload holds user id, PlayerID, adapter name and version. 10000 is 0x2710, written as the
  // byte count 2 and then 0x10, 0x27; the two zeros are the empty strings, and the last pair is
  // the version, 1.
  EXPECT_EQ(Drain(p1), (std::vector<Wire>{{NetCmd::Identify, {0x02, 0x10, 0x27, 0x00, 0x00, 0x01, 0x01}}}));
  auto p2 = Accept(5002);
  auto p3 = Accept(5003);
  auto p4 = Accept(5004);
  auto w3 = Drain(p3);
  auto w4 = Drain(p4);
  ASSERT_EQ(w3.size(), 2u);
  ASSERT_EQ(w4.size(), 2u);
  // With a limit of 2, the third player is the first to wait. Queue length and place are equal for
  // a player who has just joined: 1 and 1 here, 2 and 2 for the next.
  EXPECT_EQ(w3[1], (Wire{NetCmd::QueueUp, {0x01, 0x01, 0x01, 0x01}}));
  EXPECT_EQ(w4[1], (Wire{NetCmd::QueueUp, {0x01, 0x02, 0x01, 0x02}}));
  EXPECT_EQ(p4->QueueUpNo.load(), 2);
  auto p5 = Accept(5005);  // n = 5 = OnlineLimit + LineUp: refused
  auto w5 = Drain(p5);
  ASSERT_EQ(w5.size(), 2u);
  EXPECT_EQ(w5[1].cmd, NetCmd::ServerFull);
  EXPECT_EQ(p5->QueueUpNo.load(), INT32_MAX);
  EXPECT_FALSE(p5->Connected.load());

  // A waiter asks again: command 35 with the queue length and its place.
  server.UnLoginRequest(p4, RPCModel(100, Net::Array<uint8_t>(0)));
  EXPECT_EQ(Drain(p4), (std::vector<Wire>{{NetCmd::QueueUp, {0x01, 0x02, 0x01, 0x02}}}));
  EXPECT_FALSE(p4->Login.load());

  // The refused player goes on the next pass and lets nobody in; its id is
  // freed.
  for (auto& g : server.ThreadGroups) server.WorkerPass(*g);
  EXPECT_TRUE(p5->isDispose.load());
  EXPECT_EQ(p3->QueueUpNo.load(), 1);
  EXPECT_EQ(Accept(6000)->UserID, p5->UserID);

  // Removing a connected player promotes past a disconnected waiter.
  p3->Connected = false;
  p3->ReconnectTimeout = clock.NowMs() + 100000;
  server.RemoveClient(p1);
  EXPECT_EQ(p4->QueueUpNo.load(), 0);
  EXPECT_EQ(Drain(p4), (std::vector<Wire>{{NetCmd::QueueCancellation, {}}}));
  server.Close();
}

TEST_F(ServerTest, PreLoginTableLoginAndSignOut) {
  server.Start(9000);
  auto p = Accept(5001);
  Drain(p);
  // Commands that are handled before login. None of them may log the player in, and the empty
  // lists mean that no answer is queued.
  struct Case {
    uint8_t cmd;
    std::vector<Wire> reply;
  } cases[] = {
      {NetCmd::SendHeartbeat, {{NetCmd::RevdHeartbeat, {}}}},
      {NetCmd::RevdHeartbeat, {}},
      {NetCmd::Ping, {}},
      {NetCmd::PingCallback, {}},
      {NetCmd::Identify, {{NetCmd::Identify, {0x02, 0x10, 0x27, 0x00, 0x00, 0x01, 0x01}}}},
  };
  for (const auto& c : cases) {
    server.UnLoginRequest(p, RPCModel(c.cmd, Net::Array<uint8_t>(0)));
    EXPECT_EQ(Drain(p), c.reply) << int(c.cmd);
    EXPECT_FALSE(p->Login.load());
  }

  // Login by one request, with an empty PlayerID.
  Net::Testing::LogLines log;
  int added = 0;
  server.OnAddClientHandle.Add([&](const PlayerPtr&) { ++added; });
  EXPECT_EQ(server.UnClients(), ServerCore::Players_t{p});
  EXPECT_TRUE(server.Clients().empty());
  // Command 100 is not among the pre-login commands, so it reaches the request hook, whose default
  // accepts.
  server.UnLoginRequest(p, RPCModel(100, Net::Array<uint8_t>(0)));
  EXPECT_TRUE(p->Login.load());
  EXPECT_EQ(server.Clients(), ServerCore::Players_t{p});
  EXPECT_TRUE(server.UnClients().empty());
  EXPECT_EQ(p->PlayerID, "10000");
  EXPECT_EQ(added, 1);
  auto w = Drain(p);
  ASSERT_EQ(w.size(), 1u);
  // Now the PlayerID is filled: byte count 2, length 5 in two bytes, then the five characters. The
  // adapter name is still empty.
  EXPECT_EQ(w[0], (Wire{NetCmd::Identify, {0x02, 0x10, 0x27, 0x02, 0x05, 0x00, '1', '0', '0', '0', '0', 0x00, 0x01, 0x01}}));
  EXPECT_TRUE(server.IsOnline("10000"));

  // A second login under the same id signs the first out.
  auto q = Accept(5002);
  q->PlayerID = "10000";
  server.UnLoginRequest(q, RPCModel(100, Net::Array<uint8_t>(0)));
  PlayerPtr online;
  ASSERT_TRUE(server.IsOnline("10000", online));
  EXPECT_EQ(online, q);
  EXPECT_FALSE(p->Login.load());
  EXPECT_EQ(p->PlayerID, "");
  EXPECT_TRUE(p->Connected.load());

  // Sign-out keeps the entry until the clean-up.
  server.SignOut(q);
  // SignOut clears the player's own PlayerID but does not touch the login table, which is why the
  // old id still counts as online here.
  EXPECT_TRUE(server.IsOnline("10000"));
  server.CheckOnLinePlayers();
  EXPECT_FALSE(server.IsOnline("10000"));
  auto lines = log.Lines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Log:[10001]退出登录...!"), lines.end());

  // Command 22 removes.
  server.UnLoginRequest(p, RPCModel(NetCmd::Disconnect, Net::Array<uint8_t>(0)));
  EXPECT_TRUE(p->isDispose.load());
  server.Close();
}

TEST_F(ServerTest, RemovalOnceAndNeverOfAnotherPlayersEntry) {
  server.Start(9000);
  int removed = 0;
  // The handler counts first and throws afterwards, so one test covers both the single removal and
  // the guard around the event.
  server.OnRemoveClientHandle.Add([&](const PlayerPtr&) {
    ++removed;
    throw Net::InvalidOperationError("game fault");
  });
  auto lost = Accept(5001);
  lost->Connected = false;
  lost->ReconnectTimeout = clock.NowMs() + 10000;
  auto fresh = Accept(5001);  // the lost player's end point
  EXPECT_EQ(server[Net::EndPoint::Loopback(5001)], fresh);
  // The lost player is reachable by user id although its end point now leads to the new one.
  EXPECT_EQ(server[lost->UserID], lost);
  server.RemoveClient(lost);
  server.RemoveClient(lost);
  EXPECT_EQ(removed, 1);
  EXPECT_TRUE(lost->isDispose.load());  // a throwing handler does not stop the removal
  EXPECT_EQ(server[Net::EndPoint::Loopback(5001)], fresh);
  server.RemoveClient(fresh);
  EXPECT_EQ(server.AllClients.Count() + server.UIDClients.Count(), 0);
  EXPECT_EQ(server.UserIDStack.Count(), 2);
  server.Close();
}

TEST_F(ServerTest, HeartbeatRulesAcrossTheWrap) {
  server.HeartInterval(2000);
  server.HeartLimit(5);
  // The tick wraps 4096 ms later. The first heart check falls 3000 ms after this start and the
  // second 5000 ms after it, so the deadlines are compared across the wrap.
  clock.Set(0xFFFFF000u);  // wraps during the run
  server.Start(9000);
  auto p = Accept(5001);
  Drain(p);
  ThreadGroup<>& g = *p->Group();
  server.WorkerPass(g);  // first pass fixes the next heart time
  // Between heart times nothing is checked.
  clock.Advance(1000);
  server.WorkerPass(g);
  EXPECT_EQ(p->heart.load(), 0);
  std::vector<std::string> actions;
  for (int check = 1; check <= 10 && !p->isDispose.load(); ++check) {
    clock.Advance(2000);
    server.WorkerPass(g);
    auto w = Drain(p);
    actions.push_back(p->isDispose.load() ? "removed" : w.empty() ? "-" : std::to_string(w[0].cmd));
  }
  // With a limit of 5, counts 1 to 5 are silent, 6 to 9 send a heartbeat request, and the tenth
  // check removes.
  EXPECT_EQ(actions, (std::vector<std::string>{"-", "-", "-", "-", "-", "8", "8", "8", "8", "removed"}));
  EXPECT_LT(clock.NowMs(), 0xFFFFF000u);  // the tick wrapped

  // The stream rule: 8 from the 3rd check, removed (redundant) at the 12th.
  server.SetHeartTime(2, 600000);
  auto t = Accept(5002);
  Drain(t);
  actions.clear();
  for (int check = 1; check <= 12 && !t->isDispose.load(); ++check) {
    server.CheckHeartStream(t);
    auto w = Drain(t);
    actions.push_back(t->isDispose.load() ? "removed" : w.empty() ? "-" : std::to_string(w[0].cmd));
  }
  // The limit is 2 here, and removal needs a count above 10 before the check. The eleventh check
  // raises it to 11, so the twelfth removes.
  EXPECT_EQ(actions, (std::vector<std::string>{"-", "-", "8", "8", "8", "8", "8", "8", "8", "8", "8", "removed"}));
  EXPECT_TRUE(t->Redundant);
  server.Close();
}

TEST_F(ServerTest, DataflowPerSecondAndTotals) {
  server.Start(9000);
  std::vector<Net::Share::Dataflow> seen;
  server.OnNetworkDataTraffic.Add([&](Net::Share::Dataflow d) { seen.push_back(d); });
  server.sendAmount = 3;
  server.sendCount = 360;
  EXPECT_TRUE(server.DataTrafficHandler());
  // The amount is not set again: the 0 expected below proves that the first call reset the
  // counters, while the total grows from 360 to 400.
  server.sendCount = 40;
  server.DataTrafficHandler();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].sendNumber, 3);
  EXPECT_EQ(seen[0].sendCount, 360);
  EXPECT_EQ(seen[0].outflowTotal, 360);
  EXPECT_EQ(seen[1].sendNumber, 0);
  EXPECT_EQ(seen[1].outflowTotal, 400);
  // A throwing listener must not keep the old count alive, or it would be added to the totals
  // again on the next call.
  server.OnNetworkDataTraffic.Add([](Net::Share::Dataflow) { throw Net::InvalidOperationError("x"); });
  server.sendCount = 5;
  server.DataTrafficHandler();
  EXPECT_EQ(server.sendCount.load(), 0);
  server.Close();
  EXPECT_FALSE(server.DataTrafficHandler());
}

}  // namespace
}  // namespace Net::Server
