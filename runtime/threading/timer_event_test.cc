/*
 * Drives the timer and its pacing from one thread, so each expected count and due time is exact.
 * Tests advance the virtual clock by calling UpdateEvent with a chosen interval, or give the paced
 * step a chosen tick. Asynchronous callbacks wait in a manual executor until the test runs them,
 * which lets a test act between queueing and execution. Because finished or removed events leave
 * the list during a pass, Count is checked after a pass.
 */
#include "runtime/threading/timer_event.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/errors.h"
#include "runtime/logging/n_debug.h"
#include "runtime/threading/thread_manager.h"

namespace Net {
namespace {

// Collects logged error lines for as long as it is in scope. The handler captures `this`, so the
// object must stay where it was built. It is deregistered in the destructor body, while `lines`
// still exists.
struct ErrorLines {
  ErrorLines() { NDebug::LogErrorHandle().Add(handler); }
  ~ErrorLines() { NDebug::LogErrorHandle().Remove(handler); }
  std::vector<std::string> lines;
  LogHandler handler{[this](std::string_view l) { lines.emplace_back(l); }};
};

// Member order matters: the timer keeps a reference to the tick clock and a pointer to the pool,
// so it is declared last and destroyed first.
class TimerEventTest : public ::testing::Test {
 protected:
  ManualTickClock tick{5000};
  ManualExecutor pool;
  TimerEvent timer{tick, &pool};
};

TEST_F(TimerEventTest, AddEventFormsTable) {
  // A nonzero start shows that due times are clock plus delay: 0.5 s is 500 ms, due at 600.
  timer.time = 100;
  auto act = [] {};
  auto actObj = [](const Object&) {};
  auto fn = [] { return true; };
  auto fnObj = [](const Object&) { return true; };
  struct Row {
    int32_t id;
    std::optional<std::string> name;
    int32_t invokeNum;
    uint64_t timeMax, due;
  };
  std::vector<Row> rows;
  // The AddEvent call is evaluated as an argument before the row is pushed, so ids follow row
  // order, from 1001 to 1007.
  auto add = [&](int32_t id, std::optional<std::string> name, int32_t n, uint64_t max, uint64_t due) {
    rows.push_back({id, std::move(name), n, max, due});
  };
  add(timer.AddEvent(0.5f, act), std::nullopt, 0, 0, 600);
  add(timer.AddEvent(0.25f, actObj, Object()), std::nullopt, 0, 0, 350);
  add(timer.AddEvent(1.0f, 3, actObj, Object()), std::nullopt, 3, 1000, 1100);
  add(timer.AddEvent(2.0f, fn), std::string(), 0, 2000, 2100);
  // The type of the second argument selects the unit: the float 0.1f is seconds (100 ms), while
  // the int 40 in the next row is milliseconds.
  add(timer.AddEvent("named", 0.1f, fn), std::string("named"), 0, 100, 200);
  add(timer.AddEvent("ms", 40, fn), std::string("ms"), 0, 40, 140);
  add(timer.AddEvent(0.003f, fnObj, Object()), std::nullopt, 1, 3, 103);
  ASSERT_EQ(rows.size(), 7u);
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(rows[i].id, 1001 + static_cast<int32_t>(i));
    auto e = timer.GetEvent(rows[i].id);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->name, rows[i].name);
    EXPECT_EQ(e->invokeNum.load(), rows[i].invokeNum);
    EXPECT_EQ(e->timeMax.load(), rows[i].timeMax);
    EXPECT_EQ(e->time.load(), rows[i].due);
  }
  EXPECT_EQ(timer.GetEvent(1001)->ToString(), "");
  EXPECT_EQ(timer.GetEvent(1005)->ToString(), "named");
  EXPECT_EQ(timer.GetEvent(4242), nullptr);
}

