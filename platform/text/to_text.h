#pragma once
// Net::ToText: the one text form of a value.
//
//   bool                      "True" / "False"
//   integers                  decimal digits (or a number format)
//   float, double             general format with the 7/15-digit cut (or a number format)
//   char                      that byte; char16_t/char32_t: that character as UTF-8
//   std::string, string_view, const char*, char arrays: the text itself (null pointer: empty)
//   std::u16string(_view), const char16_t*: the text as UTF-8 (null pointer: empty)
//   std::optional<T>, std::shared_ptr<T>, std::nullptr_t: null → empty, else the value's text
//   a type with ToString(std::string_view format) and/or ToString(): that member
//                             (the format goes to the first; the second ignores it)
//   enums                     the enum-name hook's name; without it (or for a value it
//                             does not know) the number. Format "D"/"X" gives the number.
//   anything else             the type-name hook's name; without it kUnnamedTypeText.
//
// Values that take no format (text, bools, characters, null) ignore it.

#include <concepts>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <typeinfo>

#include "platform/text/number_text.h"
#include "platform/text/utf.h"

namespace Net {

// Hooks by which the type registry names types and enum values. Each writes
// the name to `out` and returns true, or returns false when it does not know
// the type (or value).
using TypeNameHook = bool (*)(std::type_index type, std::string& out);
using EnumNameHook = bool (*)(std::type_index type, int64_t value, std::string& out);

// Installs the hooks, once per process (either may be null). A second call
// raises InvalidOperationError unless it installs the same hooks again.
void SetToTextHooks(TypeNameHook typeName, EnumNameHook enumName);

// Text of a value of a type nobody named.
inline constexpr std::string_view kUnnamedTypeText = "Object";

namespace detail {
void AppendTypeName(std::string& out, std::type_index type);
// `value` is the enum's value widened (unsigned ones by bit pattern).
bool AppendEnumName(std::string& out, std::type_index type, int64_t value);

template <typename T>
concept TextLike = std::is_convertible_v<const T&, std::string_view>;
template <typename T>
concept Text16Like = std::is_convertible_v<const T&, std::u16string_view>;
template <typename T>
concept HasFormatToString = requires(const T& v, std::string_view f) {
  { v.ToString(f) } -> std::convertible_to<std::string_view>;
};
template <typename T>
concept HasPlainToString = requires(const T& v) {
  { v.ToString() } -> std::convertible_to<std::string_view>;
};
template <typename T>
struct IsOptional : std::false_type {};
template <typename U>
struct IsOptional<std::optional<U>> : std::true_type {};
template <typename T>
struct IsSharedPtr : std::false_type {};
template <typename U>
struct IsSharedPtr<std::shared_ptr<U>> : std::true_type {};

inline bool IsIntegerFormat(std::string_view f) {
  return !f.empty() && (f[0] == 'D' || f[0] == 'd' || f[0] == 'X' || f[0] == 'x');
}
}  // namespace detail

// Appends the text of `value` under `format` (empty: the plain text form).
template <typename T>
void AppendText(std::string& out, const T& value, std::string_view format = {}) {
  using V = std::remove_cvref_t<T>;
  if constexpr (std::is_same_v<V, bool>) {
    out += value ? "True" : "False";
  } else if constexpr (std::is_same_v<V, char>) {
    out += value;
  } else if constexpr (std::is_same_v<V, char16_t> || std::is_same_v<V, char32_t> || std::is_same_v<V, char8_t>) {
    AppendUtf8(out, static_cast<char32_t>(value));
  } else if constexpr (detail::NumberInteger<V>) {
    AppendNumber(out, value, format);
  } else if constexpr (std::is_same_v<V, long double>) {
    AppendNumber(out, static_cast<double>(value), format);
  } else if constexpr (std::is_floating_point_v<V>) {
    AppendNumber(out, value, format);
  } else if constexpr (std::is_same_v<V, std::nullptr_t>) {
  } else if constexpr (std::is_pointer_v<V> && std::is_same_v<std::remove_cv_t<std::remove_pointer_t<V>>, char>) {
    if (value != nullptr) out.append(value);
  } else if constexpr (std::is_pointer_v<V> && std::is_same_v<std::remove_cv_t<std::remove_pointer_t<V>>, char16_t>) {
    if (value != nullptr) out += Utf16ToUtf8(std::u16string_view(value));
  } else if constexpr (detail::TextLike<V>) {
    out.append(std::string_view(value));
  } else if constexpr (detail::Text16Like<V>) {
    out += Utf16ToUtf8(std::u16string_view(value));
  } else if constexpr (detail::IsOptional<V>::value) {
    if (value.has_value()) AppendText(out, *value, format);
  } else if constexpr (detail::IsSharedPtr<V>::value) {
    if (value != nullptr) AppendText(out, *value, format);
  } else if constexpr (detail::HasFormatToString<V>) {
    const auto& s = value.ToString(format);
    out.append(std::string_view(s));
  } else if constexpr (detail::HasPlainToString<V>) {
    const auto& s = value.ToString();
    out.append(std::string_view(s));
  } else if constexpr (std::is_enum_v<V>) {
    using U = std::underlying_type_t<V>;
    const U raw = static_cast<U>(value);
    if (!detail::IsIntegerFormat(format)) {
      const int64_t wide =
          std::is_signed_v<U> ? static_cast<int64_t>(raw) : static_cast<int64_t>(static_cast<uint64_t>(raw));
      if (detail::AppendEnumName(out, std::type_index(typeid(V)), wide)) return;
      format = {};
    }
    if constexpr (std::is_same_v<U, bool>)
      AppendNumber(out, static_cast<int>(raw), format);
    else if constexpr (detail::NumberInteger<U>)
      AppendNumber(out, raw, format);
    else
      AppendNumber(out, static_cast<int64_t>(raw), format);
  } else {
    detail::AppendTypeName(out, std::type_index(typeid(V)));
  }
}

template <typename T>
std::string ToText(const T& value) {
  std::string s;
  AppendText(s, value);
  return s;
}

template <typename T>
std::string ToText(const T& value, std::string_view format) {
  std::string s;
  AppendText(s, value, format);
  return s;
}

}  // namespace Net
