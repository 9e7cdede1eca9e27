#pragma once
// ObjectPool<T>: a process-wide pool of reusable objects, one per item type,
// over one GStack under one re-entrant lock. The per-type state is created on
// first use and never destroyed. A waiting object is owned by the pool
// alone: Take hands out a std::unique_ptr and Push takes it back, so an
// object cannot wait in the pool twice. The pool neither resets nor bounds
// what it holds.
//
// `onNew` runs under the pool's lock: a callback that waits for another
// thread which uses the same pool deadlocks.
//
// One pool per T per shared object: a T pooled from two shared libraries
// has two pools.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <type_traits>
#include <vector>

#include "collections/g_stack.h"

namespace Net::System {

template <typename T>
class ObjectPool {
  static_assert(std::is_default_constructible_v<T>, "ObjectPool<T> creates objects with T()");

 public:
  ObjectPool() = delete;

  // Pushes `poolSize` new objects, without the lock: for start-up, before
  // other threads use the pool. A throwing T() leaves the pool unchanged.
  static void Init(int32_t poolSize) {
    if (poolSize <= 0) return;
    std::vector<std::unique_ptr<T>> made;
    made.reserve(static_cast<size_t>(poolSize));
    for (int32_t i = 0; i < poolSize; ++i) made.push_back(std::make_unique<T>());
    State& s = Get();
    for (auto& obj : made) s.STACK.Push(std::move(obj));
  }

  // A waiting object, or a new one when the pool is empty.
  static std::unique_ptr<T> Take() { return Take(nullptr); }

  // As Take; a new object is first handed to `onNew`, under the lock. An
  // exception from T() or `onNew` destroys the new object and leaves the
  // pool unchanged.
  static std::unique_ptr<T> Take(const std::function<void(T&)>& onNew) {
    State& s = Get();
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    std::unique_ptr<T> obj;
    if (s.STACK.TryPop(obj)) return obj;
    obj = std::make_unique<T>();
    if (onNew) onNew(*obj);
    return obj;
  }

  // Gives an object back; an empty pointer is ignored.
  static void Push(std::unique_ptr<T> obj) {
    if (obj == nullptr) return;
    State& s = Get();
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    s.STACK.Push(std::move(obj));
  }

  // Destroys every waiting object.
  static void Clear() {
    State& s = Get();
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    s.STACK.Clear();
  }

 private:
  struct State {
    GStack<std::unique_ptr<T>> STACK;
    std::recursive_mutex lock;
  };
  static State& Get() {
    static State* state = new State();  // never destroyed
    return *state;
  }
};

}  // namespace Net::System
