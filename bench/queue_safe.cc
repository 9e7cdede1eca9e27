// QueueSafe against a peer lock-free queue: 1, 2, 4 and 8 producer/consumer
// pairs hand over the same number of int64 items through each queue, in one
// process. Prints items per second for each and our figure over the peer's.
//
// The peer keeps order only per producer; QueueSafe keeps it across all
// producers. Its shared fields use sequentially consistent ordering, which
// costs little on x86 (where figures understate it) and more on arm64.

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "collections/queue_safe.h"

#if __has_include(<concurrentqueue/concurrentqueue.h>)
#include <concurrentqueue/concurrentqueue.h>
#define BRENNICK_HAVE_CONCURRENTQUEUE 1
#endif

namespace {

constexpr int64_t kItems = int64_t{1} << 20;

// Best items per second seen for each (queue, pairs).
std::map<std::pair<std::string, int>, double>& Rates() {
  static std::map<std::pair<std::string, int>, double> rates;
  return rates;
}

// Runs `pairs` producers and `pairs` consumers; each consumer takes its share
// of the items. Returns the wall time in seconds.
template <class Push, class Pop>
double RunPairs(int pairs, Push push, Pop pop) {
  const int64_t each = kItems / pairs;
  std::atomic<bool> go{false};
  std::atomic<int64_t> sink{0};
  std::vector<std::thread> threads;
  for (int p = 0; p < pairs; ++p) {
    threads.emplace_back([&, p] {
      while (!go.load(std::memory_order_acquire)) {
      }
      for (int64_t i = 0; i < each; ++i) push(int64_t{p} * each + i);
    });
    threads.emplace_back([&] {
      while (!go.load(std::memory_order_acquire)) {
      }
      int64_t local = 0;
      int64_t v = 0;
      for (int64_t got = 0; got < each;) {
        if (pop(v)) {
          local += v;
          ++got;
        }
      }
      sink.fetch_add(local);
    });
  }
  const auto start = std::chrono::steady_clock::now();
  go.store(true, std::memory_order_release);
  for (auto& t : threads) t.join();
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  benchmark::DoNotOptimize(sink.load());
  return elapsed.count();
}

void Record(benchmark::State& state, const char* name, double seconds) {
  state.SetIterationTime(seconds);
  const int pairs = static_cast<int>(state.range(0));
  double& best = Rates()[{name, pairs}];
  best = std::max(best, static_cast<double>(kItems) / seconds);
}

void BM_QueueSafe(benchmark::State& state) {
  const int pairs = static_cast<int>(state.range(0));
  for (auto _ : state) {
    Net::System::QueueSafe<int64_t> q;
    Record(state, "QueueSafe",
           RunPairs(
               pairs, [&](int64_t v) { q.Enqueue(v); }, [&](int64_t& v) { return q.TryDequeue(v); }));
  }
  state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_QueueSafe)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

#ifdef BRENNICK_HAVE_CONCURRENTQUEUE
void BM_PeerConcurrentQueue(benchmark::State& state) {
  const int pairs = static_cast<int>(state.range(0));
  for (auto _ : state) {
    moodycamel::ConcurrentQueue<int64_t> q;
    Record(state, "peer",
           RunPairs(
               pairs, [&](int64_t v) { q.enqueue(v); }, [&](int64_t& v) { return q.try_dequeue(v); }));
  }
  state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_PeerConcurrentQueue)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
#endif

void PrintSummary() {
  std::printf("\nQueueSafe against the peer ConcurrentQueue, %lld int64 items per run, best of 5\n",
              static_cast<long long>(kItems));
  std::printf("%6s %16s %16s %8s\n", "pairs", "QueueSafe item/s", "peer item/s", "ratio");
  for (int pairs : {1, 2, 4, 8}) {
    const double ours = Rates()[{"QueueSafe", pairs}];
    const double peer = Rates()[{"peer", pairs}];
    if (peer > 0) {
      std::printf("%6d %16.3e %16.3e %8.3f\n", pairs, ours, peer, ours / peer);
    } else {
      std::printf("%6d %16.3e %16s %8s\n", pairs, ours, "(absent)", "-");
    }
  }
  std::printf(
      "Note: the peer keeps order only per producer; QueueSafe keeps it across all producers.\n"
      "Its shared fields use sequentially consistent ordering: x86 figures understate that cost on arm64.\n");
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  PrintSummary();
  return 0;
}
