#include "platform/crypto/digest.h"

#include <openssl/evp.h>

#include <fstream>
#include <new>
#include <utility>
#include <vector>

#include "platform/core/errors.h"

namespace Net {
namespace detail {

namespace {
const EVP_MD* Md(EvpDigest::Kind kind) { return kind == EvpDigest::Kind::Md5 ? EVP_md5() : EVP_sha256(); }
EVP_MD_CTX* Ctx(void* p) { return static_cast<EVP_MD_CTX*>(p); }
[[noreturn]] void Fail() { throw InvalidOperationError("The digest could not be computed."); }
}  // namespace

EvpDigest::EvpDigest(Kind kind) : ctx_(EVP_MD_CTX_new()), kind_(kind) {
  if (!ctx_) throw std::bad_alloc();
  if (EVP_DigestInit_ex(Ctx(ctx_), Md(kind_), nullptr) != 1) {
    EVP_MD_CTX_free(Ctx(ctx_));
    Fail();
  }
}

EvpDigest::~EvpDigest() { EVP_MD_CTX_free(Ctx(ctx_)); }

EvpDigest::EvpDigest(EvpDigest&& other) noexcept : ctx_(std::exchange(other.ctx_, nullptr)), kind_(other.kind_) {}

EvpDigest& EvpDigest::operator=(EvpDigest&& other) noexcept {
  if (this != &other) {
    EVP_MD_CTX_free(Ctx(ctx_));
    ctx_ = std::exchange(other.ctx_, nullptr);
    kind_ = other.kind_;
  }
  return *this;
}

void EvpDigest::Update(const void* data, size_t size) {
  if (!ctx_) throw InvalidOperationError("The hasher was moved from.");
  if (size == 0) return;
  if (EVP_DigestUpdate(Ctx(ctx_), data, size) != 1) Fail();
}

void EvpDigest::Final(uint8_t* out, size_t size) {
  if (!ctx_) throw InvalidOperationError("The hasher was moved from.");
  unsigned int n = 0;
  if (static_cast<size_t>(EVP_MD_size(Md(kind_))) != size) Fail();
  if (EVP_DigestFinal_ex(Ctx(ctx_), out, &n) != 1 || n != size) Fail();
  if (EVP_DigestInit_ex(Ctx(ctx_), Md(kind_), nullptr) != 1) Fail();
}

}  // namespace detail

namespace {

template <typename H>
auto OfFile(const std::filesystem::path& path) {
  std::error_code ec;
  std::ifstream in;
  if (!std::filesystem::is_directory(path, ec)) in.open(path, std::ios::binary);
  if (!in.is_open()) throw IOError("Could not open the file to digest: " + path.string());
  H h;
  std::vector<char> chunk(64 * 1024);
  while (in) {
    in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    std::streamsize n = in.gcount();
    if (n > 0) h.Update(std::string_view(chunk.data(), static_cast<size_t>(n)));
  }
  if (in.bad()) throw IOError("Could not read the file to digest: " + path.string());
  return h.Final();
}

}  // namespace

Md5Digest Md5(std::span<const uint8_t> bytes) { return Md5Hasher().Update(bytes).Final(); }
Md5Digest Md5(std::string_view text) { return Md5Hasher().Update(text).Final(); }
Sha256Digest Sha256(std::span<const uint8_t> bytes) { return Sha256Hasher().Update(bytes).Final(); }
Sha256Digest Sha256(std::string_view text) { return Sha256Hasher().Update(text).Final(); }

Md5Digest Md5OfFile(const std::filesystem::path& path) { return OfFile<Md5Hasher>(path); }
Sha256Digest Sha256OfFile(const std::filesystem::path& path) { return OfFile<Sha256Hasher>(path); }

}  // namespace Net
