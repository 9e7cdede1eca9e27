#include "platform/crypto/aes_ecb.h"

#include <openssl/evp.h>

#include <climits>
#include <memory>
#include <new>

#include "platform/core/errors.h"

namespace Net {

namespace {

constexpr size_t kBlock = 16;
// EVP takes int lengths; whole blocks per call.
constexpr size_t kChunk = size_t{1} << 30;

const EVP_CIPHER* CipherFor(std::span<const uint8_t> key) {
  switch (key.size()) {
    case 16:
      return EVP_aes_128_ecb();
    case 24:
      return EVP_aes_192_ecb();
    case 32:
      return EVP_aes_256_ecb();
    default:
      throw ArgumentError("Specified key is not a valid size for this algorithm.", "key");
  }
}

struct CtxFree {
  void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using Ctx = std::unique_ptr<EVP_CIPHER_CTX, CtxFree>;

std::vector<uint8_t> Run(std::span<const uint8_t> key, std::span<const uint8_t> in, bool encrypt) {
  const EVP_CIPHER* cipher = CipherFor(key);
  if (!encrypt && (in.empty() || in.size() % kBlock != 0)) {
    throw FormatError("The input data is not a complete block.");
  }
  Ctx ctx(EVP_CIPHER_CTX_new());
  if (!ctx) throw std::bad_alloc();
  if (EVP_CipherInit_ex(ctx.get(), cipher, nullptr, key.data(), nullptr, encrypt ? 1 : 0) != 1) {
    throw InvalidOperationError("The cipher could not be initialised.");
  }
  std::vector<uint8_t> out(in.size() + kBlock);
  size_t written = 0;
  while (!in.empty()) {
    size_t n = in.size() < kChunk ? in.size() : kChunk;
    int w = 0;
    if (EVP_CipherUpdate(ctx.get(), out.data() + written, &w, in.data(), static_cast<int>(n)) != 1) {
      throw InvalidOperationError("The cipher failed.");
    }
    written += static_cast<size_t>(w);
    in = in.subspan(n);
  }
  int w = 0;
  if (EVP_CipherFinal_ex(ctx.get(), out.data() + written, &w) != 1) {
    // Only decryption can fail here: the last block's padding is wrong.
    throw FormatError("Padding is invalid and cannot be removed.");
  }
  written += static_cast<size_t>(w);
  out.resize(written);
  return out;
}

}  // namespace

std::vector<uint8_t> AesEcbEncrypt(std::span<const uint8_t> key, std::span<const uint8_t> plain) {
  return Run(key, plain, true);
}

std::vector<uint8_t> AesEcbDecrypt(std::span<const uint8_t> key, std::span<const uint8_t> cipher) {
  return Run(key, cipher, false);
}

}  // namespace Net
