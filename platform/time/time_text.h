#pragma once
// Small helpers shared by the time and decimal texts and parsers.

#include <cstdint>
#include <string>
#include <string_view>

namespace Net::time_text {

// The white space allowed around parsed values: U+0009 to U+000D and U+0020.
constexpr bool IsSpace(char c) noexcept { return c == ' ' || (c >= '\t' && c <= '\r'); }

constexpr std::string_view TrimSpace(std::string_view s) noexcept {
  while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
  return s;
}

constexpr bool IsDigit(char c) noexcept { return c >= '0' && c <= '9'; }

// Decimal digits of `v`, padded with zeros to at least `width`.
inline void AppendNumber(std::string& out, uint64_t v, int width) {
  char buf[24];
  int n = 0;
  do {
    buf[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  for (int i = n; i < width; ++i) out.push_back('0');
  while (n > 0) out.push_back(buf[--n]);
}

// A reading position in a text.
struct Cursor {
  std::string_view s;
  size_t i = 0;

  bool AtEnd() const noexcept { return i >= s.size(); }
  char Peek() const noexcept { return AtEnd() ? '\0' : s[i]; }
  bool Take(char c) noexcept {
    if (AtEnd() || s[i] != c) return false;
    ++i;
    return true;
  }
  // Between `min` and `max` digits as a number.
  bool Digits(int min, int max, uint64_t& v) noexcept {
    v = 0;
    int n = 0;
    while (n < max && !AtEnd() && IsDigit(s[i])) {
      v = v * 10 + static_cast<uint64_t>(s[i] - '0');
      ++i;
      ++n;
    }
    return n >= min;
  }
  // 1 to 7 digits of a second's fraction, as ticks.
  bool Fraction(uint64_t& ticks) noexcept {
    ticks = 0;
    int n = 0;
    while (!AtEnd() && IsDigit(s[i])) {
      if (n == 7) return false;
      ticks = ticks * 10 + static_cast<uint64_t>(s[i] - '0');
      ++i;
      ++n;
    }
    if (n == 0) return false;
    for (; n < 7; ++n) ticks *= 10;
    return true;
  }
};

}  // namespace Net::time_text
