#pragma once
// TypeExtend: three questions about a type's interfaces.

#include <vector>

#include "platform/reflection/type.h"

namespace Net::Helper {

struct TypeExtend {
  // The first type argument of the first interface that has any; for an
  // array, its element type. Null when none has.
  static const Type* GetArrayItemType(const Type* type);
  // The type arguments of the first interface that has any; GeneralError
  // "获取接口失败!" when none has.
  static std::vector<const Type*> GetInterfaceGenericTypeArguments(const Type* type);
  // Whether interfaceType is among the type's interfaces.
  static bool IsInterfaceType(const Type* type, const Type* interfaceType);
};

}  // namespace Net::Helper
