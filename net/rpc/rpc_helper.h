#pragma once
// RpcHelper: registration, removal and dispatch over an IRpcHandler's
// tables, shared by the client, the server and its players.
//
// Registration lists a type's members once per handler (methods, then
// properties, then fields, as the registry orders them) and keeps those
// with an RPC mark. A target is checked as a whole before anything is
// added, so a refused registration leaves nothing behind. Names are keyed
// by the name itself and targets by identity.
//
// Dispatch finds the body under the lock, serves the waiting calls, copies
// the entries in table order and hands them to the per-method step after
// releasing the lock, so a method run inline may register or remove.

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "net/rpc/rpc_handler.h"
#include "platform/core/delegate.h"

namespace Net::Server {
class NetPlayer;
}

namespace Net::Share {

using NetPlayerPtr = std::shared_ptr<Net::Server::NetPlayer>;
using RpcEntries = std::vector<std::shared_ptr<IRPCMethod>>;
using SyncVarCollect = Net::Delegate<void(const std::shared_ptr<SyncVarInfo>&)>;

class RpcHelper {
 public:
  using MemberAction = std::function<void(const MethodInfo&, MemberData&)>;
  using EntryMaker = std::function<std::shared_ptr<IRPCMethod>(const Net::Object& target, const MemberData&)>;
  using InvokeAction = std::function<void(const RpcEntries&, const NetPlayerPtr&, const RPCModel&)>;
  using LogAction = std::function<void(int32_t, const NetPlayerPtr&, const RPCModel&)>;

  // Scans the target's own type.
  static void AddRpc(IRpcHandler& handle, const Net::Object& target, bool append,
                     const SyncVarCollect& onSyncVarCollect);
  // Scans `type` with built-in entries.
  static void AddRpc(IRpcHandler& handle, const Net::Object& target, const Type* type, bool append,
                     const SyncVarCollect& onSyncVarCollect);
  // The general form: `action` runs once per marked method while the type's
  // list is built; `func` makes one target's entry.
  static void AddRpc(IRpcHandler& handle, const Net::Object& target, const Type* type, bool append,
                     const SyncVarCollect& onSyncVarCollect, const MemberAction& action, const EntryMaker& func);
  static void RemoveRpc(IRpcHandler& handle, const Net::Object& target);
  static void Invoke(IRpcHandler& handle, const NetPlayerPtr& client, const RPCModel& model, const InvokeAction& action,
                     const LogAction& log);

  // The per-method step shared by the client and the typed adapter: a
  // command-10 entry runs here (a failure is logged and the next entry goes
  // on), any other becomes its own queued invocation on `queue`.
  static void RunOrQueue(const RpcEntries& methods, const RPCModel& model, RpcDataQueue& queue);
  // The invocation step's two failure texts, by the method's simple name.
  static void LogInvokeError(const std::string& method, const std::exception_ptr& error);
  // The dispatch's three warnings (0: no body for the hash, 1: none for the
  // name, 2: a body without targets).
  static void LogWarning(int32_t log, const RPCModel& model);

  // The body under a name or a hash, created when absent (under the lock).
  static std::shared_ptr<RPCMethodBody> GetOrAddBody(IRpcHandler& handle, const std::string& name);
  static std::shared_ptr<RPCMethodBody> GetOrAddBody(IRpcHandler& handle, uint16_t hash);

 private:
  static std::shared_ptr<const std::vector<MemberData>> Members(IRpcHandler& handle, const Type* type,
                                                                const MemberAction& action);
};

}  // namespace Net::Share
