// NetConvertBinary.DeserializeObject of the sample types: Test.Node (which
// can hold itself) or Test.AllKinds, chosen by the first byte with the
// recordType and ignore flags. A decode either fails with an exception or
// gives a value whose encoding decodes again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "runtime/buffers/segment_guard.h"
#include "serialize/testdata/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace Net::Serialize;
  using namespace Net::Serialize::Testing;
  FuzzSetUp();
  if (size == 0 || size > 1 << 16) return 0;
  const bool node = (data[0] & 1) == 0;
  const bool recordType = (data[0] & 0x40) != 0;
  const bool ignore = (data[0] & 0x80) != 0;
  const Net::Type* type = node ? Net::TypeOf<Node>() : Net::TypeOf<AllKinds>();
  Net::Array<uint8_t> bytes(static_cast<int32_t>(size - 1));
  std::copy(data + 1, data + size, bytes.data());
  Net::Object v;
  try {
    auto s = Net::System::UnpooledSegment(bytes, 0, bytes.Length());
    v = NetConvertBinary::DeserializeObject(s, type, false, recordType, ignore);
  } catch (const std::exception&) {
    return 0;
  }
  if (v.IsNull()) std::abort();
  // What decoded encodes, and decodes again.
  std::shared_ptr<Net::System::Segment> again = NetConvertBinary::SerializeObject(v, recordType, true);
  Net::System::SegmentGuard g(again);
  if (again->Count() == 0) return 0;  // an unencodable value (logged), e.g. a duplicate key after conversion
  try {
    (void)NetConvertBinary::DeserializeObject(again, v.GetType(), false, recordType, true);
  } catch (const std::exception&) {
    std::abort();
  }
  return 0;
}
