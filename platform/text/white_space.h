#pragma once
// The peers' white-space set: U+0009..U+000D, U+0020, U+0085, U+00A0,
// U+1680, U+2000..U+200A, U+2028, U+2029, U+202F, U+205F, U+3000.

#include <string>
#include <string_view>

namespace Net {

constexpr bool IsWhiteSpace(char32_t c) noexcept {
  if (c <= 0x20) return c == 0x20 || (c >= 0x09 && c <= 0x0D);
  if (c < 0x85) return false;
  return c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 ||
         c == 0x202F || c == 0x205F || c == 0x3000;
}

// Text without white space at both ends (or at the start / end only).
std::u16string_view Trim(std::u16string_view text) noexcept;
std::u16string_view TrimStart(std::u16string_view text) noexcept;
std::u16string_view TrimEnd(std::u16string_view text) noexcept;
// UTF-8 forms; ill-formed bytes are not white space and stay.
std::string_view Trim(std::string_view text) noexcept;
std::string_view TrimStart(std::string_view text) noexcept;
std::string_view TrimEnd(std::string_view text) noexcept;

}  // namespace Net