TEST_F(TimerEventTest, FloatDueTimesUseSinglePrecision) {
  // Past 2^24 ms a float no longer holds every millisecond.
  timer.time = 16777217;  // as a float: 16777216
  // The sum 16777216 + 1 is not a float either and rounds back to 16777216, so the due time lies 1
  // ms before the current clock.
  EXPECT_EQ(timer.GetEvent(timer.AddEvent(0.001f, [] { return true; }))->time.load(), 16777216u);
  timer.time = 20000001;  // as a float: 20000000
  // The rounded clock gives 20000000 + 500, 1 ms earlier than exact. The millisecond form below
  // adds in integers and keeps 20000501.
  EXPECT_EQ(timer.GetEvent(timer.AddEvent(0.5f, [] {}))->time.load(), 20000500u);
  EXPECT_EQ(timer.GetEvent(timer.AddEvent("ms", 500, [] { return true; }))->time.load(), 20000501u);
}

TEST_F(TimerEventTest, HalfSecondActionRunsOnceWhenDue) {
  int runs = 0;
  timer.AddEvent(0.5f, [&] { ++runs; });
  // The clock stops at 499, 1 ms short of the due time. The next pass reaches exactly 500, which
  // shows that an event is due when the clock equals its time.
  timer.UpdateEvent(499);
  EXPECT_EQ(runs, 0);
  timer.UpdateEvent(1);
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(timer.Count(), 0);
  timer.UpdateEvent(1000);
  EXPECT_EQ(runs, 1);
}

TEST_F(TimerEventTest, FunctionRunsEveryPassUntilFalse) {
  int runs = 0;
  // With period 0 the event is due again even though the clock stands still. Calls 1 to 3 return
  // true and the fourth returns false, which ends it, so the remaining six passes find nothing.
  timer.AddEvent("f", 0, [&] { return ++runs < 4; });
  for (int i = 0; i < 10; ++i) timer.UpdateEvent(0);
  EXPECT_EQ(runs, 4);
  EXPECT_EQ(timer.Count(), 0);
}

TEST_F(TimerEventTest, InvokeNumSemantics) {
  struct Case {
    int32_t invokeNum;
    int expected;  // runs over 10 s
  };
  // Zero and one both mean a single run, and so does a negative count other than -1. With -1 the
  // runs fall at 1000, 2000 and so on to 10000, the last one in the final pass, and the event
  // stays listed.
  for (Case c : {Case{0, 1}, Case{1, 1}, Case{3, 3}, Case{-1, 10}, Case{-5, 1}}) {
    SCOPED_TRACE(c.invokeNum);
    TimerEvent t(tick, &pool);
    std::vector<uint64_t> at;
    t.AddEvent(
        1.0f, c.invokeNum, [&](const Object&) { at.push_back(t.time.load()); }, Object());
    for (int ms = 0; ms < 10000; ms += 10) t.UpdateEvent(10);
    EXPECT_EQ(static_cast<int>(at.size()), c.expected);
    if (c.invokeNum == 3) {
      EXPECT_EQ(at, (std::vector<uint64_t>{1000, 2000, 3000}));
    }
    EXPECT_EQ(t.Count(), c.invokeNum == -1 ? 1 : 0);
  }
}

TEST_F(TimerEventTest, RemovedEventDueInSamePassDoesNotRun) {
  int runs = 0;
  // Captured by reference because the id exists only after the second AddEvent, which must come
  // second so that the remover runs first.
  int32_t victim = 0;
  // The first event removes the second, which is due in the same pass.
  timer.AddEvent("remover", 0, [&] {
    timer.RemoveEvent(victim);
    return false;
  });
  // This callback returns true and would repeat, so a count of 0 can come only from the removal.
  victim = timer.AddEvent("victim", 0, [&] { return ++runs > 0; });
  timer.UpdateEvent(1);
  EXPECT_EQ(runs, 0);
  EXPECT_EQ(timer.Count(), 0);
  timer.RemoveEvent(99999);  // unknown id: nothing
}

