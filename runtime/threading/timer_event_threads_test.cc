// ctest-labels: concurrency
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/threading/thread_pool.h"
#include "runtime/threading/timer_event.h"

namespace Net {
namespace {

// Producers add, look up, re-time and remove events while one thread runs
// passes whose async events run on the thread pool.
TEST(TimerEventThreadsTest, ProducersDuringPassesWithAsyncEvents) {
  ThreadPool pool(4);
  ManualTickClock tick(0);
  TimerEvent timer(tick, &pool);
  std::atomic<bool> stop{false};
  std::atomic<int> syncRuns{0}, asyncRuns{0};
  std::vector<std::thread> producers;
  for (int p = 0; p < 4; ++p) {
    producers.emplace_back([&, p] {
      for (int i = 0; i < 500; ++i) {
        const bool async = (i + p) % 2 == 0;
        int32_t id;
        if (async)
          id = timer.AddEvent(
              "a", i % 3, [&] { return asyncRuns.fetch_add(1) % 5 != 0; }, true);
        else
          id = timer.AddEvent(0.001f * static_cast<float>(i % 4), [&] { syncRuns.fetch_add(1); });
        if (auto e = timer.GetEvent(id)) e->timeMax.store(1);
        if (i % 7 == 0) timer.ResetTimeInterval(id, 2);
        if (i % 5 == 0) timer.RemoveEvent(id);
      }
    });
  }
  std::thread ticker([&] {
    while (!stop.load()) timer.UpdateEvent(1);
  });
  for (auto& t : producers) t.join();
  stop.store(true);
  ticker.join();
  // Drain: every action runs out, functions end on false.
  for (int i = 0; i < 100000 && timer.Count() > 0; ++i) {
    timer.UpdateEvent(1);
    std::this_thread::yield();
  }
  EXPECT_EQ(timer.Count(), 0);
  EXPECT_GT(syncRuns.load(), 0);
  EXPECT_GT(asyncRuns.load(), 0);
}

// Once RemoveEventAndWait returns, the callback is not running and does not
// run again, so its captures may be destroyed.
TEST(TimerEventThreadsTest, RemoveEventAndWaitWaitsOutTheRunningCallback) {
  ManualTickClock tick(0);
  TimerEvent timer(tick);
  std::atomic<bool> inside{false}, entered{false}, stop{false};
  std::atomic<int> runs{0};
  const int32_t id = timer.AddEvent(std::string("slow"), 0.0f, [&] {
    inside.store(true);
    entered.store(true);
    runs.fetch_add(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    inside.store(false);
    return true;
  });
  std::thread ticker([&] {
    while (!stop.load()) timer.UpdateEvent(1);
  });
  while (!entered.load()) std::this_thread::yield();
  timer.RemoveEventAndWait(id);
  const bool insideAtReturn = inside.load();
  const int runsAtReturn = runs.load();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  stop.store(true);
  ticker.join();
  EXPECT_FALSE(insideAtReturn);
  EXPECT_EQ(runs.load(), runsAtReturn);
}

}  // namespace
}  // namespace Net
