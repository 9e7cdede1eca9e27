#pragma once
// Little-endian loads and stores of the compact codec's value bytes, shared
// by the segments' own operations and the inline writer and reader.

#include <bit>
#include <cstdint>
#include <cstring>

namespace Net::System::detail {

inline uint64_t LoadLE64(const uint8_t* p) noexcept {
  uint64_t v;
  std::memcpy(&v, p, 8);
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
  return v;
}
inline void StoreLE32(uint8_t* p, uint32_t v) noexcept {
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap32(v);
  std::memcpy(p, &v, 4);
}
inline void StoreLE16(uint8_t* p, uint16_t v) noexcept {
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap16(v);
  std::memcpy(p, &v, 2);
}

// Stores exactly the low n bytes (0 to 8) of v at p, least significant
// first, with at most two fixed-width stores; nothing past p + n changes.
inline void StoreLow(uint8_t* p, uint64_t v, int n) noexcept {
  if (n >= 4) {
    StoreLE32(p, static_cast<uint32_t>(v));
    StoreLE32(p + n - 4, static_cast<uint32_t>(v >> (8 * (n - 4))));
  } else if (n >= 2) {
    StoreLE16(p, static_cast<uint16_t>(v));
    StoreLE16(p + n - 2, static_cast<uint16_t>(v >> (8 * (n - 2))));
  } else if (n == 1) {
    p[0] = static_cast<uint8_t>(v);
  }
}

// The low n bytes of a 64-bit word.
inline constexpr uint64_t kLowBytes[9] = {0,
                                          0xFF,
                                          0xFFFF,
                                          0xFFFFFF,
                                          0xFFFFFFFF,
                                          0xFFFFFFFFFFull,
                                          0xFFFFFFFFFFFFull,
                                          0xFFFFFFFFFFFFFFull,
                                          ~uint64_t{0}};

// n value bytes at p, byte i shifted by 8 * (i mod wrap); one wide load
// where 8 bytes are readable and no byte folds.
inline uint64_t LoadCompact(const uint8_t* p, int n, int wrap, bool wide) noexcept {
  if (wide && n <= wrap) return LoadLE64(p) & kLowBytes[n];
  uint64_t v = 0;
  for (int i = 0; i < n; ++i) v |= static_cast<uint64_t>(p[i]) << (8 * (i % wrap));
  return v;
}

}  // namespace Net::System::detail
