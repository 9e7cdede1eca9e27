#pragma once
// ThreadManager: the process-wide owner of the shared timer and of what
// ticks it: the timer thread "EventThread" (1 ms paced steps) or, in
// frame-loop mode, the PlayerLoopRunner phase appended last to the engine's
// frame loop. Invoke schedules periodic or deferred work on the shared timer.
//
// The timer thread stops cooperatively: Stop requests the stop, joins (on
// the timer thread itself it only requests it) and logs a warning. Only one
// thread steps the shared timer at a time: every step holds one step lock,
// and a timer thread started from a timer callback joins the thread it
// replaces before its first step.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>

#include "collections/fast_list.h"
#include "platform/threading/thread.h"
#include "runtime/threading/timer_event.h"

namespace Engine {
class World;
}

namespace Net {

class ThreadManager {
 public:
  // The shared timer. The setter installs another one (tests).
  static std::shared_ptr<TimerEvent> Event();
  static void Event(std::shared_ptr<TimerEvent> timer);
  // Frame length in ms handed to the paced step; 1.
  static uint32_t Interval() noexcept { return interval_.load(std::memory_order_relaxed); }
  static void Interval(uint32_t value) noexcept { interval_.store(value, std::memory_order_relaxed); }
  // Whether the timer thread's loop runs; false until Init.
  static bool IsRuning() noexcept { return isRuning_.load(std::memory_order_relaxed); }
  static void IsRuning(bool value) noexcept { isRuning_.store(value, std::memory_order_relaxed); }
  // The running timer thread's id, or a default id when there is none.
  static std::thread::id MainThread();

  // Load-time hook, before the first scene: the timer thread, or the
  // frame-loop runner when Config.MainThreadTick is true.
  static void Initialize();
  // The same for the world whose first scene loads.
  static void Initialize(Engine::World& world);
  static void Init() noexcept { IsRuning(true); }
  static void Start();
  static void Stop();
  // The timer thread's body: paced steps while IsRuning.
  static void Execute();
  // Stop, then Execute on the calling thread.
  static void Run();
  // Stop, then one paced step without sleeping (the frame-loop runner).
  static void Run(uint32_t interval);

  // Function due at once, every pass while it returns true.
  template <typename F>
  requires std::is_same_v < std::invoke_result_t<F&>,
  bool > static int32_t Invoke(F&& ptr, bool isAsync = false) {
    return Event()->AddEvent(0.0f, std::forward<F>(ptr), isAsync);
  }
  // One-shot action due at once.
  template <typename F>
  requires std::is_invocable_v<F&> && std::is_void_v<std::invoke_result_t<F&>>
  static int32_t Invoke(F&& ptr, bool isAsync = false) {
    return Event()->AddEvent(0.0f, std::forward<F>(ptr), isAsync);
  }
  // Named function due at once (ms form).
  template <typename F>
  requires std::is_same_v < std::invoke_result_t<F&>,
  bool > static int32_t Invoke(std::string name, F&& ptr, bool isAsync = false) {
    return Event()->AddEvent(std::move(name), int32_t{0}, std::forward<F>(ptr), isAsync);
  }
  // Function every `time` seconds.
  template <typename F>
  requires std::is_same_v < std::invoke_result_t<F&>,
  bool > static int32_t Invoke(float time, F&& ptr, bool isAsync = false) {
    return Event()->AddEvent(time, std::forward<F>(ptr), isAsync);
  }
  template <typename F>
  requires std::is_same_v < std::invoke_result_t<F&>,
  bool > static int32_t Invoke(std::string name, float time, F&& ptr, bool isAsync = false) {
    return Event()->AddEvent(std::move(name), time, std::forward<F>(ptr), isAsync);
  }
  // Milliseconds.
  template <typename F>
  requires std::is_same_v < std::invoke_result_t<F&>,
  bool > static int32_t Invoke(std::string name, int32_t time, F&& ptr, bool isAsync = false) {
    return Event()->AddEvent(std::move(name), time, std::forward<F>(ptr), isAsync);
  }

 private:
  static void Loop(const StopToken* token);
  static inline std::atomic<uint32_t> interval_{1};
  static inline std::atomic<bool> isRuning_{false};
};

// The frame-loop step: ThreadManager::Run(Interval) once per engine frame.
class PlayerLoopRunner {
 public:
  static constexpr const char* kPhaseType = "Net.PlayerLoopRunner";
  void Run() { ThreadManager::Run(ThreadManager::Interval()); }
};

// Delays in milliseconds on the shared timer, synchronous.
class EventSystem {
 public:
  template <typename F>
  requires std::is_invocable_v<F&> && std::is_void_v<std::invoke_result_t<F&>>
  static int32_t AddEvent(int32_t millisecondsTimeout, F&& action) {
    return ThreadManager::Event()->AddEvent(static_cast<float>(millisecondsTimeout) * 0.001f, std::forward<F>(action));
  }
  template <typename F>
  requires std::is_invocable_v<F&, const Object&> && std::is_void_v<std::invoke_result_t<F&, const Object&>>
  static int32_t AddEvent(int32_t millisecondsTimeout, F&& action, Object obj) {
    return ThreadManager::Event()->AddEvent(static_cast<float>(millisecondsTimeout) * 0.001f, std::forward<F>(action),
                                            std::move(obj));
  }
  // Repeats every `time` ms while it returns true.
  template <typename F>
  requires std::is_same_v < std::invoke_result_t<F&, const Object&>,
  bool > static int32_t AddEvent(int32_t time, F&& action, Object obj) {
    return ThreadManager::Event()->AddEvent(static_cast<float>(time) * 0.001f, std::forward<F>(action), std::move(obj));
  }
  static void RemoveEvent(int32_t actionId) { ThreadManager::Event()->RemoveEvent(actionId); }
};

// An instance view of the shared timer.
class EventManager {
 public:
  std::shared_ptr<TimerEvent> Event() const { return ThreadManager::Event(); }
};

class ISystemManager {
 public:
  virtual ~ISystemManager() = default;
  virtual void Update() = 0;
};

// Objects updated together. No lock.
class SystemManager {
 public:
  static SystemManager& Instance();
  void AddManager(std::shared_ptr<ISystemManager> manager) { managers.Add(std::move(manager)); }
  // The first equal element; the last element takes its place.
  void RemoveManager(const std::shared_ptr<ISystemManager>& manager) { managers.Remove(manager); }
  void Run() {
    for (int32_t i = 0; i < managers.Count(); ++i) managers[i]->Update();
  }
  System::FastList<std::shared_ptr<ISystemManager>> managers;
};

// Frame pacing by a millisecond tick, with the timer's per-second budget.
// Belongs to the one thread that calls CheckTimeout.
class TimerTick {
 public:
  explicit TimerTick(const TickClock& clock = RealTickClock());
  // Whether a frame is due at `tick`.
  bool CheckTimeout(uint32_t tick, uint32_t interval, bool sleep = false);
  uint32_t frame = 0, startTick = 0, nextTick = 0;
};

}  // namespace Net
