#pragma once
// The body of the inflate targets, one per format: on arbitrary bytes under a
// small output cap the inflater either fails with FormatError or returns at
// most the cap, and whatever it returns inflates the same again after a fresh
// deflate and through the exact-size path.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "platform/compress/compress.h"
#include "platform/core/errors.h"

namespace FuzzInflate {

inline int RoundTrip(const uint8_t* data, size_t size, Net::CompressFormat format) {
  constexpr uint64_t kCap = 64 * 1024;
  const std::span<const uint8_t> input(data, size);
  std::vector<uint8_t> out;
  try {
    out = Net::Inflate(input, format, kCap);
  } catch (const Net::FormatError&) {
    return 0;
  }
  if (out.size() > kCap) std::abort();
  std::vector<uint8_t> exact(out.size());
  Net::InflateExact(input, format, std::span<uint8_t>(exact));
  if (exact != out) std::abort();
  if (Net::Inflate(Net::Deflate(out, format, 1), format, kCap) != out) std::abort();
  return 0;
}

}  // namespace FuzzInflate
