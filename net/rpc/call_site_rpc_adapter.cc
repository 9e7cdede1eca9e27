/*
 * Connects one handler's tables to RpcHelper by passing it callbacks. Registration supplies the
 * callbacks that make typed invokers and entries, and an incoming model goes through
 * RpcHelper::Invoke, which comes back either to the work queue step or to the log step. No tables
 * are kept here, so all state is the handler's.
 */
#include "net/rpc/call_site_rpc_adapter.h"

#include <string>

#include "serialize/rpc_model.h"

namespace Net::Share {

void CallSiteRpcAdapter::AddRpcHandle(const Net::Object& target, bool append, const SyncVarCollect& onSyncVarCollect) {
  // The first callback runs only while a type's member list is being built. The invoker made as a
  // fallback in the second is not stored in that list, so it is made again for each target
  // registered.
  RpcHelper::AddRpc(
      *handle, target, target.GetType(), append, onSyncVarCollect,
      [](const MethodInfo& method, MemberData& data) { data.ptr = MakeRPCPTR(method, data.rpc->cmd); },
      [](const Net::Object& t, const MemberData& data) -> std::shared_ptr<IRPCMethod> {
        // A type listed before the adapter was installed has no invokers yet.
        auto ptr = data.ptr ? data.ptr : MakeRPCPTR(*data.Method(), data.rpc->cmd);
        return std::make_shared<RPCMethodPtr>(t, data.Method(), data.rpc->cmd, std::move(ptr));
      });
}

// The client is passed as null, and both callbacks ignore it.
void CallSiteRpcAdapter::OnRpcExecute(const RPCModel& model) {
  RpcHelper::Invoke(
      *handle, nullptr, model,
      [this](const RpcEntries& m, const NetPlayerPtr& c, const RPCModel& r) { AddRpcWorkQueue(m, c, r); },
      [this](int32_t log, const NetPlayerPtr& c, const RPCModel& r) { RpcLog(log, c, r); });
}

void CallSiteRpcAdapter::RemoveRpc(const Net::Object& target) { RpcHelper::RemoveRpc(*handle, target); }

std::shared_ptr<RPCMethodBody> CallSiteRpcAdapter::OnRpcTaskRegister(uint16_t methodHash,
                                                                     std::string_view callbackFunc) {
  // Lookup shares the lock with registration, which may be adding bodies to these tables.
  std::lock_guard<std::recursive_mutex> g(handle->RpcSyncRoot());
  std::shared_ptr<RPCMethodBody> body;
  if (methodHash != 0) {
    handle->RpcHashDic().TryGetValue(methodHash, body);
  } else {
    handle->RpcDic().TryGetValue(std::string(callbackFunc), body);
  }
  return body;
}

void CallSiteRpcAdapter::RpcLog(int32_t log, const NetPlayerPtr&, const RPCModel& model) {
  RpcHelper::LogWarning(log, model);
}

void CallSiteRpcAdapter::AddRpcWorkQueue(const RpcEntries& methods, const NetPlayerPtr&, const RPCModel& model) {
  RpcHelper::RunOrQueue(methods, model, handle->RpcWorkQueue());
}

}  // namespace Net::Share
