// The composite formatter's pattern parser and the number formats: any
// pattern either formats or raises FormatError, and no item pads past the
// alignment cap. The first bytes choose the arguments.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/core/errors.h"
#include "platform/settings/text_settings.h"
#include "platform/text/format.h"
#include "platform/text/number_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 9) return 0;
  double d;
  std::memcpy(&d, data, sizeof d);
  const int64_t i = static_cast<int8_t>(data[8]) * 1000003LL;
  std::string_view pattern(reinterpret_cast<const char*>(data + 9), size - 9);
  Net::TextSettings::FormatAlignmentCap.Set(4096);
  try {
    const std::string out = Net::Format(pattern, d, i, "text", true, nullptr, 1.5f);
    // Every item writes at most its value plus the padding.
    if (out.size() > pattern.size() * (4096 + 400) + 400) std::abort();
  } catch (const Net::FormatError&) {
  }
  // The same text as a number format on its own.
  try {
    Net::FormatNumber(d, pattern);
    Net::FormatNumber(i, pattern);
    Net::FormatDecimalDigits(d < 0, "12345678901234567890", static_cast<int8_t>(data[8]), pattern);
  } catch (const Net::FormatError&) {
  }
  return 0;
}
