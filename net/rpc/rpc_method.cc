#include "net/rpc/rpc_method.h"

#include "platform/reflection/registry.h"
#include "platform/text/format.h"

namespace Net::Share {

RPCData::RPCData(Net::Object target_, const MethodInfo* method_, Net::Array<Net::Object> pars_)
    : name(method_ != nullptr ? method_->SignatureText() : std::string()),
      target(std::move(target_)),
      method(method_),
      pars(std::move(pars_)) {}

void RPCData::Invoke() {
  if (method == nullptr) return;
  if (pars.IsNull()) {
    method->Invoke(target, std::span<const Net::Object>());
  } else {
    method->Invoke(target, std::span<const Net::Object>(pars.data(), static_cast<size_t>(pars.Length())));
  }
}

std::string RPCData::MethodName() const { return method != nullptr ? method->Name() : std::string(); }

std::string RPCData::TargetTypeName() const {
  const Type* t = target.GetType();
  return t != nullptr ? t->FullName() : std::string();
}

std::string RPCData::ToString() const { return Format("{0}->{1}", target.ToString(), name); }

RPCMethod::RPCMethod(Net::Object target, const MethodInfo* method) : RPCMethod(std::move(target), method, 0) {}

RPCMethod::RPCMethod(Net::Object target, const MethodInfo* method, uint8_t cmd)
    : name_(method != nullptr ? method->SignatureText() : std::string()),
      target_(std::move(target)),
      method_(method),
      cmd_(cmd) {}

void RPCMethod::method(const MethodInfo* value) {
  method_ = value;
  name_ = value != nullptr ? value->SignatureText() : std::string();
}

void RPCMethod::Invoke(std::span<const Net::Object> pars) {
  if (method_ != nullptr) method_->Invoke(target_, pars);
}

std::shared_ptr<Client::IRPCData> RPCMethod::MakeData(const Net::Array<Net::Object>& pars) const {
  auto data = std::make_shared<RPCData>(target_, method_, pars);
  data->name = name_;
  return data;
}

std::string MemberData::ToString() const {
  if (auto m = Method()) return m->ToString();
  if (auto p = std::get_if<const MemberInfo*>(&member); p != nullptr && *p != nullptr) return (*p)->ToString();
  return {};
}

void RPCModelTask::Complete(const RPCModel& reply) {
  model_ = reply;
  if (!model_.buffer.IsNull()) model_.Flush();  // the frame buffer is reused
  completed_.store(true, std::memory_order_release);
}

std::string RPCModelTask::ToString() const {
  return Format("IsCompleted:{0} intercept:{1} model:{2}", IsCompleted(), intercept, model_.ToString());
}

std::vector<std::shared_ptr<IRPCMethod>> RPCMethodBody::Entries() const {
  std::vector<std::shared_ptr<IRPCMethod>> out;
  out.reserve(static_cast<size_t>(RpcDict.Count()));
  for (auto it = RpcDict.begin(); it != RpcDict.end(); ++it) out.push_back(it->value);
  return out;
}

}  // namespace Net::Share
