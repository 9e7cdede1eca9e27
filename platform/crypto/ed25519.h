#pragma once
// Ed25519 signatures (RFC 8032, pure variant) over OpenSSL EVP.
//
// Keys are 32 bytes: the private key is the RFC's 32-byte seed, the public
// key its encoded point. Either can also be given as 64 hexadecimal digits.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace Net {

using Ed25519Key = std::array<uint8_t, 32>;
using Ed25519Signature = std::array<uint8_t, 64>;

struct Ed25519KeyPair {
  Ed25519Key PrivateKey{};
  Ed25519Key PublicKey{};
};

// A new pair from the secure random generator.
Ed25519KeyPair Ed25519GenerateKeyPair();
// The pair of a given private key; a key not of 32 bytes is an ArgumentError.
Ed25519KeyPair Ed25519KeyPairFromPrivate(std::span<const uint8_t> privateKey);

// 64 hexadecimal digits of either case; anything else is a FormatError.
Ed25519Key Ed25519KeyFromHex(std::string_view hex);
// Lower-case digits.
std::string Ed25519KeyToHex(const Ed25519Key& key);

// A private key not of 32 bytes (or not 64 hex digits) is an ArgumentError.
Ed25519Signature Ed25519Sign(std::span<const uint8_t> privateKey, std::span<const uint8_t> message);
Ed25519Signature Ed25519Sign(std::string_view privateKeyHex, std::span<const uint8_t> message);

// True only for a valid signature of the message under the key. A key or
// signature of the wrong length, bad hex, a key that is not a curve point or
// any other fault gives false; never throws.
bool Ed25519Verify(std::span<const uint8_t> publicKey, std::span<const uint8_t> message,
                   std::span<const uint8_t> signature) noexcept;
bool Ed25519Verify(std::string_view publicKeyHex, std::span<const uint8_t> message,
                   std::span<const uint8_t> signature) noexcept;

}  // namespace Net
