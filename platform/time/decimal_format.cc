// Decimal under a number format, apart from decimal.cc so that only callers
// of the format form link the number-text module.
#include "platform/core/errors.h"
#include "platform/text/number_text.h"
#include "platform/time/decimal.h"

namespace Net {

std::string Decimal::ToString(std::string_view format) const {
  if (!IsValid())
    throw ArgumentError(
        "Decimal byte array constructor requires an array of length four containing valid decimal bytes.", "bits");
  unsigned __int128 m =
      (static_cast<unsigned __int128>(high_) << 64) | (static_cast<unsigned __int128>(middle_) << 32) | low_;
  std::string digits;
  do {
    digits.push_back(static_cast<char>('0' + static_cast<int>(m % 10)));
    m /= 10;
  } while (m != 0);
  bool zero = digits == "0";
  std::string ordered(digits.rbegin(), digits.rend());
  int32_t point = static_cast<int32_t>(ordered.size()) - Scale();
  return FormatDecimalDigits(IsNegative() && !zero, ordered, point, format);
}

}  // namespace Net
