#pragma once
// Base64 with the standard alphabet and padding (RFC 4648 section 4), over
// OpenSSL's block coder.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Net {

// Padded text, no line breaks.
std::string Base64Encode(std::span<const uint8_t> bytes);
std::string Base64Encode(std::string_view text);

// Space, tab, CR and LF anywhere are skipped. Everything else must be padded
// Base64: a character outside the alphabet, a length (without white space)
// that is not a multiple of 4, or '=' anywhere but the last one or two places
// is a FormatError. Unused bits of the last character are ignored.
std::vector<uint8_t> Base64Decode(std::string_view text);

}  // namespace Net
