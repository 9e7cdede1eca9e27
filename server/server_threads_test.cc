// ctest-labels: concurrency
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "net/testdata/fake_transport.h"
#include "server/server_base.h"

namespace Net::Server {
namespace {

class Player : public NetPlayer {};
class Scene : public NetScene<Player> {};

// Lets a test call Close from inside a worker's own tick, the one place where the server cannot
// simply join the calling thread.
class ThreadedServer : public ServerBase<Player, Scene> {
 public:
  std::atomic<bool> closeFromWorker{false};
  std::atomic<int> ticks{0};
  std::atomic<bool> closed{false};
  void OnClientTick(const PlayerPtr&, uint32_t) override {
    ticks.fetch_add(1);
    // The exchange clears the flag in one step, so a single tick takes the request even if several
    // workers tick at once.
    if (closeFromWorker.exchange(false)) {
      Close();
      // Set after Close has returned, so a thread waiting on it may start the server again.
      closed = true;
    }
  }
};

TEST(ServerThreadsTest, WorkersRunAndCloseJoinsThem) {
  Net::Testing::FakeSocketFactory factory;
  ThreadedServer server;
  server.MaxThread = 3;
  // Repeating the round on one server shows that Close leaves it fit for another Start.
  for (int round = 0; round < 3; ++round) {
    server.Start(9000);
    // Three workers and the scene thread.
    ASSERT_EQ(server.threads.size(), 4u);
    EXPECT_EQ(server.threads.count("SceneTickHandle"), 1u);
    EXPECT_EQ(server.threads.count("NetworkProcessing0"), 1u);
    EXPECT_EQ(server.threads.count("NetworkProcessing2"), 1u);
    std::vector<std::thread> clients;
    for (int t = 0; t < 3; ++t) {
      clients.emplace_back([&, t] {
        for (int i = 0; i < 40; ++i) {
          // Gives each connection its own end point: thread 2 with i = 39 uses port 1239, and the
          // ranges do not overlap.
          auto p = server.AcceptHander(factory.Create(Net::SocketKind::Tcp),
                                       Net::EndPoint::Loopback(static_cast<uint16_t>(1000 + t * 100 + i)));
          server.Send(p, 100, Net::Array<uint8_t>(4));
          // Half of the players are removed while the workers run; the others are left for Close
          // to clear.
          if (i % 2 == 0) server.RemoveClient(p);
        }
      });
    }
    for (auto& c : clients) c.join();
    server.Close();
    EXPECT_TRUE(server.threads.empty());
    EXPECT_EQ(server.AllClients.Count() + server.UIDClients.Count(), 0);
  }
}

TEST(ServerThreadsTest, ConcurrentUserIdsAreUnique) {
  ThreadedServer server;
  std::vector<std::vector<int32_t>> got(4);
  std::vector<std::thread> ts;
  for (int t = 0; t < 4; ++t)
    ts.emplace_back([&, t] {
      for (int i = 0; i < 500; ++i) {
        int32_t id = server.TakeUserID();
        // Each thread writes to its own vector, so no lock is needed and the ID counter is the one
        // thing shared.
        got[t].push_back(id);
      }
    });
  for (auto& t : ts) t.join();
  std::set<int32_t> all;
  for (auto& v : got) all.insert(v.begin(), v.end());
  // The set drops duplicates, so 4 x 500 = 2000 elements means that no ID was handed out twice.
  EXPECT_EQ(all.size(), 2000u);
  EXPECT_EQ(*all.begin(), 10000);
}

TEST(ServerThreadsTest, CloseFromAWorker) {
  Net::Testing::FakeSocketFactory factory;
  ThreadedServer server;
  server.MaxThread = 2;
  server.Start(9000);
  // Without a connected player there would be no client tick, and the loop below would wait
  // forever.
  server.AcceptHander(factory.Create(Net::SocketKind::Tcp), Net::EndPoint::Loopback(1000));
  server.closeFromWorker = true;
  while (!server.closed.load()) std::this_thread::yield();
  // The other worker was joined; the calling one detached and ends by itself.
  server.Start(9000);
  // Closing again from the test thread checks the ordinary path after a close from a worker.
  server.Close();
  EXPECT_TRUE(server.threads.empty());
}

}  // namespace
}  // namespace Net::Server
