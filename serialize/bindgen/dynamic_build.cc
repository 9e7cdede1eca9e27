// Fast2BuildMethod::DynamicBuild: binds built from the descriptions, no compiler.

#include "platform/core/errors.h"
#include "runtime/logging/n_debug.h"
#include "serialize/bindgen/dynamic_bind.h"
#include "serialize/bindgen/fast2_build_method.h"
#include "serialize/net_convert_fast2.h"

namespace Net::Serialize {

bool Fast2BuildMethod::DynamicBuild(std::span<const Type* const> types) { return DynamicBuild(0, types); }

bool Fast2BuildMethod::DynamicBuild(int32_t compilerOptionsIndex, std::span<const Type* const> types) {
  // The index is only range-checked: nothing after this line reads it, so each accepted value
  // gives the same binds.
  if (compilerOptionsIndex < 0 || compilerOptionsIndex >= static_cast<int32_t>(CompilerOptions().size()))
    throw IndexOutOfRangeError("Index was outside the bounds of the array.");
  DynamicBinds made = DynamicBinds::Make(types);
  // Every problem is known before Init and the first AddBindType run, so a refused call leaves no
  // half-registered set behind.
  if (!made.problems.empty()) {
    NDebug::LogError("编译错误：");
    for (const std::string& p : made.problems) NDebug::LogError(p);
    return false;
  }
  NetConvertFast2::Init();
  for (const DynamicBinds::Entry& e : made.binds) {
    std::shared_ptr<ISerialize<>> bind = e.bind;
    // The lambda captures its own shared_ptr, which keeps the bind alive after `made` is destroyed
    // at return.
    NetConvertFast2::AddBindType(e.type, "Binding." + e.name, [bind] { return bind; });
  }
  // Types follow in the caller's order, which decides their indices.
  for (const Type* t : types) NetConvertFast2::AddSerializeType3(t);
  NDebug::Log("编译成功");
  return true;
}

}  // namespace Net::Serialize
