#include "runtime/util/crc_helper.h"

#include "platform/core/errors.h"

namespace Net {

namespace {
constexpr std::array<uint8_t, 256> MakeTable() {
  std::array<uint8_t, 256> t{};
  for (int i = 0; i < 256; ++i) {
    uint8_t c = static_cast<uint8_t>(i);
    for (int k = 0; k < 8; ++k) c = static_cast<uint8_t>((c & 0x80) ? (c << 1) ^ 0x07 : c << 1);
    t[static_cast<size_t>(i)] = c;
  }
  return t;
}
}  // namespace

const std::array<uint8_t, 256> CRCHelper::CRCCode = MakeTable();

uint8_t CRCHelper::CRC8(const Array<uint8_t>& buffer) {
  if (buffer.IsNull()) throw ArgumentNullError("buffer");
  return Raw(buffer.data(), 0, buffer.Length());
}

uint8_t CRCHelper::CRC8(const Array<uint8_t>& buffer, int32_t off, int32_t len) {
  if (buffer.IsNull()) throw ArgumentNullError("buffer");
  return CRC8(buffer.span(), off, len);
}

uint8_t CRCHelper::CRC8(std::span<const uint8_t> buffer, int32_t off, int32_t len) {
  if (off >= len) return 0;
  if (off < 0) throw ArgumentOutOfRangeError("off");
  if (static_cast<size_t>(len) > buffer.size()) throw ArgumentOutOfRangeError("len");
  return Raw(buffer.data(), off, len);
}

}  // namespace Net
