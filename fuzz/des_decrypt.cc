// EncryptHelper::DESDecrypt on arbitrary text, under a fixed key: bad Base64
// or padding is a FormatError; whatever decrypts re-encrypts to a text that
// decrypts the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/core/errors.h"
#include "runtime/util/encrypt_helper.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string key = "0123456789abcdef";
  std::string plain;
  try {
    plain = Net::EncryptHelper::DESDecrypt(key, std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const Net::FormatError&) {
    return 0;
  }
  if (plain.empty()) return 0;
  if (Net::EncryptHelper::DESDecrypt(key, Net::EncryptHelper::DESEncrypt(key, plain)) != plain) std::abort();
  return 0;
}
