/*
 * Trims white space from the ends of UTF-16 and UTF-8 text and returns views into the caller's
 * buffer, so a result is valid only as long as that buffer. The UTF-16 forms test single code
 * units, which is enough because the whole set lies below the surrogates. The UTF-8 forms measure
 * one character at the edge, drop it, and repeat until the measured length is 0.
 */
#include "platform/text/white_space.h"

#include <cstdint>

namespace Net {
namespace {

// Length of the white-space character that starts `s`, or 0. Every member of
// the set above U+007F takes two (U+0085, U+00A0) or three bytes in UTF-8.
size_t LeadingSpace(std::string_view s) {
  const auto b = [&](size_t i) { return static_cast<uint8_t>(s[i]); };
  if (s.empty()) return 0;
  if (b(0) < 0x80) return IsWhiteSpace(b(0)) ? 1 : 0;
  if (b(0) == 0xC2 && s.size() >= 2 && (b(1) == 0x85 || b(1) == 0xA0)) return 2;
  if ((b(0) == 0xE1 || b(0) == 0xE2 || b(0) == 0xE3) && s.size() >= 3 && (b(1) & 0xC0) == 0x80 &&
      (b(2) & 0xC0) == 0x80) {
    // The bytes E1 9A 80 give 0x1000 | 0x680 | 0 = U+1680.
    const char32_t c = (char32_t(b(0) & 0x0F) << 12) | (char32_t(b(1) & 0x3F) << 6) | (b(2) & 0x3F);
    return IsWhiteSpace(c) ? 3 : 0;
  }
  return 0;
}

size_t TrailingSpace(std::string_view s) {
  if (s.empty()) return 0;
  const uint8_t last = static_cast<uint8_t>(s.back());
  if (last < 0x80) return IsWhiteSpace(last) ? 1 : 0;
  // The exact length matters: for a space followed by a stray 0x80, LeadingSpace returns 1, not 2,
  // so nothing is cut.
  if (s.size() >= 2 && LeadingSpace(s.substr(s.size() - 2)) == 2) return 2;
  if (s.size() >= 3 && LeadingSpace(s.substr(s.size() - 3)) == 3) return 3;
  return 0;
}

}  // namespace

std::u16string_view TrimStart(std::u16string_view text) noexcept {
  size_t i = 0;
  while (i < text.size() && IsWhiteSpace(text[i])) ++i;
  return text.substr(i);
}

std::u16string_view TrimEnd(std::u16string_view text) noexcept {
  size_t n = text.size();
  while (n > 0 && IsWhiteSpace(text[n - 1])) --n;
  return text.substr(0, n);
}

std::u16string_view Trim(std::u16string_view text) noexcept { return TrimEnd(TrimStart(text)); }

std::string_view TrimStart(std::string_view text) noexcept {
  while (size_t n = LeadingSpace(text)) text.remove_prefix(n);
  return text;
}

std::string_view TrimEnd(std::string_view text) noexcept {
  while (size_t n = TrailingSpace(text)) text.remove_suffix(n);
  return text;
}

std::string_view Trim(std::string_view text) noexcept { return TrimEnd(TrimStart(text)); }

}  // namespace Net
