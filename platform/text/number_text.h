#pragma once
// Number text with the peers' rules, invariant culture. Never printf.
//
// Standard formats: a letter with an optional precision of one or two digits.
//   F/f fixed, N/n with "," groups (both default to 2 decimals), E/e
//   ("1.000000E+003": default 6 decimals, exponent of at least 3 digits),
//   G/g general (also the empty format); integers also take D/d and X/x.
//   Any other letter, or a precision of three or more digits, is a FormatError.
// Custom patterns: '0', '#', '.', ',' (groups, or /1000 each right before the
//   point), literal text, '\' escapes and quoted literals. ';', '%', '‰' and
//   exponent parts ("E0", "e+0") raise FormatError.
// Rounding: a float is first cut to 7, a double to 15 significant digits
//   (nearest), then rounded half away from zero to the places the format
//   shows; places past the cut are zeros. Integers and exact decimal digits
//   have no cut. A result that shows only zeros has no minus sign.
//   NaN, infinities: "NaN", "Infinity", "-Infinity" under every format.
// General format: the cut digits without trailing zeros; exponent form
//   ("1E+20", "1E-05") when the decimal exponent is below -4 or not below the
//   precision (15 for double, 7 for float, the given one for "Gn").

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace Net {

namespace detail {
// `magnitude` is |value|; `bits` is the value's two's-complement pattern at
// its own width (for X), `byteWidth` that width.
void AppendIntegerNumber(std::string& out, uint64_t magnitude, bool negative, uint64_t bits, int byteWidth,
                         std::string_view format);

template <typename T>
concept NumberInteger =
    std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char> && !std::is_same_v<T, wchar_t> &&
    !std::is_same_v<T, char8_t> && !std::is_same_v<T, char16_t> && !std::is_same_v<T, char32_t>;
}  // namespace detail

// Appends the text of a number under a format (see above). FormatError for
// a bad format.
void AppendNumber(std::string& out, double value, std::string_view format = {});
void AppendNumber(std::string& out, float value, std::string_view format = {});

template <detail::NumberInteger T>
void AppendNumber(std::string& out, T value, std::string_view format = {}) {
  using U = std::make_unsigned_t<T>;
  const bool negative = value < 0;
  const uint64_t bits = static_cast<uint64_t>(static_cast<U>(value));
  const uint64_t magnitude = negative ? uint64_t{0} - static_cast<uint64_t>(static_cast<int64_t>(value)) : bits;
  detail::AppendIntegerNumber(out, magnitude, negative, bits, static_cast<int>(sizeof(T)), format);
}

template <typename T>
requires(detail::NumberInteger<T> || std::is_floating_point_v<T>) std::string
    FormatNumber(T value, std::string_view format = {}) {
  std::string s;
  if constexpr (std::is_same_v<T, long double>)
    AppendNumber(s, static_cast<double>(value), format);
  else
    AppendNumber(s, value, format);
  return s;
}

// Formats an exact decimal number (no cut): the value is
// `digits` × 10^(pointPos − digits.size()), i.e. `pointPos` digits stand
// before the decimal point (it may be negative or past the end). `digits`
// holds only '0'..'9' (leading zeros allowed; ArgumentError otherwise or past
// 64 digits). With the empty format or "G"/"g" without precision the digits
// are written as given, trailing zeros kept ("150", 1 → "1.50"), never in
// exponent form. D and X raise FormatError.
std::string FormatDecimalDigits(bool negative, std::string_view digits, int32_t pointPos, std::string_view format);
void AppendDecimalDigits(std::string& out, bool negative, std::string_view digits, int32_t pointPos,
                         std::string_view format);

// Exact decimal expansion of a finite double: appends all significant digits
// of |value| (no leading or trailing zeros) and returns the decimal exponent
// e with |value| = 0.digits × 10^e. Zero appends nothing and returns 0.
int32_t ExactDecimalDigits(double value, std::string& digits);

}  // namespace Net