TEST_F(TimerEventTest, RemoveEventAndWaitFromItsOwnCallbackAndOnAQueuedAsyncEvent) {
  int32_t self = 0;
  int selfRuns = 0;
  // The callback returns true after removing itself; the removal wins over the request to repeat,
  // so the second pass does not run it.
  self = timer.AddEvent(std::string("self"), 0.0f, [&] {
    ++selfRuns;
    timer.RemoveEventAndWait(self);  // no wait on the calling thread
    return true;
  });
  int asyncRuns = 0;
  const int32_t async = timer.AddEvent(
      std::string("async"), 0.0f, [&] { return ++asyncRuns > 0; }, true);
  timer.UpdateEvent(1);  // queues the async one
  // The item is queued but no thread is inside the callback, so the call returns at once. The item
  // stays in the pool, and the drain below runs it to show that it skips the callback.
  timer.RemoveEventAndWait(async);
  while (pool.RunOne()) {
  }
  timer.UpdateEvent(1);
  EXPECT_EQ(selfRuns, 1);
  EXPECT_EQ(asyncRuns, 0);  // removed while queued: its captures may be gone
  EXPECT_EQ(timer.Count(), 0);
}

TEST_F(TimerEventTest, ResetTimeIntervalAndSetIntervalTime) {
  int runs = 0;
  const int32_t id = timer.AddEvent("p", 100, [&] { return ++runs > 0; });
  timer.UpdateEvent(50);
  // At clock 50 the new due time is 50 + 300 = 350, replacing the original 100. The pass to 349
  // therefore runs nothing, and the run at 350 sets the next due time to 650.
  timer.ResetTimeInterval(id, 300);  // due 350
  timer.UpdateEvent(299);
  EXPECT_EQ(runs, 0);
  timer.UpdateEvent(1);
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(timer.GetEvent(id)->time.load(), 650u);
  // The new period counts from the next run: the event still fires at 650 and is then due at 650 +
  // 10 = 660.
  timer.GetEvent(id)->SetIntervalTime(10);  // due time stays
  EXPECT_EQ(timer.GetEvent(id)->time.load(), 650u);
  timer.UpdateEvent(300);
  EXPECT_EQ(timer.GetEvent(id)->time.load(), 660u);
  timer.ResetTimeInterval(4242, 1);
}

TEST_F(TimerEventTest, ThrowingCallbackIsRetriedEachPass) {
  ErrorLines errors;
  int calls = 0;
  timer.AddEvent(0.0f, [&] {
    // Calls 1 and 2 throw, leaving the one-shot event listed and logging one line per throw. Call
    // 3 returns normally, which completes the event and removes it.
    if (++calls < 3) throw InvalidOperationError("boom");
  });
  timer.UpdateEvent(1);
  timer.UpdateEvent(1);
  EXPECT_EQ(timer.Count(), 1);
  timer.UpdateEvent(1);
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(timer.Count(), 0);
  ASSERT_EQ(errors.lines.size(), 2u);
  EXPECT_NE(errors.lines[0].find("][Error] 计时器异常:InvalidOperationError: boom"), std::string::npos);
}

TEST_F(TimerEventTest, AsyncEventIsNeverQueuedTwiceInFlight) {
  int runs = 0;
  timer.AddEvent(
      "a", 0, [&] { return ++runs < 3; }, true);
  // The first pass queues the item and clears `complete`; the next two passes find the event due
  // but still in flight and skip it.
  timer.UpdateEvent(1);
  timer.UpdateEvent(1);
  timer.UpdateEvent(1);
  EXPECT_EQ(pool.Pending(), 1u);  // still in flight: not queued again
  pool.RunAll();
  timer.UpdateEvent(1);
  pool.RunAll();
  timer.UpdateEvent(1);
  pool.RunAll();  // third run returns false: removed
  timer.UpdateEvent(1);
  EXPECT_EQ(runs, 3);
  EXPECT_EQ(timer.Count(), 0);
  EXPECT_EQ(pool.Pending(), 0u);
}

TEST_F(TimerEventTest, ThrowingAsyncEventRunsAgainLater) {
  ErrorLines errors;
  int runs = 0;
  const int32_t id = timer.AddEvent(
      0.0f,
      [&] {
        // The throw happens inside the work item, which must still set `complete` again; otherwise
        // no later pass could queue the event.
        if (++runs == 1) throw FormatError("bad");
      },
      true);
  timer.UpdateEvent(1);
  pool.RunAll();
  ASSERT_EQ(errors.lines.size(), 1u);
  EXPECT_NE(errors.lines[0].find("计时器异常:FormatError: bad"), std::string::npos);
  auto e = timer.GetEvent(id);
  ASSERT_NE(e, nullptr);
  EXPECT_TRUE(e->complete.load());
  timer.UpdateEvent(1);
  pool.RunAll();
  // The second run finished in the pool after its pass had ended, so another pass is needed to
  // drop the event.
  timer.UpdateEvent(1);
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(timer.Count(), 0);
}

