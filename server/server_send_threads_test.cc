// ctest-labels: concurrency
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "serialize/net_cmd.h"
#include "server/testdata/memory_server.h"

namespace Net::Server {
namespace {

using Net::Share::RPCModel;
using Net::Testing::FrameEntries;
using Net::Testing::MakeFrame;
using Net::Testing::MemoryFlavour;
using Net::Testing::MemoryServer;
using Net::Testing::SentRecord;

class Player : public NetPlayer {};
class Scene : public NetScene<Player> {};
using Server = MemoryServer<Player, Scene>;

// Writes n with the low byte first, so 300 becomes 44, 1, 0, 0. The check at the end of the test
// puts it together the same way.
Net::Array<uint8_t> Numbered(uint32_t n) {
  Net::Array<uint8_t> b(4);
  for (int i = 0; i < 4; ++i) b[i] = static_cast<uint8_t>(n >> (8 * i));
  return b;
}

// A flush from another thread and the worker's pass never write frames of
// one player at once: the frames hold every message once, in queue order.
TEST(ServerSendThreads, FlushesDuringTheWorkersPassKeepOrder) {
  Server server;
  server.MaxThread = 1;
  server.PackageLength = 7;  // many frames
  server.Start(9000);
  auto p = server.Connect(4001);
  server.PumpAll();
  // Discards the frames from connecting, so the first entry collected later is message 0.
  server.TakeFrames(p->UserID);
  constexpr uint32_t kCount = 4000;
  std::atomic<bool> done{false};
  std::thread producer([&] {
    for (uint32_t i = 0; i < kCount; ++i) {
      server.Send(p, 40, Numbered(i));
      // Flushes on i = 0, 16, 32 and so on, 250 times in all, from this thread while the worker is
      // pumping the same player.
      if (i % 16 == 0) server.SendDirect(p);
    }
    done = true;
  });
  std::thread worker([&] {
    while (!done.load()) server.PumpAll();
  });
  // The producer sets done after its last send, so the worker stops only once everything is
  // queued. Records it left behind are flushed below, before the frames are counted.
  producer.join();
  worker.join();
  while (!p->RpcModels.IsEmpty()) server.SendDirect(p);
  auto entries = FrameEntries(server.TakeFrames(p->UserID));
  ASSERT_EQ(entries.size(), kCount);
  for (uint32_t i = 0; i < kCount; ++i) {
    const auto& b = entries[i].bytes;
    ASSERT_EQ(b.size(), 4u);
    // The casts keep the shifts unsigned; a plain uint8_t would be promoted to int, and a high
    // byte shifted by 24 could reach its sign bit.
    ASSERT_EQ(uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24, i);
  }
  server.Close();
}

// Multicasts from several threads while the players are removed and
// disposed, with the worker packing.
TEST(ServerSendThreads, MulticastsToPlayersBeingRemoved) {
  Server server;
  server.MaxThread = 2;
  server.Start(9000);
  // These pointers keep the players alive after RemoveClient, so the senders may go on using them.
  // The vector itself is not changed once the threads run.
  std::vector<PlayerPtr> players;
  for (uint16_t i = 0; i < 8; ++i) players.push_back(server.Connect(static_cast<uint16_t>(4001 + i)));
  std::atomic<bool> done{false};
  std::vector<std::thread> senders;
  for (int t = 0; t < 3; ++t) {
    senders.emplace_back([&, t] {
      for (int i = 0; i < 300; ++i) {
        server.Multicast(players, static_cast<uint8_t>(40 + t), Net::Array<uint8_t>(8));
        server.Send(players[static_cast<size_t>(i) % players.size()], 41, Net::Array<uint8_t>(2));
      }
    });
  }
  std::thread worker([&] {
    while (!done.load()) server.PumpAll();
  });
  std::thread remover([&] {
    for (const auto& p : players) {
      server.RemoveClient(p);
      std::this_thread::yield();
    }
  });
  // The worker is stopped last, so packing overlaps all sends and removals. How many messages
  // arrive depends on timing, so just the disposal is checked.
  for (auto& s : senders) s.join();
  remover.join();
  done = true;
  worker.join();
  for (const auto& p : players) EXPECT_TRUE(p->isDispose.load());
  server.Close();
}

// Two workers that take the first datagrams of one new end point make one
// player.
TEST(ServerSendThreads, FirstDatagramsOfOneEndPointMakeOnePlayer) {
  Server server;
  server.MaxThread = 1;
  server.Start(9000);
  const auto frame = MakeFrame({SentRecord{12, {1}, false}});
  for (uint16_t port = 5000; port < 5020; ++port) {
    std::atomic<int> ready{0};
    // Each thread announces itself and spins until both are there, so the two datagrams arrive as
    // close together as possible. The counter is new for each port.
    auto feed = [&] {
      ready.fetch_add(1);
      while (ready.load() < 2) {
      }
      server.FeedDatagram(port, frame);
    };
    std::thread a(feed), b(feed);
    a.join();
    b.join();
  }
  // Ports 5000 to 5019 get two datagrams each: 40 datagrams, but 20 players in both tables.
  EXPECT_EQ(server.AllClients.Count(), 20);
  EXPECT_EQ(server.UIDClients.Count(), 20);
  server.Close();
}

}  // namespace
}  // namespace Net::Server
