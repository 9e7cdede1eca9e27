#pragma once
// One checked arithmetic step on a variable, chosen by an operation code:
// 0 add, 1 subtract, 2 multiply, 3 divide, 4 remainder, 5 exclusive or,
// 6 and (integers only). An overflow, a result outside the variable's type
// or an unknown code logs "算术溢出:" and the error text, leaves the value as
// it was and answers false. Integer division by 0 gives 0 and remainder by 0
// keeps the value, both success. Callers that share the variable lock
// around the call.

#include <cstdint>

#include "platform/time/decimal.h"

namespace Net {

struct MathExt {
  static bool Calc(uint8_t& self, int32_t value, uint8_t oper);
  static bool Calc(int8_t& self, int32_t value, uint8_t oper);
  static bool Calc(int16_t& self, int32_t value, uint8_t oper);
  static bool Calc(uint16_t& self, int32_t value, uint8_t oper);
  // The new value, or the old one on failure.
  static int32_t Calc(int32_t self, int32_t value, uint8_t oper);
  static bool Calc(uint32_t& self, uint32_t value, uint8_t oper);
  static bool Calc(float& self, float value, uint8_t oper);
  static bool Calc(int64_t& self, int32_t value, int32_t oper);
  static bool Calc(uint64_t& self, uint64_t value, int32_t oper);
  static bool Calc(double& self, double value, int32_t oper);
  static bool Calc(Decimal& self, const Decimal& value, int32_t oper);
  // The by-value Calc, stored into self and returned.
  static int32_t CalcRef(int32_t& self, int32_t value, uint8_t oper);
};

}  // namespace Net
