/*
 * Changes and compares case one UTF-16 unit at a time, using ASCII rules below 0x80 and two-level
 * tables above. UTF-8 text takes a detour through UTF-16 for the full mapping, while the
 * ASCII-only variants work on the repaired bytes directly. Since one unit always gives one unit, a
 * mapping that needs two, such as ß to SS, cannot occur.
 */
#include "platform/text/case_table.h"

#include <cstdint>

#include "platform/text/utf.h"

namespace Net {
namespace case_table_data {
extern const uint8_t kLowerIndex[256];
extern const uint16_t kLowerBlocks[][256];
extern const uint8_t kUpperIndex[256];
extern const uint16_t kUpperBlocks[][256];
}  // namespace case_table_data

namespace {

template <char16_t (*Map)(char16_t)>
std::u16string MapUnits(std::u16string_view text) {
  std::u16string s(text);
  for (char16_t& c : s) c = Map(c);
  return s;
}

char16_t LowerAsciiUnit(char16_t c) { return ToLowerAscii(c); }
char16_t UpperAsciiUnit(char16_t c) { return ToUpperAscii(c); }

}  // namespace

char16_t ToLowerUnit(char16_t c) noexcept {
  if (c < 0x80) return ToLowerAscii(c);
  using namespace case_table_data;
  // The high byte picks a block and the low byte an entry, which is added modulo 2^16. An entry of
  // 0xFFE0 thus subtracts 32.
  return static_cast<char16_t>(c + kLowerBlocks[kLowerIndex[c >> 8]][c & 0xFF]);
}

char16_t ToUpperUnit(char16_t c) noexcept {
  if (c < 0x80) return ToUpperAscii(c);
  using namespace case_table_data;
  return static_cast<char16_t>(c + kUpperBlocks[kUpperIndex[c >> 8]][c & 0xFF]);
}

std::u16string ToLower(std::u16string_view text) { return MapUnits<ToLowerUnit>(text); }
std::u16string ToUpper(std::u16string_view text) { return MapUnits<ToUpperUnit>(text); }
std::u16string ToLowerAscii(std::u16string_view text) { return MapUnits<LowerAsciiUnit>(text); }
std::u16string ToUpperAscii(std::u16string_view text) { return MapUnits<UpperAsciiUnit>(text); }

std::string ToLower(std::string_view text) { return Utf16ToUtf8(ToLower(Utf8ToUtf16(text))); }
std::string ToUpper(std::string_view text) { return Utf16ToUtf8(ToUpper(Utf8ToUtf16(text))); }

std::string ToLowerAscii(std::string_view text) {
  std::string s = RepairUtf8(text);
  // In valid UTF-8 a byte below 0x80 is a whole character, so going byte by byte is enough for
  // ASCII.
  for (char& c : s) c = ToLowerAscii(c);
  return s;
}

std::string ToUpperAscii(std::string_view text) {
  std::string s = RepairUtf8(text);
  for (char& c : s) c = ToUpperAscii(c);
  return s;
}

// Folds to upper case just as CompareIgnoreCase does, so the two agree on which texts are equal.
bool EqualsIgnoreCase(std::u16string_view a, std::u16string_view b) noexcept {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i] && ToUpperUnit(a[i]) != ToUpperUnit(b[i])) return false;
  return true;
}

int CompareIgnoreCase(std::u16string_view a, std::u16string_view b) noexcept {
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    const char16_t x = ToUpperUnit(a[i]), y = ToUpperUnit(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  // With a common prefix the shorter text sorts first: "ab" comes before "abc".
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

}  // namespace Net
