// ObjectConverter's parses on arbitrary text: none of them throws, and the
// integer forms agree with each other where their ranges meet.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "runtime/util/object_converter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using OC = Net::ObjectConverter;
  const std::string_view s(reinterpret_cast<const char*>(data), size);
  (void)OC::AsBool(s);
  const int32_t i = OC::AsInt(s);
  const int64_t l = OC::AsLong(s);
  if (i != 0 && l != i) std::abort();
  const uint8_t b = OC::AsByte(s);
  if (b != 0 && l != b) std::abort();
  (void)OC::AsSbyte(s), (void)OC::AsShort(s), (void)OC::AsUshort(s), (void)OC::AsUint(s), (void)OC::AsUlong(s);
  (void)OC::AsFloat(s), (void)OC::AsDouble(s), (void)OC::AsDecimal(s), (void)OC::AsChar(s), (void)OC::AsDateTime(s);
  return 0;
}
