// Object template JSON on arbitrary text: a result or a reason, never an
// exception, and nesting stays within the cap.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/engine/object_template.h"
#include "platform/settings/engine_settings.h"

namespace {
int Depth(const Engine::TemplateNode& n) {
  int d = 0;
  for (const auto& c : n.children) d = std::max(d, Depth(c));
  return d + 1;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string error;
  auto node = Engine::ParseObjectTemplate(std::string_view(reinterpret_cast<const char*>(data), size), error);
  if (!node) {
    if (error.empty()) std::abort();
    return 0;
  }
  if (Depth(*node) > Net::EngineSettings::TemplateMaxDepth.Get()) std::abort();
  return 0;
}
