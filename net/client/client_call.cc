// ClientBase's request/response calls: twenty forms ending in one routine,
// and the frame-by-frame wait for the reply.

#include <climits>
#include <utility>

#include "net/client/client_base.h"
#include "platform/engine/world.h"
#include "platform/text/format.h"
#include "platform/text/to_text.h"
#include "serialize/net_cmd.h"

namespace Net::Client {

namespace {

using Share::NetCmd;
using Share::RpcHash;
using Pars = Net::Array<Net::Object>;
// Stands in for a timeout of 0 and is what the forms without a timeout parameter pass.
constexpr int32_t kDefaultTimeout = 5000;

// One engine frame per check: completes `result` once the task is completed
// or its deadline is reached, otherwise posts itself again.
void WaitStep(std::weak_ptr<ClientBase> client, std::shared_ptr<Share::RPCModelTask> task,
              ClientBase::CallTask result) {
  // Only a weak pointer travels between frames, so a pending wait does not keep the client alive;
  // the lock holds it for this one check. The null test must come first because RpcTick() is read
  // through `self`. A reply, a reached deadline and a destroyed client all end in SetResult with
  // the task, so the caller has to look at the task to tell them apart.
  auto self = client.lock();
  if (!self || task->IsCompleted() || task->Reached(self->RpcTick())) {
    result.SetResult(std::move(task));
    return;
  }
  // Each closure runs one step and hands its captures on to the next, which is why the lambda is
  // mutable.
  Engine::MainThreadContext::Post(
      [client = std::move(client), task = std::move(task), result = std::move(result)]() mutable {
        WaitStep(std::move(client), std::move(task), std::move(result));
      });
}

}  // namespace

// All other forms delegate here. A nonzero hash takes precedence over the matching name,
// separately for the request and for the reply. Whatever is thrown inside the try block reaches
// the caller through the returned CallTask, not as an exception from Call.
ClientBase::CallTask ClientBase::Call(uint8_t cmd, std::string_view func, std::string_view callbackFunc,
                                      uint16_t methodHash, uint16_t callbackFunc1, int32_t timeoutMilliseconds,
                                      bool intercept, Pars pars) {
  CallTask result;
  try {
    auto task = std::make_shared<Share::RPCModelTask>();
    std::shared_ptr<Share::RPCMethodBody> body;
    {
      // Covers finding the body, pruning and enqueueing as one step, and is released before SendRT
      // runs. The mutex is recursive, so a hook that locks it again on this thread does not
      // deadlock.
      std::lock_guard<std::recursive_mutex> g(syncRoot_);
      // A registered hook replaces the RpcHelper lookup entirely: when it returns null there is no
      // fallback, and the call fails before anything is queued or sent.
      if (auto hook = OnRpcTaskRegister()) {
        body = hook(callbackFunc1, callbackFunc);
        if (!body) {
          throw InvalidOperationError(
              Format("No RPC method is registered for the reply {0}.",
                     callbackFunc1 != 0 ? ToText(static_cast<int32_t>(callbackFunc1)) : std::string(callbackFunc)));
        }
      } else if (callbackFunc1 != 0) {
        body = Share::RpcHelper::GetOrAddBody(*this, callbackFunc1);
      } else {
        body = Share::RpcHelper::GetOrAddBody(*this, std::string(callbackFunc));
      }
      // -1 is still a finite wait: INT32_MAX milliseconds is about 24.8 days.
      if (timeoutMilliseconds == -1) {
        timeoutMilliseconds = INT32_MAX;
      } else if (timeoutMilliseconds == 0) {
        timeoutMilliseconds = kDefaultTimeout;
      }
      const uint32_t now = RpcTick();
      // Tasks whose deadline has passed would be dropped by the next reply;
      // dropping them here keeps a name whose replies never come bounded.
      for (int32_t n = body->CallWaitQueue.Count(); n > 0; --n) {
        std::shared_ptr<Share::RPCModelTask> waiting;
        if (!body->CallWaitQueue.TryDequeue(waiting)) break;
        if (waiting && !waiting->Passed(now)) body->CallWaitQueue.Enqueue(std::move(waiting));
      }
      // Unsigned addition wraps without undefined behaviour: now = 4294967000 plus 5000 gives
      // 4704. Deadlines are therefore tested with Reached and Passed, not with a plain comparison
      // here.
      task->timeout = now + static_cast<uint32_t>(timeoutMilliseconds);
      task->intercept = intercept;
      // Must precede the send, or a fast reply could arrive with no task waiting for it. The
      // fields above are filled in first because the task is visible to others once queued.
      body->CallWaitQueue.Enqueue(task);
    }
    // Exactly one branch runs, so `pars` is moved once. The hash form sends an empty function
    // name.
    if (methodHash != 0) {
      SendRT(RPCModel(cmd, std::string(), std::move(pars), true, true, RpcHash(methodHash)));
    } else {
      SendRT(RPCModel(cmd, std::string(func), std::move(pars), true, true));
    }
    // Sending may have used up the whole timeout; the result is then completed here and no frame
    // is posted.
    if (task->Reached(RpcTick())) {
      result.SetResult(std::move(task));
    } else {
      // Yields an empty pointer if no shared_ptr owns the client, in which case the first WaitStep
      // completes the result at once.
      std::weak_ptr<ClientBase> self = weak_from_this();
      Engine::MainThreadContext::Post([self, task, result]() mutable { WaitStep(self, task, result); });
    }
  } catch (...) {
    result.SetException(std::current_exception());
  }
  return result;
}

// By name.
ClientBase::CallTask ClientBase::Call(std::string_view funcAndCb, Pars pars) {
  // One name serves as both the function to send and the key of the reply queue; the two zero
  // hashes select the name branches.
  return Call(NetCmd::CallRpc, funcAndCb, funcAndCb, 0, 0, kDefaultTimeout, true, std::move(pars));
}
ClientBase::CallTask ClientBase::Call(std::string_view funcAndCb, int32_t timeout, Pars pars) {
  return Call(NetCmd::CallRpc, funcAndCb, funcAndCb, 0, 0, timeout, true, std::move(pars));
}
ClientBase::CallTask ClientBase::Call(std::string_view funcAndCb, int32_t timeout, bool intercept, Pars pars) {
  return Call(NetCmd::CallRpc, funcAndCb, funcAndCb, 0, 0, timeout, intercept, std::move(pars));
}
ClientBase::CallTask ClientBase::Call(uint8_t cmd, std::string_view funcAndCb, int32_t timeout, Pars pars) {
  return Call(cmd, funcAndCb, funcAndCb, 0, 0, timeout, true, std::move(pars));
}
ClientBase::CallTask ClientBase::Call(uint8_t cmd, std::string_view funcAndCb, int32_t timeout, bool intercept,
                                      Pars pars) {
  return Call(cmd, funcAndCb, funcAndCb, 0, 0, timeout, intercept, std::move(pars));
}
ClientBase::CallTask ClientBase::Call(std::string_view func, std::string_view cb, Pars pars) {
  // The request carries `func`, while the task waits in the queue belonging to `cb`.
  return Call(NetCmd::CallRpc, func, cb, 0, 0, kDefaultTimeout, true, std::move(pars));
}
ClientBase::CallTask ClientBase::Call(std::string_view func, std::string_view cb, int32_t timeout, Pars pars) {
  return Call(NetCmd::CallRpc, func, cb, 0, 0, timeout, true, std::move(pars));
}
ClientBase::CallTask ClientBase::Call(std::string_view func, std::string_view cb, int32_t timeout, bool intercept,
                                      Pars pars) {
  return Call(NetCmd::CallRpc, func, cb, 0, 0, timeout, intercept, std::move(pars));
}
ClientBase::CallTask ClientBase::Call(uint8_t cmd, std::string_view func, std::string_view cb, int32_t timeout,
                                      Pars pars) {
  return Call(cmd, func, cb, 0, 0, timeout, true, std::move(pars));
}
ClientBase::CallTask ClientBase::Call(uint8_t cmd, std::string_view func, std::string_view cb, int32_t timeout,
                                      bool intercept, Pars pars) {
  return Call(cmd, func, cb, 0, 0, timeout, intercept, std::move(pars));
}

// By hash.
ClientBase::CallTask ClientBase::Call(RpcHash funcAndCb, Pars pars) {
  // The empty names are never read as long as the hash is nonzero; a zero value would select the
  // name branches with an empty name.
  return Call(NetCmd::CallRpc, "", "", funcAndCb.value, funcAndCb.value, kDefaultTimeout, true, std::move(pars));
}
ClientBase::CallTask ClientBase::Call(RpcHash funcAndCb, int32_t timeout, Pars pars) {
  return Call(NetCmd::CallRpc, "", "", funcAndCb.value, funcAndCb.value, timeout, true, std::move(pars));
}
ClientBase::CallTask ClientBase::Call(RpcHash funcAndCb, int32_t timeout, bool intercept, Pars pars) {
  // `intercept` is only stored on the task; it changes nothing about queueing, sending or waiting
  // in this routine.
  return Call(NetCmd::CallRpc, "", "", funcAndCb.value, funcAndCb.value, timeout, intercept, std::move(pars));
}
ClientBase::CallTask ClientBase::Call(uint8_t cmd, RpcHash funcAndCb, int32_t timeout, Pars pars) {
  return Call(cmd, "", "", funcAndCb.value, funcAndCb.value, timeout, true, std::move(pars));
}
ClientBase::CallTask ClientBase::Call(uint8_t cmd, RpcHash funcAndCb, int32_t timeout, bool intercept, Pars pars) {
  return Call(cmd, "", "", funcAndCb.value, funcAndCb.value, timeout, intercept, std::move(pars));
}
ClientBase::CallTask ClientBase::Call(RpcHash func, RpcHash cb, Pars pars) {
  // With func 7 and cb 9, the message goes out with hash 7 and the task is queued under body 9.
  return Call(NetCmd::CallRpc, "", "", func.value, cb.value, kDefaultTimeout, true, std::move(pars));
}
ClientBase::CallTask ClientBase::Call(RpcHash func, RpcHash cb, int32_t timeout, Pars pars) {
  return Call(NetCmd::CallRpc, "", "", func.value, cb.value, timeout, true, std::move(pars));
}
ClientBase::CallTask ClientBase::Call(RpcHash func, RpcHash cb, int32_t timeout, bool intercept, Pars pars) {
  return Call(NetCmd::CallRpc, "", "", func.value, cb.value, timeout, intercept, std::move(pars));
}
ClientBase::CallTask ClientBase::Call(uint8_t cmd, RpcHash func, RpcHash cb, int32_t timeout, Pars pars) {
  return Call(cmd, "", "", func.value, cb.value, timeout, true, std::move(pars));
}
ClientBase::CallTask ClientBase::Call(uint8_t cmd, RpcHash func, RpcHash cb, int32_t timeout, bool intercept,
                                      Pars pars) {
  return Call(cmd, "", "", func.value, cb.value, timeout, intercept, std::move(pars));
}

}  // namespace Net::Client
