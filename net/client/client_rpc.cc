// ClientBase's RPC registry operations: the four default hooks, the
// client's own registration at Connect, local dispatch and the per-method
// step.

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>

#include "net/client/client_base.h"
#include "net/rpc/sync_var.h"
#include "serialize/net_cmd.h"
#include "platform/reflection/registry.h"
#include "platform/text/format.h"
#include "platform/text/to_text.h"

namespace Net::Client {

namespace {

std::string ClassName(const std::type_info& t) {
  int status = 0;
  char* text = abi::__cxa_demangle(t.name(), nullptr, nullptr, &status);
  std::string name = (status == 0 && text != nullptr) ? text : t.name();
  std::free(text);
  return name;
}

}  // namespace

void ClientBase::InstallRpcDefaults() {
  InstallRpcHooks(true, true, true);
  const Type* type = Registry::Find(typeid(*this));
  if (type == nullptr) {
    NDebug::LogError(Format("The client class {0} is not registered: its own RPC methods are not collected.",
                            ClassName(typeid(*this))));
    return;
  }
  // Non-owning: the tables die with the client, and must not keep it alive.
  Net::Object self =
      Net::Object::FromStorage(type, std::shared_ptr<void>(std::shared_ptr<void>(), dynamic_cast<void*>(this)));
  AddRpcHandle(self, false, {});
}

void ClientBase::AddRpc(const Net::Object& target, bool append, const Share::SyncVarCollect& onSyncVarCollect) {
  AddRpcHandle(target, append, onSyncVarCollect);
}
void ClientBase::AddRpcHandle(const Net::Object& target) { AddRpcHandle(target, false, {}); }
void ClientBase::BindRpc(const Net::Object& target) { AddRpcHandle(target, false, {}); }

void ClientBase::AddRpcHandle(const Net::Object& target, bool append, const Share::SyncVarCollect& onSyncVarCollect) {
  AddRpcHook hook = OnAddRpcHandle();
  if (!hook) {
    InstallRpcHooks(true, false, false);
    hook = OnAddRpcHandle();
  }
  hook(target, append, onSyncVarCollect);
}

void ClientBase::AddRpcInternal(const Net::Object& target, bool append, const Share::SyncVarCollect& onSyncVarCollect) {
  std::lock_guard<std::recursive_mutex> g(syncRoot_);
  Share::RpcHelper::AddRpc(*this, target, append, onSyncVarCollect);
}

void ClientBase::RemoveRpc(const Net::Object& target) {
  RemoveRpcHook hook = OnRemoveRpc();
  if (!hook) {
    InstallRpcHooks(false, false, true);
    hook = OnRemoveRpc();
  }
  hook(target);
}

void ClientBase::RemoveRpcInternal(const Net::Object& target) {
  std::lock_guard<std::recursive_mutex> g(syncRoot_);
  Share::RpcHelper::RemoveRpc(*this, target);
}

void ClientBase::DispatchRpc(std::string_view func, Net::Array<Net::Object> pars) {
  PushRpcData(RPCModel(0, std::string(func), std::move(pars), true, true));
}

void ClientBase::DispatchRpc(Share::RpcHash hash, Net::Array<Net::Object> pars) {
  PushRpcData(RPCModel(0, std::string(), std::move(pars), true, true, hash));
}

void ClientBase::PushRpcData(const RPCModel& model) {
  Share::RpcHelper::Invoke(
      *this, nullptr, model,
      [this](const Share::RpcEntries& m, const Share::NetPlayerPtr& c, const RPCModel& r) { AddRpcWorkQueue(m, c, r); },
      [this](int32_t log, const Share::NetPlayerPtr& c, const RPCModel& r) { RpcLog(log, c, r); });
}

void ClientBase::AddRpcWorkQueue(const Share::RpcEntries& methods, const Share::NetPlayerPtr&, const RPCModel& model) {
  Share::RpcHelper::RunOrQueue(methods, model, rpcWorkQueue_);
}

void ClientBase::RpcLog(int32_t log, const Share::NetPlayerPtr&, const RPCModel& model) {
  Share::RpcHelper::LogWarning(log, model);
}

void ClientBase::SyncVarHandler() {
  Net::Array<uint8_t> batch;
  {
    std::lock_guard<std::recursive_mutex> g(RpcSyncRoot());
    if (syncVarDic_.Count() == 0) return;
    batch = Share::SyncVarHelper::CheckSyncVar(true, syncVarDic_, RpcTick());
  }
  if (!batch.IsNull()) SendRT(Share::NetCmd::SyncVarP2P, std::move(batch));
}

void ClientBase::OnSyncVarPayload(const Net::Array<uint8_t>& buffer, int32_t index, int32_t count) {
  std::lock_guard<std::recursive_mutex> g(RpcSyncRoot());
  Share::SyncVarHelper::SyncVarHandler(syncVarDic_, buffer, index, count, RpcTick());
}

}  // namespace Net::Client
