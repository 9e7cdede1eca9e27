// AssemblyHelper::GetType and GetCodeTypeName over arbitrary names: never a
// crash, and whatever GetType finds carries exactly a registered name.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/reflection/registry.h"
#include "runtime/util/assembly_helper.h"
#include "runtime/util/log_seam.h"

namespace {
void Quiet(std::string_view) {}

bool Setup() {
  Net::Util::SetErrorLog(&Quiet);
  Net::TypeOf<Net::List<int32_t>>();
  Net::TypeOf<Net::Dictionary<std::string, Net::List<int32_t>>>();
  Net::TypeOf<Net::Array<std::string>>();
  return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = Setup();
  (void)ready;
  const std::string_view name(reinterpret_cast<const char*>(data), size);
  const Net::Type* t = Net::Helper::AssemblyHelper::GetType(name);
  if (t != nullptr && Net::Registry::FindType(t->FullName()) == nullptr) std::abort();
  (void)Net::Helper::AssemblyHelper::GetCodeTypeName(name);
  return 0;
}
