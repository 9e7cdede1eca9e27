#pragma once
// TimerEvent: timed callbacks on a virtual millisecond clock that only its
// owner advances (UpdateEvent, or the paced UpdateEventFixed). Callbacks run
// on the ticking thread, or as work items of an executor (the process-wide
// thread pool) when marked asynchronous.
//
// Locking: the event list is a vector of shared pointers under one mutex,
// held briefly by AddEvent, GetEvent, RemoveEvent, ResetTimeInterval, Clear
// and the start and end of a pass. A pass copies the pointers into a reused
// scratch vector, runs the callbacks with no lock held (they may add, get and
// remove events), then swap-removes the finished events. An event added
// during a pass joins from the next pass. Clear marks every event removed, so
// a pass in progress skips them.
//
// The fields other threads touch directly (the clock `time`, an event's
// `time`, `timeMax`, `invokeNum`, `complete`, `isRemove`) are atomics.

#include <atomic>
#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/reflection/type.h"
#include "platform/threading/executor.h"
#include "platform/time/clock.h"

namespace Net {

class TimerEvent {
 public:
  using Action = std::function<void()>;
  using ActionObj = std::function<void(const Object&)>;
  using Func = std::function<bool()>;
  using FuncObj = std::function<bool(const Object&)>;

  class Event {
   public:
    std::optional<std::string> name;
    std::atomic<uint64_t> time{0};  // due time on the owner's clock
    Action ptr1;
    ActionObj ptr2;
    Func ptr3;
    FuncObj ptr4;
    Object obj;
    std::atomic<int32_t> invokeNum{0};  // -1: forever
    std::atomic<uint64_t> timeMax{0};   // period in ms
    int32_t eventId = 0;
    bool async = false;
    std::atomic<bool> complete{true};  // no work item in flight
    std::atomic<bool> isRemove{false};
    std::atomic<std::thread::id> runner{};  // the thread inside the callback, if any

    // The period alone; the due time stays.
    void SetIntervalTime(uint64_t value) noexcept { timeMax.store(value, std::memory_order_relaxed); }
    std::string ToString() const { return name.value_or(std::string()); }
  };
  using EventPtr = std::shared_ptr<Event>;

  // `clock` gives the tick of UpdateEventFixed(interval, sleep); `executor`
  // runs asynchronous events (null: the process-wide thread pool). Both must
  // outlive the timer.
  explicit TimerEvent(const TickClock& clock = RealTickClock(), Executor* executor = nullptr);
  TimerEvent(const TimerEvent&) = delete;
  TimerEvent& operator=(const TimerEvent&) = delete;

  // The virtual clock in ms. A reference into state that work items share,
  // so an item still in flight never touches a destroyed timer.
  std::atomic<uint64_t>& time;

  // ---- AddEvent forms; each returns the new event's id (from 1001) ----
  // Seconds, one-shot action.
  template <typename F>
  requires std::is_invocable_v<F&> && std::is_void_v<std::invoke_result_t<F&>> int32_t AddEvent(float time, F&& ptr,
                                                                                                bool isAsync = false) {
    return AddSeconds(time, Make(Action(std::forward<F>(ptr))), std::nullopt, 0, false, isAsync);
  }
  // Seconds, one-shot action with argument.
  template <typename F>
  requires std::is_invocable_v<F&, const Object&> && std::is_void_v<std::invoke_result_t<F&, const Object&>> int32_t
  AddEvent(float time, F&& ptr, Object obj, bool isAsync = false) {
    return AddSeconds(time, Make(ActionObj(std::forward<F>(ptr)), std::move(obj)), std::nullopt, 0, false, isAsync);
  }
  // Seconds, action with argument run invokeNum times (-1: forever) every `time`.
  template <typename F>
  requires std::is_invocable_v<F&, const Object&> && std::is_void_v<std::invoke_result_t<F&, const Object&>> int32_t
  AddEvent(float time, int32_t invokeNum, F&& ptr, Object obj, bool isAsync = false) {
    return AddSeconds(time, Make(ActionObj(std::forward<F>(ptr)), std::move(obj)), std::nullopt, invokeNum, true,
                      isAsync);
  }
  // Seconds, function repeated every `time` while it returns true; name "".
  template <typename F>
  requires std::is_invocable_r_v<bool, F&> && std::is_same_v < std::invoke_result_t<F&>,
  bool > int32_t AddEvent(float time, F&& ptr, bool isAsync = false) {
    return AddSeconds(time, Make(Func(std::forward<F>(ptr))), std::string(), 0, true, isAsync);
  }
  // Named, seconds, function.
  template <typename F>
  requires std::is_same_v < std::invoke_result_t<F&>,
  bool > int32_t AddEvent(std::string name, float time, F&& ptr, bool isAsync = false) {
    return AddSeconds(time, Make(Func(std::forward<F>(ptr))), std::move(name), 0, true, isAsync);
  }
  // Named, milliseconds, function.
  template <typename F>
  requires std::is_same_v < std::invoke_result_t<F&>,
  bool > int32_t AddEvent(std::string name, int32_t time, F&& ptr, bool isAsync = false) {
    return AddMilliseconds(time, Make(Func(std::forward<F>(ptr))), std::move(name), isAsync);
  }
  // Seconds, function with argument repeated every `time` while it returns true.
  template <typename F>
  requires std::is_same_v < std::invoke_result_t<F&, const Object&>,
  bool > int32_t AddEvent(float time, F&& ptr, Object obj, bool isAsync = false) {
    return AddSeconds(time, Make(FuncObj(std::forward<F>(ptr)), std::move(obj)), std::nullopt, 1, true, isAsync);
  }

