// ServerCore's RPC side: the tables, registration and removal through the
// hooks, the dispatch by the marks' commands, the adapters, the codec hooks
// and the timer.

#include "server/server_rpc.h"

#include <exception>
#include <span>
#include <string>
#include <typeinfo>

#include "platform/core/errors.h"
#include "platform/reflection/registry.h"
#include "platform/text/format.h"
#include "platform/threading/thread_pool.h"
#include "runtime/buffers/segment_guard.h"
#include "runtime/logging/n_debug.h"
#include "runtime/threading/thread_manager.h"
#include "serialize/net_cmd.h"
#include "serialize/net_convert.h"
#include "serialize/net_convert_fast2.h"
#include "server/server_core.h"

namespace Net::Server {

using Net::Share::NetCmd;
using Net::Share::RPCModel;

namespace {

// Borrows the array's storage, so the array has to outlive the call that uses the view. A null
// array becomes an empty view, which lets an RPC without parameters go through the same path.
std::span<const Net::Object> Span(const Net::Array<Net::Object>& pars) {
  if (pars.IsNull()) return {};
  return std::span<const Net::Object>(pars.data(), static_cast<size_t>(pars.Length()));
}

template <class T>
std::shared_ptr<T> CastAdapter(const std::shared_ptr<Net::Adapter::IAdapter>& adapter) {
  // The cast also gives null for a null adapter, so passing none throws as well as passing the
  // wrong kind. Callers cast before they touch a hook, which leaves the previous adapter in force
  // on failure.
  auto typed = std::dynamic_pointer_cast<T>(adapter);
  if (!typed) throw Net::InvalidCastError("Specified cast is not valid.");
  return typed;
}

}  // namespace

// ---- RpcWorkParameter ----

Net::Array<Net::Object> WithPlayer(const std::shared_ptr<NetPlayer>& client, const Net::Array<Net::Object>& pars) {
  // Null parameters count as none, so the result then holds just the player.
  const int32_t n = pars.IsNull() ? 0 : pars.Length();
  Net::Array<Net::Object> all(n + 1);
  // Slot 0 belongs to the caller even when there is none: (a, b) becomes (player, a, b), or
  // (empty, a, b) without a client. Leaving it out would shift each argument by one.
  all[0] = client ? client->Boxed() : Net::Object();
  for (int32_t i = 0; i < n; ++i) all[i + 1] = pars[i];
  return all;
}

void RpcWorkParameter::Invoke() {
  if (!method) return;
  // Kept in a named local because the span points into it for the whole call.
  const Net::Array<Net::Object> all = WithPlayer(client, pars);
  method->Invoke(Span(all));
}

// ---- the per-entry step ----

void ServerCore::LogMethodError(const Net::Share::IRPCMethod& method, const RPCModel& model,
                                const std::exception_ptr& error) {
  // An entry may have no reflected method; the log line then has an empty signature.
  const Net::MethodInfo* m = method.method();
  Net::NDebug::LogError(Net::Format("方法:{0} {1} 详细信息:{2}", m != nullptr ? m->SignatureText() : std::string(),
                                    model.ToString(), Net::ExceptionText(error)));
}

// Runs the entries found for one call, where the command in each entry's mark, not the one in the
// model, decides the thread and whether the player is passed. Each entry has its own try block, so
// one that throws is logged and the rest still run. A task run later needs a try block of its own,
// since this loop has long moved on by then.
void RunServerEntries(ServerCore& server, const Net::Share::RpcEntries& methods,
                      const std::shared_ptr<NetPlayer>& client, const RPCModel& model) {
  for (const auto& entry : methods) {
    if (!entry) continue;
    switch (entry->cmd()) {
      // Runs at once on the calling thread, with the player as first argument.
      case NetCmd::SafeCall:
        try {
          server.InvokeSafeMethod(client, *entry, model.pars);
        } catch (...) {
          ServerCore::LogMethodError(*entry, model, std::current_exception());
        }
        break;
      // Posted to the pool, so it may run after this function has returned and beside later
      // entries of the loop. The task holds the work item and its own copy of the model, because
      // the model reference is valid only during this call.
      case NetCmd::SafeCallAsync: {
        auto work = std::make_shared<RpcWorkParameter>(client, entry, model.pars);
        RPCModel record = model;
        server.Pool().Post([work, record] {
          try {
            work->RpcWorkCallback(Net::Object());
          } catch (...) {
            ServerCore::LogMethodError(*work->method, record, std::current_exception());
          }
        });
        break;
      }
      // Handed to the timer with zero delay, so it runs on whichever thread drives the timer and
      // not inside this loop. Entry, model and player are captured by value; the server is a plain
      // pointer and must outlive the pending event.
      case NetCmd::SingleCall: {
        ServerCore* s = &server;
        auto keep = entry;
        RPCModel record = model;
        std::shared_ptr<NetPlayer> player = client;
        server.Timer().AddEvent(0.0f, [s, keep, record, player] {
          try {
            s->InvokeSafeMethod(player, *keep, record.pars);
          } catch (...) {
            ServerCore::LogMethodError(*keep, record, std::current_exception());
          }
        });
        break;
      }
      // Any other command calls the method directly with the sent parameters alone. A method
      // taking (int) fits here, while one taking (player, int) needs one of the marks above.
      default:
        try {
          entry->Invoke(Span(model.pars));
        } catch (...) {
          ServerCore::LogMethodError(*entry, model, std::current_exception());
        }
        break;
    }
  }
}

void LogServerRpcWarning(int32_t log, const std::shared_ptr<NetPlayer>& client, const RPCModel& model) {
  // The warning can be raised without a client, in which case the name is left blank.
  const std::string who = client ? client->ToString() : std::string();
  // The code tells how the call was addressed: 0 reports its hash, 1 its function name, 2 the
  // whole model. Any other code logs nothing.
  switch (log) {
    case 0:
      Net::NDebug::LogWarning(Net::Format(
          "{0} [mask:{1}]的远程方法未被收集!请定义[Rpc(hash = {2})] void xx方法和参数, 并使用server.AddRpc方法收集rpc方法!",
          who, model.methodHash, model.methodHash));
      break;
    case 1:
      Net::NDebug::LogWarning(
          Net::Format("{0} {1}的远程方法未被收集!请定义[Rpc]void {2}方法和参数, 并使用server.AddRpc方法收集rpc方法!",
                      who, model.func.value_or(""), model.func.value_or("")));
      break;
    case 2:
      Net::NDebug::LogWarning(
          Net::Format("{0} {1}的远程方法未被收集!请定义[Rpc]void xx方法和参数, 并使用server.AddRpc方法收集rpc方法!",
                      who, model.ToString()));
      break;
    default:
      break;
  }
}

// ---- ServerCore: executors ----

Net::Executor& ServerCore::Pool() { return executor != nullptr ? *executor : Net::ThreadPool::Instance(); }

// Binds to the shared timer on first use and keeps it. A timerEvent assigned before that is used
// instead, which decides where SingleCall entries and the loop events run.
Net::TimerEvent& ServerCore::Timer() {
  if (!timerEvent) timerEvent = Net::ThreadManager::Event();
  return *timerEvent;
}

uint32_t ServerCore::RpcTick() const { return Tick().NowMs(); }

// ---- registration ----

void ServerCore::AddRpc(const Net::Object& target, bool append, const Net::Share::SyncVarCollect& onSyncVarCollect) {
  AddRpcHandle(target, append, onSyncVarCollect);
}

// Shorthand for registering without append and without a sync variable callback.
void ServerCore::AddRpcHandle(const Net::Object& target) { AddRpcHandle(target, false, {}); }

void ServerCore::AddRpcHandle(const Net::Object& target, bool append,
                              const Net::Share::SyncVarCollect& onSyncVarCollect) {
  // The built-in step is bound only when the hook is empty, so an adapter installed earlier keeps
  // its place, and one installed later overwrites the default. Removal and execution follow the
  // same pattern.
  if (!OnAddRpcHandle) OnAddRpcHandle = AddRpcHook(this, &ServerCore::AddRpcInternal);
  OnAddRpcHandle(target, append, onSyncVarCollect);
}

void ServerCore::AddRpcInternal(const Net::Object& target, bool append,
                                const Net::Share::SyncVarCollect& onSyncVarCollect) {
  // RpcHelper takes the server's RPC lock (not SyncRoot).
  Net::Share::RpcHelper::AddRpc(*this, target, append, onSyncVarCollect);
}

void ServerCore::RemoveRpc(const Net::Object& target) {
  // Removal has to go to whoever did the registration, which is why the RPC adapter replaces this
  // hook together with the other two.
  if (!OnRemoveRpc) OnRemoveRpc = RemoveRpcHook(this, &ServerCore::RemoveRpcInternal);
  OnRemoveRpc(target);
}

void ServerCore::RemoveRpcInternal(const Net::Object& target) { Net::Share::RpcHelper::RemoveRpc(*this, target); }

// Registers the server's own RPC methods under its run-time type. A constructor must not call this
// for a derived class, because typeid there still gives the class under construction. The
// dynamic_cast to void yields the start of the complete object, which is the address that matches
// this type.
void ServerCore::RegisterSelf() {
  const Net::Type* type = Net::Registry::Find(typeid(*this));
  // A server type without reflection data has nothing to register, so this is a silent no-op.
  if (type == nullptr) return;
  // Non-owning: the tables must not keep the server alive.
  Net::Object self =
      Net::Object::FromStorage(type, std::shared_ptr<void>(std::shared_ptr<void>(), dynamic_cast<void*>(this)));
  AddRpc(self, true);
}

// ---- execution ----

void ServerCore::OnRpcExecute(const PlayerPtr& client, const RPCModel& model) {
  // Calls arrive here first and pass through the hook, so an RPC adapter can take over lookup and
  // dispatch altogether.
  if (!OnRPCExecute) OnRPCExecute = RpcExecuteHook(this, &ServerCore::OnRpcExecuteInternal);
  OnRPCExecute(client, model);
}

void ServerCore::OnRpcExecuteInternal(const PlayerPtr& client, const RPCModel& model) {
  // The lookup reports back through two callbacks: entries found go to AddRpcWorkQueue, which runs
  // them according to their marks, and a failed lookup goes to RpcLog with its code.
  Net::Share::RpcHelper::Invoke(
      *this, client, model,
      [this](const Net::Share::RpcEntries& m, const Net::Share::NetPlayerPtr& c, const RPCModel& r) {
        AddRpcWorkQueue(m, c, r);
      },
      [this](int32_t log, const Net::Share::NetPlayerPtr& c, const RPCModel& r) { RpcLog(log, c, r); });
}

void ServerCore::AddRpcWorkQueue(const Net::Share::RpcEntries& methods, const PlayerPtr& client,
                                 const RPCModel& model) {
  RunServerEntries(*this, methods, client, model);
}

// Shared by SafeCall and SingleCall. It does not catch anything; RunServerEntries wraps it in a
// try block and logs.
void ServerCore::InvokeSafeMethod(const PlayerPtr& client, Net::Share::IRPCMethod& method,
                                  const Net::Array<Net::Object>& pars) {
  const Net::Array<Net::Object> all = WithPlayer(client, pars);
  method.Invoke(Span(all));
}

void ServerCore::RpcLog(int32_t log, const PlayerPtr& client, const RPCModel& model) {
  LogServerRpcWarning(log, client, model);
}

// ---- adapters ----

void ServerCore::AddAdapter(const std::shared_ptr<Net::Adapter::IAdapter>& adapter) {
  using Net::Adapter::AdapterType;
  // The order matters for an adapter that implements several interfaces: the first match wins and
  // the others are not installed. One that both serializes and packs is installed as a serializer;
  // use the overload with an explicit type for the other role.
  if (std::dynamic_pointer_cast<Net::Adapter::ISerializeAdapter>(adapter))
    return AddAdapter(AdapterType::Serialize, adapter);
  if (std::dynamic_pointer_cast<IServerRpcAdapter>(adapter)) return AddAdapter(AdapterType::RPC, adapter);
  if (std::dynamic_pointer_cast<Net::Adapter::IPackageAdapter>(adapter))
    return AddAdapter(AdapterType::Package, adapter);
  // Also reached with a null adapter, since each cast above then gives null.
  throw Net::ArgumentError("无法识别的适配器!， 注意: IRPCAdapter<Player>是服务器的RPC适配器，IRPCAdapter是客户端适配器！");
}

void ServerCore::AddAdapter(Net::Adapter::AdapterType type, const std::shared_ptr<Net::Adapter::IAdapter>& adapter) {
  using Net::Adapter::AdapterType;
  switch (type) {
    case AdapterType::Package:
      PackageAdapter = CastAdapter<Net::Adapter::IPackageAdapter>(adapter);
      break;
    case AdapterType::RPC: {
      // All three hooks are replaced together, so registration, lookup and removal work on the
      // same tables. Targets registered before the switch are not carried over by this code, so
      // the adapter belongs in place before AddRpc.
      auto r = CastAdapter<IServerRpcAdapter>(adapter);
      OnAddRpcHandle = AddRpcHook(r, &IServerRpcAdapter::AddRpcHandle);
      OnRPCExecute = RpcExecuteHook(r, &IServerRpcAdapter::OnRpcExecuteCore);
      OnRemoveRpc = RemoveRpcHook(r, &IServerRpcAdapter::RemoveRpc);
      break;
    }
    case AdapterType::Serialize: {
      auto s = CastAdapter<Net::Adapter::ISerializeAdapter>(adapter);
      OnSerializeRPC = SerializeRpcHook(s, &Net::Adapter::ISerializeAdapter::OnSerializeRpc);
      OnDeserializeRPC = DeserializeRpcHook(s, &Net::Adapter::ISerializeAdapter::OnDeserializeRpc);
      OnSerializeOPT = SerializeOptHook(s, &Net::Adapter::ISerializeAdapter::OnSerializeOpt);
      OnDeserializeOPT = DeserializeOptHook(s, &Net::Adapter::ISerializeAdapter::OnDeserializeOpt);
      // Moved last, because the four hooks above are built from the same pointer and would get
      // null after the move.
      SerializeAdapter = std::move(s);
      break;
    }
    // A type without a case here leaves the hooks and adapters as they are.
    default:
      break;
  }
}

// ---- codec hooks ----

Net::Array<uint8_t> ServerCore::OnSerializeRpc(const RPCModel& model) {
  // Unlike the RPC hooks, the codec hooks stay empty until an adapter fills them; the built-in
  // codec is chosen at each call. The other three codec methods do the same.
  return OnSerializeRPC ? OnSerializeRPC(model) : OnSerializeRpcInternal(model);
}
Net::Share::FuncData ServerCore::OnDeserializeRpc(const Net::Array<uint8_t>& buffer, int32_t index, int32_t count) {
  return OnDeserializeRPC ? OnDeserializeRPC(buffer, index, count) : OnDeserializeRpcInternal(buffer, index, count);
}
Net::Array<uint8_t> ServerCore::OnSerializeOpt(const Net::Share::OperationList& list) {
  return OnSerializeOPT ? OnSerializeOPT(list) : OnSerializeOptInternal(list);
}
Net::Share::OperationList ServerCore::OnDeserializeOpt(const Net::Array<uint8_t>& buffer, int32_t index,
                                                       int32_t count) {
  return OnDeserializeOPT ? OnDeserializeOPT(buffer, index, count) : OnDeserializeOptInternal(buffer, index, count);
}
Net::Array<uint8_t> ServerCore::OnSerializeRpcInternal(const RPCModel& model) {
  return Net::Serialize::NetConvert::Serialize(model, nullptr, false);
}
Net::Share::FuncData ServerCore::OnDeserializeRpcInternal(const Net::Array<uint8_t>& buffer, int32_t index,
                                                          int32_t count) {
  return Net::Serialize::NetConvert::Deserialize(buffer, index, count, false);
}
Net::Array<uint8_t> ServerCore::OnSerializeOptInternal(const Net::Share::OperationList& list) {
  // A failed encode leaves Count 0: an empty payload.
  Net::System::SegmentGuard segment(Net::Serialize::NetConvertFast2::SerializeObject(list));
  // The array is produced while the guard still holds the segment, which it lets go on return.
  return segment->ToArray(false, false);
}
Net::Share::OperationList ServerCore::OnDeserializeOptInternal(const Net::Array<uint8_t>& buffer, int32_t index,
                                                               int32_t count) {
  return Net::Serialize::NetConvertFast2::DeserializeObject<Net::Share::OperationList>(
      Net::System::UnpooledSegment(buffer, index, count), true);
}

// ---- timer ----

void ServerCore::AddLoopEvent() {
  // Both events keep the returned handle in a member and pass their handler's result back to the
  // timer. The intervals differ in type, float here and int32_t below, which can select different
  // overloads, so keep the type when changing a value. The lambdas hold a plain this, so the
  // events must not outlive the server.
  trafficEvent_ = Timer().AddEvent(std::string("DataTrafficHandler"), 1.0f, [this] { return DataTrafficHandler(); });
  onlineEvent_ =
      Timer().AddEvent(std::string("CheckOnLinePlayers"), int32_t{600000}, [this] { return CheckOnLinePlayers(); });
}

}  // namespace Net::Server
