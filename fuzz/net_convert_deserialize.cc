// NetConvert.Deserialize over received payloads: nothing may crash or leak
// a pooled segment, and a payload decodes the same alone and as a window
// inside a larger array.
#include <cstddef>
#include <cstdint>

#include "serialize/net_convert.h"
#include "serialize/testdata/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace Net::Serialize;
  Testing::FuzzSetUp();
  Testing::CheckWindowAgrees(data, size, [](const Net::Array<uint8_t>& b, int32_t i, int32_t n) {
    return NetConvert::Deserialize(b, i, n, false);
  });
  Testing::CheckWindowAgrees(data, size, [](const Net::Array<uint8_t>& b, int32_t i, int32_t n) {
    return NetConvert::Deserialize(b, i, n, true);
  });
  return 0;
}
