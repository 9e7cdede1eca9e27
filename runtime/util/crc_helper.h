#pragma once
// CRCHelper: the one-byte checksum over the 4 length bytes at the head of
// every frame. crc starts at 0; for each byte b, crc ^= CRCCode[crc ^ b].
//
// CRCCode is the CRC-8 table of polynomial 0x07 (entry i = CRC-8 of the byte
// i), which is a permutation of 0..255. Every peer of a deployment must use
// the same table: the receiver recomputes each frame's checksum.

#include <array>
#include <cstdint>
#include <span>

#include "platform/core/array.h"

namespace Net {

class CRCHelper {
 public:
  static const std::array<uint8_t, 256> CRCCode;

  // CRC8(buffer, 0, length). ArgumentNullError for a null array.
  static uint8_t CRC8(const Array<uint8_t>& buffer);
  // Bytes from off up to, not including, the end index len. An empty range
  // (off >= len) gives 0; off < 0 or len past the buffer is an
  // ArgumentOutOfRangeError.
  static uint8_t CRC8(const Array<uint8_t>& buffer, int32_t off, int32_t len);
  static uint8_t CRC8(std::span<const uint8_t> buffer, int32_t off, int32_t len);
  static uint8_t CRC8(std::span<const uint8_t> buffer) noexcept {
    return Raw(buffer.data(), 0, static_cast<int32_t>(buffer.size()));
  }
  // Raw memory: the range is the caller's.
  static uint8_t CRC8(const uint8_t* buffer, int32_t off, int32_t len) noexcept { return Raw(buffer, off, len); }

 private:
  static uint8_t Raw(const uint8_t* p, int32_t off, int32_t len) noexcept {
    uint8_t crc = 0;
    for (int32_t i = off; i < len; ++i) crc ^= CRCCode[crc ^ p[i]];
    return crc;
  }
};

}  // namespace Net
