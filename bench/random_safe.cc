// RandomSafe::Next against std::mt19937 in one process: on one thread, and
// one generator shared by 8 threads (RandomSafe locks per draw; the peer,
// which has no lock of its own, behind a std::mutex).

#include <benchmark/benchmark.h>

#include <mutex>
#include <random>

#include "bench/ratio_reporter.h"
#include "runtime/util/random_safe.h"

namespace {

Net::RandomSafe& Shared() {
  static auto* r = new Net::RandomSafe(12345);
  return *r;
}

void BM_RandomSafeNext(benchmark::State& state) {
  Net::RandomSafe own(12345);
  Net::RandomSafe& r = state.threads() > 1 ? Shared() : own;
  for (auto _ : state) benchmark::DoNotOptimize(r.Next());
  state.SetItemsProcessed(state.iterations());
}

void BM_Mt19937(benchmark::State& state) {
  static std::mt19937 shared(12345);
  static std::mutex lock;
  std::mt19937 own(12345);
  if (state.threads() == 1) {
    for (auto _ : state) benchmark::DoNotOptimize(own());
  } else {
    for (auto _ : state) {
      std::lock_guard<std::mutex> g(lock);
      benchmark::DoNotOptimize(shared());
    }
  }
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_RandomSafeNext)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(BM_Mt19937)->Threads(1)->Threads(8)->UseRealTime();

}  // namespace

BRENNICK_BENCH_MAIN({{"BM_RandomSafeNext/real_time/threads:1", "BM_Mt19937/real_time/threads:1"},
                     {"BM_RandomSafeNext/real_time/threads:8", "BM_Mt19937/real_time/threads:8"}})
