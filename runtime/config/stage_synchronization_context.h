#pragma once
// StageSynchronizationContext: the engine thread's synchronization context
// and id, captured at first use and again after the first scene loads (on
// the engine thread). Post and Send go through it; Get runs a function on
// the engine thread and waits for its result.
//
// Only the engine thread of a running world has a context of its own; any
// other thread gets the default one, which posts to the thread pool and
// sends inline (a server without a world).

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <type_traits>
#include <utility>

#include "platform/reflection/type.h"

namespace Net {

using SendOrPostCallback = std::function<void(const Object& state)>;

class SynchronizationContext {
 public:
  virtual ~SynchronizationContext() = default;
  // The default: to the thread pool.
  virtual void Post(SendOrPostCallback callback, Object state);
  // The default: inline.
  virtual void Send(const SendOrPostCallback& callback, const Object& state);
};

// The running world's main-thread context.
class EngineSynchronizationContext final : public SynchronizationContext {
 public:
  void Post(SendOrPostCallback callback, Object state) override;
  void Send(const SendOrPostCallback& callback, const Object& state) override;
};

class StageSynchronizationContext {
 public:
  static std::shared_ptr<SynchronizationContext> Context();
  static void Context(std::shared_ptr<SynchronizationContext> context);
  static std::thread::id MainThreadId();
  static void InitializeSynchronizationContext();
  static void Send(const SendOrPostCallback& callback, const Object& state);
  static void Post(SendOrPostCallback callback, Object state);

  // On the main thread: fn() now. Elsewhere: posts fn to the context and
  // waits in 1 ms sleeps until it ran; a function that throws leaves T{} (the
  // dispatcher logs its exception).
  template <typename F, typename T = std::invoke_result_t<F&>>
  static T Get(F fn) {
    if (std::this_thread::get_id() == MainThreadId()) return fn();
    struct Result {
      T value{};
      std::atomic<bool> done{false};
    };
    auto result = std::make_shared<Result>();
    Post(
        [result, fn = std::move(fn)](const Object&) mutable {
          struct SetDone {
            Result* r;
            ~SetDone() { r->done.store(true, std::memory_order_release); }
          } setDone{result.get()};
          result->value = fn();
        },
        Object());
    while (!result->done.load(std::memory_order_acquire)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return std::move(result->value);
  }
};

}  // namespace Net
