/*
 * Keeps a handler's RPC tables and dispatches incoming calls through them. Registration lists a
 * type's marked methods and synchronized variables once, makes entries for the target, and files
 * each entry under its method name and, if it has one, its hash. Dispatch finds a body by hash or
 * name, first serves calls waiting for a reply, then hands the entries to an action such as
 * RunOrQueue. Table work happens under the handler's recursive lock, while the action runs after
 * it is released. Removal uses the record that registration left for the target.
 */
#include "net/rpc/rpc_helper.h"

#include <algorithm>
#include <set>
#include <string>

#include "collections/throw_helper.h"
#include "net/rpc/sync_var.h"
#include "platform/core/errors.h"
#include "platform/reflection/registry.h"
#include "platform/text/to_text.h"
#include "runtime/logging/n_debug.h"
#include "serialize/net_cmd.h"

namespace Net::Share {

namespace {

[[noreturn]] void RefuseDuplicate() {
  System::ThrowHelper::ThrowArgumentException(System::ExceptionResource::Argument_AddingDuplicate);
}

}  // namespace

void RpcHelper::AddRpc(IRpcHandler& handle, const Net::Object& target, bool append,
                       const SyncVarCollect& onSyncVarCollect) {
  AddRpc(handle, target, target.GetType(), append, onSyncVarCollect);
}

void RpcHelper::AddRpc(IRpcHandler& handle, const Net::Object& target, const Type* type, bool append,
                       const SyncVarCollect& onSyncVarCollect) {
  AddRpc(handle, target, type, append, onSyncVarCollect, nullptr,
         [](const Net::Object& t, const MemberData& data) -> std::shared_ptr<IRPCMethod> {
           return std::make_shared<RPCMethod>(t, data.Method(), data.rpc->cmd);
         });
}

// The list is cached per type in the handler, even when empty, so the action runs only on the
// first build and a later caller with another action gets the list as it stands. It takes no lock
// itself: AddRpc calls it with the lock held.
std::shared_ptr<const std::vector<MemberData>> RpcHelper::Members(IRpcHandler& handle, const Type* type,
                                                                  const MemberAction& action) {
  std::shared_ptr<const std::vector<MemberData>> list;
  if (handle.MemberInfos().TryGetValue(type, list)) return list;
  auto built = std::make_shared<std::vector<MemberData>>();
  for (const auto& any : type->GetMembers(kAllInstance)) {
    if (any.method != nullptr) {
      const RPC* mark = any.method->GetMark<RPC>();
      if (mark == nullptr) continue;
      MemberData data;
      data.member = any.method;
      data.rpc = mark;
      if (action) action(*any.method, data);
      built->push_back(std::move(data));
    }
    if (any.member != nullptr) {
      MemberData data;
      data.member = any.member;
      SyncVarHelper::InitSyncVar(*any.member, type,
                                 [&](const std::shared_ptr<SyncVarInfo>& info) { data.syncVar = info; });
      // The info is set only if InitSyncVar called back, so members it does not report are left
      // out.
      if (data.syncVar) built->push_back(std::move(data));
    }
  }
  list = built;
  handle.MemberInfos().TryAdd(type, list);
  return list;
}

// Works in stages: check, make entries, clone variables, and only then change the bodies and the
// target record. A refusal or a throwing maker or clone therefore leaves no half-registered
// target; just the cached member list may remain.
void RpcHelper::AddRpc(IRpcHandler& handle, const Net::Object& target, const Type* type, bool append,
                       const SyncVarCollect& onSyncVarCollect, const MemberAction& action, const EntryMaker& func) {
  if (target.IsNull() || type == nullptr) {
    System::ThrowHelper::ThrowArgumentNullException(System::ExceptionArgument::key);
  }
  std::lock_guard<std::recursive_mutex> g(handle.RpcSyncRoot());
  MemberDataList recorded;
  const bool present = handle.RpcTargetHash().TryGetValue(target, recorded);
  // Registering a known target again does nothing unless append is set; with append, only what is
  // missing gets added.
  if (present && !append) return;
  auto list = Members(handle, type, action);

  // Check the whole list first: one name or one hash twice on this target
  // is refused before anything is added.
  std::set<std::string> names;
  // Hash 0 means the method has none, so any number of methods may carry it.
  std::set<uint16_t> hashes;
  for (const auto& data : *list) {
    if (data.rpc == nullptr) continue;
    if (!names.insert(data.Method()->Name()).second) RefuseDuplicate();
    if (data.rpc->hash != 0 && !hashes.insert(data.rpc->hash).second) RefuseDuplicate();
  }
  // Make every entry (a maker may throw) before touching the tables.
  struct Pending {
    const MemberData* data;
    std::shared_ptr<IRPCMethod> entry;
  };
  std::vector<Pending> pending;
  for (const auto& data : *list) {
    if (data.rpc == nullptr) continue;
    pending.push_back({&data, func(target, data)});
  }
  // Clone the variables (a clone may throw) that this target lacks.
  std::vector<SyncVarClone> clones;
  for (const auto& data : *list) {
    if (!data.syncVar) continue;
    const SyncVarInfo* source = data.syncVar.get();
    // Comparing pointers is enough, because the cached list hands out the same source info on
    // every registration of the type.
    if (std::any_of(recorded.syncVars.begin(), recorded.syncVars.end(),
                    [&](const SyncVarClone& c) { return c.source == source; })) {
      continue;
    }
    std::shared_ptr<SyncVarInfo> info = data.syncVar->Clone(target);
    if (!info) {
      const auto* member = std::get<const MemberInfo*>(data.member);
      NDebug::LogWarning(type->FullName() + "." + member->Name() + " holds no synchronized variable: skipped.");
      continue;
    }
    clones.push_back({source, std::move(info)});
  }
  // A body may already hold this target under a name of another of its
  // methods only when it was registered before (append): those stay.
  for (const auto& p : pending) {
    // One entry object is shared by both tables. A method Move with hash 7 is filed under 7 and
    // under "Move", so a call by either reaches the same entry.
    if (p.data->rpc->hash != 0) {
      auto body = GetOrAddBody(handle, p.data->rpc->hash);
      if (!body->RpcDict.ContainsKey(target)) body->Add(target, p.entry);
    }
    auto body = GetOrAddBody(handle, p.data->Method()->Name());
    if (!body->RpcDict.ContainsKey(target)) body->Add(target, p.entry);
  }
  for (const auto& c : clones) {
    if (c.info->id != 0) {
      handle.SyncVarDic().TryAdd(c.info->id, c.info);
    } else if (onSyncVarCollect) {
      onSyncVarCollect.Invoke(c.info);
    }
  }
  if (present) {
    if (!clones.empty()) {
      recorded.syncVars.insert(recorded.syncVars.end(), clones.begin(), clones.end());
      handle.RpcTargetHash().TryAdd(target, recorded);
    }
  } else if (!list->empty()) {
    // A type with neither marked methods nor variables leaves no record, so a later RemoveRpc for
    // it returns early.
    handle.RpcTargetHash().Add(target, MemberDataList{list, std::move(clones)});
  }
}

// An unknown target is ignored. Emptied bodies stay in their tables, so a later call to such a
// method is logged as case 2, not as an unknown hash or name.
void RpcHelper::RemoveRpc(IRpcHandler& handle, const Net::Object& target) {
  std::lock_guard<std::recursive_mutex> g(handle.RpcSyncRoot());
  MemberDataList entry;
  if (!handle.RpcTargetHash().TryGetValue(target, entry)) return;
  handle.RpcTargetHash().Remove(target);
  if (!entry.members) return;
  for (const auto& data : *entry.members) {
    if (data.rpc != nullptr) {
      std::shared_ptr<RPCMethodBody> body;
      if (data.rpc->hash != 0 && handle.RpcHashDic().TryGetValue(data.rpc->hash, body)) body->Remove(target);
      if (handle.RpcDic().TryGetValue(data.Method()->Name(), body)) body->Remove(target);
    }
  }
  // The target's own variables leave the handler's table (an id that
  // another variable has taken since stays).
  for (const auto& c : entry.syncVars) {
    std::shared_ptr<SyncVarInfo> held;
    // The id alone is not enough: the table must still hold this very clone before the id is
    // removed.
    if (c.info->id != 0 && handle.SyncVarDic().TryGetValue(c.info->id, held) && held == c.info) {
      handle.SyncVarDic().Remove(c.info->id);
    }
  }
}

// Also creates a body that has no entries yet. AddRpc calls this with the lock already held, which
// works because the mutex is recursive.
std::shared_ptr<RPCMethodBody> RpcHelper::GetOrAddBody(IRpcHandler& handle, const std::string& name) {
  std::lock_guard<std::recursive_mutex> g(handle.RpcSyncRoot());
  std::shared_ptr<RPCMethodBody> body;
  if (!handle.RpcDic().TryGetValue(name, body)) {
    body = std::make_shared<RPCMethodBody>();
    handle.RpcDic().Add(name, body);
  }
  return body;
}

std::shared_ptr<RPCMethodBody> RpcHelper::GetOrAddBody(IRpcHandler& handle, uint16_t hash) {
  std::lock_guard<std::recursive_mutex> g(handle.RpcSyncRoot());
  std::shared_ptr<RPCMethodBody> body;
  if (!handle.RpcHashDic().TryGetValue(hash, body)) {
    body = std::make_shared<RPCMethodBody>();
    handle.RpcHashDic().Add(hash, body);
  }
  return body;
}

// A nonzero hash decides the lookup alone; the name is not tried if the hash is unknown.
void RpcHelper::Invoke(IRpcHandler& handle, const NetPlayerPtr& client, const RPCModel& model,
                       const InvokeAction& action, const LogAction& log) {
  RpcEntries entries;
  {
    std::lock_guard<std::recursive_mutex> g(handle.RpcSyncRoot());
    std::shared_ptr<RPCMethodBody> body;
    if (model.methodHash != 0) {
      if (!handle.RpcHashDic().TryGetValue(model.methodHash, body)) {
        if (log) log(0, client, model);
        return;
      }
    } else if (!model.func || model.func->empty()) {
      // A model with neither hash nor name is dropped without a log.
      return;
    } else if (!handle.RpcDic().TryGetValue(*model.func, body)) {
      if (log) log(1, client, model);
      return;
    }
    const uint32_t now = handle.RpcTick();
    std::shared_ptr<RPCModelTask> task;
    // Expired calls are discarded and each live one is completed with this model, until an
    // intercepting one ends the dispatch. With expired, plain, intercepting and plain calls
    // queued, the second and third are completed, the fourth stays queued and no entry runs.
    while (body->CallWaitQueue.TryDequeue(task)) {
      if (!task || task->Passed(now)) continue;
      task->Complete(model);
      if (task->intercept) return;
    }
    if (body->Count() == 0) {
      if (log) log(2, client, model);
      return;
    }
    entries = body->Entries();
  }
  // The lock is released by now, so a slow method does not hold up registration on other threads.
  if (action) action(entries, client, model);
}

// ThreadRpc entries run at once on the calling thread; the others are queued with their arguments
// for whoever drains the queue.
void RpcHelper::RunOrQueue(const RpcEntries& methods, const RPCModel& model, RpcDataQueue& queue) {
  for (const auto& entry : methods) {
    if (!entry) continue;
    if (entry->cmd() != NetCmd::ThreadRpc) {
      queue.Enqueue(entry->MakeData(model.pars));
      continue;
    }
    // The catch is per entry, so one failing method does not keep the rest from running.
    try {
      if (model.pars.IsNull()) {
        entry->Invoke(std::span<const Net::Object>());
      } else {
        entry->Invoke(std::span<const Net::Object>(model.pars.data(), static_cast<size_t>(model.pars.Length())));
      }
    } catch (...) {
      const MethodInfo* m = entry->method();
      LogInvokeError(m != nullptr ? m->Name() : std::string(), std::current_exception());
    }
  }
}

// Rethrowing recovers the exception's type, so that a wrong parameter count gets its own message
// and everything else the general one.
void RpcHelper::LogInvokeError(const std::string& method, const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const TargetParameterCountError& e) {
    NDebug::LogError("参数不匹配! 请检查服务器Send或SendRT时的参数是否与" + method +
                     "方法的参数类型一致? 参数类型必须一致性! 详细信息:" + e.FullText());
  } catch (...) {
    NDebug::LogError(method + "方法内部发生错误! 详细信息:" + ExceptionText(std::current_exception()));
  }
}

// Codes come from Invoke: 0 for an unknown hash, 1 for an unknown name, 2 for a body without
// entries. Other values log nothing.
void RpcHelper::LogWarning(int32_t log, const RPCModel& model) {
  switch (log) {
    case 0: {
      const std::string hash = ToText(static_cast<int32_t>(model.methodHash));
      NDebug::LogWarning("[mask:" + hash + "]的远程方法未被收集!请定义[Rpc(hash = " + hash +
                         ")] void xx方法和参数, 并使用client.AddRpc方法收集rpc方法!");
      break;
    }
    case 1: {
      const std::string func = model.func.value_or("");
      NDebug::LogWarning(func + "的远程方法未被收集!请定义[Rpc]void " + func +
                         "方法和参数, 并使用client.AddRpc方法收集rpc方法!");
      break;
    }
    case 2:
      NDebug::LogWarning(model.ToString() +
                         "的远程方法未被收集!请定义[Rpc]void xx方法和参数, 并使用client.AddRpc方法收集rpc方法!");
      break;
    default:
      break;
  }
}

}  // namespace Net::Share
