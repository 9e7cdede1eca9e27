#include "platform/text/parse.h"

#include <bit>
#include <cmath>
#include <limits>

#include "platform/text/bignum.h"

namespace Net {
namespace {

using text_detail::BigUInt;

bool IsParseSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Sign and magnitude of an integer text; Overflow past `limit`.
ParseStatus ParseMagnitude(std::string_view text, uint64_t limit, uint64_t& magnitude, bool& negative) {
  std::string_view t = TrimParseWhiteSpace(text);
  negative = false;
  size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
    negative = t[i] == '-';
    ++i;
  }
  if (i >= t.size()) return ParseStatus::Format;
  uint64_t v = 0;
  bool over = false;
  for (; i < t.size(); ++i) {
    if (!IsDigit(t[i])) return ParseStatus::Format;
    const uint64_t d = static_cast<uint64_t>(t[i] - '0');
    if (!over) {
      if (v > (limit - d) / 10)
        over = true;
      else
        v = v * 10 + d;
    }
  }
  if (over) return ParseStatus::Overflow;
  magnitude = v;
  return ParseStatus::Ok;
}

template <typename T>
ParseStatus ParseInteger(std::string_view text, T& out) {
  uint64_t mag;
  bool negative;
  if constexpr (std::is_signed_v<T>) {
    const uint64_t maxPos = static_cast<uint64_t>(std::numeric_limits<T>::max());
    const ParseStatus s = ParseMagnitude(text, maxPos + 1, mag, negative);
    if (s != ParseStatus::Ok) return s;
    if (!negative && mag > maxPos) return ParseStatus::Overflow;
    out = negative ? static_cast<T>(static_cast<int64_t>(uint64_t{0} - mag)) : static_cast<T>(mag);
  } else {
    const ParseStatus s = ParseMagnitude(text, static_cast<uint64_t>(std::numeric_limits<T>::max()), mag, negative);
    if (s != ParseStatus::Ok) return s;
    if (negative && mag != 0) return ParseStatus::Overflow;
    out = static_cast<T>(mag);
  }
  return ParseStatus::Ok;
}

// ---- floating point ----

constexpr int kMaxSigDigits = 800;

struct DecimalText {
  bool negative = false;
  char digits[kMaxSigDigits + 2];
  int count = 0;
  int64_t exp10 = 0;  // value = digits × 10^exp10
};

enum class Special { None, NaN, PosInf, NegInf };

ParseStatus ScanFloat(std::string_view text, DecimalText& d, Special& special) {
  std::string_view t = TrimParseWhiteSpace(text);
  special = Special::None;
  if (t == "NaN") {
    special = Special::NaN;
    return ParseStatus::Ok;
  }
  if (t == "Infinity") {
    special = Special::PosInf;
    return ParseStatus::Ok;
  }
  if (t == "-Infinity") {
    special = Special::NegInf;
    return ParseStatus::Ok;
  }
  size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
    d.negative = t[i] == '-';
    ++i;
  }
  bool anyDigit = false, tail = false;
  auto addDigit = [&](char c, bool fraction) {
    anyDigit = true;
    if (d.count == 0 && c == '0') {
      if (fraction) d.exp10--;
      return;
    }
    if (d.count < kMaxSigDigits) {
      d.digits[d.count++] = c;
      if (fraction) d.exp10--;
    } else {
      if (!fraction) d.exp10++;
      if (c != '0') tail = true;
    }
  };
  for (; i < t.size(); ++i) {
    if (IsDigit(t[i]))
      addDigit(t[i], false);
    else if (t[i] == ',' && anyDigit)
      continue;
    else
      break;
  }
  if (i < t.size() && t[i] == '.') {
    for (++i; i < t.size() && IsDigit(t[i]); ++i) addDigit(t[i], true);
  }
  if (!anyDigit) return ParseStatus::Format;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    bool expNeg = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
      expNeg = t[i] == '-';
      ++i;
    }
    if (i >= t.size() || !IsDigit(t[i])) return ParseStatus::Format;
    int64_t e = 0;
    for (; i < t.size() && IsDigit(t[i]); ++i)
      if (e < 1000000000) e = e * 10 + (t[i] - '0');
    d.exp10 += expNeg ? -e : e;
  }
  if (i != t.size()) return ParseStatus::Format;
  if (tail) {
    // Stands for the dropped digits: one more digit, past every rounding
    // boundary, that is not zero.
    d.digits[d.count++] = '1';
    d.exp10--;
  } else {
    while (d.count > 0 && d.digits[d.count - 1] == '0') {
      d.count--;
      d.exp10++;
    }
  }
  return ParseStatus::Ok;
}

