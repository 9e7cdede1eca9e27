#include "runtime/util/encrypt_helper.h"

#include "platform/core/errors.h"
#include "platform/crypto/aes_ecb.h"
#include "platform/crypto/base64.h"
#include "platform/crypto/digest.h"
#include "platform/crypto/hex.h"
#include "platform/text/utf.h"
#include "runtime/util/random_safe.h"

namespace Net {

namespace {

void CheckPassword(int32_t password) {
  if (password < EncryptHelper::kMinPassword) throw ArgumentError("密码值不能小于10000000");
}

std::span<uint8_t> RangeOf(const Array<uint8_t>& buffer, int32_t index, int32_t count) {
  if (buffer.IsNull()) throw ArgumentNullError("buffer");
  if (index < 0 || index > buffer.Length()) throw ArgumentOutOfRangeError("index");
  if (count > buffer.Length() - index) throw ArgumentOutOfRangeError("count");
  return buffer.span().subspan(static_cast<size_t>(index), static_cast<size_t>(count));
}

template <bool Add>
void ScrambleBytes(int32_t password, std::span<uint8_t> bytes) {
  EncryptHelper::Scramble(password, bytes, Add);
}

template <bool Add>
Array<uint8_t> ScrambleRange(int32_t password, const Array<uint8_t>& buffer, int32_t index, int32_t count) {
  CheckPassword(password);
  if (count <= 0) {
    if (buffer.IsNull()) throw ArgumentNullError("buffer");
    return buffer;
  }
  ScrambleBytes<Add>(password, RangeOf(buffer, index, count));
  return buffer;
}

std::span<const uint8_t> Bytes(std::string_view s) { return {reinterpret_cast<const uint8_t*>(s.data()), s.size()}; }

}  // namespace

void EncryptHelper::Scramble(int32_t password, std::span<uint8_t> bytes, bool add) {
  // The generator is this call's alone: its draws skip the lock.
  RandomSafe random(password);
  for (auto& b : bytes) {
    const auto r = static_cast<uint8_t>(random.NextByteUnlocked());
    b = add ? static_cast<uint8_t>(b + r) : static_cast<uint8_t>(b - r);
  }
}

Array<uint8_t> EncryptHelper::ToEncrypt(int32_t password, const Array<uint8_t>& buffer) {
  CheckPassword(password);
  if (buffer.IsNull()) throw ArgumentNullError("buffer");
  return ScrambleRange<true>(password, buffer, 0, buffer.Length());
}
Array<uint8_t> EncryptHelper::ToEncrypt(int32_t password, const Array<uint8_t>& buffer, int32_t index, int32_t count) {
  return ScrambleRange<true>(password, buffer, index, count);
}
void EncryptHelper::ToEncrypt(int32_t password, std::span<uint8_t> bytes) {
  CheckPassword(password);
  ScrambleBytes<true>(password, bytes);
}

Array<uint8_t> EncryptHelper::ToDecrypt(int32_t password, const Array<uint8_t>& buffer) {
  CheckPassword(password);
  if (buffer.IsNull()) throw ArgumentNullError("buffer");
  return ScrambleRange<false>(password, buffer, 0, buffer.Length());
}
Array<uint8_t> EncryptHelper::ToDecrypt(int32_t password, const Array<uint8_t>& buffer, int32_t index, int32_t count) {
  return ScrambleRange<false>(password, buffer, index, count);
}
void EncryptHelper::ToDecrypt(int32_t password, std::span<uint8_t> bytes) {
  CheckPassword(password);
  ScrambleBytes<false>(password, bytes);
}

std::string EncryptHelper::DESEncrypt(std::string_view encryptKey, std::string_view text) {
  if (text.empty()) return {};
  return Base64Encode(AesEcbEncrypt(Bytes(encryptKey), Bytes(text)));
}

std::string EncryptHelper::DESDecrypt(std::string_view encryptKey, std::string_view text) {
  if (Utf16Length(text) < 2) return {};
  const auto cipher = Base64Decode(text);
  return RepairUtf8(AesEcbDecrypt(Bytes(encryptKey), cipher));
}

std::string EncryptHelper::GetMD5(std::string_view text) { return ToHexLower(Md5(text)); }

}  // namespace Net
