// UnZipHelper::Decompress on arbitrary bytes under a small cap: it fails with
// FormatError or returns at most the cap, and what it returns survives a
// Compress/Decompress round trip.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "platform/core/errors.h"
#include "runtime/util/un_zip_helper.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr uint64_t kCap = 64 * 1024;
  Net::Array<uint8_t> out;
  try {
    out = Net::UnZipHelper::Decompress(std::span<const uint8_t>(data, size), kCap);
  } catch (const Net::FormatError&) {
    return 0;
  }
  if (out.size() > kCap) std::abort();
  auto z = Net::UnZipHelper::Compress(out);
  if (!Net::ContentEquals(Net::UnZipHelper::Decompress(z, 0, z.Length(), kCap), out)) std::abort();
  return 0;
}