template <int kMant, int kMinExp, int kMaxExp>
bool RoundBinary(uint64_t q, int64_t e2, bool sticky, uint64_t& bits) {
  const int p = std::bit_width(q);
  if (e2 + p - 1 > kMaxExp) return false;
  constexpr int64_t kUnitExp = kMinExp - (kMant - 1);
  int64_t drop = p - kMant;
  if (kUnitExp - e2 > drop) drop = kUnitExp - e2;
  uint64_t mant;
  if (drop <= 0) {
    mant = q << (-drop);
  } else if (drop > 64) {
    mant = 0;
  } else {
    mant = drop == 64 ? 0 : q >> drop;
    const uint64_t rem = drop == 64 ? q : q & ((uint64_t{1} << drop) - 1);
    const uint64_t half = uint64_t{1} << (drop - 1);
    if (rem > half || (rem == half && (sticky || (mant & 1)))) ++mant;
  }
  int64_t ue = e2 + drop;
  if (mant == 0) {
    bits = 0;
    return true;
  }
  if (mant == (uint64_t{1} << kMant)) {
    mant >>= 1;
    ue++;
  }
  if (mant < (uint64_t{1} << (kMant - 1))) {
    bits = mant;  // subnormal
    return true;
  }
  const int64_t e = ue + kMant - 1;
  if (e > kMaxExp) return false;
  bits = (static_cast<uint64_t>(e + kMaxExp) << (kMant - 1)) | (mant & ((uint64_t{1} << (kMant - 1)) - 1));
  return true;
}

// Rounds digits × 10^exp10 to the nearest value of kMant bits.
template <int kMant, int kMinExp, int kMaxExp>
bool DecimalToBinary(const DecimalText& d, uint64_t& bits) {
  BigUInt a;
  for (int i = 0; i < d.count; ++i) a.MulAdd(10, static_cast<uint32_t>(d.digits[i] - '0'));
  if (d.exp10 >= 0) {
    a.MulPow10(static_cast<int>(d.exp10));
    const int p = a.BitLength();
    if (p <= 64) return RoundBinary<kMant, kMinExp, kMaxExp>(a.Bits64(0), 0, false, bits);
    return RoundBinary<kMant, kMinExp, kMaxExp>(a.Bits64(p - 64), p - 64, a.AnyBitBelow(p - 64), bits);
  }
  const int k = static_cast<int>(-d.exp10);
  BigUInt b(1);
  b.MulPow5(k);
  const int t = 63 + b.BitLength() - a.BitLength();
  if (t >= 0)
    a.ShiftLeft(t);
  else
    b.ShiftLeft(-t);
  b.ShiftLeft(63);
  uint64_t q = 0;
  for (int i = 63; i >= 0; --i) {
    if (BigUInt::Compare(a, b) >= 0) {
      a.Subtract(b);
      q |= uint64_t{1} << i;
    }
    b.ShiftRight1();
  }
  return RoundBinary<kMant, kMinExp, kMaxExp>(q, -static_cast<int64_t>(t) - k, !a.IsZero(), bits);
}

constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                             1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr float kPow10f[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};

// The limits of one binary format: decimal exponents past which every value
// is zero or overflows, the exact fast path (digits and powers of ten that a
// single rounding keeps exact), and the format's mantissa and exponents.
template <typename F>
struct FloatFormat;
template <>
struct FloatFormat<double> {
  using Mantissa = uint64_t;
  using Bits = uint64_t;
  static constexpr int kZeroBelow = -325, kOverflowAbove = 310, kFastDigits = 15, kFastExp = 22;
  static constexpr int kMant = 53, kMinExp = -1022, kMaxExp = 1023;
  static constexpr const double* kPow = kPow10;
};
template <>
struct FloatFormat<float> {
  using Mantissa = uint32_t;
  using Bits = uint32_t;
  static constexpr int kZeroBelow = -47, kOverflowAbove = 40, kFastDigits = 7, kFastExp = 10;
  static constexpr int kMant = 24, kMinExp = -126, kMaxExp = 127;
  static constexpr const float* kPow = kPow10f;
};