TEST_F(TimerEventTest, ResetEventsReleasesCutOffWork) {
  timer.AddEvent(
      "a", 0, [] { return true; }, true);
  timer.UpdateEvent(1);
  timer.UpdateEvent(1);
  EXPECT_EQ(pool.Pending(), 1u);
  // The first item is in fact still pending, so setting `complete` lets the next pass queue a
  // second one beside it. Call this only when the earlier items will no longer run.
  timer.ResetEvents();  // as if the queued item had been cut off
  timer.UpdateEvent(1);
  EXPECT_EQ(pool.Pending(), 2u);
}

TEST_F(TimerEventTest, ClearDropsEventsAndCallbacksMayChangeTheList) {
  int later = 0;
  timer.AddEvent("adder", 0, [&] {
    timer.AddEvent("added", 0, [&] { return ++later > 0; });
    return false;
  });
  timer.UpdateEvent(1);
  EXPECT_EQ(later, 0);  // joins from the next pass
  timer.UpdateEvent(1);
  EXPECT_EQ(later, 1);
  // By now "added" is listed too, since it returns true. Clear empties the list in the middle of a
  // pass, and the true returned here does not bring the event back.
  timer.AddEvent("clearer", 0, [&] {
    timer.Clear();
    return true;
  });
  timer.UpdateEvent(1);
  EXPECT_EQ(timer.Count(), 0);
}

// ---- paced step ----

TEST_F(TimerEventTest, PacedStepBudgetPerSecond) {
  // A second holds whole frames only: 1000 / 33 gives 30 frames, or 990 ms, and 1000 / 17 gives 58
  // frames, or 986 ms. Interval 0 leaves the clock still.
  struct Case {
    uint32_t interval;
    uint64_t perSecond;
  };
  for (Case c : {Case{1, 1000}, Case{10, 1000}, Case{33, 990}, Case{17, 986}, Case{0, 0}}) {
    SCOPED_TRACE(c.interval);
    ManualTickClock clk(0);
    TimerEvent t(clk, &pool);
    for (uint32_t ms = 0; ms < 1000; ++ms) t.UpdateEventFixed(ms, c.interval, false);
    EXPECT_EQ(t.time.load(), c.perSecond);
    // A full second later: whatever the second missed comes in one pass.
    t.UpdateEventFixed(1000, c.interval, false);
    EXPECT_EQ(t.time.load(), c.perSecond);
    for (uint32_t ms = 1000; ms < 2000; ++ms) t.UpdateEventFixed(ms, c.interval, false);
    EXPECT_EQ(t.time.load(), 2 * c.perSecond);
  }
}

TEST_F(TimerEventTest, PacedStepCatchesUpAfterStalls) {
  ManualTickClock clk(0);
  TimerEvent t(clk, &pool);
  t.UpdateEventFixed(0, 1, false);  // frame 1
  EXPECT_EQ(t.time.load(), 1u);
  // Stall inside the second: one frame per call until caught up.
  for (int i = 0; i < 5; ++i) t.UpdateEventFixed(400, 1, false);
  EXPECT_EQ(t.time.load(), 6u);
  EXPECT_EQ(t.Frame(), 6u);
  // Stall across the boundary: the missed frames come in one pass.
  t.UpdateEventFixed(2500, 1, false);
  EXPECT_EQ(t.time.load(), 1000u);
  EXPECT_EQ(t.Frame(), 0u);
  EXPECT_EQ(t.StartTick(), 2500u);
  t.UpdateEventFixed(2500, 1, false);  // frame 0 of the new second at once
  EXPECT_EQ(t.time.load(), 1001u);
}

