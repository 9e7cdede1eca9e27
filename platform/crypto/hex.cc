/*
 * Converts between bytes and hexadecimal text, with one shared encoder for both cases and HexDigit
 * as the decoder's single test of a character.
 */
#include "platform/crypto/hex.h"

#include "platform/core/errors.h"

namespace Net {

namespace {

// `digits` must hold 16 characters, indexed by value. With the lower-case table 0xA5 gives 'a'
// (10), then '5'.
std::string ToHex(std::span<const uint8_t> bytes, const char* digits) {
  std::string s(bytes.size() * 2, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) {
    s[2 * i] = digits[bytes[i] >> 4];
    s[2 * i + 1] = digits[bytes[i] & 0xF];
  }
  return s;
}

}  // namespace

int HexDigit(char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string ToHexUpper(std::span<const uint8_t> bytes) { return ToHex(bytes, "0123456789ABCDEF"); }
std::string ToHexLower(std::span<const uint8_t> bytes) { return ToHex(bytes, "0123456789abcdef"); }

std::vector<uint8_t> FromHex(std::string_view text) {
  if (text.size() % 2 != 0) throw FormatError("Hexadecimal text has an odd number of digits.");
  std::vector<uint8_t> out(text.size() / 2);
  for (size_t i = 0; i < out.size(); ++i) {
    int hi = HexDigit(text[2 * i]);
    int lo = HexDigit(text[2 * i + 1]);
    // HexDigit returns -1 for a bad character, so this test must come before the shift.
    if (hi < 0 || lo < 0) throw FormatError("Hexadecimal text has a character that is not a digit.");
    out[i] = static_cast<uint8_t>(hi << 4 | lo);
  }
  return out;
}

}  // namespace Net
