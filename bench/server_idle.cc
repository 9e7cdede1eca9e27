// Idle players on the in-memory stream transport: heap bytes held per idle
// player (target at most 8 KiB), the worker pass over 1,000 and 10,000 idle
// players, and the pass when the heartbeat step is due.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <memory>
#include <vector>

#include "platform/time/clock.h"
#include "server/testdata/memory_server.h"

namespace {

class Player : public Net::Server::NetPlayer {};
class Scene : public Net::Server::NetScene<Player> {};
using Server = Net::Testing::MemoryServer<Player, Scene>;

struct Idle {
  Net::ManualTickClock clock{1000};
  Server server{Net::Testing::MemoryFlavour::Stream, &clock};
  std::vector<std::shared_ptr<Player>> players;
  explicit Idle(int n) {
    server.MaxThread = 1;
    server.OnlineLimit = 1000000;
    server.Start(9000);
    Add(n);
  }
  ~Idle() { server.Close(); }
  void Add(int n) {
    for (int i = 0; i < n; ++i) players.push_back(server.Connect(static_cast<uint16_t>(players.size() % 60000 + 1)));
    server.PumpAll();
    for (auto& link : server.Sockets().Links()) link->TakeWritten();
  }
};

void BM_IdlePlayerHeapBytes(benchmark::State& state) {
  for (auto _ : state) {
    Idle idle(200);  // pool and tables warmed
    const size_t before = mallinfo2().uordblks;
    idle.Add(static_cast<int>(state.range(0)));
    const size_t after = mallinfo2().uordblks;
    state.counters["bytes_per_player"] = static_cast<double>(after - before) / static_cast<double>(state.range(0));
    state.counters["target_bytes"] = 8192;
  }
}
BENCHMARK(BM_IdlePlayerHeapBytes)->Arg(2000)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_IdleWorkerPass(benchmark::State& state) {
  Idle idle(static_cast<int>(state.range(0)));
  auto& group = *idle.server.ThreadGroups.at(0);
  for (auto _ : state) benchmark::DoNotOptimize(idle.server.WorkerPass(group));
  state.counters["players"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_IdleWorkerPass)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_HeartbeatPass(benchmark::State& state) {
  Idle idle(static_cast<int>(state.range(0)));
  auto& group = *idle.server.ThreadGroups.at(0);
  for (auto _ : state) {
    // Every pass is due: the heartbeat step runs over every player.
    idle.clock.Advance(static_cast<uint32_t>(idle.server.HeartInterval()));
    benchmark::DoNotOptimize(idle.server.WorkerPass(group));
    for (auto& p : idle.players) p->heart.store(0);
  }
  state.counters["players"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_HeartbeatPass)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
