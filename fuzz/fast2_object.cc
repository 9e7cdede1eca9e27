// NetConvertFast2::DeserializeObject of each built-in type (the first byte
// picks the index, 0 to 95), over received bytes; the second byte picks
// where the window ends. The window alone and inside the larger array
// decode alike.

#include <cstddef>
#include <cstdint>

#include "fuzz/fast2_support.h"

using Fast2Fuzz::Decode;
using Net::Serialize::NetConvertFast2;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Fast2Fuzz::Setup();
  if (size < 2) return 0;
  const Net::Type* type = NetConvertFast2::IndexToType(static_cast<uint16_t>(data[0] % 96));
  Fast2Fuzz::Check(type != nullptr);
  const size_t rest = size - 2;
  const size_t count = rest == 0 ? 0 : data[1] % (rest + 1);
  Net::Object a, b;
  const bool okA = Decode(Fast2Fuzz::Alone(data + 2, count), a, type);
  const bool okB = Decode(Fast2Fuzz::Embedded(data + 2, rest, count, 2), b, type);
  Fast2Fuzz::Check(okA == okB);
  if (okA) Fast2Fuzz::Check(a.IsNull() == b.IsNull() && a.GetType() == b.GetType());
  return 0;
}
