/*
 * Plays connection life cycles against an in-memory server under a hand-driven clock. Each test
 * connects players, then moves time with Advance and lets the server act with PumpAll, so what a
 * player receives and when it is disposed can be checked step by step.
 */
#include "server/testdata/memory_server.h"

#include <gtest/gtest.h>

#include "platform/time/clock.h"
#include "serialize/net_cmd.h"

namespace Net::Server {
namespace {

using Net::Share::NetCmd;
using Net::Testing::DrainRecords;
using Net::Testing::MemoryFlavour;
using Net::Testing::MemoryServer;

class Player : public NetPlayer {};
class Scene : public NetScene<Player> {};

// Players connect, get identify, wait or are refused, log in by one
// request, answer heartbeats and are removed with promotion.
TEST(MemoryServerTest, EndToEndInManualPump) {
  Net::ManualTickClock clock(500);
  MemoryServer<Player, Scene> server(MemoryFlavour::Datagram, &clock);
  // With these limits the three connections below part ways: 4001 gets in, 4002 is told to wait
  // and 4003 is refused.
  server.OnlineLimit = 1;
  server.LineUp = 2;
  server.MaxThread = 1;
  server.Start(9000);
  auto a = server.Connect(4001);
  auto b = server.Connect(4002);
  auto c = server.Connect(4003);
  EXPECT_EQ(DrainRecords(*a).size(), 1u);
  EXPECT_EQ(DrainRecords(*b).back().cmd, NetCmd::QueueUp);
  EXPECT_EQ(server.TakeEntries(c).back().cmd, NetCmd::ServerFull);  // flushed at once

  server.UnLoginRequest(a, Net::Share::RPCModel(100, Net::Array<uint8_t>(0)));
  EXPECT_TRUE(a->Login.load());
  DrainRecords(*a);

  server.PumpAll();  // refused c goes
  EXPECT_TRUE(c->isDispose.load());

  // Removing a frees the place b was waiting for. The online count is still 0 afterwards, as b has
  // made no login request.
  server.RemoveClient(a);
  EXPECT_EQ(DrainRecords(*b).back().cmd, NetCmd::QueueCancellation);
  EXPECT_EQ(server.OnlinePlayers(), 0);
  server.Close();
}

TEST(MemoryServerTest, StreamFlavourUsesTheStreamHeartbeat) {
  Net::ManualTickClock clock(0);
  MemoryServer<Player, Scene> server(MemoryFlavour::Stream, &clock);
  EXPECT_EQ(server.HeartLimit(), 2);
  EXPECT_EQ(server.HeartInterval(), 600000);
  server.MaxThread = 1;
  server.Start(9000);
  auto p = server.Connect(4001);
  DrainRecords(*p);
  server.PumpAll();
  int checks = 0;
  // One interval passes per turn, so removal comes at 12 * 600000 = 7200000 on the clock. The cap
  // of 20 ends the loop if the player is never removed.
  while (!p->isDispose.load() && checks < 20) {
    clock.Advance(600000);
    server.PumpAll();
    ++checks;
  }
  EXPECT_EQ(checks, 12);
  EXPECT_TRUE(p->Redundant);

  // A lost player goes once its window ends.
  auto q = server.Connect(4002);
  server.MakeLost(*q, 1000);
  server.PumpAll();
  EXPECT_FALSE(q->isDispose.load());
  // The clock lands exactly on the end of the window, which already counts as expired.
  clock.Advance(1000);
  server.PumpAll();
  EXPECT_TRUE(q->isDispose.load());
  server.Close();
}

}  // namespace
}  // namespace Net::Server
