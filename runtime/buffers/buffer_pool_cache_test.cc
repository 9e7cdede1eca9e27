// ctest-labels: concurrency
// The thread caches in front of the shared stacks, with the default size.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <set>
#include <thread>
#include <vector>

#include "runtime/buffers/buffer_pool.h"
#include "runtime/buffers/buffer_settings.h"

namespace Net::System {
namespace {

int32_t Waiting(int32_t classSize) {
  std::lock_guard<std::recursive_mutex> g(BufferPool::SyncRoot());
  return BufferPool::STACKS()[BufferPool::ClassIndex(classSize)].Count();
}

TEST(BufferPoolCache, ReuseAndExactOutstanding) {
  ASSERT_GT(BufferSettings::ThreadCacheSize.Get(), 0);
  const int64_t base = BufferPool::Outstanding();
  auto a = BufferPool::Take(1000);
  auto b = BufferPool::Take(1000);
  EXPECT_EQ(BufferPool::Outstanding(), base + 2);
  Segment* first = a.get();
  BufferPool::Push(a);
  BufferPool::Push(a);  // a second push is ignored
  EXPECT_EQ(BufferPool::Outstanding(), base + 1);
  EXPECT_EQ(Waiting(1024), 0);  // kept by this thread's cache
  auto c = BufferPool::Take(700);
  EXPECT_EQ(c.get(), first);  // the cached one, reused
  EXPECT_FALSE(c->isDespose.load());
  // A segment made by Create and pushed counts nothing.
  BufferPool::Push(Segment::Create(Net::Array<uint8_t>(1024)));
  EXPECT_EQ(BufferPool::Outstanding(), base + 2);
  // Above the largest class: counted while out, let go when pushed.
  BufferPool::Push(b);
  BufferPool::Push(c);
  EXPECT_EQ(BufferPool::Outstanding(), base);
}

TEST(BufferPoolCache, SweepDrainsAnIdleThreadsCache) {
  std::promise<std::shared_ptr<Segment>> pushed;
  std::promise<void> finish;
  std::thread idle([&] {
    auto s = BufferPool::Take(4096);
    BufferPool::Push(s);
    pushed.set_value(s);
    finish.get_future().wait();  // idle, its cache still holding s
  });
  std::shared_ptr<Segment> s = pushed.get_future().get();
  EXPECT_EQ(Waiting(4096), 0);
  BufferPool::Sweep();  // taken once since the last sweep: kept, count reset
  EXPECT_FALSE(s->Buffer().IsNull());
  BufferPool::Sweep();  // a whole period untaken: closed
  EXPECT_TRUE(s->Buffer().IsNull());
  finish.set_value();
  idle.join();
}

TEST(BufferPoolCache, ThreadExitReturnsItsCache) {
  const int32_t n = BufferSettings::ThreadCacheSize.Get();
  const int32_t before = Waiting(512);
  std::thread worker([n] {
    std::vector<std::shared_ptr<Segment>> held;
    for (int32_t i = 0; i < n; ++i) held.push_back(BufferPool::Take(512));
    for (auto& s : held) BufferPool::Push(s);
    EXPECT_EQ(Waiting(512), 0);
  });
  worker.join();
  EXPECT_EQ(Waiting(512), before + n);
}

TEST(BufferPoolCache, TwoThreadsPushingOneSegmentLeaveOneCopy) {
  const int64_t base = BufferPool::Outstanding();
  const int32_t before = Waiting(2048);
  for (int round = 0; round < 50; ++round) {
    auto s = BufferPool::Take(2048);
    std::atomic<int> ready{0};
    auto push = [&] {
      ready.fetch_add(1);
      while (ready.load() < 2) {
      }
      BufferPool::Push(s);
    };
    std::thread t1(push), t2(push);
    t1.join();
    t2.join();  // both caches returned on exit
  }
  EXPECT_EQ(BufferPool::Outstanding(), base);
  // The first round's segment went back once and was taken by every later
  // round: one waiting copy, and two Takes hand out two distinct segments.
  EXPECT_EQ(Waiting(2048), before + 1);
  auto a = BufferPool::Take(2048), b = BufferPool::Take(2048);
  EXPECT_NE(a.get(), b.get());
  BufferPool::Push(a);
  BufferPool::Push(b);
}

TEST(BufferPoolCache, EightThreadsTakeAndPushWithOneOwnerEach) {
  BufferPool::Version(SegmentVersion::Version1);
  const int64_t base = BufferPool::Outstanding();
  std::atomic<int> clashes{0};
  std::atomic<bool> stop{false};
  std::thread sweeper([&] {
    while (!stop.load()) BufferPool::Sweep();
  });
  std::vector<std::thread> workers;
  for (int t = 0; t < 8; ++t) {
    workers.emplace_back([&, t] {
      const int32_t sizes[] = {256, 3000, 65536};
      for (int i = 0; i < 2000; ++i) {
        auto s = BufferPool::Take(sizes[(i + t) % 3]);
        const int32_t mark = t * 1000000 + i;
        s->Write(mark);
        s->Flush();
        if (s->ReadInt32() != mark) clashes.fetch_add(1);
        BufferPool::Push(s);
        if (i % 7 == 0) BufferPool::Push(s);  // a repeated push changes nothing
      }
    });
  }
  for (auto& w : workers) w.join();
  stop.store(true);
  sweeper.join();
  EXPECT_EQ(clashes.load(), 0);
  EXPECT_EQ(BufferPool::Outstanding(), base);
}

// Take on one thread, Push on another, as a server's receive and send
// threads do.
TEST(BufferPoolCache, TakenOnOneThreadPushedOnAnother) {
  const int64_t base = BufferPool::Outstanding();
  std::vector<std::shared_ptr<Segment>> taken;
  std::thread taker([&] {
    for (int i = 0; i < 100; ++i) taken.push_back(BufferPool::Take(65536));
  });
  taker.join();
  EXPECT_EQ(BufferPool::Outstanding(), base + 100);
  std::thread pusher([&] {
    for (auto& s : taken) BufferPool::Push(s);
  });
  pusher.join();
  EXPECT_EQ(BufferPool::Outstanding(), base);
  std::set<Segment*> distinct;
  for (auto& s : taken) distinct.insert(s.get());
  EXPECT_EQ(distinct.size(), 100u);
}

}  // namespace
}  // namespace Net::System
