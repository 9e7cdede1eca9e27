// The zlib inflater on arbitrary bytes under a small output cap: it either
// fails with FormatError or returns at most the cap, and whatever it returns
// inflates the same again after a fresh deflate and through the exact-size
// path.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "platform/compress/compress.h"
#include "platform/core/errors.h"

namespace {
constexpr uint64_t kCap = 64 * 1024;
constexpr Net::CompressFormat kFormat = Net::CompressFormat::Zlib;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> input(data, size);
  std::vector<uint8_t> out;
  try {
    out = Net::Inflate(input, kFormat, kCap);
  } catch (const Net::FormatError&) {
    return 0;
  }
  if (out.size() > kCap) std::abort();
  std::vector<uint8_t> exact(out.size());
  Net::InflateExact(input, kFormat, std::span<uint8_t>(exact));
  if (exact != out) std::abort();
  if (Net::Inflate(Net::Deflate(out, kFormat, 1), kFormat, kCap) != out) std::abort();
  return 0;
}
