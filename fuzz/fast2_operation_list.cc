// NetConvertFast2::DeserializeObject<OperationList> over received bytes, as
// the operation-list path decodes them. The first byte picks where the
// window ends. The window's bytes alone and inside the larger array decode
// alike; a decoded list encodes again to a body that decodes to the same
// bytes.

#include <cstddef>
#include <cstdint>

#include "fuzz/fast2_support.h"
#include "serialize/operation.h"

using Fast2Fuzz::Decode;
using Net::Serialize::NetConvertFast2;
using Net::Share::OperationList;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Fast2Fuzz::Setup();
  if (size == 0) return 0;
  const size_t rest = size - 1;
  const size_t count = rest == 0 ? 0 : data[0] % (rest + 1);
  OperationList a, b;
  const bool okA = Decode(Fast2Fuzz::Alone(data + 1, count), a);
  const bool okB = Decode(Fast2Fuzz::Embedded(data + 1, rest, count, 5), b);
  Fast2Fuzz::Check(okA == okB);
  if (!okA) return 0;
  const Net::Array<uint8_t> once = NetConvertFast2::SerializeObject(a)->ToArray(true, false);
  const Net::Array<uint8_t> other = NetConvertFast2::SerializeObject(b)->ToArray(true, false);
  Fast2Fuzz::Check(once.Length() > 0 && once.Length() == other.Length());
  OperationList again;
  Fast2Fuzz::Check(Decode(Net::System::UnpooledSegment(once, 0, once.Length()), again));
  const Net::Array<uint8_t> twice = NetConvertFast2::SerializeObject(again)->ToArray(true, false);
  Fast2Fuzz::Check(twice.Length() == once.Length() && std::memcmp(twice.data(), once.data(), once.size()) == 0);
  return 0;
}