  // The first event with the id, or null. It stays in the list.
  EventPtr GetEvent(int32_t eventId) const;
  // Marks the event removed; the next pass drops it.
  void RemoveEvent(int32_t eventId);
  // The same, and returns once no other thread is inside its callback, so
  // what the callback captured may then be destroyed. Called from inside
  // that callback it does not wait. The caller must hold no lock the
  // callback takes.
  void RemoveEventAndWait(int32_t eventId);
  // Period = interval and due = clock + interval.
  void ResetTimeInterval(int32_t eventID, uint64_t interval);
  // Sets `complete` on every event, so async events cut off can run again.
  void ResetEvents();
  // Drops every event, in flight or not.
  void Clear();
  int32_t Count() const;

  // One pass: advance the clock by `interval`, run what is due.
  void UpdateEvent(uint32_t interval = 17);
  // One paced step on the clock given at construction.
  void UpdateEventFixed(uint32_t interval = 17, bool sleep = false);
  // One paced step for `tick`. Two integer arguments, (tick, interval),
  // pick this form; only a bool second argument picks (interval, sleep).
  void UpdateEventFixed(uint32_t tick, uint32_t interval, bool sleep = false);
  template <std::integral A, std::integral B>
  requires(!std::same_as<B, bool>) void UpdateEventFixed(A tick, B interval) {
    UpdateEventFixed(static_cast<uint32_t>(tick), static_cast<uint32_t>(interval), false);
  }

  // The work-item bodies of the four callback kinds.
  void WorkExecute1(const EventPtr& e);
  void WorkExecute2(const EventPtr& e);
  void WorkExecute3(const EventPtr& e);
  void WorkExecute4(const EventPtr& e);

  // Pacing state.
  uint32_t Frame() const noexcept { return frame_; }
  uint32_t StartTick() const noexcept { return startTick_; }
  uint32_t NextTick() const noexcept { return nextTick_; }

 private:
  struct Shared;
  TimerEvent(std::shared_ptr<Shared> shared, const TickClock& clock, Executor* executor);
  static EventPtr Make(Action a);
  static EventPtr Make(ActionObj a, Object obj);
  static EventPtr Make(Func f);
  static EventPtr Make(FuncObj f, Object obj);
  int32_t AddSeconds(float time, EventPtr e, std::optional<std::string> name, int32_t invokeNum, bool periodic,
                     bool isAsync);
  int32_t AddMilliseconds(int32_t time, EventPtr e, std::string name, bool isAsync);
  int32_t Append(EventPtr e);
  void Queue(const EventPtr& e);
  static void RunWork(const std::shared_ptr<Shared>& shared, const EventPtr& e);
  static bool CountDown(const Shared& shared, Event& e);

  std::shared_ptr<Shared> shared_;
  const TickClock& clock_;
  Executor* executor_;
  std::atomic<uint32_t> eId_{1000};
  mutable std::mutex mu_;
  std::vector<EventPtr> events_;
  std::vector<EventPtr> scratch_;  // the pass's copy; used by the ticking thread only
  uint32_t frame_ = 0, startTick_ = 0, nextTick_ = 0;
};

}  // namespace Net
