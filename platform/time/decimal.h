#pragma once
// Net::Decimal: the 128-bit decimal in its wire layout of four 32-bit words,
// flags (scale in bits 16 to 23, sign in bit 31), high, low and middle of a
// 96-bit integer. Words are kept exactly as given, so an unchecked read
// writes back the same bytes. Equality and hash go by value (1.0 == 1.00);
// words no peer makes (scale over 28, other flag bits) compare by bits and
// have no text (ArgumentError).

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/text/parse.h"

namespace Net {

class Decimal {
 public:
  static constexpr uint32_t kSignMask = 0x8000'0000u;
  static constexpr uint32_t kScaleMask = 0x00FF'0000u;
  static constexpr int kScaleShift = 16;
  static constexpr uint8_t kMaxScale = 28;

  // Zero.
  constexpr Decimal() noexcept = default;
  // The value of an integer, scale 0.
  template <std::integral I>
  requires(!std::is_same_v<I, bool>) constexpr explicit Decimal(I value) noexcept {
    uint64_t mag =
        value < 0 ? uint64_t{0} - static_cast<uint64_t>(static_cast<int64_t>(value)) : static_cast<uint64_t>(value);
    low_ = static_cast<uint32_t>(mag);
    middle_ = static_cast<uint32_t>(mag >> 32);
    if (value < 0) flags_ = kSignMask;
  }
  // (low, middle, high) × 10^-scale, negated when `negative`;
  // ArgumentOutOfRangeError for a scale over 28.
  Decimal(uint32_t low, uint32_t middle, uint32_t high, bool negative, uint8_t scale);
  // The four words as they stand, unchecked.
  static constexpr Decimal FromWords(uint32_t flags, uint32_t high, uint32_t low, uint32_t middle) noexcept {
    Decimal d;
    d.flags_ = flags;
    d.high_ = high;
    d.low_ = low;
    d.middle_ = middle;
    return d;
  }

  constexpr uint32_t Flags() const noexcept { return flags_; }
  constexpr uint32_t High() const noexcept { return high_; }
  constexpr uint32_t Low() const noexcept { return low_; }
  constexpr uint32_t Middle() const noexcept { return middle_; }
  constexpr int Scale() const noexcept { return static_cast<int>((flags_ & kScaleMask) >> kScaleShift); }
  constexpr bool IsNegative() const noexcept { return (flags_ & kSignMask) != 0; }
  // Words a peer can make: scale at most 28 and no flag bits besides scale and sign.
  constexpr bool IsValid() const noexcept { return (flags_ & ~(kSignMask | kScaleMask)) == 0 && Scale() <= kMaxScale; }

  friend bool operator==(const Decimal& a, const Decimal& b) noexcept;
  size_t Hash() const noexcept;

  // Digits with the scale kept ("1.50"), "-" for a negative non-zero value.
  // ArgumentError for words that are not valid.
  std::string ToString() const;
  // Under a number format ("F2", "N", "G", custom patterns), exact.
  std::string ToString(std::string_view format) const;

 private:
  uint32_t flags_ = 0;
  uint32_t high_ = 0;
  uint32_t low_ = 0;
  uint32_t middle_ = 0;
};

// [sign]digits[.digits] with white space (U+0009 to U+000D, U+0020) around;
// no exponent, groups or symbols. Digits past what 96 bits and scale 28 hold
// round half away from zero; Overflow when the integer part does not fit.
ParseStatus ParseValue(std::string_view text, Decimal& value) noexcept;
bool TryParseValue(std::string_view text, Decimal& value) noexcept;

}  // namespace Net

template <>
struct std::hash<Net::Decimal> {
  size_t operator()(const Net::Decimal& d) const noexcept { return d.Hash(); }
};
