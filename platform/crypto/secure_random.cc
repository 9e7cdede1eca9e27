/*
 * Fills a buffer from OpenSSL's generator, in pieces when it is large.
 */
#include "platform/crypto/secure_random.h"

#include <openssl/rand.h>

#include <climits>

#include "platform/core/errors.h"

namespace Net {

void SecureRandomBytes(std::span<uint8_t> out) {
  while (!out.empty()) {
    // RAND_bytes takes an int count, so a longer span needs several calls.
    int n = out.size() > static_cast<size_t>(INT_MAX) ? INT_MAX : static_cast<int>(out.size());
    if (RAND_bytes(out.data(), n) != 1) throw IOError("secure random generator failed");
    out = out.subspan(static_cast<size_t>(n));
  }
}

}  // namespace Net
