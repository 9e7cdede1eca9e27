#include "platform/crypto/ed25519.h"

#include <openssl/err.h>
#include <openssl/evp.h>

#include <memory>
#include <new>
#include <optional>

#include "platform/core/errors.h"
#include "platform/crypto/hex.h"
#include "platform/crypto/secure_random.h"

namespace Net {

namespace {

struct KeyFree {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct MdCtxFree {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using MdCtx = std::unique_ptr<EVP_MD_CTX, MdCtxFree>;

Key PrivateKeyOf(std::span<const uint8_t> privateKey) {
  if (privateKey.size() != 32) throw ArgumentError("An Ed25519 private key is 32 bytes.", "privateKey");
  Key k(EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, privateKey.data(), privateKey.size()));
  if (!k) throw InvalidOperationError("The Ed25519 private key could not be loaded.");
  return k;
}

std::optional<Ed25519Key> TryKeyFromHex(std::string_view hex) {
  if (hex.size() != 64) return std::nullopt;
  try {
    auto bytes = FromHex(hex);
    Ed25519Key key{};
    std::copy(bytes.begin(), bytes.end(), key.begin());
    return key;
  } catch (const FormatError&) {
    return std::nullopt;
  }
}

bool VerifyRaw(std::span<const uint8_t> publicKey, std::span<const uint8_t> message,
               std::span<const uint8_t> signature) noexcept {
  Key k(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, publicKey.data(), publicKey.size()));
  if (!k) return false;
  MdCtx ctx(EVP_MD_CTX_new());
  if (!ctx) return false;
  if (EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, k.get()) != 1) return false;
  return EVP_DigestVerify(ctx.get(), signature.data(), signature.size(), message.data(), message.size()) == 1;
}

}  // namespace

Ed25519KeyPair Ed25519GenerateKeyPair() {
  Ed25519Key seed{};
  SecureRandomBytes(seed);
  return Ed25519KeyPairFromPrivate(seed);
}

Ed25519KeyPair Ed25519KeyPairFromPrivate(std::span<const uint8_t> privateKey) {
  Key k = PrivateKeyOf(privateKey);
  Ed25519KeyPair pair;
  std::copy(privateKey.begin(), privateKey.end(), pair.PrivateKey.begin());
  size_t len = pair.PublicKey.size();
  if (EVP_PKEY_get_raw_public_key(k.get(), pair.PublicKey.data(), &len) != 1 || len != pair.PublicKey.size()) {
    throw InvalidOperationError("The Ed25519 public key could not be derived.");
  }
  return pair;
}

Ed25519Key Ed25519KeyFromHex(std::string_view hex) {
  auto key = TryKeyFromHex(hex);
  if (!key) throw FormatError("An Ed25519 key is 64 hexadecimal digits.");
  return *key;
}

std::string Ed25519KeyToHex(const Ed25519Key& key) { return ToHexLower(key); }

Ed25519Signature Ed25519Sign(std::span<const uint8_t> privateKey, std::span<const uint8_t> message) {
  Key k = PrivateKeyOf(privateKey);
  MdCtx ctx(EVP_MD_CTX_new());
  if (!ctx) throw std::bad_alloc();
  Ed25519Signature sig{};
  size_t len = sig.size();
  if (EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, k.get()) != 1 ||
      EVP_DigestSign(ctx.get(), sig.data(), &len, message.data(), message.size()) != 1 || len != sig.size()) {
    throw InvalidOperationError("The Ed25519 signature could not be made.");
  }
  return sig;
}

Ed25519Signature Ed25519Sign(std::string_view privateKeyHex, std::span<const uint8_t> message) {
  auto key = TryKeyFromHex(privateKeyHex);
  if (!key) throw ArgumentError("An Ed25519 private key is 64 hexadecimal digits.", "privateKey");
  return Ed25519Sign(std::span<const uint8_t>(*key), message);
}

bool Ed25519Verify(std::span<const uint8_t> publicKey, std::span<const uint8_t> message,
                   std::span<const uint8_t> signature) noexcept {
  if (publicKey.size() != 32 || signature.size() != 64) return false;
  bool ok = VerifyRaw(publicKey, message, signature);
  // A refused key or signature leaves entries on this thread's error queue.
  ERR_clear_error();
  return ok;
}

bool Ed25519Verify(std::string_view publicKeyHex, std::span<const uint8_t> message,
                   std::span<const uint8_t> signature) noexcept {
  std::optional<Ed25519Key> key;
  try {
    key = TryKeyFromHex(publicKeyHex);
  } catch (...) {
    return false;
  }
  if (!key) return false;
  return Ed25519Verify(std::span<const uint8_t>(*key), message, signature);
}

}  // namespace Net
