// ctest-labels: concurrency
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "net/rpc/rpc_mark.h"
#include "platform/reflection/registry.h"
#include "platform/threading/thread_pool.h"
#include "serialize/net_cmd.h"
#include "server/server_rpc.h"
#include "server/testdata/scene_fixture.h"

namespace Net::Testing {
namespace {

using Net::Share::Operation;
using Net::Share::OperationList;

// Runs `work` on its own thread; a run that does not end in time is a
// deadlock: the process stops instead of hanging.
template <class F>
void UnderWatchdog(F&& work) {
  // launch::async forces a separate thread; with the default policy the work could be deferred and
  // wait_for would never report it ready.
  auto done = std::async(std::launch::async, std::forward<F>(work));
  if (done.wait_for(std::chrono::seconds(120)) != std::future_status::ready) {
    ADD_FAILURE() << "deadlock: the work did not finish";
    // Returning is no way out here: the destructor of a future from std::async waits for its
    // thread, so the test would hang on the deadlock it has just found.
    std::abort();
  }
  // Rethrows an exception the work ended with, so it fails the test.
  done.get();
}

TEST(SceneThreadsTest, CrossMovesOperationsAndRemovalsWhileScenesTick) {
  // Declared before the server, so it is destroyed after it and outlives the server that uses it
  // as executor.
  Net::ThreadPool pool(4, "ScenePool");
  SceneServer server;
  server.executor = &pool;
  server.Start(9000);
  auto a = server.CreateScene("A");
  auto b = server.CreateScene("B");
  std::vector<std::shared_ptr<GamePlayer>> players;
  for (uint16_t i = 0; i < 16; ++i) players.push_back(server.Join(static_cast<uint16_t>(100 + i)));
  // Even indexes start in A and odd ones in B, eight players each.
  for (size_t i = 0; i < players.size(); ++i) server.SwitchScene(players[i], i % 2 == 0 ? a : b);

  UnderWatchdog([&] {
    std::atomic<bool> stop{false};
    std::thread ticker([&] {
      while (!stop.load()) server.SceneTick();
    });
    std::thread sync([&] {
      for (int n = 0; n < 2000; ++n)
        server.OnOperationSync(players[static_cast<size_t>(n) % players.size()],
                               OperationList(Net::Array<Operation>{Op(1, n)}));
    });
    std::thread remover([&] {
      for (int n = 0; n < 200; ++n) {
        // The name is used again in each round, so the removal at the end of one round must be
        // complete before the next creation.
        auto tmp = server.CreateScene("tmp");
        // players[0] is also moved by the first mover, so the removal below meets a player who may
        // be arriving or leaving at that moment.
        server.SwitchScene(players[0], tmp);
        // The last round has n = 199, and 199 % 2 == 1. A player still in tmp then ends up in a
        // scene, which the checks after the run need.
        server.RemoveScene("tmp", n % 2 == 1, nullptr);  // the last one into the main scene
      }
    });
    // Two threads move players across in opposite directions at once.
    auto mover = [&](size_t first) {
      for (int n = 0; n < 2000; ++n) {
        // Splits the players by parity so the movers never share one: first = 0 gives 0, 2 to 14
        // and first = 1 gives 1, 3 to 15. For first = 1 and n = 9 the index is 1 + 2 * (9 % 8) =
        // 3.
        auto& p = players[first + 2 * (static_cast<size_t>(n) % (players.size() / 2))];
        // A player in neither scene, because tmp holds him or was removed under him, goes to A.
        server.SwitchScene(p, p->Scene() == a.get() ? b : a);
      }
    };
    std::thread m1(mover, 0), m2(mover, 1);
    m1.join();
    m2.join();
    sync.join();
    remover.join();
    // Set only after the other threads have ended, so scenes tick during all of their work.
    stop = true;
    ticker.join();
  });
  // Every player is in exactly one place.
  int32_t total = 0;
  // A player listed in two scenes would make the sum 17, a lost one 15.
  for (auto& s : server.GetScenes()) total += s->Count();
  EXPECT_EQ(total, static_cast<int32_t>(players.size()));
  for (auto& p : players) {
    ASSERT_NE(p->Scene(), nullptr);
    // The player records his scene twice, as pointer and as hash; a move that was only half done
    // would leave them apart.
    EXPECT_EQ(p->SceneHash.load(), p->Scene()->hash);
  }
  server.Close();
}

TEST(SceneThreadsTest, HooksMovingPlayersIntoEachOthersScenesAndCloseFromAHook) {
  SceneServer server;
  server.RunOptions.manualPump = false;
  server.MaxThread = 1;
  server.SyncSceneTime = 1;
  server.executor = nullptr;  // the process-wide pool: scenes tick in parallel
  server.Start(9000);
  auto a = server.CreateScene("A");
  auto b = server.CreateScene("B");
  // Not logged in: in no scene until their hooks are set.
  auto pa = server.Connect(1), pb = server.Connect(2);

  std::mutex lock;
  std::condition_variable wake;
  int moves = 0;
  std::atomic<bool> closing{false}, closed{false};
  auto hop = [&](const std::shared_ptr<GamePlayer>& p) {
    if (closing.load()) return;
    // The hook runs under a scene monitor, so this switch is queued. moves therefore counts moves
    // asked for, not moves completed.
    server.SwitchScene(p, p->Scene() == a.get() ? b : a);
    std::lock_guard g(lock);
    ++moves;
    wake.notify_all();
  };
  // After 200 moves, the next hook of pa closes the server.
  pa->onUpdate = [&] {
    bool due = false;
    {
      // The inner block releases the mutex before hop is called: hop locks it again, and
      // std::mutex is not recursive.
      std::lock_guard g(lock);
      due = moves >= 200;
    }
    if (!due) return hop(pa);
    // The first caller gets false and closes; later hook calls get true and leave.
    if (closing.exchange(true)) return;
    server.Close();
    // Calls from a hook run in call order once the hook returned: this one
    // after Close.
    Net::Server::SceneLock::Defer([&] {
      EXPECT_FALSE(server.IsRunServer.load());
      std::lock_guard g(lock);
      closed = true;
      wake.notify_all();
    });
  };
  pb->onUpdate = [&] { hop(pb); };
  // The players enter their scenes only after both hooks are assigned, so no tick can run a hook
  // while it is being set.
  server.SwitchScene(pa, a);
  server.SwitchScene(pb, b);

  UnderWatchdog([&] {
    std::unique_lock g(lock);
    // The predicate is read under the same mutex that guards the write to closed, so a
    // notification sent before this wait began is not missed.
    wake.wait(g, [&] { return closed.load(); });
  });
  // The scene thread ended after its pass; a later Start runs.
  UnderWatchdog([&] {
    server.Start(9000);
    server.Close();
  });
  EXPECT_FALSE(server.IsRunServer.load());
}

struct Counter {
  std::atomic<int> plain{0}, async{0}, single{0};
  void Plain(int32_t) { ++plain; }
  void Async(std::shared_ptr<Net::Server::NetPlayer> p, int32_t) {
    // Counts only calls that still have their player. One that lost him leaves the total short,
    // and the wait at the end of the test runs into the watchdog.
    if (p) ++async;
  }
  void Single(std::shared_ptr<Net::Server::NetPlayer> p, int32_t) {
    if (p) ++single;
  }
};

TEST(ServerRpcThreadsTest, RegistrationDuringDispatchAndPoolAndTimerWorkAfterRemoval) {
  static const bool once = [] {
    Net::Server::ServerTypesModule();
    Net::Registry::LoadModule("ServerRpcThreadsTest", [](Net::ModuleBuilder& m) {
      // Three marks on one type send the calls through three different ways of running them; only
      // Plain takes no player.
      m.Type<Counter>("ServerRpcThreadsTest.Counter")
          .Method("Plain", &Counter::Plain, Net::Share::RPC{})
          .Method("Async", &Counter::Async, Net::Share::RPC{Net::Share::NetCmd::SafeCallAsync})
          .Method("Single", &Counter::Single, Net::Share::RPC{Net::Share::NetCmd::SingleCall});
    });
    return true;
  }();
  (void)once;
  Net::ThreadPool pool(2, "RpcPool");
  SceneServer server;
  server.executor = &pool;
  server.Start(9000);
  auto kept = std::make_shared<Counter>();
  server.AddRpc(kept);
  std::vector<std::shared_ptr<GamePlayer>> players;
  for (uint16_t i = 0; i < 4; ++i) players.push_back(server.Join(static_cast<uint16_t>(200 + i)));
  auto call = [](const char* f) {
    return Net::Share::RPCModel(1, std::string(f), Net::Array<Net::Object>{Net::Object::Box(int32_t{1})}, true, true);
  };

  std::atomic<bool> stop{false};
  // Drives the server's timer events for the whole test. It has to go on until the queued calls
  // are counted, so it stops after that wait and not with the workers.
  std::thread timer([&] {
    while (!stop.load()) server.timerEvent->UpdateEvent(1);
  });
  UnderWatchdog([&] {
    std::vector<std::thread> workers;
    for (auto& p : players) {
      // p is captured by value, so the worker holds its own reference to the player.
      workers.emplace_back([&, p] {
        for (int n = 0; n < 300; ++n) {
          server.OnRpcExecute(p, call("Plain"));
          // Each player makes 150 Async calls for odd n and 150 Single calls for even n, besides
          // 300 Plain ones.
          server.OnRpcExecute(p, call(n % 2 ? "Async" : "Single"));
        }
        // Removes the player while some of his calls may still be queued.
        server.RemoveClient(p);
      });
    }
    std::thread registrar([&] {
      for (int n = 0; n < 300; ++n) {
        // A second instance with the same method names comes and goes during dispatch. Calls may
        // reach it too, but only kept is checked, and it must miss none.
        auto extra = std::make_shared<Counter>();
        server.AddRpc(extra);
        server.RemoveRpc(extra);
      }
    });
    for (auto& w : workers) w.join();
    registrar.join();
  });
  // Drops the test's own references, so calls still queued cannot lean on them to keep the player
  // alive.
  players.clear();
  // Everything queued runs, after every player was removed.
  UnderWatchdog([&] {
    while (kept->async.load() + kept->single.load() < 4 * 300) std::this_thread::yield();
  });
  stop = true;
  timer.join();
  // 4 players with 300 calls each make 1200. An exact match also rules out a call that ran twice
  // while the registration changed.
  EXPECT_EQ(kept->plain.load(), 4 * 300);
  server.Close();
}

}  // namespace
}  // namespace Net::Testing
