/*
 * Compares, hashes, prints and parses 96-bit scaled decimals. Comparison and hashing both use the
 * reduced form from Canonicalize, so equal values hash alike; words that fail IsValid use their
 * raw bits in both. Printing rejects such words, then places the point among the mantissa's
 * digits. Parsing gathers a mantissa and scale within the limits, rounds on the first dropped
 * digit, and writes its result only on success.
 */
#include "platform/time/decimal.h"

#include "platform/core/errors.h"
#include "platform/time/time_text.h"

namespace Net {

namespace {

using u128 = unsigned __int128;

constexpr u128 kMantissaLimit = u128{1} << 96;  // mantissas are below this

// Each word is widened before its shift, since shifting a 32-bit word by 32 or more is undefined.
u128 Mantissa(const Decimal& d) { return (u128{d.High()} << 64) | (u128{d.Middle()} << 32) | u128{d.Low()}; }

// The value in lowest terms: mantissa without trailing zeros, its scale, its
// sign (zero has none).
struct Canonical {
  u128 mantissa;
  int scale;
  bool negative;
  bool operator==(const Canonical&) const = default;
};

// Strips one trailing zero per unit of scale: 150 at scale 2 becomes 15 at scale 1. The loop stops
// at scale 0, so the integer 100 keeps its zeros.
Canonical Canonicalize(const Decimal& d) {
  Canonical c{Mantissa(d), d.Scale(), d.IsNegative()};
  // Returning here drops the sign and scale, so -0.00 equals 0.
  if (c.mantissa == 0) return Canonical{0, 0, false};
  while (c.scale > 0 && c.mantissa % 10 == 0) {
    c.mantissa /= 10;
    --c.scale;
  }
  return c;
}

// Collects digits from the lowest up, then reverses them. A 128-bit value has at most 39 digits,
// which fits buf, and the do loop gives "0" for zero.
std::string Digits(u128 v) {
  char buf[40];
  int n = 0;
  do {
    buf[n++] = static_cast<char>('0' + static_cast<int>(v % 10));
    v /= 10;
  } while (v != 0);
  std::string s;
  while (n > 0) s.push_back(buf[--n]);
  return s;
}

void CheckValid(const Decimal& d) {
  if (!d.IsValid())
    throw ArgumentError(
        "Decimal byte array constructor requires an array of length four containing valid decimal bytes.", "bits");
}

}  // namespace

Decimal::Decimal(uint32_t low, uint32_t middle, uint32_t high, bool negative, uint8_t scale) {
  if (scale > kMaxScale)
    throw ArgumentOutOfRangeError("scale", "Decimal's scale value must be between 0 and 28, inclusive.");
  flags_ = (static_cast<uint32_t>(scale) << kScaleShift) | (negative ? kSignMask : 0u);
  high_ = high;
  low_ = low;
  middle_ = middle;
}

bool operator==(const Decimal& a, const Decimal& b) noexcept {
  if (!a.IsValid() || !b.IsValid())
    return a.flags_ == b.flags_ && a.high_ == b.high_ && a.low_ == b.low_ && a.middle_ == b.middle_;
  return Canonicalize(a) == Canonicalize(b);
}

size_t Decimal::Hash() const noexcept {
  uint64_t h;
  uint64_t extra;
  if (!IsValid()) {
    h = (uint64_t{high_} << 32) ^ flags_;
    extra = (uint64_t{middle_} << 32) | low_;
  } else {
    Canonical c = Canonicalize(*this);
    // High mantissa bits, scale and sign land in separate bit ranges, so the XOR loses none of
    // them.
    h = static_cast<uint64_t>(c.mantissa >> 64) ^ (static_cast<uint64_t>(c.scale) << 40) ^
        (c.negative ? uint64_t{1} << 63 : 0);
    extra = static_cast<uint64_t>(c.mantissa);
  }
  return std::hash<uint64_t>()(h * 0x9E3779B97F4A7C15ull ^ extra);
}

std::string Decimal::ToString() const {
  CheckValid(*this);
  u128 m = Mantissa(*this);
  std::string digits = Digits(m);
  size_t scale = static_cast<size_t>(Scale());
  // Enough leading zeros that the point falls inside the digits ("0.05").
  if (digits.size() <= scale) digits.insert(0, scale + 1 - digits.size(), '0');
  // For 5 at scale 3 the padded digits are "0005" and the point goes in at index 1, giving
  // "0.005".
  if (scale > 0) digits.insert(digits.size() - scale, 1, '.');
  if (IsNegative() && m != 0) digits.insert(0, 1, '-');
  return digits;
}

ParseStatus ParseValue(std::string_view text, Decimal& value) noexcept {
  std::string_view s = time_text::TrimSpace(text);
  size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  u128 m = 0;
  int scale = 0;
  int digits = 0;
  bool full = false;     // no further digit fits
  int round_digit = -1;  // first digit dropped, when any
  bool seen_point = false;
  for (; i < s.size(); ++i) {
    char ch = s[i];
    if (ch == '.') {
      if (seen_point) return ParseStatus::Format;
      seen_point = true;
      continue;
    }
    if (!time_text::IsDigit(ch)) return ParseStatus::Format;
    ++digits;
    int dgt = ch - '0';
    if (!full) {
      if (seen_point && scale == Decimal::kMaxScale) {
        full = true;
      } else if (m * 10 + static_cast<u128>(dgt) >= kMantissaLimit) {
        // An integer digit that does not fit is an overflow; a fractional one ends the digits.
        if (!seen_point) return ParseStatus::Overflow;
        // Later digits are dropped too, even a smaller one that would fit, since it would land one
        // place too high.
        full = true;
      } else {
        m = m * 10 + static_cast<u128>(dgt);
        if (seen_point) ++scale;
        continue;
      }
    }
    if (!seen_point) return ParseStatus::Overflow;
    // Later digits are still checked for format but cannot change the rounding: a 4 here rounds
    // down whatever follows.
    if (round_digit < 0) round_digit = dgt;
  }
  if (digits == 0) return ParseStatus::Format;
  if (round_digit >= 5) {
    ++m;
    if (m == kMantissaLimit) {
      // 2^96 does not fit: one digit fewer, rounded again (2^96 ends in 6).
      if (scale == 0) return ParseStatus::Overflow;
      m = (m + 5) / 10;
      --scale;
    }
  }
  if (m == 0) negative = false;
  // The loop stops scale at kMaxScale, so the constructor cannot throw out of this noexcept
  // function.
  value = Decimal(static_cast<uint32_t>(m), static_cast<uint32_t>(m >> 32), static_cast<uint32_t>(m >> 64), negative,
                  static_cast<uint8_t>(scale));
  return ParseStatus::Ok;
}

bool TryParseValue(std::string_view text, Decimal& value) noexcept {
  return ParseValue(text, value) == ParseStatus::Ok;
}

}  // namespace Net
