#pragma once
// CallSiteRpcAdapter: the framework's own RPC adapter. It fills the same
// tables as the built-in registry of the handler it is made for, but its
// entries call through typed invokers made once per method (RPCMethodPtr,
// queued as RPCDataPtr). Install it with ClientBase::AddAdapter. The
// handler must outlive it.

#include <cstdint>
#include <memory>
#include <string_view>

#include "net/protocol/adapter_interfaces.h"
#include "net/rpc/rpc_helper.h"
#include "net/rpc/rpc_ptr.h"

namespace Net::Share {

class CallSiteRpcAdapter : public Adapter::IRPCAdapter {
 public:
  explicit CallSiteRpcAdapter(IRpcHandler& handle) : handle(&handle) {}

  IRpcHandler* handle;

  // Registers through RpcHelper's general form (under the handler's RPC
  // lock), with typed invokers.
  void AddRpcHandle(const Net::Object& target, bool append, const SyncVarCollect& onSyncVarCollect) override;
  void OnRpcExecute(const RPCModel& model) override;
  // Straight into the tables, not through the handler's removal hook.
  void RemoveRpc(const Net::Object& target) override;
  // The reply body under the hash, else under the name; null (nothing
  // created) when there is none.
  std::shared_ptr<RPCMethodBody> OnRpcTaskRegister(uint16_t methodHash, std::string_view callbackFunc) override;

  void RpcLog(int32_t log, const NetPlayerPtr& client, const RPCModel& model);
  void AddRpcWorkQueue(const RpcEntries& methods, const NetPlayerPtr& client, const RPCModel& model);
};

}  // namespace Net::Share
