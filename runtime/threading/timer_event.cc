/*
 * Keeps a list of timed callbacks and runs those that are due each time its millisecond clock is
 * advanced. Adding an event stores its due time and period, and UpdateEvent advances the clock,
 * works on a snapshot of the list, and runs callbacks in place or queues them on an executor.
 * UpdateEventFixed paces those calls against a real tick. Removal is a mark that passes and queued
 * work check, and a later pass takes the event off the list.
 */
#include "runtime/threading/timer_event.h"

#include <chrono>
#include <limits>
#include <thread>

#include "platform/core/errors.h"
#include "platform/threading/thread_pool.h"
#include "runtime/logging/n_debug.h"

namespace Net {

// Kept apart from the timer so that queued work can own the clock and still reschedule its event
// after the timer is destroyed.
struct TimerEvent::Shared {
  std::atomic<uint64_t> time{0};
};

namespace {

// Single-precision value truncated toward zero to 64 bits; values the
// caller should not pass (negative, NaN) give 0, huge ones saturate.
uint64_t Truncate(float v) noexcept {
  // Written as a negated comparison so that NaN, which fails every comparison, is caught too.
  if (!(v > 0.0f)) return 0;
  // The constant is 2^64. Converting a float that large to 64 bits would be undefined.
  if (v >= 18446744073709551616.0f) return std::numeric_limits<uint64_t>::max();
  return static_cast<uint64_t>(v);
}

// Due again one period after `now`.
void DueAgain(TimerEvent::Event& e, uint64_t now) noexcept {
  // Counts from the present and not from the missed due time. An event with period 100 that was
  // due at 100 but runs at 1000 is next due at 1100.
  e.time.store(now + e.timeMax.load(std::memory_order_relaxed), std::memory_order_relaxed);
}

void LogTimerError(const std::exception_ptr& error) { NDebug::LogError("计时器异常:" + ExceptionText(error)); }

// Marks the calling thread as inside an event's callback for its scope (see
// RemoveEventAndWait); Removed() is read after the mark.
class RunGuard {
 public:
  explicit RunGuard(TimerEvent::Event& e) noexcept
      : e_(e), previous_(e.runner.exchange(std::this_thread::get_id(), std::memory_order_seq_cst)) {}
  // The release store lets a thread waiting in RemoveEventAndWait see everything the callback
  // wrote.
  ~RunGuard() { e_.runner.store(previous_, std::memory_order_release); }
  RunGuard(const RunGuard&) = delete;
  RunGuard& operator=(const RunGuard&) = delete;
  // This load must not move ahead of the runner store. With weaker ordering the runner could miss
  // the removal while the remover misses the runner, and the callback would run after the wait had
  // ended.
  bool Removed() const noexcept { return e_.isRemove.load(std::memory_order_seq_cst); }

 private:
  TimerEvent::Event& e_;
  std::thread::id previous_;
};

}  // namespace

TimerEvent::TimerEvent(const TickClock& clock, Executor* executor)
    : TimerEvent(std::make_shared<Shared>(), clock, executor) {}

TimerEvent::TimerEvent(std::shared_ptr<Shared> shared, const TickClock& clock, Executor* executor)
    : time(shared->time), shared_(std::move(shared)), clock_(clock), executor_(executor) {
  startTick_ = clock_.NowMs();
  nextTick_ = startTick_ + 1000u;
}

// Each Make overload fills one callable slot, and the run paths tell the event's kind by which
// slot is set.
TimerEvent::EventPtr TimerEvent::Make(Action a) {
  auto e = std::make_shared<Event>();
  e->ptr1 = std::move(a);
  return e;
}
TimerEvent::EventPtr TimerEvent::Make(ActionObj a, Object obj) {
  auto e = std::make_shared<Event>();
  e->ptr2 = std::move(a);
  e->obj = std::move(obj);
  return e;
}
TimerEvent::EventPtr TimerEvent::Make(Func f) {
  auto e = std::make_shared<Event>();
  e->ptr3 = std::move(f);
  return e;
}
TimerEvent::EventPtr TimerEvent::Make(FuncObj f, Object obj) {
  auto e = std::make_shared<Event>();
  e->ptr4 = std::move(f);
  e->obj = std::move(obj);
  return e;
}

// Adding 0.01 s at clock 0 gives 10 ms. A float holds whole numbers exactly only up to 2^24, so
// past 16777216 ms on the clock due times are rounded to steps of 2 ms or more.
int32_t TimerEvent::AddSeconds(float seconds, EventPtr e, std::optional<std::string> name, int32_t invokeNum,
                               bool periodic, bool isAsync) {
  // Single precision throughout: the product, the clock as a float, their sum.
  const float product = seconds * 1000.0f;
  const float due = static_cast<float>(time.load(std::memory_order_relaxed)) + product;
  e->name = std::move(name);
  e->time.store(Truncate(due), std::memory_order_relaxed);
  e->invokeNum.store(invokeNum, std::memory_order_relaxed);
  // Without a period an event that still has runs left is due again on the very next pass.
  e->timeMax.store(periodic ? Truncate(product) : 0, std::memory_order_relaxed);
  e->async = isAsync;
  return Append(std::move(e));
}

int32_t TimerEvent::AddMilliseconds(int32_t ms, EventPtr e, std::string name, bool isAsync) {
  // A span of -1 becomes 2^64 - 1, and adding it wraps: at clock 10 the event is due at 9, which
  // is at once.
  const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(ms));  // sign-extended, wraps
  e->name = std::move(name);
  e->time.store(time.load(std::memory_order_relaxed) + span, std::memory_order_relaxed);
  e->invokeNum.store(0, std::memory_order_relaxed);
  e->timeMax.store(span, std::memory_order_relaxed);
  e->async = isAsync;
  return Append(std::move(e));
}

