#pragma once
// Binds built at run time from a type's description: the same members, bit
// positions, presence tests and member binds as the generated source, and
// the same bytes. They work on boxed values through the registry, so they
// need no compiler; Fast2BuildMethod::DynamicBuild registers them.
//
// DynamicBinds::Make builds the type, array and list binds of each type and
// links every member to its bind: one made in the same call, else the bind
// NetConvertFast2 has registered for the member's type, else one from its
// BindTypes. What cannot be linked is reported as a problem, one line each
// (a member whose type has no bind, a user collection or a MyDictionary,
// which the registry cannot walk).
//
// Binds hold no state after Make and may run on any number of threads.

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/reflection/registry.h"
#include "serialize/binds/iserialize.h"

namespace Net::Serialize {

class DynamicBind;

struct DynamicBinds {
  struct Entry {
    const Net::Type* type = nullptr;  // T, T[] or List<T>
    std::string name;                 // the generated bind's name
    std::shared_ptr<ISerialize<>> bind;
    DynamicBind* impl = nullptr;  // the same bind, for Make
  };
  std::vector<Entry> binds;           // per type: T, T[], List<T>
  std::vector<std::string> problems;  // empty when every member is linked

  static DynamicBinds Make(std::span<const Net::Type* const> types);
  // The bind of T (or T[], List<T>) made here; null when none.
  std::shared_ptr<ISerialize<>> Find(const Net::Type* type) const;
};

}  // namespace Net::Serialize
