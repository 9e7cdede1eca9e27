// Both UTF decoders over arbitrary bytes: nothing crashes, every output is
// well-formed UTF-8, and well-formed input comes back unchanged.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/text/utf.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

// Well-formedness straight from the Unicode standard's table of byte
// ranges, written apart from the decoder under test.
bool ReferenceValid(std::string_view s) {
  const auto* b = reinterpret_cast<const unsigned char*>(s.data());
  size_t n = s.size(), i = 0;
  auto in = [&](size_t k, unsigned lo, unsigned hi) { return i + k < n && b[i + k] >= lo && b[i + k] <= hi; };
  while (i < n) {
    unsigned c = b[i];
    if (c <= 0x7F) {
      i += 1;
    } else if (c >= 0xC2 && c <= 0xDF && in(1, 0x80, 0xBF)) {
      i += 2;
    } else if (c == 0xE0 && in(1, 0xA0, 0xBF) && in(2, 0x80, 0xBF)) {
      i += 3;
    } else if (((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) && in(1, 0x80, 0xBF) && in(2, 0x80, 0xBF)) {
      i += 3;
    } else if (c == 0xED && in(1, 0x80, 0x9F) && in(2, 0x80, 0xBF)) {
      i += 3;
    } else if (c == 0xF0 && in(1, 0x90, 0xBF) && in(2, 0x80, 0xBF) && in(3, 0x80, 0xBF)) {
      i += 4;
    } else if (c >= 0xF1 && c <= 0xF3 && in(1, 0x80, 0xBF) && in(2, 0x80, 0xBF) && in(3, 0x80, 0xBF)) {
      i += 4;
    } else if (c == 0xF4 && in(1, 0x80, 0x8F) && in(2, 0x80, 0xBF) && in(3, 0x80, 0xBF)) {
      i += 4;
    } else {
      return false;
    }
  }
  return true;
}

bool HasLoneSurrogate(std::u16string_view u) {
  for (size_t i = 0; i < u.size(); ++i) {
    char16_t c = u[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < u.size() && u[i + 1] >= 0xDC00 && u[i + 1] <= 0xDFFF) {
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      return true;
    }
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);

  // UTF-8 in.
  bool valid = Net::IsValidUtf8(in);
  Check(valid == ReferenceValid(in));
  std::string repaired = Net::RepairUtf8(in);
  Check(ReferenceValid(repaired));
  if (valid) Check(repaired == in);
  Check(Net::RepairUtf8(repaired) == repaired);

  std::u16string u16 = Net::Utf8ToUtf16(in);
  Check(!HasLoneSurrogate(u16));
  Check(Net::Utf16Length(in) == u16.size());
  std::string back = Net::Utf16ToUtf8(u16);
  Check(back == repaired);  // decoding replaces exactly what repair replaces

  // The same bytes read as UTF-16 units.
  std::u16string units(size / 2, u'\0');
  if (!units.empty()) std::memcpy(units.data(), data, units.size() * 2);
  std::string encoded = Net::Utf16ToUtf8(units);
  Check(ReferenceValid(encoded));
  std::u16string again = Net::Utf8ToUtf16(encoded);
  if (!HasLoneSurrogate(units)) Check(again == units);
  Check(again.size() == units.size());  // a lone surrogate becomes one U+FFFD
  Check(Net::Utf16ToUtf8(again) == encoded);
  return 0;
}
