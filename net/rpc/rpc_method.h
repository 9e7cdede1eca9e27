#pragma once
// The registry's records: one registered method of one target
// (IRPCMethod, built-in RPCMethod), one queued invocation (RPCData), the
// members of a type that carry marks (MemberData), a pending call
// (RPCModelTask) and everything registered under one name or hash
// (RPCMethodBody).
//
// Targets are boxed Net::Objects; an entry or a queued invocation keeps its
// target alive (the client's own box is non-owning). Entries are not changed
// once registered, so any thread may run them.

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "collections/my_dictionary.h"
#include "collections/queue_safe.h"
#include "net/client/client_interfaces.h"
#include "net/rpc/rpc_mark.h"
#include "platform/reflection/type.h"
#include "serialize/rpc_model.h"

namespace Net::Share {

class SyncVarInfo;
class RPCPTR;

// One queued invocation of a built-in entry.
class RPCData : public Client::IRPCData {
 public:
  RPCData() = default;
  RPCData(Net::Object target, const MethodInfo* method, Net::Array<Net::Object> pars);

  std::string name;  // the method's signature text
  Net::Object target;
  const MethodInfo* method = nullptr;
  Net::Array<Net::Object> pars;

  // The strict call with `pars` (TargetParameterCountError for a wrong
  // count); nothing without a method.
  void Invoke() override;
  std::string MethodName() const override;
  std::string MethodText() const override { return name; }
  std::string TargetTypeName() const override;
  // "{0}->{1}": target, name.
  std::string ToString() const;
};

// One registered method of one target.
class IRPCMethod {
 public:
  virtual ~IRPCMethod() = default;
  virtual uint8_t cmd() const = 0;
  virtual void cmd(uint8_t value) = 0;
  virtual const Net::Object& target() const = 0;
  virtual void target(Net::Object value) = 0;
  virtual const MethodInfo* method() const = 0;
  virtual void method(const MethodInfo* value) = 0;
  virtual void Invoke(std::span<const Net::Object> pars) = 0;
  // The queued form of this entry with `pars`, so bodies that mix entry
  // kinds dispatch as a whole.
  virtual std::shared_ptr<Client::IRPCData> MakeData(const Net::Array<Net::Object>& pars) const = 0;
};

// The built-in entry: the strict MethodInfo::Invoke.
class RPCMethod : public IRPCMethod {
 public:
  RPCMethod() = default;
  RPCMethod(Net::Object target, const MethodInfo* method);
  RPCMethod(Net::Object target, const MethodInfo* method, uint8_t cmd);

  // The method's signature text ("Void Move(Int32, System.String)").
  const std::string& Name() const noexcept { return name_; }
  uint8_t cmd() const override { return cmd_; }
  void cmd(uint8_t value) override { cmd_ = value; }
  const Net::Object& target() const override { return target_; }
  void target(Net::Object value) override { target_ = std::move(value); }
  const MethodInfo* method() const override { return method_; }
  void method(const MethodInfo* value) override;
  void Invoke(std::span<const Net::Object> pars) override;
  void Invoke() { Invoke(std::span<const Net::Object>()); }
  std::shared_ptr<Client::IRPCData> MakeData(const Net::Array<Net::Object>& pars) const override;
  std::string ToString() const { return name_; }

 private:
  std::string name_;
  Net::Object target_;
  const MethodInfo* method_ = nullptr;
  uint8_t cmd_ = 0;
};

// A marked member of a registered type.
struct MemberData {
  // The method, or the field or property.
  std::variant<const MethodInfo*, const MemberInfo*> member{static_cast<const MethodInfo*>(nullptr)};
  const RPC* rpc = nullptr;
  std::shared_ptr<SyncVarInfo> syncVar;
  std::shared_ptr<RPCPTR> ptr;  // the typed invoker, set by the typed adapter

  const MethodInfo* Method() const noexcept {
    auto p = std::get_if<const MethodInfo*>(&member);
    return p != nullptr ? *p : nullptr;
  }
  // "{0}" of the member.
  std::string ToString() const;
};

// One target's clone of a synchronized-variable template.
struct SyncVarClone {
  const SyncVarInfo* source = nullptr;  // the template
  std::shared_ptr<SyncVarInfo> info;
};

struct MemberDataList {
  std::shared_ptr<const std::vector<MemberData>> members;
  // The target's synchronized variables, as registered.
  std::vector<SyncVarClone> syncVars;
};

// A call waiting for its reply.
class RPCModelTask {
 public:
  // Set after `model` is written (release), read with acquire.
  bool IsCompleted() const noexcept { return completed_.load(std::memory_order_acquire); }
  // Writes the reply and then marks the task completed.
  void Complete(const RPCModel& reply);
  const RPCModel& model() const noexcept { return model_; }
  bool intercept = false;
  // The deadline on the 32-bit millisecond tick.
  uint32_t timeout = 0;
  // now - deadline >= 0.
  bool Reached(uint32_t now) const noexcept { return static_cast<int32_t>(now - timeout) >= 0; }
  // now - deadline > 0.
  bool Passed(uint32_t now) const noexcept { return static_cast<int32_t>(now - timeout) > 0; }
  // "IsCompleted:{0} intercept:{1} model:{2}".
  std::string ToString() const;

 private:
  std::atomic<bool> completed_{false};
  RPCModel model_;
};

// Everything registered under one name or one hash. Created when first
// needed and never taken out of its handler's tables; changed only under
// the handler's RPC lock.
class RPCMethodBody {
 public:
  System::QueueSafe<std::shared_ptr<RPCModelTask>> CallWaitQueue;
  // Targets by identity, in slot order.
  System::MyDictionary<Net::Object, std::shared_ptr<IRPCMethod>> RpcDict;
  int32_t Count() const noexcept { return RpcDict.Count(); }
  // Refuses a target already present (the table's error).
  void Add(const Net::Object& key, std::shared_ptr<IRPCMethod> value) { RpcDict.Add(key, std::move(value)); }
  bool Remove(const Net::Object& target) { return RpcDict.Remove(target); }
  // The entries in table order.
  std::vector<std::shared_ptr<IRPCMethod>> Entries() const;
};

}  // namespace Net::Share
