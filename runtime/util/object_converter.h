#pragma once
// ObjectConverter: any value to a primitive through its text form, with the
// invariant parsers of platform/text (numbers also "NaN" and "Infinity",
// booleans "True"/"False" in any case, date-times as in
// platform/time/date_time.h). A text that does not parse, or is out of the
// type's range, gives the type's zero. A null Object is an ArgumentNullError.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/reflection/type.h"
#include "platform/time/date_time.h"
#include "platform/time/decimal.h"

namespace Net {

class ObjectConverter {
 public:
  // A boolean word gives its value; otherwise true unless the text is
  // exactly "0".
  static bool AsBool(std::string_view self);
  static uint8_t AsByte(std::string_view self);
  static int8_t AsSbyte(std::string_view self);
  static int16_t AsShort(std::string_view self);
  static uint16_t AsUshort(std::string_view self);
  static int32_t AsInt(std::string_view self);
  static uint32_t AsUint(std::string_view self);
  static int64_t AsLong(std::string_view self);
  static uint64_t AsUlong(std::string_view self);
  static float AsFloat(std::string_view self);
  static double AsDouble(std::string_view self);
  static Decimal AsDecimal(std::string_view self);
  // The only UTF-16 unit of a one-unit text; otherwise 0.
  static char16_t AsChar(std::string_view self);
  // The zero date when the text does not parse.
  static DateTime AsDateTime(std::string_view self);
  static std::string AsString(std::string_view self) { return std::string(self); }

  // The same on a boxed value's text form.
  static bool AsBool(const Object& self) { return AsBool(TextOf(self)); }
  static uint8_t AsByte(const Object& self) { return AsByte(TextOf(self)); }
  static int8_t AsSbyte(const Object& self) { return AsSbyte(TextOf(self)); }
  static int16_t AsShort(const Object& self) { return AsShort(TextOf(self)); }
  static uint16_t AsUshort(const Object& self) { return AsUshort(TextOf(self)); }
  static int32_t AsInt(const Object& self) { return AsInt(TextOf(self)); }
  static uint32_t AsUint(const Object& self) { return AsUint(TextOf(self)); }
  static int64_t AsLong(const Object& self) { return AsLong(TextOf(self)); }
  static uint64_t AsUlong(const Object& self) { return AsUlong(TextOf(self)); }
  static float AsFloat(const Object& self) { return AsFloat(TextOf(self)); }
  static double AsDouble(const Object& self) { return AsDouble(TextOf(self)); }
  static Decimal AsDecimal(const Object& self) { return AsDecimal(TextOf(self)); }
  static char16_t AsChar(const Object& self) { return AsChar(TextOf(self)); }
  static DateTime AsDateTime(const Object& self) { return AsDateTime(TextOf(self)); }
  static std::string AsString(const Object& self) { return TextOf(self); }

 private:
  static std::string TextOf(const Object& self);
};

}  // namespace Net
