#pragma once
// Per-frame routines as C++20 coroutines. A function returning Routine is
// started on a host component with World::StartRoutine: it runs at once up
// to its first wait, and the world resumes it in the routine step of a later
// frame when that wait is over. The routine belongs to its host: destroying
// the host, StopRoutine or StopAllRoutines destroys the coroutine frame, so
// the destructors of its locals run and what it owns is released.
//
//   Engine::Routine Blink(Engine::Ref<Lamp> lamp) {   // parameters by value
//     for (;;) {
//       co_await Engine::NextFrame();
//       auto until = Engine::WaitUntil([lamp] { return lamp->Ready(); });  // bind, then await
//       co_await until;
//       co_await Engine::WaitSeconds(0.5f);
//     }
//   }
//
// GCC 12: no capturing lambdas as coroutines, parameters by value, and bind
// a condition wait (it holds a function) to a local before co_await.

#include <concepts>
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

namespace Engine {

enum class WaitKind { None, NextFrame, Seconds, Condition };

class Routine {
 public:
  struct promise_type {
    WaitKind kind = WaitKind::None;
    double seconds = 0.0;  // WaitSeconds: the length of the wait
    double until = 0.0;    // engine time at which a Seconds wait ends
    int64_t stamp = 0;     // the frame in which the wait began
    std::function<bool()> condition;
    std::exception_ptr error;

    Routine get_return_object() noexcept { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept { error = std::current_exception(); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine(Routine&& other) noexcept : h_(std::exchange(other.h_, {})) {}
  Routine& operator=(Routine&& other) noexcept {
    if (this != &other) {
      if (h_) h_.destroy();
      h_ = std::exchange(other.h_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() {
    if (h_) h_.destroy();
  }

  // Hands the frame over (to the world).
  Handle Release() noexcept { return std::exchange(h_, {}); }

 private:
  explicit Routine(Handle h) noexcept : h_(h) {}
  Handle h_;
};

// Handle of a started routine; 0 is none.
using RoutineId = uint64_t;

// The awaitables. FrameWait and SecondsWait are trivially destructible, so
// `co_await NextFrame()` is safe as written; a ConditionWait holds a
// function, so bind it to a local first.
class FrameWait {
 public:
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept { h.promise().kind = WaitKind::NextFrame; }
  void await_resume() const noexcept {}
};

class SecondsWait {
 public:
  explicit SecondsWait(double seconds) noexcept : seconds_(seconds) {}
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept {
    h.promise().kind = WaitKind::Seconds;
    h.promise().seconds = seconds_;
  }
  void await_resume() const noexcept {}

 private:
  double seconds_;
};

class ConditionWait {
 public:
  explicit ConditionWait(std::function<bool()> condition) : condition_(std::move(condition)) {}
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const {
    h.promise().kind = WaitKind::Condition;
    h.promise().condition = condition_;
  }
  void await_resume() const noexcept {}

 private:
  std::function<bool()> condition_;
};

// Resumes in the routine step of the next frame.
inline FrameWait NextFrame() noexcept { return {}; }
// Resumes in the first later frame whose engine time is at least the time
// of the wait's start plus `seconds`.
inline SecondsWait WaitSeconds(float seconds) noexcept { return SecondsWait(seconds); }
// Resumes in the first later frame in which the predicate holds (checked
// once per frame, in the routine step).
inline ConditionWait WaitUntil(std::function<bool()> predicate) { return ConditionWait(std::move(predicate)); }
// Resumes once the object (a pointer-like handle to anything with IsDone(),
// such as a web request or a task result) is done; the wait holds it.
template <typename Handle>
requires requires(const Handle& h) {
  { h->IsDone() } -> std::convertible_to<bool>;
}
ConditionWait WaitDone(Handle handle) {
  return ConditionWait([h = std::move(handle)] { return static_cast<bool>(h->IsDone()); });
}
// The same for a value handle with IsDone() of its own, such as Net::Task<T>
// (copies share one state, so the wait's copy sees the completion).
template <typename Handle>
requires(!requires(const Handle& h) { h->IsDone(); }) && requires(const Handle& h) {
  { h.IsDone() } -> std::convertible_to<bool>;
}
ConditionWait WaitDone(Handle handle) {
  return ConditionWait([h = std::move(handle)] { return static_cast<bool>(h.IsDone()); });
}

}  // namespace Engine