template <typename F>
ParseStatus ParseBinaryFloat(std::string_view text, F& out) {
  using Format = FloatFormat<F>;
  DecimalText d;
  Special special;
  const ParseStatus s = ScanFloat(text, d, special);
  if (s != ParseStatus::Ok) return s;
  switch (special) {
    case Special::NaN:
      out = std::numeric_limits<F>::quiet_NaN();
      return ParseStatus::Ok;
    case Special::PosInf:
      out = std::numeric_limits<F>::infinity();
      return ParseStatus::Ok;
    case Special::NegInf:
      out = -std::numeric_limits<F>::infinity();
      return ParseStatus::Ok;
    case Special::None:
      break;
  }
  F v;
  if (d.count == 0 || d.count + d.exp10 < Format::kZeroBelow) {
    v = F(0);
  } else if (d.count + d.exp10 > Format::kOverflowAbove) {
    return ParseStatus::Overflow;
  } else if (d.count <= Format::kFastDigits && d.exp10 >= -Format::kFastExp && d.exp10 <= Format::kFastExp) {
    typename Format::Mantissa m = 0;
    for (int i = 0; i < d.count; ++i) m = m * 10 + static_cast<typename Format::Mantissa>(d.digits[i] - '0');
    v = static_cast<F>(m);
    v = d.exp10 >= 0 ? v * Format::kPow[d.exp10] : v / Format::kPow[-d.exp10];
  } else {
    uint64_t bits;
    if (!DecimalToBinary<Format::kMant, Format::kMinExp, Format::kMaxExp>(d, bits)) return ParseStatus::Overflow;
    v = std::bit_cast<F>(static_cast<typename Format::Bits>(bits));
  }
  out = d.negative ? -v : v;
  return ParseStatus::Ok;
}

ParseStatus ParseDouble(std::string_view text, double& out) { return ParseBinaryFloat(text, out); }

ParseStatus ParseFloat(std::string_view text, float& out) { return ParseBinaryFloat(text, out); }

bool EqualsIgnoreAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
    if (x != y) return false;
  }
  return true;
}

}  // namespace

std::string_view TrimParseWhiteSpace(std::string_view text) noexcept {
  while (!text.empty() && IsParseSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsParseSpace(text.back())) text.remove_suffix(1);
  return text;
}

ParseStatus ParseValue(std::string_view text, int8_t& out) noexcept { return ParseInteger(text, out); }
ParseStatus ParseValue(std::string_view text, uint8_t& out) noexcept { return ParseInteger(text, out); }
ParseStatus ParseValue(std::string_view text, int16_t& out) noexcept { return ParseInteger(text, out); }
ParseStatus ParseValue(std::string_view text, uint16_t& out) noexcept { return ParseInteger(text, out); }
ParseStatus ParseValue(std::string_view text, int32_t& out) noexcept { return ParseInteger(text, out); }
ParseStatus ParseValue(std::string_view text, uint32_t& out) noexcept { return ParseInteger(text, out); }
ParseStatus ParseValue(std::string_view text, long& out) noexcept { return ParseInteger(text, out); }
ParseStatus ParseValue(std::string_view text, unsigned long& out) noexcept { return ParseInteger(text, out); }
ParseStatus ParseValue(std::string_view text, long long& out) noexcept { return ParseInteger(text, out); }
ParseStatus ParseValue(std::string_view text, unsigned long long& out) noexcept { return ParseInteger(text, out); }
ParseStatus ParseValue(std::string_view text, float& out) noexcept { return ParseFloat(text, out); }
ParseStatus ParseValue(std::string_view text, double& out) noexcept { return ParseDouble(text, out); }

ParseStatus ParseValue(std::string_view text, bool& out) noexcept {
  const std::string_view t = TrimParseWhiteSpace(text);
  if (EqualsIgnoreAsciiCase(t, "True")) {
    out = true;
    return ParseStatus::Ok;
  }
  if (EqualsIgnoreAsciiCase(t, "False")) {
    out = false;
    return ParseStatus::Ok;
  }
  return ParseStatus::Format;
}

namespace detail {

void ThrowParseFormat() { throw FormatError("Input string was not in a correct format."); }

void ThrowParseOverflow(std::string_view typeName) {
  std::string article = (!typeName.empty() && (typeName[0] == 'I' || typeName[0] == 'U')) ? "an " : "a ";
  throw OverflowError("Value was either too large or too small for " + article + std::string(typeName) + ".");
}

}  // namespace detail
}  // namespace Net
