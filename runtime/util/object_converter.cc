/*
 * Turns text into primitive values by trying a parser and falling back to a fixed value instead of
 * throwing. The numeric conversions share ParseOrZero, while booleans, characters and dates have
 * rules of their own. Boxed values come through TextOf first, the one place that throws for a null
 * Object.
 */
#include "runtime/util/object_converter.h"

#include "platform/core/errors.h"
#include "platform/text/parse.h"
#include "platform/text/utf.h"

namespace Net {

namespace {
template <typename T>
T ParseOrZero(std::string_view text) {
  T v{};
  // Returns a fresh zero and not v, so the result does not depend on what a failed parse left in
  // v.
  if (!TryParseValue(text, v)) return T{};
  return v;
}
}  // namespace

std::string ObjectConverter::TextOf(const Object& self) {
  if (self.IsNull()) throw ArgumentNullError("self");
  return self.ToString();
}

bool ObjectConverter::AsBool(std::string_view self) {
  bool b = false;
  if (TryParseValue(self, b)) return b;
  // The comparison is exact: "", "no" and " 0" all give true.
  return self != "0";
}

uint8_t ObjectConverter::AsByte(std::string_view self) { return ParseOrZero<uint8_t>(self); }
int8_t ObjectConverter::AsSbyte(std::string_view self) { return ParseOrZero<int8_t>(self); }
int16_t ObjectConverter::AsShort(std::string_view self) { return ParseOrZero<int16_t>(self); }
uint16_t ObjectConverter::AsUshort(std::string_view self) { return ParseOrZero<uint16_t>(self); }
int32_t ObjectConverter::AsInt(std::string_view self) { return ParseOrZero<int32_t>(self); }
uint32_t ObjectConverter::AsUint(std::string_view self) { return ParseOrZero<uint32_t>(self); }
int64_t ObjectConverter::AsLong(std::string_view self) { return ParseOrZero<int64_t>(self); }
uint64_t ObjectConverter::AsUlong(std::string_view self) { return ParseOrZero<uint64_t>(self); }
float ObjectConverter::AsFloat(std::string_view self) { return ParseOrZero<float>(self); }
double ObjectConverter::AsDouble(std::string_view self) { return ParseOrZero<double>(self); }
Decimal ObjectConverter::AsDecimal(std::string_view self) { return ParseOrZero<Decimal>(self); }

char16_t ObjectConverter::AsChar(std::string_view self) {
  // Counting units first avoids converting a long text just to reject it. A character outside the
  // BMP has two units and gives 0.
  if (Utf16Length(self) != 1) return 0;
  const std::u16string u = Utf8ToUtf16(self);
  return u.size() == 1 ? u[0] : char16_t{0};
}

DateTime ObjectConverter::AsDateTime(std::string_view self) {
  DateTime d;
  // The default date has zero ticks, which is 0001-01-01 at midnight.
  if (!TryParseValue(self, d)) return DateTime();
  return d;
}

}  // namespace Net
