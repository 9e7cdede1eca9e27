// Base64 decoding of arbitrary text: it either fails with FormatError or its
// result encodes to a text that decodes to the same bytes; encoding the input
// bytes always decodes back to them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>
#include <vector>

#include "platform/core/errors.h"
#include "platform/crypto/base64.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  if (Net::Base64Decode(Net::Base64Encode(bytes)) != std::vector<uint8_t>(bytes.begin(), bytes.end())) std::abort();
  std::vector<uint8_t> decoded;
  try {
    decoded = Net::Base64Decode(std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const Net::FormatError&) {
    return 0;
  }
  if (decoded.size() > size / 4 * 3) std::abort();
  if (Net::Base64Decode(Net::Base64Encode(decoded)) != decoded) std::abort();
  return 0;
}