int32_t TimerEvent::Append(EventPtr e) {
  const int32_t id = static_cast<int32_t>(eId_.fetch_add(1, std::memory_order_relaxed) + 1u);
  // Set before the event enters the list, so a lookup under the lock cannot meet one without its
  // id.
  e->eventId = id;
  std::lock_guard<std::mutex> g(mu_);
  events_.push_back(std::move(e));
  return id;
}

TimerEvent::EventPtr TimerEvent::GetEvent(int32_t eventId) const {
  std::lock_guard<std::mutex> g(mu_);
  for (const auto& e : events_)
    if (e->eventId == eventId) return e;
  return nullptr;
}

void TimerEvent::RemoveEvent(int32_t eventId) {
  // Only a mark: a callback already running goes on to its end.
  if (auto e = GetEvent(eventId)) e->isRemove.store(true, std::memory_order_relaxed);
}

void TimerEvent::RemoveEventAndWait(int32_t eventId) {
  EventPtr e = GetEvent(eventId);
  if (!e) return;
  // Paired with RunGuard: either the runner sees the mark and skips the
  // callback, or this sees the runner and waits for it.
  e->isRemove.store(true, std::memory_order_seq_cst);
  const std::thread::id self = std::this_thread::get_id();
  for (;;) {
    const std::thread::id r = e->runner.load(std::memory_order_seq_cst);
    // A callback that removes its own event must not wait for itself, which would never end.
    if (r == std::thread::id() || r == self) return;
    std::this_thread::yield();
  }
}

void TimerEvent::ResetTimeInterval(int32_t eventID, uint64_t interval) {
  if (auto e = GetEvent(eventID)) {
    e->timeMax.store(interval, std::memory_order_relaxed);
    // The new period also restarts the wait: at clock 500 an interval of 200 makes the event due
    // at 700.
    e->time.store(time.load(std::memory_order_relaxed) + interval, std::memory_order_relaxed);
  }
}

void TimerEvent::ResetEvents() {
  std::lock_guard<std::mutex> g(mu_);
  for (const auto& e : events_) e->complete.store(true, std::memory_order_release);
}

void TimerEvent::Clear() {
  std::vector<EventPtr> dropped;  // released outside the lock: captures may run destructors
  std::lock_guard<std::mutex> g(mu_);
  // A pass may hold these events in its snapshot, and an executor may have them queued. The mark
  // makes both skip them.
  for (const auto& e : events_) e->isRemove.store(true, std::memory_order_relaxed);
  dropped.swap(events_);
}

int32_t TimerEvent::Count() const {
  std::lock_guard<std::mutex> g(mu_);
  return static_cast<int32_t>(events_.size());
}

// Counts one run of an action event (or a function event that returned
// false); true when the event is finished.
bool TimerEvent::CountDown(const Shared& shared, Event& e) {
  // -1 repeats without limit. A count of 3 goes 2, 1, 0 and finishes after the third run. A count
  // of 0 becomes -1 in the local result and finishes after one run.
  const int32_t n = e.invokeNum.load(std::memory_order_relaxed);
  if (n == -1) {
    DueAgain(e, shared.time.load(std::memory_order_relaxed));
    return false;
  }
  // Subtracted as unsigned, because the smallest int minus one would overflow.
  const int32_t left = static_cast<int32_t>(static_cast<uint32_t>(n) - 1u);
  e.invokeNum.store(left, std::memory_order_relaxed);
  if (left > 0) {
    DueAgain(e, shared.time.load(std::memory_order_relaxed));
    return false;
  }
  return true;
}

void TimerEvent::RunWork(const std::shared_ptr<Shared>& shared, const EventPtr& e) {
  try {
    // The guard ends with the try block, before `complete` is set. The other way round, a new run
    // could start and have its mark overwritten by this one's restore.
    RunGuard running(*e);
    if (running.Removed()) {
      // Removed while queued: the callback's captures may be gone.
    } else if (e->ptr1 || e->ptr2) {
      if (e->ptr1)
        e->ptr1();
      else
        e->ptr2(e->obj);
      if (CountDown(*shared, *e)) e->isRemove.store(true, std::memory_order_relaxed);
    } else {
      const bool again = e->ptr3 ? e->ptr3() : e->ptr4(e->obj);
      if (again)
        DueAgain(*e, shared->time.load(std::memory_order_relaxed));
      else
        e->isRemove.store(true, std::memory_order_relaxed);
    }
  } catch (...) {
    // Keeps the due time and count: the event is retried like a synchronous one.
    try {
      LogTimerError(std::current_exception());
    } catch (...) {
      ReportThreadException("TimerEvent", std::current_exception());
    }
  }
  // Reached after a throw as well, so a failing event can be queued again. The release pairs with
  // the acquire in UpdateEvent, which then sees the new due time.
  e->complete.store(true, std::memory_order_release);
}

