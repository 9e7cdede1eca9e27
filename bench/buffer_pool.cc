// BufferPool's Take/Push pair against plain new/delete of a buffer of the
// same size (64 KiB and 256 B), on one thread and on several at once; and a
// pair that takes on one thread and pushes on another (as a server's
// receive and send threads do), against new on one thread and delete on
// the other. ThreadCacheSize is the default unless --cache=N is given.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "bench/ratio_reporter.h"
#include "runtime/buffers/buffer_pool.h"
#include "runtime/buffers/buffer_settings.h"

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

// A single-producer single-consumer ring of pointers between two threads.
template <typename T>
class Ring {
 public:
  bool Put(T v) {
    const size_t h = head_.load(std::memory_order_relaxed);
    if (h - tail_.load(std::memory_order_acquire) == kSize) return false;
    slots_[h % kSize] = std::move(v);
    head_.store(h + 1, std::memory_order_release);
    return true;
  }
  bool Get(T& v) {
    const size_t t = tail_.load(std::memory_order_relaxed);
    if (t == head_.load(std::memory_order_acquire)) return false;
    v = std::move(slots_[t % kSize]);
    tail_.store(t + 1, std::memory_order_release);
    return true;
  }

 private:
  static constexpr size_t kSize = 64;
  T slots_[kSize];
  alignas(64) std::atomic<size_t> head_{0};
  alignas(64) std::atomic<size_t> tail_{0};
};

// Each benchmark thread takes; a partner thread pushes what it is handed.
template <typename T, typename Make, typename Drop>
void CrossThread(benchmark::State& state, Make make, Drop drop) {
  Ring<T> ring;
  std::atomic<bool> done{false};
  std::thread partner([&] {
    T v{};
    for (;;) {
      if (ring.Get(v)) {
        drop(v);
        v = T{};
      } else if (done.load(std::memory_order_acquire)) {
        if (!ring.Get(v)) break;
        drop(v);
        v = T{};
      }
    }
  });
  for (auto _ : state) {
    T v = make();
    while (!ring.Put(v)) {
    }
  }
  done.store(true, std::memory_order_release);
  partner.join();
  state.SetItemsProcessed(state.iterations());
}

void PoolCrossThread(benchmark::State& state) {
  const auto size = static_cast<int32_t>(state.range(0));
  CrossThread<std::shared_ptr<Net::System::Segment>>(
      state,
      [size] {
        auto s = BufferPool::Take(size);
        s->Write(uint8_t{1});
        return s;
      },
      [](const std::shared_ptr<Net::System::Segment>& s) { BufferPool::Push(s); });
}

void NewDeleteCrossThread(benchmark::State& state) {
  const auto size = static_cast<size_t>(state.range(0));
  CrossThread<uint8_t*>(
      state,
      [size] {
        auto* p = new uint8_t[size];
        p[0] = 1;
        return p;
      },
      [](uint8_t* p) { delete[] p; });
}

BENCHMARK(PoolCrossThread)->Arg(65536)->Arg(256)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(NewDeleteCrossThread)->Arg(65536)->Arg(256)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(PoolTakePush)->Arg(65536)->Arg(256)->ThreadRange(1, 8)->UseRealTime();
BENCHMARK(NewDelete)->Arg(65536)->Arg(256)->ThreadRange(1, 8)->UseRealTime();
BENCHMARK(NewZeroed)->Arg(65536)->Arg(256)->ThreadRange(1, 8)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  // --cache=N sets Buffers.ThreadCacheSize (0: every operation under SyncRoot).
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--cache=", 8) == 0) {
      Net::BufferSettings::ThreadCacheSize.Set(std::atoi(argv[i] + 8));
      for (int j = i; j + 1 < argc; ++j) argv[j] = argv[j + 1];
      --argc;
      break;
    }
  }
  return brennick_bench::RunWithRatios(argc, argv, {
    {"PoolCrossThread/65536/real_time/threads:1", "NewDeleteCrossThread/65536/real_time/threads:1"},
    {"PoolCrossThread/256/real_time/threads:1", "NewDeleteCrossThread/256/real_time/threads:1"},
    {"PoolCrossThread/65536/real_time/threads:8", "NewDeleteCrossThread/65536/real_time/threads:8"},
    {"PoolCrossThread/256/real_time/threads:8", "NewDeleteCrossThread/256/real_time/threads:8"},
    {"PoolTakePush/65536/real_time/threads:1", "NewDelete/65536/real_time/threads:1"},
    {"PoolTakePush/256/real_time/threads:1", "NewDelete/256/real_time/threads:1"},
    {"PoolTakePush/65536/real_time/threads:8", "NewDelete/65536/real_time/threads:8"},
    {"PoolTakePush/256/real_time/threads:8", "NewDelete/256/real_time/threads:8"},
    {"PoolTakePush/65536/real_time/threads:1", "NewZeroed/65536/real_time/threads:1"},
    {"PoolTakePush/65536/real_time/threads:8", "NewZeroed/65536/real_time/threads:8"},
  });
}
