#pragma once
// MD5 (RFC 1321) and SHA-256 (FIPS 180-4) over OpenSSL EVP: one-shot, incremental,
// and over a file read in chunks. Digests are fixed-size byte arrays; hex.h
// gives their upper-case (version lists, request signatures) or lower-case text.

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace Net {

using Md5Digest = std::array<uint8_t, 16>;
using Sha256Digest = std::array<uint8_t, 32>;

namespace detail {
// One EVP digest context; `Final` writes the digest and starts over.
class EvpDigest {
 public:
  enum class Kind { Md5, Sha256 };
  explicit EvpDigest(Kind kind);
  ~EvpDigest();
  EvpDigest(EvpDigest&& other) noexcept;
  EvpDigest& operator=(EvpDigest&& other) noexcept;
  EvpDigest(const EvpDigest&) = delete;
  EvpDigest& operator=(const EvpDigest&) = delete;

  void Update(const void* data, size_t size);
  void Final(uint8_t* out, size_t size);

 private:
  void* ctx_;  // EVP_MD_CTX
  Kind kind_;
};
}  // namespace detail

// Incremental digest. `Final` returns the digest of everything added since
// construction or the previous `Final`, and resets the hasher.
template <typename Digest, detail::EvpDigest::Kind K>
class Hasher {
 public:
  Hasher() : d_(K) {}
  Hasher& Update(std::span<const uint8_t> bytes) {
    d_.Update(bytes.data(), bytes.size());
    return *this;
  }
  Hasher& Update(std::string_view text) {
    d_.Update(text.data(), text.size());
    return *this;
  }
  Digest Final() {
    Digest out{};
    d_.Final(out.data(), out.size());
    return out;
  }

 private:
  detail::EvpDigest d_;
};

using Md5Hasher = Hasher<Md5Digest, detail::EvpDigest::Kind::Md5>;
using Sha256Hasher = Hasher<Sha256Digest, detail::EvpDigest::Kind::Sha256>;

// One-shot digests. Text is hashed as its bytes (UTF-8).
Md5Digest Md5(std::span<const uint8_t> bytes);
Md5Digest Md5(std::string_view text);
Sha256Digest Sha256(std::span<const uint8_t> bytes);
Sha256Digest Sha256(std::string_view text);

// Digest of a whole file, read in 64 KiB chunks; IOError when it cannot be
// opened or read.
Md5Digest Md5OfFile(const std::filesystem::path& path);
Sha256Digest Sha256OfFile(const std::filesystem::path& path);

}  // namespace Net
