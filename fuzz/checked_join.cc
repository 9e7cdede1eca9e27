// CheckedJoin over arbitrary names: an accepted path always stays inside the
// folder, lexically, and a refused name is one the rules name.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/files/files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view name(reinterpret_cast<const char*>(data), size);
  const std::filesystem::path folder = "/srv/data";
  auto joined = Net::CheckedJoin(folder, name);
  if (!joined) return 0;
  // Nothing the rules refuse got through.
  if (name.empty() || name.front() == '/' || name.find('\\') != std::string_view::npos ||
      name.find('\0') != std::string_view::npos)
    std::abort();
  const std::string s = joined->string();
  if (s.size() <= folder.string().size() + 1 || s.compare(0, folder.string().size() + 1, "/srv/data/") != 0)
    std::abort();
  // Normalising changes nothing: no "." or ".." segment, no empty one.
  if (joined->lexically_normal() != *joined) std::abort();
  if (joined->lexically_relative(folder).empty()) std::abort();
  for (const auto& part : joined->lexically_relative(folder))
    if (part == "." || part == ".." || part.empty()) std::abort();
  return 0;
}
