/*
 * Keeps the per-thread bookkeeping behind the scene monitors and fills the list of operations that
 * wait for a tick. Each SceneLock raises a thread-local depth, and the release that brings it back
 * to zero runs the calls queued through Defer. RPC calls are encoded to bytes before the monitor
 * is taken, then join the list the same way as ready-made operations.
 */
#include "server/net_scene.h"

#include <deque>
#include <utility>

#include "platform/core/errors.h"
#include "platform/text/format.h"
#include "runtime/logging/n_debug.h"

namespace Net::Server {

namespace {

struct ThreadScenes {
  int depth = 0;
  bool draining = false;
  std::deque<std::function<void()>> deferred;
};

ThreadScenes& Local() {
  thread_local ThreadScenes state;
  return state;
}

// Runs the queued calls once the outermost monitor is released; a call that
// queues more (its own hooks) has them run in this same loop.
void Drain() {
  ThreadScenes& t = Local();
  // A queued call that locks a scene comes back here on its own release; the draining flag turns
  // that inner pass away, so calls keep their order.
  if (t.draining || t.depth != 0) return;
  t.draining = true;
  while (!t.deferred.empty()) {
    // Taken off the queue before it runs, since the call may append to the same deque.
    std::function<void()> call = std::move(t.deferred.front());
    t.deferred.pop_front();
    // This runs inside a destructor, where an escaping exception would end the process.
    try {
      call();
    } catch (...) {
      LogSceneError(std::current_exception());
    }
  }
  t.draining = false;
}

}  // namespace

SceneLock::SceneLock(NetSceneBase& scene) : a_(&scene.monitor_), b_(nullptr) {
  a_->lock();
  ++Local().depth;
}

SceneLock::SceneLock(NetSceneBase& a, NetSceneBase* b) : a_(&a.monitor_), b_(nullptr) {
  // With one mutex b_ stays null, so the destructor unlocks it just once.
  if (b == nullptr || b == &a) {
    a_->lock();
  } else {
    b_ = &b->monitor_;
    std::lock(*a_, *b_);
  }
  ++Local().depth;
}

SceneLock::~SceneLock() {
  if (b_ != nullptr) b_->unlock();
  a_->unlock();
  // Drain does nothing while the depth is nonzero, so the count drops first.
  --Local().depth;
  Drain();
}

bool SceneLock::Held() noexcept { return Local().depth > 0; }

void SceneLock::Defer(std::function<void()> call) { Local().deferred.push_back(std::move(call)); }

void LogSceneError(const std::exception_ptr& error) {
  Net::NDebug::LogError(std::string("场景更新异常:") + Net::ExceptionText(error));
}

int32_t NextSceneHash() noexcept {
  static std::atomic<uint32_t> next{0};
  for (;;) {
    // The first number is 1. Near the wrap, 0xFFFFFFFE + 1 reads as -1, the mark of a player
    // without a scene, and is skipped, as is the 0 after it.
    const auto h = static_cast<int32_t>(next.fetch_add(1, std::memory_order_relaxed) + 1);
    if (h != 0 && h != -1) return h;
  }
}

std::string NetSceneBase::ToString() const {
  return Net::Format("{0}:{1}/{2} opts:{3}", Name, Count(), Capacity(), OperationCount());
}

void NetSceneBase::AddOperation(std::string_view func, Net::Array<Net::Object> pars) {
  AddOperation(1, func, std::move(pars));
}

void NetSceneBase::AddOperation(Net::Share::RpcHash func, Net::Array<Net::Object> pars) {
  AddOperation(1, func, std::move(pars));
}

void NetSceneBase::AddOperation(uint8_t cmd, std::string_view func, Net::Array<Net::Object> pars) {
  if (!onSerializeRpc) throw Net::InvalidOperationError("The scene is not registered: it has no RPC encoder.");
  Net::Share::RPCModel model(cmd, std::string(func), std::move(pars), true, true);
  Net::Share::Operation opt;
  opt.cmd = cmd;
  opt.buffer = onSerializeRpc(model);
  AddOperation(opt);
}

void NetSceneBase::AddOperation(uint8_t cmd, Net::Share::RpcHash func, Net::Array<Net::Object> pars) {
  if (!onSerializeRpc) throw Net::InvalidOperationError("The scene is not registered: it has no RPC encoder.");
  Net::Share::RPCModel model(cmd, std::string(), std::move(pars), true, true, func);
  Net::Share::Operation opt;
  opt.cmd = cmd;
  opt.buffer = onSerializeRpc(model);
  AddOperation(opt);
}

void NetSceneBase::AddOperation(const Net::Share::Operation& opt) {
  SceneLock g(*this);
  operations.Add(opt);
}

void NetSceneBase::AddOperations(const std::vector<Net::Share::Operation>& opts) {
  // One lock around the loop keeps the list's operations adjacent.
  SceneLock g(*this);
  for (const auto& o : opts) operations.Add(o);
}

void NetSceneBase::AddOperations(const Net::Array<Net::Share::Operation>& opts) {
  if (opts.IsNull()) return;
  SceneLock g(*this);
  operations.AddRange(opts);
}

void NetSceneBase::RemoveOperations() {
  SceneLock g(*this);
  operations.Clear();
}

int32_t NetSceneBase::OperationCount() const {
  std::lock_guard g(monitor_);
  return operations.Count();
}

void NetSceneBase::RemoveScene() {
  if (DeferIfHeld([this] { RemoveScene(); })) return;
  // RemoveAll has released the monitor by the time it returns, so OnRemove runs without it.
  RemoveAll();
  OnRemoveHook();
}

}  // namespace Net::Server
