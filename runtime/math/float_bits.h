#pragma once
// Float equality and hashing shared by the math value types.

#include <bit>
#include <cmath>
#include <cstdint>

namespace Net {

// Exact equality where NaN equals NaN (the Equals rule of the value types).
inline bool FloatEquals(float a, float b) noexcept { return a == b || (a != a && b != b); }

// Hash consistent with FloatEquals: +0 and -0 alike, every NaN alike.
inline int32_t FloatHash(float f) noexcept {
  if (f == 0.0f) return 0;
  if (f != f) return 0x7FC00000;
  return std::bit_cast<int32_t>(f);
}

// h << n on the 32-bit pattern (wraps), and the arithmetic h >> n.
inline int32_t HashShl(int32_t h, int n) noexcept { return static_cast<int32_t>(static_cast<uint32_t>(h) << n); }
inline int32_t HashSar(int32_t h, int n) noexcept { return h >> n; }

}  // namespace Net
