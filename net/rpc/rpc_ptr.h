#pragma once
// Typed invokers: one object per marked method, made once when a type's
// member list is built, unbound, and given each entry's target at call
// time. The arity forms call MethodInfo::Call (the first n arguments, extras
// ignored; fewer is IndexOutOfRangeError, a wrong type InvalidCastError, null
// for a value kind NullReferenceError); methods with a result go through the
// strict reflective Invoke (RPCPTRMethod).
//
// No delegate types exist for signatures known only at run time:
// GetActionType() is null and SetPtr keeps nothing.
//
// RPCMethodPtr is the typed adapter's entry and RPCDataPtr its queued
// invocation.

#include <any>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "net/rpc/rpc_method.h"

namespace Net::Share {

class RPCPTR {
 public:
  virtual ~RPCPTR() = default;
  uint8_t cmd = 0;
  const MethodInfo* method = nullptr;
  virtual const Type* GetActionType() const { return nullptr; }
  virtual void SetPtr(const std::any& /*ptr*/) {}
  virtual void Invoke(const Net::Object& /*target*/, std::span<const Net::Object> /*pars*/) {}
};

// No parameters, no result: the arguments are ignored.
class RPCPTRNull : public RPCPTR {
 public:
  void Invoke(const Net::Object& target, std::span<const Net::Object> pars) override;
};

// N parameters (1 to 11), no result.
template <int N>
class RPCPTRN : public RPCPTR {
  static_assert(N >= 1 && N <= 11, "typed invokers serve 1 to 11 parameters");

 public:
  static constexpr int kArity = N;
  void Invoke(const Net::Object& target, std::span<const Net::Object> pars) override {
    if (method != nullptr) method->Call(target, pars);
  }
};

// Any method with a result: the strict call (a count mismatch is
// TargetParameterCountError).
class RPCPTRMethod : public RPCPTR {
 public:
  void Invoke(const Net::Object& target, std::span<const Net::Object> pars) override;
};

// The invoker of `method` with its mark's `cmd`. A method without a result
// and with more than 11 parameters is refused (ArgumentError naming it).
std::shared_ptr<RPCPTR> MakeRPCPTR(const MethodInfo& method, uint8_t cmd);

// The typed queued invocation: RPCData's fields and texts, run through the
// invoker.
class RPCDataPtr : public RPCData {
 public:
  RPCDataPtr() = default;
  RPCDataPtr(Net::Object target, const MethodInfo* method, std::shared_ptr<RPCPTR> ptr, Net::Array<Net::Object> pars);

  std::shared_ptr<RPCPTR> ptr;

  // Runs the invoker on the target when it is set.
  void Invoke() override;
};

class RPCMethodPtr : public IRPCMethod {
 public:
  RPCMethodPtr(Net::Object target, const MethodInfo* method, uint8_t cmd, std::shared_ptr<RPCPTR> ptr);

  uint8_t cmd() const override { return cmd_; }
  void cmd(uint8_t value) override { cmd_ = value; }
  const Net::Object& target() const override { return target_; }
  void target(Net::Object value) override { target_ = std::move(value); }
  const MethodInfo* method() const override { return method_; }
  void method(const MethodInfo* value) override { method_ = value; }
  const std::shared_ptr<RPCPTR>& ptr() const noexcept { return ptr_; }
  void Invoke(std::span<const Net::Object> pars) override;
  void Invoke() { Invoke(std::span<const Net::Object>()); }
  std::shared_ptr<Client::IRPCData> MakeData(const Net::Array<Net::Object>& pars) const override;

 private:
  Net::Object target_;
  const MethodInfo* method_ = nullptr;
  uint8_t cmd_ = 0;
  std::shared_ptr<RPCPTR> ptr_;
};

}  // namespace Net::Share
