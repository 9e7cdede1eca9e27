// BufferPool's Take/Push pair against plain new/delete of a buffer of the
// same size (64 KiB and 256 B), on one thread and on several at once.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "bench/ratio_reporter.h"
#include "runtime/buffers/buffer_pool.h"

namespace {

using Net::System::BufferPool;

void PoolTakePush(benchmark::State& state) {
  const auto size = static_cast<int32_t>(state.range(0));
  for (auto _ : state) {
    auto s = BufferPool::Take(size);
    s->Write(uint8_t{1});
    benchmark::DoNotOptimize(s->Buffer().data());
    BufferPool::Push(s);
  }
  state.SetItemsProcessed(state.iterations());
}

void NewDelete(benchmark::State& state) {
  const auto size = static_cast<size_t>(state.range(0));
  for (auto _ : state) {
    auto* p = new uint8_t[size];
    p[0] = 1;
    benchmark::DoNotOptimize(p);
    delete[] p;
  }
  state.SetItemsProcessed(state.iterations());
}

// A fresh zero-filled array, as the pool makes one when its class is empty.
void NewZeroed(benchmark::State& state) {
  const auto size = static_cast<int32_t>(state.range(0));
  for (auto _ : state) {
    Net::Array<uint8_t> a(size);
    a[0] = 1;
    benchmark::DoNotOptimize(a.data());
  }
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(PoolTakePush)->Arg(65536)->Arg(256)->ThreadRange(1, 8)->UseRealTime();
BENCHMARK(NewDelete)->Arg(65536)->Arg(256)->ThreadRange(1, 8)->UseRealTime();
BENCHMARK(NewZeroed)->Arg(65536)->Arg(256)->ThreadRange(1, 8)->UseRealTime();

}  // namespace

BRENNICK_BENCH_MAIN({
    {"PoolTakePush/65536/real_time/threads:1", "NewDelete/65536/real_time/threads:1"},
    {"PoolTakePush/256/real_time/threads:1", "NewDelete/256/real_time/threads:1"},
    {"PoolTakePush/65536/real_time/threads:8", "NewDelete/65536/real_time/threads:8"},
    {"PoolTakePush/256/real_time/threads:8", "NewDelete/256/real_time/threads:8"},
    {"PoolTakePush/65536/real_time/threads:1", "NewZeroed/65536/real_time/threads:1"},
    {"PoolTakePush/65536/real_time/threads:8", "NewZeroed/65536/real_time/threads:8"},
})
