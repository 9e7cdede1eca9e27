// ctest-labels: concurrency
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "net/client/client_base.h"
#include "net/rpc/rpc_mark.h"
#include "net/testdata/test_client.h"
#include "platform/reflection/registry.h"

namespace Net::Testing {
namespace {

// Both methods raise one atomic, so the total holds whichever thread runs a call; relaxed order is
// enough for a tally read after the joins.
struct Counter {
  std::atomic<int> hits{0};
  void Hit(int32_t) { hits.fetch_add(1, std::memory_order_relaxed); }
  void Now(int32_t) { hits.fetch_add(1, std::memory_order_relaxed); }
};

// The static local runs the lambda once per process, so a repeated test does not load the module
// again.
void Register() {
  static const bool once = [] {
    Registry::LoadModule("RpcThreadsTest", [](ModuleBuilder& m) {
      m.Type<Counter>("RpcThreadsTest.Counter")
          .DefaultCtor()
          .Method("Hit", &Counter::Hit, Share::RPC{})
          .Method("Now", &Counter::Now, Share::RPC{10});
    });
    return true;
  }();
  (void)once;
}

// A "network" thread dispatches while another registers, removes and makes
// calls; the engine thread drains the queue.
TEST(RpcThreads, DispatchWhileTargetsComeAndGo) {
  Register();
  ManualTickClock clock{1000};
  ManualExecutor executor;
  auto client = TestClient::Create(clock, executor, true);
  auto fixed = std::make_shared<Counter>();
  client->AddRpc(fixed);
  Net::Array<Net::Object> pars(1);
  pars[0] = Net::Object::Box(int32_t{1});
  constexpr int kRounds = 2000;
  std::atomic<bool> done{false};
  std::thread network([&] {
    for (int i = 0; i < kRounds; ++i) {
      client->DispatchRpc(i % 2 == 0 ? "Hit" : "Now", pars);
    }
    done.store(true);
  });
  std::thread game([&] {
    while (!done.load()) {
      auto c = std::make_shared<Counter>();
      client->AddRpc(c);
      client->Call("Hit", 1000, false, pars);
      client->RemoveRpc(c);
    }
  });
  while (!done.load()) client->NetworkUpdate();
  network.join();
  game.join();
  // The flag is set right after the last dispatch, so a call may still be queued when the loop
  // above ends; this update runs after both joins and picks it up.
  client->NetworkUpdate();
  // The rounds split into 1000 Hit and 1000 Now calls on the same counter, so a lost or doubled
  // call changes the total of 2000.
  EXPECT_EQ(fixed->hits.load(), kRounds);
  // Each short-lived target is removed in the round that added it, which leaves only the fixed
  // one.
  EXPECT_EQ(client->RpcTargetHash().Count(), 1);
  client->Close(false, 0);
}

}  // namespace
}  // namespace Net::Testing
