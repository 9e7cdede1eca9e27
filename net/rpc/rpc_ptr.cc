#include "net/rpc/rpc_ptr.h"

#include <utility>

#include "platform/core/errors.h"
#include "platform/reflection/registry.h"
#include "platform/text/format.h"

namespace Net::Share {

namespace {

template <int... I>
std::shared_ptr<RPCPTR> MakeArity(int n, std::integer_sequence<int, I...>) {
  std::shared_ptr<RPCPTR> out;
  (void)((n == I + 1 ? (out = std::make_shared<RPCPTRN<I + 1>>(), true) : false) || ...);
  return out;
}

std::span<const Net::Object> View(const Net::Array<Net::Object>& pars) {
  if (pars.IsNull()) return {};
  return std::span<const Net::Object>(pars.data(), static_cast<size_t>(pars.Length()));
}

}  // namespace

void RPCPTRNull::Invoke(const Net::Object& target, std::span<const Net::Object>) {
  if (method != nullptr) method->Call(target, std::span<const Net::Object>());
}

void RPCPTRMethod::Invoke(const Net::Object& target, std::span<const Net::Object> pars) {
  if (method != nullptr) method->Invoke(target, pars);
}

std::shared_ptr<RPCPTR> MakeRPCPTR(const MethodInfo& method, uint8_t cmd) {
  const Type* result = method.ReturnType();
  std::shared_ptr<RPCPTR> ptr;
  if (result != nullptr && !result->IsVoid()) {
    ptr = std::make_shared<RPCPTRMethod>();
  } else if (method.ParameterCount() == 0) {
    ptr = std::make_shared<RPCPTRNull>();
  } else {
    ptr = MakeArity(method.ParameterCount(), std::make_integer_sequence<int, 11>());
    if (!ptr) {
      throw ArgumentError(Format("{0}: typed invokers serve at most 11 parameters.", method.SignatureText()));
    }
  }
  ptr->method = &method;
  ptr->cmd = cmd;
  return ptr;
}

RPCDataPtr::RPCDataPtr(Net::Object target_, const MethodInfo* method_, std::shared_ptr<RPCPTR> ptr_,
                       Net::Array<Net::Object> pars_)
    : RPCData(std::move(target_), method_, std::move(pars_)), ptr(std::move(ptr_)) {}

void RPCDataPtr::Invoke() {
  if (ptr) ptr->Invoke(target, View(pars));
}

RPCMethodPtr::RPCMethodPtr(Net::Object target, const MethodInfo* method, uint8_t cmd, std::shared_ptr<RPCPTR> ptr)
    : target_(std::move(target)), method_(method), cmd_(cmd), ptr_(std::move(ptr)) {}

void RPCMethodPtr::Invoke(std::span<const Net::Object> pars) {
  if (ptr_) ptr_->Invoke(target_, pars);
}

std::shared_ptr<Client::IRPCData> RPCMethodPtr::MakeData(const Net::Array<Net::Object>& pars) const {
  return std::make_shared<RPCDataPtr>(target_, method_, ptr_, pars);
}

}  // namespace Net::Share
