#pragma once
// Simple case mappings per UTF-16 unit: each unit maps to one unit (mappings
// to several units, and surrogates, leave the unit unchanged). The table is
// generated once by tools/gen_case_table.py from the Unicode data files.

#include <string>
#include <string_view>

namespace Net {

char16_t ToLowerUnit(char16_t c) noexcept;
char16_t ToUpperUnit(char16_t c) noexcept;

constexpr char16_t ToLowerAscii(char16_t c) noexcept {
  return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
}
constexpr char16_t ToUpperAscii(char16_t c) noexcept {
  return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c;
}
constexpr char ToLowerAscii(char c) noexcept { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }
constexpr char ToUpperAscii(char c) noexcept { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

std::u16string ToLower(std::u16string_view text);
std::u16string ToUpper(std::u16string_view text);
std::u16string ToLowerAscii(std::u16string_view text);
std::u16string ToUpperAscii(std::u16string_view text);
// UTF-8 forms: decoded (ill-formed bytes become U+FFFD), mapped per UTF-16
// unit, encoded again.
std::string ToLower(std::string_view text);
std::string ToUpper(std::string_view text);
std::string ToLowerAscii(std::string_view text);
std::string ToUpperAscii(std::string_view text);

// Unit-by-unit comparison after ToUpperUnit (ordinal, ignoring case).
bool EqualsIgnoreCase(std::u16string_view a, std::u16string_view b) noexcept;
int CompareIgnoreCase(std::u16string_view a, std::u16string_view b) noexcept;

// The Unicode version the table was made from.
extern const char kCaseTableUnicodeVersion[];

}  // namespace Net
