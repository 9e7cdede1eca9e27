// NetConvertBinary.DeserializeModel over received payloads, with and
// without recordType and ignore; alone and as a window of a larger array.
#include <cstddef>
#include <cstdint>

#include "serialize/testdata/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace Net::Serialize;
  Testing::FuzzSetUp();
  if (size == 0) return 0;
  const bool recordType = (data[0] & 0x40) != 0;
  const bool ignore = (data[0] & 0x80) != 0;
  Testing::CheckWindowAgrees(data, size, [&](const Net::Array<uint8_t>& b, int32_t i, int32_t n) {
    return NetConvertBinary::DeserializeModel(b, i, n, recordType, ignore);
  });
  return 0;
}
