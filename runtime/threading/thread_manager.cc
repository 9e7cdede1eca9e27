/*
 * Runs the shared timer either on its own thread or as a phase of the engine's frame loop,
 * whichever Config::MainThreadTick selects. A load hook calls Initialize, which starts the thread
 * or appends the phase. Start first stops the thread in place, and Stop may be called from a timer
 * callback, in which case the handle is parked for a successor to join. Handles, steps and the
 * count of running bodies each have their own lock.
 */
#include "runtime/threading/thread_manager.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>

#include "platform/engine/world.h"
#include "platform/threading/thread.h"
#include "runtime/config/config.h"
#include "runtime/logging/n_debug.h"

namespace Net {

namespace {

// A step holds `step` and takes `mu` through Event, and callbacks may take `mu` through Start or
// Stop. So `mu` must not be held while waiting for `step` or joining a thread. Start takes
// `exitMu` inside `mu`, never the reverse.
struct ManagerState {
  std::mutex mu;  // the timer pointer and the thread handles
  std::shared_ptr<TimerEvent> timer = std::make_shared<TimerEvent>();
  std::unique_ptr<Thread> thread;   // the running "EventThread"
  std::unique_ptr<Thread> retired;  // stopped from its own thread; joined by the next one
  std::mutex step;                  // held by every step of the shared timer
  std::mutex exitMu;                // thread bodies still running
  std::condition_variable exitCv;
  int liveThreads = 0;
};

ManagerState& State() {
  static auto* state = new ManagerState();  // never destroyed
  return *state;
}

// Load-time start-up, before the first scene loads.
[[maybe_unused]] const bool kHookRegistered = [] {
  Engine::RegisterLoadHook(Engine::LoadTime::BeforeFirstScene, "ThreadManager.Initialize",
                           [](Engine::World& world) { ThreadManager::Initialize(world); });
  return true;
}();

// At exit the timer thread is stopped and joined once its loop has ended. A
// loop that does not end soon (a callback blocked on an engine thread that
// is gone) is left to the process exit rather than waited for.
void StopAtExit() {
  auto& s = State();
  std::unique_ptr<Thread> thread, retired;
  {
    std::lock_guard<std::mutex> g(s.mu);
    thread = std::move(s.thread);
    retired = std::move(s.retired);
  }
  if (thread) thread->RequestStop();
  if (retired) retired->RequestStop();
  std::unique_lock<std::mutex> lock(s.exitMu);
  if (s.exitCv.wait_for(lock, std::chrono::milliseconds(500), [&] { return s.liveThreads == 0; })) {
    lock.unlock();
    if (thread) thread->Join();
    if (retired) retired->Join();
  } else {
    (void)thread.release();
    (void)retired.release();
  }
}

}  // namespace

std::shared_ptr<TimerEvent> ThreadManager::Event() {
  auto& s = State();
  std::lock_guard<std::mutex> g(s.mu);
  return s.timer;
}

void ThreadManager::Event(std::shared_ptr<TimerEvent> timer) {
  auto& s = State();
  // Declared before the guard, so the replaced timer is released after the lock is gone and its
  // destructor runs with `mu` free.
  std::shared_ptr<TimerEvent> old;
  std::lock_guard<std::mutex> g(s.mu);
  old = std::exchange(s.timer, std::move(timer));
}

std::thread::id ThreadManager::MainThread() {
  auto& s = State();
  std::lock_guard<std::mutex> g(s.mu);
  return s.thread ? s.thread->GetId() : std::thread::id();
}

// With no running world in frame-loop mode nothing happens here: the phase is appended when a
// world runs the load hook.
void ThreadManager::Initialize() {
  Engine::World* world = Engine::World::Running();
  if (world != nullptr) {
    Initialize(*world);
  } else if (!Config::MainThreadTick()) {
    Init();
    Start();
  }
}

void ThreadManager::Initialize(Engine::World& world) {
  if (!Config::MainThreadTick()) {
    Init();
    Start();
    return;
  }
  Engine::FrameLoop loop = world.GetFrameLoop();
  // The phase's callback shares ownership of the runner, which keeps it alive as long as the frame
  // loop holds the phase.
  auto runner = std::make_shared<PlayerLoopRunner>();
  loop.Append(Engine::FramePhase{PlayerLoopRunner::kPhaseType, "PlayerLoopRunner", [runner] { runner->Run(); }});
  world.SetFrameLoop(std::move(loop));
}

void ThreadManager::Start() {
  if (Config::MainThreadTick()) return;
  // Must come before the guard below: Stop locks `mu` itself, and the mutex is not recursive.
  Stop();
  auto& s = State();
  static std::once_flag atExit;
  std::call_once(atExit, [] { std::atexit(&StopAtExit); });
  std::lock_guard<std::mutex> g(s.mu);
  {
    std::lock_guard<std::mutex> e(s.exitMu);
    // Counted before the thread exists, so StopAtExit cannot read zero while a body is about to
    // start.
    ++s.liveThreads;
  }
  std::unique_ptr<Thread> replaced = std::move(s.retired);
  // Held by the new thread: it joins the one it replaces before stepping.
  auto previous = std::make_shared<std::unique_ptr<Thread>>(std::move(replaced));
  // `mu` is held until the handle is stored. The first step needs `mu` for Event, so callbacks
  // already see the right MainThread.
  s.thread = std::make_unique<Thread>("EventThread", [previous](StopToken token) {
    if (*previous) {
      (*previous)->Join();
      previous->reset();
    }
    Loop(&token);
    auto& st = State();
    std::lock_guard<std::mutex> e(st.exitMu);
    --st.liveThreads;
    st.exitCv.notify_all();
  });
}

void ThreadManager::Stop() {
  auto& s = State();
  std::unique_ptr<Thread> thread;
  {
    std::lock_guard<std::mutex> g(s.mu);
    // Moving the handle out under the lock lets only one of two concurrent Stop calls join it. The
    // other finds null and returns without a warning.
    thread = std::move(s.thread);
  }
  if (!thread) return;
  thread->RequestStop();
  if (thread->IsCurrent()) {
    // No thread joins itself: the next timer thread, or the next Stop, does.
    std::unique_ptr<Thread> older;
    {
      std::lock_guard<std::mutex> g(s.mu);
      older = std::exchange(s.retired, std::move(thread));
    }
    if (older) older->Join();
  } else {
    // Waits for a callback in progress to return. `mu` is free here because that thread may still
    // need it.
    thread->Join();
    std::unique_ptr<Thread> older;
    {
      std::lock_guard<std::mutex> g(s.mu);
      older = std::move(s.retired);
    }
    if (older && !older->IsCurrent()) older->Join();
  }
  NDebug::LogWarning("事件线程:线程已停止");
  // An async event whose queued run never finished would otherwise count as busy and not be queued
  // again.
  Event()->ResetEvents();
}

void ThreadManager::Loop(const StopToken* token) {
  auto& s = State();
  while (IsRuning() && !(token && token->StopRequested())) {
    try {
      std::lock_guard<std::mutex> g(s.step);
      // The stop may have been requested while this thread waited for the step lock, and no
      // further step may run after that.
      if (token && token->StopRequested()) break;
      // The timer is fetched anew for every step, so one installed through the setter takes over
      // at the next step.
      Event()->UpdateEventFixed(Interval(), true);
    } catch (...) {
      try {
        NDebug::LogError("事件线程异常:" + ExceptionText(std::current_exception()));
      } catch (...) {
        ReportThreadException(CurrentThreadName(), std::current_exception());
      }
    }
  }
}

void ThreadManager::Execute() { Loop(nullptr); }

// Blocks the caller until IsRuning turns false. No token is passed, so a later Stop does not end
// this loop.
void ThreadManager::Run() {
  Stop();
  Execute();
}

// Not for use inside a timer callback: that thread already holds the step lock, which is not
// recursive.
void ThreadManager::Run(uint32_t interval) {
  Stop();
  std::lock_guard<std::mutex> g(State().step);
  Event()->UpdateEventFixed(interval, false);
}

SystemManager& SystemManager::Instance() {
  static auto* instance = new SystemManager();
  return *instance;
}

TimerTick::TimerTick(const TickClock& clock) {
  startTick = clock.NowMs();
  nextTick = startTick + 1000u;
}

// Allows 1000 / interval frames per window of a second. With interval 20 that is 50 frames, and
// frame n is due once 20 * n ms of the window have passed. With interval 0 the budget is 0, so
// only the start of a window returns true.
bool TimerTick::CheckTimeout(uint32_t tick, uint32_t interval, bool sleep) {
  const uint32_t rate = interval == 0 ? 0 : 1000u / interval;
  if (tick >= nextTick) {
    frame = 0;
    startTick = tick;
    nextTick = tick > 0xFFFFFFFFu - 1000u ? 0xFFFFFFFFu : tick + 1000u;
    return true;
  }
  if (frame >= rate || tick - startTick < interval * frame) {
    if (sleep) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Normally at most 1000 ms remain, so 2000 or more means the tick jumped back, as when it
    // wraps. Ending the window at this tick makes the next call open a new one.
    if (nextTick - tick >= 2000u) nextTick = tick;
    return false;
  }
  ++frame;
  return true;
}

}  // namespace Net
