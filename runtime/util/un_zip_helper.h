#pragma once
// UnZipHelper: whole byte arrays to and from one gzip stream, over the
// platform's deflate and capped inflate. Decompress stops at an output cap
// (UtilSettings::UnZipOutputCap, or the caller's smaller cap): a stream that
// would produce more is a FormatError, as is any invalid gzip data.

#include <cstdint>
#include <optional>
#include <span>

#include "platform/core/array.h"

namespace Net {

class UnZipHelper {
 public:
  // ArgumentNullError for a null array.
  static Array<uint8_t> Compress(const Array<uint8_t>& buffer);
  static Array<uint8_t> Compress(std::span<const uint8_t> buffer);
  // The gzip stream in data[index, index + count). A null array is an
  // ArgumentNullError, a range outside it an ArgumentOutOfRangeError.
  static Array<uint8_t> Decompress(const Array<uint8_t>& data, int32_t index, int32_t count,
                                   std::optional<uint64_t> cap = std::nullopt);
  static Array<uint8_t> Decompress(std::span<const uint8_t> data, std::optional<uint64_t> cap = std::nullopt);
};

}  // namespace Net
