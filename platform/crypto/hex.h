#pragma once
// Hexadecimal text of byte arrays: two digits per byte, in order, no separators.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Net {

std::string ToHexUpper(std::span<const uint8_t> bytes);
std::string ToHexLower(std::span<const uint8_t> bytes);

// Digits of either case; an odd count or any other character is a FormatError.
std::vector<uint8_t> FromHex(std::string_view text);

// The value of one hexadecimal digit of either case, or -1 for any other character.
int HexDigit(char c) noexcept;

}  // namespace Net
