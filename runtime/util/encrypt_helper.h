#pragma once
// EncryptHelper: the packet scrambler, and a legacy text cipher and MD5 text.
//
// The scrambler is obfuscation, not security. Its keystream is the
// RandomSafe sequence of the password alone, the same for every call and
// every frame, so anyone who sees a few frames (or knows the password) can
// undo it; it hides bytes from a casual look and nothing more. The
// framework's built-in password is UtilSettings::ScramblerPassword
// (runtime/util/util_settings.h), a secret setting.
//
// The text cipher (DESEncrypt/DESDecrypt, despite the names AES-ECB with
// PKCS#7) is legacy: no IV and no authentication. The framework does not
// use it.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/core/array.h"

namespace Net {

class EncryptHelper {
 public:
  // Adds the password's keystream (one Next(0, 255) per byte) to the bytes
  // from index for count bytes, in place, and returns the same array.
  // A password below 10000000 is an ArgumentError "密码值不能小于10000000",
  // raised before any byte changes; a count of 0 or less changes nothing; a
  // range outside the array is an ArgumentOutOfRangeError.
  static Array<uint8_t> ToEncrypt(int32_t password, const Array<uint8_t>& buffer);
  static Array<uint8_t> ToEncrypt(int32_t password, const Array<uint8_t>& buffer, int32_t index, int32_t count);
  static void ToEncrypt(int32_t password, std::span<uint8_t> bytes);
  // The inverse: subtracts the same keystream.
  static Array<uint8_t> ToDecrypt(int32_t password, const Array<uint8_t>& buffer);
  static Array<uint8_t> ToDecrypt(int32_t password, const Array<uint8_t>& buffer, int32_t index, int32_t count);
  static void ToDecrypt(int32_t password, std::span<uint8_t> bytes);

  // The AES-ECB cipher text of the UTF-8 text, as Base64; "" for an empty
  // text (the key is then not looked at). The key's UTF-8 bytes must be 16,
  // 24 or 32 long (ArgumentError).
  static std::string DESEncrypt(std::string_view encryptKey, std::string_view text);
  // The inverse; "" for a text shorter than 2 UTF-16 units. Bad Base64 or bad
  // padding is a FormatError; a bad key size an ArgumentError. Ill-formed
  // UTF-8 in the result becomes U+FFFD.
  static std::string DESDecrypt(std::string_view encryptKey, std::string_view text);

  // 32 lower-case hex digits of the MD5 of the text's UTF-8 bytes.
  static std::string GetMD5(std::string_view text);

  static constexpr int32_t kMinPassword = 10000000;

  // The keystream step, after the password and range checks.
  static void Scramble(int32_t password, std::span<uint8_t> bytes, bool add);
};

}  // namespace Net
