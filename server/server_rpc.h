#pragma once
// The server side of RPC: the server's RPC adapter interface
// IRPCAdapter<Player> (unlike the client's Net::Adapter::IRPCAdapter, its
// execution takes the calling player), the typed adapter
// CallSiteRpcAdapter<Player>, and RpcWorkParameter, one call handed to the
// pool.
//
// Every entry of a body runs through the common IRPCMethod interface by its
// mark's command, whichever registration made it: 2 at once with the
// player first, 13 on the server's pool, 32 once on the server's timer, any
// other at once without the player. A failure is logged with
// "方法:{0} {1} 详细信息:{2}" and the next entry runs.

#include <cstdint>
#include <memory>
#include <span>

#include "net/protocol/adapter_interfaces.h"
#include "net/rpc/call_site_rpc_adapter.h"
#include "net/rpc/rpc_helper.h"
#include "platform/reflection/type.h"
#include "serialize/rpc_model.h"
#include "server/net_player.h"
#include "server/server_core.h"

namespace Net::Server {

// The non-template part of IRPCAdapter<Player>, the form AddAdapter knows.
class IServerRpcAdapter : public virtual Net::Adapter::IAdapter {
 public:
  using SyncVarCollect = Net::Share::SyncVarCollect;
  virtual void AddRpcHandle(const Net::Object& target, bool append, const SyncVarCollect& onSyncVarCollect) = 0;
  virtual void OnRpcExecuteCore(const std::shared_ptr<NetPlayer>& client, const Net::Share::RPCModel& model) = 0;
  virtual void RemoveRpc(const Net::Object& target) = 0;
};

template <class Player>
class IRPCAdapter : public IServerRpcAdapter {
 public:
  virtual void OnRpcExecute(std::shared_ptr<Player> client, const Net::Share::RPCModel& model) = 0;
  void OnRpcExecuteCore(const std::shared_ptr<NetPlayer>& client, const Net::Share::RPCModel& model) final {
    OnRpcExecute(std::dynamic_pointer_cast<Player>(client), model);
  }
};

// One call on the pool: the player first, then the received arguments.
class RpcWorkParameter {
 public:
  RpcWorkParameter(std::shared_ptr<NetPlayer> client, std::shared_ptr<Net::Share::IRPCMethod> method,
                   Net::Array<Net::Object> pars)
      : client(std::move(client)), method(std::move(method)), pars(std::move(pars)) {}

  std::shared_ptr<NetPlayer> client;
  std::shared_ptr<Net::Share::IRPCMethod> method;
  Net::Array<Net::Object> pars;

  void RpcWorkCallback(const Net::Object&) { Invoke(); }
  void Invoke();
};

// The player first, then `pars`, as one argument array.
Net::Array<Net::Object> WithPlayer(const std::shared_ptr<NetPlayer>& client, const Net::Array<Net::Object>& pars);

// The server's per-entry step and warnings, shared by the server and its
// typed adapter.
void RunServerEntries(ServerCore& server, const Net::Share::RpcEntries& methods,
                      const std::shared_ptr<NetPlayer>& client, const Net::Share::RPCModel& model);
void LogServerRpcWarning(int32_t log, const std::shared_ptr<NetPlayer>& client, const Net::Share::RPCModel& model);

// The typed adapter on the server: registration and removal are the base's
// (typed entries); execution is the server's step. Install it with
// server.AddAdapter(std::make_shared<CallSiteRpcAdapter<Player>>(server));
// installed before Start it also registers the server's own methods. The
// server must outlive it.
template <class Player>
class CallSiteRpcAdapter : public Net::Share::CallSiteRpcAdapter, public IRPCAdapter<Player> {
 public:
  explicit CallSiteRpcAdapter(ServerCore& server);

  void AddRpcHandle(const Net::Object& target, bool append, const SyncVarCollect& onSyncVarCollect) override {
    Net::Share::CallSiteRpcAdapter::AddRpcHandle(target, append, onSyncVarCollect);
  }
  void OnRpcExecute(std::shared_ptr<Player> client, const Net::Share::RPCModel& model) override {
    Net::Share::RpcHelper::Invoke(
        *handle, client, model,
        [this](const Net::Share::RpcEntries& m, const Net::Share::NetPlayerPtr& c, const Net::Share::RPCModel& r) {
          RunServerEntries(*server_, m, c, r);
        },
        [](int32_t log, const Net::Share::NetPlayerPtr& c, const Net::Share::RPCModel& r) {
          LogServerRpcWarning(log, c, r);
        });
  }
  void OnRpcExecute(const Net::Share::RPCModel& model) override { OnRpcExecute(nullptr, model); }
  void RemoveRpc(const Net::Object& target) override { Net::Share::CallSiteRpcAdapter::RemoveRpc(target); }

 private:
  ServerCore* server_;
};

template <class Player>
CallSiteRpcAdapter<Player>::CallSiteRpcAdapter(ServerCore& server)
    : Net::Share::CallSiteRpcAdapter(server), server_(&server) {}

}  // namespace Net::Server
