#pragma once
#include <cstdint>
#include <span>

namespace Net {

// Fills `out` with cryptographically random bytes (OpenSSL's generator,
// seeded by the OS). Raises IOError when the generator fails.
void SecureRandomBytes(std::span<uint8_t> out);

}  // namespace Net
