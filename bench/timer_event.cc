// TimerEvent::UpdateEvent per pass over 10, 100 and 1000 idle events and
// 1000 due events; counts heap allocations per idle pass (none allowed).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "platform/threading/executor.h"
#include "runtime/threading/timer_event.h"

namespace {
// Counts calls to the replaced operator new below across the whole program, so a benchmark
// measures its own share as the difference between two reads.
std::atomic<long> g_allocations{0};
}

// A zero-byte request is passed on as 1 byte because malloc(0) may return null, which here must
// mean only that memory ran out.
void* operator new(std::size_t n) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

static void BM_UpdateEventIdle(benchmark::State& state) {
  Net::ManualTickClock tick;
  Net::ManualExecutor pool;
  Net::TimerEvent timer(tick, &pool);
  for (int64_t i = 0; i < state.range(0); ++i) timer.AddEvent("idle", 1 << 30, [] { return true; });
  timer.UpdateEvent(0);  // sizes the scratch vector
  // Read after the events are added and one pass has run, so neither setup nor the first pass
  // counts towards allocs/pass.
  const long before = g_allocations.load();
  for (auto _ : state) timer.UpdateEvent(0);
  state.counters["allocs/pass"] =
      benchmark::Counter(static_cast<double>(g_allocations.load() - before) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_UpdateEventIdle)->Arg(10)->Arg(100)->Arg(1000);

static void BM_UpdateEventDue(benchmark::State& state) {
  Net::ManualTickClock tick;
  Net::ManualExecutor pool;
  Net::TimerEvent timer(tick, &pool);
  int64_t runs = 0;
  // The callback returns true, as the idle one does; the increment gives it an effect that can be
  // observed.
  for (int64_t i = 0; i < state.range(0); ++i) timer.AddEvent("due", 0, [&runs] { return ++runs > 0; });
  timer.UpdateEvent(0);
  const long before = g_allocations.load();
  for (auto _ : state) timer.UpdateEvent(1);
  state.counters["allocs/pass"] =
      benchmark::Counter(static_cast<double>(g_allocations.load() - before) / static_cast<double>(state.iterations()));
  benchmark::DoNotOptimize(runs);
}
BENCHMARK(BM_UpdateEventDue)->Arg(1000);
