// The word filter on arbitrary UTF-16 text with a fixed word list: the mask
// keeps the text's length, changes units only to '*', and Contains agrees
// with a zero-count FilterText.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "runtime/util/filter_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool once = [] {
    Net::FilterTextHelper::Init(Net::Array<std::string>{"bad", "ab", "中文", "\xF0\x9F\x98\x80x", "a"});
    return true;
  }();
  (void)once;
  if (size > 4096) return 0;  // matching is quadratic in the text length
  std::u16string text(size / 2, u'\0');
  for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
  const int32_t count = size % 2 ? static_cast<int8_t>(data[size - 1]) : 0;
  int32_t len = -1;
  const std::u16string out = Net::FilterTextHelper::FilterText(std::u16string_view(text), count, len);
  if (out.size() != text.size() || len < 0) std::abort();
  for (size_t i = 0; i < out.size(); ++i)
    if (out[i] != text[i] && out[i] != u'*') std::abort();
  int32_t len0 = 0;
  const std::u16string zero = Net::FilterTextHelper::FilterText(std::u16string_view(text), 0, len0);
  if (Net::FilterTextHelper::ContainsFilterText(std::u16string_view(text)) != (len0 > 0)) std::abort();
  return 0;
}
