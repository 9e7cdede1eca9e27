#pragma once
// AES in ECB mode with PKCS#7 padding, over OpenSSL EVP.
//
// Legacy: kept only because peers already exchange this form. ECB has no IV
// (equal blocks give equal cipher blocks) and nothing authenticates the cipher
// text; do not use it for anything new.

#include <cstdint>
#include <span>
#include <vector>

namespace Net {

// The key size picks AES-128, -192 or -256; any other key length is an
// ArgumentError.
std::vector<uint8_t> AesEcbEncrypt(std::span<const uint8_t> key, std::span<const uint8_t> plain);

// Cipher text that is empty or not whole 16-byte blocks, or whose padding is
// wrong, is a FormatError.
std::vector<uint8_t> AesEcbDecrypt(std::span<const uint8_t> key, std::span<const uint8_t> cipher);

}  // namespace Net
