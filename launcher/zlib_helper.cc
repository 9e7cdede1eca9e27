#include "launcher/zlib_helper.h"

#include <array>

#include "launcher/launcher_settings.h"
#include "platform/compress/compress.h"
#include "platform/crypto/base64.h"
#include "platform/text/utf.h"

std::vector<uint8_t> ZlibHelper::DeCompressBytes(std::span<const uint8_t> bytes) {
  return Net::ZlibDecompress(bytes, Main::LauncherSettings::VersionListInflateCap.Get());
}

std::vector<uint8_t> ZlibHelper::CompressBytes(std::span<const uint8_t> bytes, int level) {
  return Net::ZlibCompress(bytes, level);
}

std::string ZlibHelper::CompressString(std::string_view text, int level) {
  const std::string utf8 = Net::RepairUtf8(text);
  auto packed =
      CompressBytes(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(utf8.data()), utf8.size()), level);
  return Net::Base64Encode(std::span<const uint8_t>(packed));
}

std::string ZlibHelper::DecompressString(std::string_view text) {
  auto packed = Net::Base64Decode(text);
  auto bytes = DeCompressBytes(packed);
  return Net::RepairUtf8(std::span<const uint8_t>(bytes));
}

std::string ZlibHelper::GetStringByGZIPData(std::span<const uint8_t> bytes) { return Net::RepairUtf8(bytes); }

void ZlibHelper::CopyStream(std::istream& input, std::ostream& output) {
  std::array<char, 2000> buffer{};
  for (;;) {
    input.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    const std::streamsize n = input.gcount();
    if (n <= 0) break;
    output.write(buffer.data(), n);
  }
  output.flush();
}
