#pragma once
// Arithmetic of Net::Decimal (platform/time/decimal.h) with the peers'
// rules: a result keeps the larger operand scale where exact, is rounded
// half to even to fit the 96-bit coefficient with a scale of at most 28, and
// raises OverflowError when even scale 0 does not fit. Division keeps as
// many digits as fit; division and remainder by zero raise
// DivideByZeroError. The remainder has the dividend's sign. Zero results
// are positive. Words that are not valid raise ArgumentError.

#include "platform/time/decimal.h"

namespace Net {

Decimal operator+(const Decimal& a, const Decimal& b);
Decimal operator-(const Decimal& a, const Decimal& b);
Decimal operator*(const Decimal& a, const Decimal& b);
Decimal operator/(const Decimal& a, const Decimal& b);
Decimal operator%(const Decimal& a, const Decimal& b);
Decimal operator-(const Decimal& a);

}  // namespace Net
