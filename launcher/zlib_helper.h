#pragma once
// zlib-format compression of byte arrays and Base64 texts. Inflating is
// capped by Launcher.VersionListInflateCap; every fault of the data is a
// FormatError passed to the caller.

#include <cstdint>
#include <istream>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class ZlibHelper {
 public:
  static std::vector<uint8_t> DeCompressBytes(std::span<const uint8_t> bytes);
  // zlib's levels -1 to 9.
  static std::vector<uint8_t> CompressBytes(std::span<const uint8_t> bytes, int level);
  // Base64 of the deflated UTF-8 bytes.
  static std::string CompressString(std::string_view text, int level);
  // UTF-8 text of the inflated Base64-decoded bytes.
  static std::string DecompressString(std::string_view text);
  // The bytes as UTF-8 text (ill-formed bytes as U+FFFD), nothing more.
  static std::string GetStringByGZIPData(std::span<const uint8_t> bytes);
  // Copies in chunks of 2000 bytes until a read gives nothing, then flushes.
  static void CopyStream(std::istream& input, std::ostream& output);
};
