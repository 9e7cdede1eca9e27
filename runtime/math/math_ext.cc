#include "runtime/math/math_ext.h"

#include <cmath>
#include <limits>
#include <string>
#include <type_traits>

#include "platform/core/errors.h"
#include "runtime/math/decimal_math.h"
#include "runtime/math/math_log.h"

namespace Net {
namespace {

[[noreturn]] void ThrowOverflow() { throw OverflowError("Arithmetic operation resulted in an overflow."); }
[[noreturn]] void ThrowUnknown() { throw GeneralError("没有这个操作数"); }

// One step in the arithmetic of W (int32_t, int64_t, uint32_t or uint64_t).
template <typename W>
W Step(W self, W value, int oper) {
  W r;
  switch (oper) {
    case 0:
      if (__builtin_add_overflow(self, value, &r)) ThrowOverflow();
      return r;
    case 1:
      if (__builtin_sub_overflow(self, value, &r)) ThrowOverflow();
      return r;
    case 2:
      if (__builtin_mul_overflow(self, value, &r)) ThrowOverflow();
      return r;
    case 3:
      if (value == 0) return 0;
      if constexpr (std::is_signed_v<W>) {
        // The minimum divided by -1 stays the minimum.
        if (value == -1) return static_cast<W>(std::make_unsigned_t<W>(0) - static_cast<std::make_unsigned_t<W>>(self));
      }
      return self / value;
    case 4:
      if (value == 0) return self;
      if constexpr (std::is_signed_v<W>) {
        if (value == -1) return 0;
      }
      return self % value;
    case 5:
      return self ^ value;
    case 6:
      return self & value;
  }
  ThrowUnknown();
}

template <typename F>
F FloatStep(F self, F value, int oper) {
  switch (oper) {
    case 0:
      return self + value;
    case 1:
      return self - value;
    case 2:
      return self * value;
    case 3:
      return self / value;
    case 4:
      return std::fmod(self, value);
  }
  ThrowUnknown();
}

template <typename Fn>
bool Guard(Fn&& fn) {
  try {
    fn();
    return true;
  } catch (const GeneralError& e) {
    MathLogError(std::string("算术溢出:") + e.FullText());
    return false;
  }
}

// Byte and 16-bit kinds: int32 arithmetic, then the range of T.
template <typename T>
bool Small(T& self, int32_t value, int oper) {
  return Guard([&] {
    int32_t r = Step<int32_t>(self, value, oper);
    if (r < std::numeric_limits<T>::min() || r > std::numeric_limits<T>::max()) ThrowOverflow();
    self = static_cast<T>(r);
  });
}

}  // namespace

bool MathExt::Calc(uint8_t& self, int32_t value, uint8_t oper) { return Small(self, value, oper); }
bool MathExt::Calc(int8_t& self, int32_t value, uint8_t oper) { return Small(self, value, oper); }
bool MathExt::Calc(int16_t& self, int32_t value, uint8_t oper) { return Small(self, value, oper); }
bool MathExt::Calc(uint16_t& self, int32_t value, uint8_t oper) { return Small(self, value, oper); }

int32_t MathExt::Calc(int32_t self, int32_t value, uint8_t oper) {
  int32_t r = self;
  Guard([&] { r = Step<int32_t>(self, value, oper); });
  return r;
}

bool MathExt::Calc(uint32_t& self, uint32_t value, uint8_t oper) {
  return Guard([&] { self = Step<uint32_t>(self, value, oper); });
}
bool MathExt::Calc(float& self, float value, uint8_t oper) {
  return Guard([&] { self = FloatStep<float>(self, value, oper); });
}
bool MathExt::Calc(int64_t& self, int32_t value, int32_t oper) {
  return Guard([&] { self = Step<int64_t>(self, value, oper); });
}
bool MathExt::Calc(uint64_t& self, uint64_t value, int32_t oper) {
  return Guard([&] { self = Step<uint64_t>(self, value, oper); });
}
bool MathExt::Calc(double& self, double value, int32_t oper) {
  return Guard([&] { self = FloatStep<double>(self, value, oper); });
}
bool MathExt::Calc(Decimal& self, const Decimal& value, int32_t oper) {
  return Guard([&] {
    switch (oper) {
      case 0:
        self = self + value;
        return;
      case 1:
        self = self - value;
        return;
      case 2:
        self = self * value;
        return;
      case 3:
        self = self / value;
        return;
      case 4:
        self = self % value;
        return;
    }
    ThrowUnknown();
  });
}

int32_t MathExt::CalcRef(int32_t& self, int32_t value, uint8_t oper) {
  self = Calc(static_cast<int32_t>(self), value, oper);
  return self;
}

}  // namespace Net
