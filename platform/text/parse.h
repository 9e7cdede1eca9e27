#pragma once
// Parse<T> / TryParse<T>: text to value, invariant culture.
//
// White space allowed around the value: U+0009..U+000D and U+0020 only.
//   integers      [sign]digits
//   float, double [sign]digits[,digits...][.digits][(e|E)[sign]digits], or
//                 "NaN", "Infinity", "-Infinity"; correctly rounded (nearest,
//                 ties to even). A finite text past the type's range is an
//                 overflow; one below its smallest value gives (signed) zero.
//   bool          "True" / "False" in any letter case
// Parse<T> raises FormatError for a malformed text and OverflowError for a
// value out of the type's range; TryParse<T> returns false for both (and
// leaves `out` unchanged).
//
// Other types plug in by declaring, in their own namespace (found by
// argument-dependent lookup):
//     bool TryParseValue(std::string_view text, T& out);
// Parse<T> then raises FormatError when it returns false. A type that tells
// overflow apart may instead (or also) declare
//     ParseStatus ParseValue(std::string_view text, T& out);
// which Parse<T> prefers, raising FormatError or OverflowError by its result.

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/core/errors.h"

namespace Net {

enum class ParseStatus : uint8_t { Ok, Format, Overflow };

// Status parsers of the built-in kinds. `out` is written only on Ok.
ParseStatus ParseValue(std::string_view text, int8_t& out) noexcept;
ParseStatus ParseValue(std::string_view text, uint8_t& out) noexcept;
ParseStatus ParseValue(std::string_view text, int16_t& out) noexcept;
ParseStatus ParseValue(std::string_view text, uint16_t& out) noexcept;
ParseStatus ParseValue(std::string_view text, int32_t& out) noexcept;
ParseStatus ParseValue(std::string_view text, uint32_t& out) noexcept;
ParseStatus ParseValue(std::string_view text, long& out) noexcept;
ParseStatus ParseValue(std::string_view text, unsigned long& out) noexcept;
ParseStatus ParseValue(std::string_view text, long long& out) noexcept;
ParseStatus ParseValue(std::string_view text, unsigned long long& out) noexcept;
ParseStatus ParseValue(std::string_view text, float& out) noexcept;
ParseStatus ParseValue(std::string_view text, double& out) noexcept;
ParseStatus ParseValue(std::string_view text, bool& out) noexcept;

template <typename T>
requires requires(std::string_view s, T& v) {
  { ParseValue(s, v) } -> std::same_as<ParseStatus>;
}
bool TryParseValue(std::string_view text, T& out) noexcept(noexcept(ParseValue(text, out))) {
  return ParseValue(text, out) == ParseStatus::Ok;
}

// Text trimmed of U+0009..U+000D and U+0020 at both ends.
std::string_view TrimParseWhiteSpace(std::string_view text) noexcept;

namespace detail {
[[noreturn]] void ThrowParseFormat();
[[noreturn]] void ThrowParseOverflow(std::string_view typeName);

template <typename T>
constexpr std::string_view ParseTypeName() {
  if constexpr (std::is_same_v<T, int8_t>)
    return "SByte";
  else if constexpr (std::is_same_v<T, uint8_t>)
    return "Byte";
  else if constexpr (std::is_same_v<T, int16_t>)
    return "Int16";
  else if constexpr (std::is_same_v<T, uint16_t>)
    return "UInt16";
  else if constexpr (std::is_same_v<T, int32_t>)
    return "Int32";
  else if constexpr (std::is_same_v<T, uint32_t>)
    return "UInt32";
  else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>)
    return "Int64";
  else if constexpr (std::is_integral_v<T>)
    return "UInt64";
  else if constexpr (std::is_same_v<T, float>)
    return "Single";
  else if constexpr (std::is_same_v<T, double>)
    return "Double";
  else
    return "value";
}

template <typename T>
concept HasParseStatus = requires(std::string_view s, T& v) {
  { ParseValue(s, v) } -> std::same_as<ParseStatus>;
};
template <typename T>
concept HasTryParse = requires(std::string_view s, T& v) {
  { TryParseValue(s, v) } -> std::convertible_to<bool>;
};
}  // namespace detail

template <typename T>
requires(detail::HasParseStatus<T> || detail::HasTryParse<T>) T Parse(std::string_view text) {
  T out{};
  if constexpr (detail::HasParseStatus<T>) {
    switch (ParseValue(text, out)) {
      case ParseStatus::Ok:
        return out;
      case ParseStatus::Overflow:
        detail::ThrowParseOverflow(detail::ParseTypeName<T>());
      case ParseStatus::Format:
        break;
    }
    detail::ThrowParseFormat();
  } else {
    if (!TryParseValue(text, out)) detail::ThrowParseFormat();
    return out;
  }
}

template <typename T>
requires(detail::HasParseStatus<T> || detail::HasTryParse<T>) bool TryParse(std::string_view text, T& out) {
  if constexpr (detail::HasParseStatus<T>) {
    return ParseValue(text, out) == ParseStatus::Ok;
  } else {
    return static_cast<bool>(TryParseValue(text, out));
  }
}

}  // namespace Net
