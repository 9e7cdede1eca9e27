#include "platform/crypto/base64.h"

#include <openssl/evp.h>

#include <climits>

#include "platform/core/errors.h"

namespace Net {

namespace {

// OpenSSL's block coder takes int lengths; 3 * 2^28 input bytes per call keeps
// every block whole.
constexpr size_t kEncodeChunk = size_t{3} << 28;
constexpr size_t kDecodeChunk = size_t{4} << 28;

bool IsSkipped(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool InAlphabet(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

[[noreturn]] void Bad(const char* why) { throw FormatError(why); }

}  // namespace

std::string Base64Encode(std::span<const uint8_t> bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4 + 1);
  while (!bytes.empty()) {
    size_t n = bytes.size() < kEncodeChunk ? bytes.size() : kEncodeChunk;
    size_t at = out.size();
    out.resize(at + (n + 2) / 3 * 4 + 1);
    int w = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data() + at), bytes.data(), static_cast<int>(n));
    out.resize(at + static_cast<size_t>(w));
    bytes = bytes.subspan(n);
  }
  return out;
}

std::string Base64Encode(std::string_view text) {
  return Base64Encode(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

std::vector<uint8_t> Base64Decode(std::string_view text) {
  std::string clean;
  clean.reserve(text.size());
  size_t pad = 0;
  for (char c : text) {
    if (IsSkipped(c)) continue;
    if (c == '=') {
      ++pad;
    } else {
      if (!InAlphabet(c)) Bad("The input is not a valid Base-64 string as it contains a non-base 64 character.");
      if (pad != 0) Bad("The input is not a valid Base-64 string as it has padding in the middle.");
    }
    clean.push_back(c);
  }
  if (clean.size() % 4 != 0 || pad > 2) {
    Bad("The input is not a valid Base-64 string as its length is not a multiple of 4 or it has too much padding.");
  }
  std::vector<uint8_t> out(clean.size() / 4 * 3);
  size_t written = 0;
  for (size_t at = 0; at < clean.size(); at += kDecodeChunk) {
    size_t n = clean.size() - at < kDecodeChunk ? clean.size() - at : kDecodeChunk;
    int w = EVP_DecodeBlock(out.data() + written, reinterpret_cast<const unsigned char*>(clean.data() + at),
                            static_cast<int>(n));
    if (w < 0) Bad("The input is not a valid Base-64 string.");
    written += static_cast<size_t>(w);
  }
  // The block coder writes whole groups of 3; padding drops the last bytes.
  out.resize(written - pad);
  return out;
}

}  // namespace Net
