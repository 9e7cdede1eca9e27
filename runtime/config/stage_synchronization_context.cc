/*
 * Holds one process-wide context and main thread id, and sends or posts callbacks through that
 * context. The public accessors go through St(), which captures the calling thread on first use; a
 * load hook captures again after the first scene, replacing what an earlier caller on another
 * thread had set. The mutex covers only the copy or swap of the pointer, so callbacks run without
 * it.
 */
#include "runtime/config/stage_synchronization_context.h"

#include <mutex>

#include "platform/engine/world.h"
#include "platform/threading/thread_pool.h"

namespace Net {

void SynchronizationContext::Post(SendOrPostCallback callback, Object state) {
  ThreadPool::Instance().Post([callback = std::move(callback), state = std::move(state)] { callback(state); });
}

void SynchronizationContext::Send(const SendOrPostCallback& callback, const Object& state) { callback(state); }

void EngineSynchronizationContext::Post(SendOrPostCallback callback, Object state) {
  Engine::MainThreadContext::Post([callback = std::move(callback), state = std::move(state)] { callback(state); });
}

void EngineSynchronizationContext::Send(const SendOrPostCallback& callback, const Object& state) {
  // Captures by reference, which relies on the call returning only after the callback has run.
  Engine::MainThreadContext::Send([&] { callback(state); });
}

namespace {

struct ContextState {
  std::mutex mu;
  std::shared_ptr<SynchronizationContext> context;
  std::atomic<std::thread::id> mainThreadId{};
};

ContextState& Raw() {
  static auto* state = new ContextState();  // never destroyed
  return *state;
}

// Captured at first use.
ContextState& St() {
  static const bool once = [] {
    StageSynchronizationContext::InitializeSynchronizationContext();
    return true;
  }();
  (void)once;
  return Raw();
}

// And again after the first scene has loaded, on the engine thread.
[[maybe_unused]] const bool kHookRegistered = [] {
  Engine::RegisterLoadHook(Engine::LoadTime::AfterFirstScene, "StageSynchronizationContext.Initialize",
                           [](Engine::World&) { StageSynchronizationContext::InitializeSynchronizationContext(); });
  return true;
}();

}  // namespace

void StageSynchronizationContext::InitializeSynchronizationContext() {
  // Uses Raw() because St() calls this function from its static initializer, and going back
  // through St() would enter that initializer again.
  auto& s = Raw();
  Engine::World* world = Engine::World::Running();
  std::shared_ptr<SynchronizationContext> context;
  if (world != nullptr && world->IsMainThread())
    context = std::make_shared<EngineSynchronizationContext>();
  else
    context = std::make_shared<SynchronizationContext>();
  {
    std::lock_guard<std::mutex> g(s.mu);
    // The old context moves into the local, so it is released after the lock is dropped.
    context.swap(s.context);
  }
  // Stores the caller's id even when no world runs, so Get on that thread calls its function
  // directly.
  s.mainThreadId.store(std::this_thread::get_id(), std::memory_order_release);
}

std::shared_ptr<SynchronizationContext> StageSynchronizationContext::Context() {
  auto& s = St();
  std::lock_guard<std::mutex> g(s.mu);
  return s.context;
}

void StageSynchronizationContext::Context(std::shared_ptr<SynchronizationContext> context) {
  auto& s = St();
  std::lock_guard<std::mutex> g(s.mu);
  context.swap(s.context);
}

std::thread::id StageSynchronizationContext::MainThreadId() {
  return St().mainThreadId.load(std::memory_order_acquire);
}

void StageSynchronizationContext::Send(const SendOrPostCallback& callback, const Object& state) {
  // The copied pointer keeps the context alive for the call, even if another thread replaces it
  // meanwhile.
  auto context = Context();
  if (context)
    context->Send(callback, state);
  else
    callback(state);
}

void StageSynchronizationContext::Post(SendOrPostCallback callback, Object state) {
  auto context = Context();
  // A context set to null still works: Post falls back to the thread pool and Send runs inline.
  if (!context) context = std::make_shared<SynchronizationContext>();
  context->Post(std::move(callback), std::move(state));
}

}  // namespace Net