// Two integer arguments are (tick, interval), never (interval, sleep): the
// clock stays at 0 and the step takes the tick it was given.
TEST_F(TimerEventTest, TwoArgumentPacedStepTakesATick) {
  ManualTickClock clk(0);
  TimerEvent a(clk, &pool);
  const uint32_t tick = 5000, interval = 10;
  // Both arguments are uint32_t, so the template matches exactly and beats the overload that would
  // convert the interval to bool. Plain int literals, as for `b`, take the same path.
  a.UpdateEventFixed(tick, interval);
  EXPECT_EQ(a.StartTick(), 5000u);
  EXPECT_EQ(a.NextTick(), 6000u);
  TimerEvent b(clk, &pool);
  b.UpdateEventFixed(7000, 10);
  EXPECT_EQ(b.StartTick(), 7000u);
  TimerEvent c(clk, &pool);
  c.UpdateEventFixed(10u, false);  // (interval, sleep) on the clock's tick 0
  EXPECT_EQ(c.StartTick(), 0u);
  EXPECT_EQ(c.NextTick(), 1000u);
}

TEST_F(TimerEventTest, PacedStepAcrossTheTickWrap) {
  ManualTickClock clk(0);
  TimerEvent u(clk, &pool);
  // The start plus 1000 would pass the 32-bit limit, so NextTick is held at the largest value
  // instead of wrapping to a small one.
  u.UpdateEventFixed(0xFFFFFE00u, 1, false);  // a second that begins 512 ms before the wrap
  EXPECT_EQ(u.NextTick(), 0xFFFFFFFFu);
  // The tick wraps to 5: frames run until ahead of schedule, then the idle
  // branch sets nextTick to the tick.
  int steps = 0;
  // Unsigned subtraction gives 5 - 0xFFFFFE00 = 517 ms elapsed, so frames 0 to 517 are due, one
  // per call: 518 in all. The step limit keeps a failure from looping forever.
  while (u.NextTick() != 5u && steps < 10000) {
    u.UpdateEventFixed(5, 1, false);
    ++steps;
  }
  EXPECT_EQ(u.NextTick(), 5u);
  EXPECT_EQ(u.Frame(), 518u);
  u.UpdateEventFixed(5, 1, false);  // a new second
  EXPECT_EQ(u.StartTick(), 5u);
  EXPECT_EQ(u.NextTick(), 1005u);
  EXPECT_EQ(u.Frame(), 0u);
  EXPECT_EQ(u.time.load(), 2000u);  // 1000 + 518 frames + 482 caught up
}

// ---- TimerTick ----

TEST(TimerTickTest, Interval33Gives31FramesPerSecond) {
  ManualTickClock clk(0);
  TimerTick tt(clk);
  int hits = 0;
  std::vector<uint32_t> at;
  tt.CheckTimeout(0, 33);  // frame 1 of the first second
  for (uint32_t ms = 1000; ms < 2000; ++ms)
    if (tt.CheckTimeout(ms, 33)) {
      ++hits;
      at.push_back(ms);
    }
  // The boundary call at 1000 is itself a hit, and 1000 / 33 gives 30 frames after it. Frame 0 is
  // also due at 1000 but has to wait for the next call, at 1001; frame 1 follows on schedule at
  // 1033.
  EXPECT_EQ(hits, 31);
  EXPECT_EQ(at[0], 1000u);
  EXPECT_EQ(at[1], 1001u);
  EXPECT_EQ(at[2], 1033u);
}

TEST(TimerTickTest, IntervalZeroOnlyAtBoundariesAndWrap) {
  ManualTickClock clk(0);
  TimerTick tt(clk);
  int hits = 0;
  for (uint32_t ms = 0; ms < 3000; ++ms) hits += tt.CheckTimeout(ms, 0) ? 1 : 0;
  EXPECT_EQ(hits, 2);  // at 1000 and 2000
  TimerTick w(clk);
  EXPECT_TRUE(w.CheckTimeout(0xFFFFFE00u, 1));
  EXPECT_EQ(w.nextTick, 0xFFFFFFFFu);
  // Tick 3 is numerically below the held NextTick and interval 0 yields no frame, so this call
  // only moves NextTick to 3. The same tick then counts as a boundary on the following call.
  EXPECT_FALSE(w.CheckTimeout(3, 0));
  EXPECT_EQ(w.nextTick, 3u);
  EXPECT_TRUE(w.CheckTimeout(3, 0));
}

}  // namespace
}  // namespace Net