void TimerEvent::WorkExecute1(const EventPtr& e) { RunWork(shared_, e); }
void TimerEvent::WorkExecute2(const EventPtr& e) { RunWork(shared_, e); }
void TimerEvent::WorkExecute3(const EventPtr& e) { RunWork(shared_, e); }
void TimerEvent::WorkExecute4(const EventPtr& e) { RunWork(shared_, e); }

void TimerEvent::Queue(const EventPtr& e) {
  Executor& ex = executor_ ? *executor_ : static_cast<Executor&>(ThreadPool::Instance());
  // Captures the clock and the event but not the timer itself, which may be destroyed while the
  // work waits.
  ex.Post([shared = shared_, e] { RunWork(shared, e); });
}

void TimerEvent::UpdateEvent(uint32_t interval) {
  time.fetch_add(interval, std::memory_order_relaxed);
  {
    std::lock_guard<std::mutex> g(mu_);
    if (events_.empty()) return;
    // Callbacks run from this snapshot with the lock free, so they may add or remove events.
    // Events added during a pass wait for the next one. The buffer is a member, so passes must not
    // overlap or nest.
    scratch_.assign(events_.begin(), events_.end());
  }
  bool finished = false;
  for (const EventPtr& e : scratch_) {
    if (e->isRemove.load(std::memory_order_relaxed)) {
      finished = true;
      continue;
    }
    if (time.load(std::memory_order_relaxed) < e->time.load(std::memory_order_relaxed)) continue;
    if (e->async) {
      // The last queued run has not finished. The event stays due and is looked at again on the
      // next pass.
      if (!e->complete.load(std::memory_order_acquire)) continue;
      // Cleared before queueing, because an executor may finish the work at once. Cleared
      // afterwards, it would wipe out that completion and the event would stay busy.
      e->complete.store(false, std::memory_order_relaxed);
      Queue(e);
      continue;
    }
    try {
      RunGuard running(*e);
      if (running.Removed()) {
        finished = true;
        continue;
      }
      bool done;
      if (e->ptr1 || e->ptr2) {
        if (e->ptr1)
          e->ptr1();
        else
          e->ptr2(e->obj);
        done = CountDown(*shared_, *e);
      } else if (e->ptr3 ? e->ptr3() : e->ptr4(e->obj)) {
        DueAgain(*e, time.load(std::memory_order_relaxed));
        done = false;
      } else {
        // A function that returns false uses up one run: with a count of 3 it may do so three
        // times before it is dropped.
        done = CountDown(*shared_, *e);
      }
      if (done) {
        e->isRemove.store(true, std::memory_order_relaxed);
        finished = true;
      }
    } catch (...) {
      // Due time and count are untouched after a throw in the callback, so the event is tried
      // again on the next pass.
      LogTimerError(std::current_exception());
    }
  }
  if (finished) {
    std::vector<EventPtr> dropped;  // released outside the lock
    std::lock_guard<std::mutex> g(mu_);
    for (size_t i = 0; i < events_.size();) {
      if (events_[i]->isRemove.load(std::memory_order_relaxed)) {
        dropped.push_back(std::move(events_[i]));
        // The last event fills the gap and the index stays put, so the moved one is checked too.
        // List order is not kept: removing A from A, B, C leaves C, B.
        events_[i] = std::move(events_.back());
        events_.pop_back();
      } else {
        ++i;
      }
    }
  }
  // Drops the snapshot's references, so a removed event's captures are not held until the next
  // pass.
  scratch_.clear();
}

void TimerEvent::UpdateEventFixed(uint32_t interval, bool sleep) { UpdateEventFixed(clock_.NowMs(), interval, sleep); }

// Splits each second into 1000 / interval steps. An interval of 17 gives 58 steps, or 986 ms of
// timer time per window.
void TimerEvent::UpdateEventFixed(uint32_t tick, uint32_t interval, bool sleep) {
  const uint32_t rate = interval == 0 ? 0 : 1000u / interval;
  if (tick >= nextTick_) {
    // Steps the window did not reach are paid in one pass, so slow callers do not make the timer
    // lag behind.
    if (frame_ < rate) UpdateEvent((rate - frame_) * interval);
    frame_ = 0;
    startTick_ = tick;
    nextTick_ = tick > 0xFFFFFFFFu - 1000u ? 0xFFFFFFFFu : tick + 1000u;
  } else if (frame_ >= rate || tick - startTick_ < interval * frame_) {
    // The clock stands still, but events already due, such as functions that run on every pass,
    // still get their turn.
    UpdateEvent(0);
    if (sleep) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (nextTick_ - tick >= 2000u) nextTick_ = tick;
  } else {
    UpdateEvent(interval);
    ++frame_;
  }
}

}  // namespace Net
