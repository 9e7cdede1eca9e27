// Bounds safety of the launcher's text toolkit on arbitrary UTF-16 input and
// indices: splitting and parsing slices, and the in-place replace, insert and
// format operations.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "launcher/string_builder_extension.h"
#include "launcher/string_slice.h"
#include "platform/core/errors.h"

// Turns the first eight bytes into two signed indices and the rest into UTF-16 text, then drives
// slices and builder edits with them. Each group has its own try, so a GeneralError from slicing
// still lets the builder calls run; any other exception escapes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 8) return 0;
  int32_t a, b;
  std::memcpy(&a, data, 4);
  std::memcpy(&b, data + 4, 4);
  // The remainder keeps the dividend's sign, so both indices lie in -4095..4095 and negative ones
  // are exercised too: -5000 becomes -904.
  a %= 4096;
  b %= 4096;
  data += 8;
  size -= 8;
  // An odd last byte is dropped: 7 bytes give 3 units, and 6 bytes are copied.
  std::u16string text(size / 2, u'\0');
  std::memcpy(text.data(), data, text.size() * 2);
  const size_t half = text.size() / 2;
  std::u16string_view first(text.data(), half), second(text.data() + half, text.size() - half);
  try {
    StringSlice s(text, 0, static_cast<int32_t>(text.size()));
    auto list = s.SplitPoolList(second.empty() ? u',' : second[0], a);
    for (const StringSlice& piece : *list) {
      (void)piece.ToInt32();
      (void)piece.ToUInt64();
      (void)piece.ToDouble();
      (void)piece.GetHashCode();
      (void)piece.TrimStart().ToString();
    }
    StringSlice::DelSliceList(list);
    (void)s.Split(u';', b);
    StringSlice(text, a, b).ToString();  // may throw: the range is not validated
  } catch (const Net::GeneralError&) {
  }
  try {
    Net::StringBuilder sb(first, 16);
    StringBuilderExtension::ReplaceNoGC(sb, second.substr(0, 3), first, a, b);
    StringBuilderExtension::InsertNoGC(sb, second, a, b);
    StringBuilderExtension::InsertNoGC(sb, u'x', b);
    // The format is a view of the same builder that is appended to.
    if (sb.Length() < 20000) StringBuilderExtension::AppendFormatNoGC(sb, sb.View(), first, a, 0.5f);
    StringBuilderExtension::SubStringBuilder(sb, &sb, a, b);
  } catch (const Net::GeneralError&) {
  }
  return 0;
}
