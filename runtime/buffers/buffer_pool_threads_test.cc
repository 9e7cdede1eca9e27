// ctest-labels: concurrency
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "runtime/buffers/buffer_pool.h"
#include "runtime/buffers/segment2.h"

namespace Net::System {
namespace {

std::atomic<int> g_leaks{0};
void CountLeak(std::string_view) { g_leaks.fetch_add(1); }

// Takes, pushes (in every way), leaks and sweeps from several threads at
// once. A segment handed to two threads at the same time would show as a
// mark overwritten by another thread (and as a race under TSan).
TEST(BufferPoolThreads, TakePushLeakAndSweepTogether) {
  BufferPool::SetErrorLog(&CountLeak);
  BufferPool::Log(true);
  constexpr int kThreads = 6;
  constexpr int kRounds = 3000;
  std::atomic<bool> stop{false};
  std::atomic<int> clashes{0};
  std::atomic<int> dropped{0};

  std::thread sweeper([&] {
    while (!stop.load()) BufferPool::Sweep();
  });
  std::vector<std::thread> workers;
  for (int t = 0; t < kThreads; ++t) {
    workers.emplace_back([&, t] {
      const int32_t sizes[] = {256, 1000, 4096};
      for (int i = 0; i < kRounds; ++i) {
        if (t == 0 && i % 500 == 0)
          BufferPool::Version(i % 1000 == 0 ? SegmentVersion::Version2 : SegmentVersion::Version1);
        auto s = BufferPool::Take(sizes[(i + t) % 3]);
        const int32_t mark = t * 1000000 + i;
        s->Write(mark);
        s->Write("payload");
        s->Flush();
        if (s->ReadInt32() != mark) clashes.fetch_add(1);
        switch ((i + t) % 4) {
          case 0:
            BufferPool::Push(s);
            break;
          case 1:
            s->Dispose();
            break;
          case 2:
            s->ToArray(true);
            break;
          default:
            dropped.fetch_add(1);
            break;  // leaked: the deleter gives it back
        }
      }
    });
  }
  for (auto& w : workers) w.join();
  stop.store(true);
  sweeper.join();
  EXPECT_EQ(clashes.load(), 0);
  EXPECT_EQ(g_leaks.load(), dropped.load());
  BufferPool::Log(false);
  BufferPool::SetErrorLog(nullptr);
}

}  // namespace
}  // namespace Net::System
