#include "runtime/util/un_zip_helper.h"

#include <algorithm>

#include "platform/compress/compress.h"
#include "platform/core/errors.h"
#include "runtime/util/util_settings.h"

namespace Net {

Array<uint8_t> UnZipHelper::Compress(const Array<uint8_t>& buffer) {
  if (buffer.IsNull()) throw ArgumentNullError("buffer");
  return Compress(std::span<const uint8_t>(buffer.span()));
}

Array<uint8_t> UnZipHelper::Compress(std::span<const uint8_t> buffer) {
  return Array<uint8_t>::FromVector(GzipCompress(buffer));
}

Array<uint8_t> UnZipHelper::Decompress(const Array<uint8_t>& data, int32_t index, int32_t count,
                                       std::optional<uint64_t> cap) {
  if (data.IsNull()) throw ArgumentNullError("data");
  if (index < 0 || index > data.Length()) throw ArgumentOutOfRangeError("index");
  if (count < 0 || count > data.Length() - index) throw ArgumentOutOfRangeError("count");
  return Decompress(
      std::span<const uint8_t>(data.span()).subspan(static_cast<size_t>(index), static_cast<size_t>(count)), cap);
}

Array<uint8_t> UnZipHelper::Decompress(std::span<const uint8_t> data, std::optional<uint64_t> cap) {
  uint64_t limit = static_cast<uint64_t>(UtilSettings::UnZipOutputCap.Get());
  if (cap) limit = std::min(limit, *cap);
  auto out = GzipDecompress(data, limit);
  if (out.size() > static_cast<size_t>(INT32_MAX)) throw FormatError("Decompressed data is too large for an array.");
  return Array<uint8_t>::FromVector(std::move(out));
}

}  // namespace Net
