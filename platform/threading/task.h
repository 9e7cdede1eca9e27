#pragma once
// Net::Task<T>: the result of work that finishes later. It is completed
// once, from any thread, with a value or a failure; a second completion
// returns false and changes nothing. Engine routines poll IsDone() once per
// frame; other threads may block in Wait() or Result(). Copies share one
// state.
//
// Waiting on a pool worker for a task that is queued on the same pool can
// starve the pool: wait from outside it, or poll.

#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/core/errors.h"
#include "platform/threading/exception_sink.h"
#include "platform/threading/thread.h"
#include "platform/threading/thread_pool.h"

namespace Net {

namespace detail {

// What every Task<T> shares: the done flag, the failure, the callbacks.
class TaskCore {
 public:
  bool IsDone() const noexcept { return done_.load(std::memory_order_acquire); }

  // Blocks until done; rethrows a stored failure.
  void Wait() {
    if (!IsDone()) {
      std::unique_lock<std::mutex> guard(lock_);
      wake_.wait(guard, [this] { return done_.load(std::memory_order_relaxed); });
    }
    if (error_) std::rethrow_exception(error_);
  }

  bool IsFaulted() const noexcept { return IsDone() && error_ != nullptr; }
  // The stored failure once done, else null.
  std::exception_ptr Error() const noexcept { return IsDone() ? error_ : nullptr; }

  // Runs `callback` once: now, on this thread, when already done; otherwise
  // on the thread that completes the task. A callback's exception goes to
  // the exception sink.
  void OnCompleted(std::function<void()> callback) {
    if (!callback) return;
    {
      std::lock_guard<std::mutex> guard(lock_);
      if (!done_.load(std::memory_order_relaxed)) {
        callbacks_.push_back(std::move(callback));
        return;
      }
    }
    RunCallback(callback);
  }

 protected:
  // Completes under the lock with `store` (which writes the value or the
  // failure); false when already done.
  template <typename Store>
  bool Complete(Store&& store) {
    std::vector<std::function<void()>> callbacks;
    {
      std::lock_guard<std::mutex> guard(lock_);
      if (done_.load(std::memory_order_relaxed)) return false;
      store();
      done_.store(true, std::memory_order_release);
      callbacks.swap(callbacks_);
    }
    wake_.notify_all();
    for (auto& cb : callbacks) RunCallback(cb);
    return true;
  }

  void StoreError(std::exception_ptr e) { error_ = e ? std::move(e) : std::make_exception_ptr(GeneralError()); }

 private:
  static void RunCallback(const std::function<void()>& cb) noexcept {
    try {
      cb();
    } catch (...) {
      ReportThreadException(CurrentThreadName(), std::current_exception());
    }
  }

  std::atomic<bool> done_{false};
  std::mutex lock_;
  std::condition_variable wake_;
  std::exception_ptr error_;
  std::vector<std::function<void()>> callbacks_;
};

template <typename T>
class TaskState : public TaskCore {
 public:
  bool SetResult(T value) {
    return Complete([&] { value_.emplace(std::move(value)); });
  }
  bool SetException(std::exception_ptr e) {
    return Complete([&] { StoreError(std::move(e)); });
  }
  const T& Result() {
    Wait();
    return *value_;
  }

 private:
  std::optional<T> value_;
};

template <>
class TaskState<void> : public TaskCore {
 public:
  bool SetResult() {
    return Complete([] {});
  }
  bool SetException(std::exception_ptr e) {
    return Complete([&] { StoreError(std::move(e)); });
  }
  void Result() { Wait(); }
};

}  // namespace detail

template <typename T = void>
class Task {
 public:
  // A new task, not done.
  Task() : state_(std::make_shared<detail::TaskState<T>>()) {}

  // Completes the task with a value (no argument for Task<void>); false
  // when it was already completed.
  template <typename... V>
  bool SetResult(V&&... value) const {
    return state_->SetResult(std::forward<V>(value)...);
  }
  // Completes the task with a failure, rethrown by Wait and Result.
  bool SetException(std::exception_ptr error) const { return state_->SetException(std::move(error)); }

  bool IsDone() const noexcept { return state_->IsDone(); }
  bool IsFaulted() const noexcept { return state_->IsFaulted(); }
  std::exception_ptr Error() const noexcept { return state_->Error(); }

  // Blocks until done; rethrows a stored failure.
  void Wait() const { state_->Wait(); }
  // Blocks until done and returns the value; rethrows a stored failure.
  decltype(auto) Result() const { return state_->Result(); }

  // Runs `callback` once when the task is done (at once if it already is).
  void OnCompleted(std::function<void()> callback) const { state_->OnCompleted(std::move(callback)); }

  // Runs fn() on `executor` (the process-wide pool by default); its result
  // or exception completes the task.
  template <typename F>
  static Task Run(F&& fn, Executor& executor = ThreadPool::Instance()) {
    Task task;
    executor.Post([task, fn = std::forward<F>(fn)]() mutable {
      try {
        if constexpr (std::is_void_v<T>) {
          fn();
          task.SetResult();
        } else {
          task.SetResult(fn());
        }
      } catch (...) {
        task.SetException(std::current_exception());
      }
    });
    return task;
  }

  friend bool operator==(const Task& a, const Task& b) noexcept { return a.state_ == b.state_; }

 private:
  std::shared_ptr<detail::TaskState<T>> state_;
};

}  // namespace Net
