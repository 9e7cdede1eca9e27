// The writable version list reader (JSON) on arbitrary text: it reads a list
// or fails with FormatError; a list that reads writes and reads back to the
// same entries. JsonCutApart on the same text may only fail with FormatError.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "launcher/json_helper.h"
#include "launcher/res_pack_info_entity.h"
#include "platform/core/errors.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    (void)JsonHelper::JsonCutApart(text, {"a", "b"});
  } catch (const Net::FormatError&) {
  }
  std::optional<Main::ResPackMap> map;
  try {
    map = JsonHelper::ToObject<Main::ResPackMap>(text);
  } catch (const Net::FormatError&) {
    return 0;
  }
  if (!map) return 0;
  auto back = JsonHelper::ToObject<Main::ResPackMap>(JsonHelper::ToJson(*map));
  if (!back || !(*back == *map)) std::abort();
  return 0;
}
