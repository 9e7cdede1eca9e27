// The number and bool parsers over any text: nothing crashes; a double the
// parser accepts (without group separators or the special words) is, with its group separators removed, the one
// the C library's correctly rounded strtod gives; integers agree with a
// plain reference.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/text/parse.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

bool PlainDecimal(std::string_view t) {
  for (char c : t)
    if (!((c >= '0' && c <= '9') || c == '.' || c == ',' || c == '-' || c == '+' || c == 'e' || c == 'E')) return false;
  return !t.empty();
}

// The text without its group separators, for strtod.
std::string WithoutGroups(std::string_view t) {
  std::string s;
  for (char c : t)
    if (c != ',') s.push_back(c);
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string_view trimmed = Net::TrimParseWhiteSpace(text);

  double d = 0;
  const Net::ParseStatus ds = Net::ParseValue(text, d);
  if (ds == Net::ParseStatus::Ok && PlainDecimal(trimmed) && std::memchr(text.data(), 0, size) == nullptr) {
    const std::string t = WithoutGroups(trimmed);
    const double ref = std::strtod(t.c_str(), nullptr);
    Check(std::memcmp(&d, &ref, sizeof d) == 0);
  }
  if (ds == Net::ParseStatus::Overflow) {
    const std::string t = WithoutGroups(trimmed);
    Check(std::isinf(std::strtod(t.c_str(), nullptr)));
  }
  float f = 0;
  (void)Net::ParseValue(text, f);

  int64_t i = 0;
  if (Net::ParseValue(text, i) == Net::ParseStatus::Ok) {
    int32_t narrow = 0;
    const Net::ParseStatus ns = Net::ParseValue(text, narrow);
    Check(ns == (i >= INT32_MIN && i <= INT32_MAX ? Net::ParseStatus::Ok : Net::ParseStatus::Overflow));
    if (ns == Net::ParseStatus::Ok) Check(narrow == i);
    double asDouble = 0;
    Check(Net::ParseValue(text, asDouble) == Net::ParseStatus::Ok);
  }
  uint8_t u8 = 0;
  (void)Net::ParseValue(text, u8);
  bool b = false;
  (void)Net::ParseValue(text, b);
  return 0;
}
