#pragma once
// Net::Thread: a std::thread with a name, a cooperative stop request and a
// join. Nothing is ever killed: the body polls its stop token and returns.
// No exception leaves the body; it goes to the process exception sink.

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <type_traits>
#include <utility>

#include "platform/threading/exception_sink.h"

namespace Net {

// The longest thread name the OS keeps, in bytes (without the terminator).
inline constexpr size_t kOsThreadNameMax = 15;

// `name` cut to at most kOsThreadNameMax bytes, never inside a UTF-8
// character ("ProcessAcceptConnect" -> "ProcessAcceptCo").
std::string OsThreadName(std::string_view name);

// Full name of the calling thread for log lines: the name given to its
// Net::Thread, or the one set by SetCurrentThreadName; empty otherwise.
const std::string& CurrentThreadName() noexcept;
// Names the calling thread (full name kept, OS name cut). For threads that
// Net::Thread did not start, such as the engine's main thread.
void SetCurrentThreadName(std::string_view name);

// What the body polls to learn that a stop was requested.
class StopToken {
 public:
  StopToken() = default;
  bool StopRequested() const noexcept { return flag_ && flag_->load(std::memory_order_acquire); }

 private:
  friend class Thread;
  explicit StopToken(std::shared_ptr<const std::atomic<bool>> flag) : flag_(std::move(flag)) {}
  std::shared_ptr<const std::atomic<bool>> flag_;
};

// A thread body: takes a StopToken, or nothing.
template <typename F>
concept ThreadBody = std::is_invocable_v < std::decay_t<F>
&, StopToken > || std::is_invocable_v<std::decay_t<F>&>;

class Thread {
 public:
  // No thread.
  Thread() noexcept = default;

  // Starts a thread named `name` running `body`, which takes a StopToken or
  // nothing.
  template <ThreadBody F>
  Thread(std::string name, F&& body) : name_(std::move(name)), stop_(std::make_shared<std::atomic<bool>>(false)) {
    if constexpr (std::is_invocable_v<std::decay_t<F>&, StopToken>) {
      Start(std::function<void(StopToken)>(std::forward<F>(body)));
    } else {
      Start(std::function<void(StopToken)>([f = std::forward<F>(body)](StopToken) mutable { f(); }));
    }
  }

  Thread(Thread&& other) noexcept = default;
  // Stops and joins the thread this one held, then takes over `other`'s.
  Thread& operator=(Thread&& other) noexcept;
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  // Requests a stop and joins.
  ~Thread();

  // The full name, as given.
  const std::string& Name() const noexcept { return name_; }

  void RequestStop() noexcept {
    if (stop_) stop_->store(true, std::memory_order_release);
  }
  bool StopRequested() const noexcept { return stop_ && stop_->load(std::memory_order_acquire); }
  StopToken GetStopToken() const { return StopToken(stop_); }

  bool Joinable() const noexcept { return thread_.joinable(); }
  std::thread::id GetId() const noexcept { return thread_.get_id(); }
  bool IsCurrent() const noexcept { return thread_.joinable() && thread_.get_id() == std::this_thread::get_id(); }

  // Waits for the body to return. Called on the thread itself it only
  // detaches, so it cannot deadlock; without a thread it does nothing.
  void Join();

 private:
  void Start(std::function<void(StopToken)> body);

  std::string name_;
  std::shared_ptr<std::atomic<bool>> stop_;
  std::thread thread_;
};

}  // namespace Net
