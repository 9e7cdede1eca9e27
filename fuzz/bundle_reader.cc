// The bundle reader on arbitrary file bytes: the header, the directory and
// the trailer are checked without the signature (so the fuzzer reaches the
// directory), then every asset is decoded and every template parsed. Faults
// are reported as reasons, never thrown; a decoded asset matches its size.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "platform/engine/bundle_format.h"
#include "platform/engine/object_template.h"
#include "platform/settings/engine_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool init = [] {
    Net::EngineSettings::BundleMaxAssetSize.Set(1 << 20);
    return true;
  }();
  (void)init;
  std::span<const uint8_t> file(data, size);
  Engine::BundleLayout layout;
  auto reader = [file](uint64_t offset, std::span<uint8_t> out) {
    if (offset > file.size() || out.size() > file.size() - offset) return false;
    if (!out.empty()) std::memcpy(out.data(), file.data() + offset, out.size());
    return true;
  };
  std::string reason = Engine::ReadBundleLayout(reader, size, layout);
  if (!reason.empty()) return 0;
  for (const auto& e : layout.entries) {
    if (e.offset + e.storedSize > size) std::abort();
    std::vector<uint8_t> raw;
    auto stored = file.subspan(static_cast<size_t>(e.offset), static_cast<size_t>(e.storedSize));
    if (!Engine::DecodeBundlePayload(e, stored, raw).empty()) continue;
    if (raw.size() != e.rawSize) std::abort();
    if (e.kind == Engine::BundleAssetKind::ObjectTemplate) {
      std::string error;
      (void)Engine::ParseObjectTemplate(std::string_view(reinterpret_cast<const char*>(raw.data()), raw.size()), error);
    }
  }
  (void)Engine::VerifyBundleSignature(layout, std::vector<uint8_t>(32, 1));
  return 0;
}
