#pragma once
// AssemblyHelper: types by their peers' text across all loaded code modules,
// with a cache of found names (TypeDict), a bounded set of names not found
// (NotTypes) and a parser for generic names; the source text of type names
// for the bind generator; and the implementations of an interface.
// TypeDict and NotTypes sit under one shared mutex; any thread may look up.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/reflection/registry.h"

namespace Net::Helper {

class AssemblyHelper {
 public:
  // TypeDict[type's text] = type, for names GetType cannot parse. Always kept.
  static void AddFindType(const Type* type);
  // The type of a text, or null (logged "找不到类型:..."); see the .cc for the steps.
  static const Type* GetType(std::string_view typeName);
  // The first module, in load order, that defines that full name; no cache, no parsing, no log.
  static const Type* GetTypeNotOptimized(std::string_view typeName);
  static const Module* GetRunAssembly(std::string_view assemblyName);
  // Every type of every module that implements the interface, in module order.
  static std::vector<const Type*> GetInterfaceTypes(const Type* interfaceType);
  // A new instance (default constructor) of each of GetInterfaceTypes; a
  // type that cannot be made raises its error.
  static std::vector<Object> GetInterfaceInstances(const Type* interfaceType);
  template <typename T>
  static std::vector<std::shared_ptr<T>> GetInterfaceInstances() {
    std::vector<std::shared_ptr<T>> out;
    for (const Object& o : GetInterfaceInstances(TypeOf<T>())) out.push_back(o.To<std::shared_ptr<T>>());
    return out;
  }

  // Source text of a type with caller-chosen wrappers.
  static std::string GetTypeName(const Type* type, std::string_view baseBegin = "", std::string_view baseEnd = "",
                                 std::string_view normalBegin = "", std::string_view normalEnd = "",
                                 std::string_view baseArrayBegin = "", std::string_view baseArrayEnd = "",
                                 std::string_view arrayBegin = "", std::string_view arrayEnd = "",
                                 std::string_view baseGenericBegin = "", std::string_view baseGenericEnd = "",
                                 std::string_view genericBegin = "", std::string_view genericEnd = "");
  // A type text in source notation with angle brackets.
  static std::string GetCodeTypeName(std::string_view fullName);

  // The caches, for tests and diagnostics.
  static bool TypeDictContains(std::string_view name);
  static bool NotTypesContains(std::string_view name);
  static size_t TypeDictCount();
  static size_t NotTypesCount();
  // How many times the modules were searched for a name (steps 3 and 4).
  static uint64_t SearchCount();
};

}  // namespace Net::Helper
