// The scrambler and the frame checksum over arbitrary bytes and ranges:
// descrambling restores the bytes, bytes outside the range never change, and
// the checksum of a range equals the raw-memory form.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/core/errors.h"
#include "runtime/util/crc_helper.h"
#include "runtime/util/encrypt_helper.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 8) return 0;
  int32_t password, index, count;
  std::memcpy(&password, data, 4);
  index = static_cast<int8_t>(data[4]);
  count = static_cast<int8_t>(data[5]) * 4;
  const Net::Array<uint8_t> original = Net::Array<uint8_t>::FromSpan({data + 6, size - 6});
  Net::Array<uint8_t> a = Net::Array<uint8_t>::FromSpan(original.span());
  try {
    Net::EncryptHelper::ToEncrypt(password, a, index, count);
  } catch (const Net::ArgumentError&) {
    if (!Net::ContentEquals(a, original)) std::abort();  // refused before any byte changed
    return 0;
  }
  for (int32_t i = 0; i < a.Length(); ++i)
    if ((i < index || i >= index + count) && a[i] != original[i]) std::abort();
  Net::EncryptHelper::ToDecrypt(password, a, index, count);
  if (!Net::ContentEquals(a, original)) std::abort();

  const int32_t off = index, end = index + (count < 0 ? 0 : count);
  try {
    const uint8_t c = Net::CRCHelper::CRC8(original, off, end);
    if (off < end && c != Net::CRCHelper::CRC8(original.data(), off, end)) std::abort();
  } catch (const Net::ArgumentOutOfRangeError&) {
  }
  return 0;
}
