#include "runtime/util/type_extend.h"

#include <algorithm>

#include "platform/core/errors.h"

namespace Net::Helper {

const Type* TypeExtend::GetArrayItemType(const Type* type) {
  if (type == nullptr) return nullptr;
  for (const Type* i : type->Interfaces())
    if (!i->GenericArguments().empty()) return i->GenericArguments().front();
  return nullptr;
}

std::vector<const Type*> TypeExtend::GetInterfaceGenericTypeArguments(const Type* type) {
  if (type != nullptr) {
    for (const Type* i : type->Interfaces())
      if (!i->GenericArguments().empty()) return i->GenericArguments();
  }
  throw GeneralError("获取接口失败!");
}

bool TypeExtend::IsInterfaceType(const Type* type, const Type* interfaceType) {
  if (type == nullptr || interfaceType == nullptr) return false;
  const auto& all = type->Interfaces();
  return std::find(all.begin(), all.end(), interfaceType) != all.end();
}

}  // namespace Net::Helper
