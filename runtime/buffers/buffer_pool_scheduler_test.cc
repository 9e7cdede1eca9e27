// The sweep registration at the pool's first use. The pool is process-wide:
// each test needs a process of its own, as ctest runs them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/buffers/buffer_pool.h"
#include "runtime/buffers/buffer_settings.h"

namespace Net::System {
namespace {

// A timer driven by hand: events fall due on its millisecond clock.
struct FakeTimer {
  struct Event {
    std::string name;
    float seconds;
    bool (*fn)();
    bool isAsync;
    int64_t due;
  };
  static inline int64_t now = 0;
  static inline std::vector<Event> events;

  static int32_t Invoke(const char* name, float seconds, bool (*fn)(), bool isAsync) {
    events.push_back({name, seconds, fn, isAsync, now + static_cast<int64_t>(seconds * 1000)});
    return 1000 + static_cast<int32_t>(events.size());
  }
  static void Advance(int64_t ms) {
    now += ms;
    for (Event& e : events) {
      while (e.fn != nullptr && e.due <= now) {
        e.due += static_cast<int64_t>(e.seconds * 1000);
        if (!e.fn()) e.fn = nullptr;
      }
    }
  }
};

TEST(BufferPoolScheduler, RegistersAtFirstUseAndSweepsOnTheTimer) {
  BufferPool::SetScheduler(&FakeTimer::Invoke);
  EXPECT_TRUE(FakeTimer::events.empty());  // not used yet
  auto s = BufferPool::Take(1024);
  ASSERT_EQ(FakeTimer::events.size(), 1u);
  EXPECT_EQ(FakeTimer::events[0].name, "BufferPool");
  EXPECT_EQ(FakeTimer::events[0].seconds, 5.0f);
  EXPECT_TRUE(FakeTimer::events[0].isAsync);

  BufferPool::Push(s);
  FakeTimer::Advance(4999);
  FakeTimer::Advance(1);  // first sweep: survives
  EXPECT_FALSE(s->Buffer().IsNull());
  FakeTimer::Advance(5000);  // second sweep: closed
  EXPECT_TRUE(s->Buffer().IsNull());
  EXPECT_NE(FakeTimer::events[0].fn, nullptr);  // the sweep keeps repeating

  // Only the first registration counts.
  BufferPool::SetScheduler(&FakeTimer::Invoke);
  BufferPool::Take(1024)->Dispose();
  EXPECT_EQ(FakeTimer::events.size(), 1u);
}

TEST(BufferPoolScheduler, RegistersWhenInstalledAfterFirstUse) {
  ScopedSetting<float> period(BufferSettings::SweepPeriodSeconds, 2.5f);
  BufferPool::Take(256)->Dispose();
  EXPECT_TRUE(FakeTimer::events.empty());
  BufferPool::SetScheduler(&FakeTimer::Invoke);
  ASSERT_EQ(FakeTimer::events.size(), 1u);
  EXPECT_EQ(FakeTimer::events[0].seconds, 2.5f);
}

}  // namespace
}  // namespace Net::System
