#pragma once
// Deflate and inflate of whole byte arrays in the zlib format (RFC 1950) and
// the gzip format (RFC 1952), over zlib.
//
// Inflate rules, for both formats:
// - the output is capped: at most the CompressSettings::InflateOutputCap setting
//   (platform/settings/compress_settings.h), or the caller's cap when that is
//   smaller; a stream that would produce more is a FormatError;
// - checksums (Adler-32, CRC-32 and length, gzip header CRC) are checked;
// - input that ends inside the stream is a FormatError, never a partial
//   result; bytes after the end of the stream are ignored;
// - gzip: members are read in turn and their outputs joined; after a member,
//   the next one starts only where the gzip magic bytes follow, and anything
//   else is trailing bytes;
// - every fault of the data is a FormatError.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace Net {

enum class CompressFormat { Zlib, Gzip };

// zlib's levels: -1 (its default, 6), 0 (stored) to 9; other levels are an
// ArgumentOutOfRangeError.
inline constexpr int kDefaultCompressLevel = -1;

std::vector<uint8_t> Deflate(std::span<const uint8_t> input, CompressFormat format, int level = kDefaultCompressLevel);

// The whole stream inflated into a new array.
std::vector<uint8_t> Inflate(std::span<const uint8_t> input, CompressFormat format,
                             std::optional<uint64_t> cap = std::nullopt);

// Inflates into `out`, which the stream must fill exactly: fewer or more
// bytes are a FormatError (then `out` holds unspecified bytes). The buffer's
// size is the cap.
void InflateExact(std::span<const uint8_t> input, CompressFormat format, std::span<uint8_t> out);

// Same into a new array of `expectedSize` bytes; a size above the setting is a
// FormatError before anything is allocated.
std::vector<uint8_t> InflateExact(std::span<const uint8_t> input, CompressFormat format, uint64_t expectedSize);

inline std::vector<uint8_t> ZlibCompress(std::span<const uint8_t> input, int level = kDefaultCompressLevel) {
  return Deflate(input, CompressFormat::Zlib, level);
}
inline std::vector<uint8_t> ZlibDecompress(std::span<const uint8_t> input, std::optional<uint64_t> cap = std::nullopt) {
  return Inflate(input, CompressFormat::Zlib, cap);
}
inline std::vector<uint8_t> GzipCompress(std::span<const uint8_t> input, int level = kDefaultCompressLevel) {
  return Deflate(input, CompressFormat::Gzip, level);
}
inline std::vector<uint8_t> GzipDecompress(std::span<const uint8_t> input, std::optional<uint64_t> cap = std::nullopt) {
  return Inflate(input, CompressFormat::Gzip, cap);
}

}  // namespace Net
