#include "runtime/math/decimal_math.h"

#include <array>
#include <cstdint>

#include "platform/core/errors.h"

namespace Net {
namespace {

// Unsigned 256-bit integer, little-endian 64-bit words; wide enough for a
// 96-bit coefficient times 10^56.
struct U256 {
  std::array<uint64_t, 4> w{};

  static U256 From(uint64_t v) {
    U256 r;
    r.w[0] = v;
    return r;
  }
  bool IsZero() const { return (w[0] | w[1] | w[2] | w[3]) == 0; }
  int Bits() const {
    for (int i = 3; i >= 0; --i)
      if (w[static_cast<size_t>(i)]) return i * 64 + 64 - __builtin_clzll(w[static_cast<size_t>(i)]);
    return 0;
  }
  bool Bit(int i) const { return (w[static_cast<size_t>(i / 64)] >> (i % 64)) & 1; }
  void SetBit(int i) { w[static_cast<size_t>(i / 64)] |= uint64_t{1} << (i % 64); }
};

int Compare(const U256& a, const U256& b) {
  for (int i = 3; i >= 0; --i) {
    size_t k = static_cast<size_t>(i);
    if (a.w[k] != b.w[k]) return a.w[k] < b.w[k] ? -1 : 1;
  }
  return 0;
}

U256 Add(const U256& a, const U256& b) {
  U256 r;
  unsigned __int128 carry = 0;
  for (size_t i = 0; i < 4; ++i) {
    unsigned __int128 s = static_cast<unsigned __int128>(a.w[i]) + b.w[i] + carry;
    r.w[i] = static_cast<uint64_t>(s);
    carry = s >> 64;
  }
  return r;
}

// a - b for a >= b.
U256 Sub(const U256& a, const U256& b) {
  U256 r;
  uint64_t borrow = 0;
  for (size_t i = 0; i < 4; ++i) {
    uint64_t d = a.w[i] - b.w[i] - borrow;
    borrow = (a.w[i] < b.w[i] || (a.w[i] == b.w[i] && borrow)) ? 1 : 0;
    r.w[i] = d;
  }
  return r;
}

U256 MulSmall(const U256& a, uint64_t m) {
  U256 r;
  unsigned __int128 carry = 0;
  for (size_t i = 0; i < 4; ++i) {
    unsigned __int128 p = static_cast<unsigned __int128>(a.w[i]) * m + carry;
    r.w[i] = static_cast<uint64_t>(p);
    carry = p >> 64;
  }
  return r;
}

U256 Mul(const U256& a, const U256& b) {
  U256 r;
  for (size_t i = 0; i < 4; ++i) {
    if (!b.w[i]) continue;
    U256 part = MulSmall(a, b.w[i]);
    for (size_t s = 0; s < i; ++s) {
      for (size_t k = 3; k > 0; --k) part.w[k] = part.w[k - 1];
      part.w[0] = 0;
    }
    r = Add(r, part);
  }
  return r;
}

U256 ShiftLeft1(const U256& a) {
  U256 r;
  for (size_t i = 4; i-- > 0;) r.w[i] = (a.w[i] << 1) | (i ? a.w[i - 1] >> 63 : 0);
  return r;
}

// Binary long division.
void DivMod(const U256& n, const U256& d, U256& q, U256& r) {
  q = U256();
  r = U256();
  for (int i = n.Bits() - 1; i >= 0; --i) {
    r = ShiftLeft1(r);
    if (n.Bit(i)) r.w[0] |= 1;
    if (Compare(r, d) >= 0) {
      r = Sub(r, d);
      q.SetBit(i);
    }
  }
}

U256 Pow10(int k) {
  U256 r = U256::From(1);
  for (int i = 0; i < k; ++i) r = MulSmall(r, 10);
  return r;
}

bool Fits96(const U256& a) { return a.w[3] == 0 && a.w[2] == 0 && (a.w[1] >> 32) == 0; }

// round(n / 10^k), half to even.
U256 DivRoundPow10(const U256& n, int k) {
  if (k == 0) return n;
  U256 d = Pow10(k), q, r;
  DivMod(n, d, q, r);
  int c = Compare(ShiftLeft1(r), d);
  if (c > 0 || (c == 0 && (q.w[0] & 1))) q = Add(q, U256::From(1));
  return q;
}

struct Parts {
  bool negative;
  int scale;
  U256 coef;
};

Parts Unpack(const Decimal& d) {
  if (!d.IsValid())
    throw ArgumentError(
        "Decimal byte array constructor requires an array of length four containing valid decimal bytes.");
  Parts p{d.IsNegative(), d.Scale(), U256()};
  p.coef.w[0] = (static_cast<uint64_t>(d.Middle()) << 32) | d.Low();
  p.coef.w[1] = d.High();
  return p;
}

[[noreturn]] void ThrowOverflow() { throw OverflowError("Value was either too large or too small for a Decimal."); }

Decimal Pack(bool negative, int scale, const U256& coef) {
  bool zero = coef.IsZero();
  return Decimal(static_cast<uint32_t>(coef.w[0]), static_cast<uint32_t>(coef.w[0] >> 32),
                 static_cast<uint32_t>(coef.w[1]), negative && !zero, static_cast<uint8_t>(scale));
}

// The exact value coef × 10^-scale rounded once to fit 96 bits and scale 28.
Decimal Fit(bool negative, int scale, const U256& coef) {
  int k = scale > Decimal::kMaxScale ? scale - Decimal::kMaxScale : 0;
  for (; k <= scale; ++k) {
    U256 q = DivRoundPow10(coef, k);
    if (Fits96(q)) return Pack(negative, scale - k, q);
  }
  ThrowOverflow();
}

Decimal AddSigned(const Parts& a, const Parts& b) {
  int scale = a.scale > b.scale ? a.scale : b.scale;
  U256 x = Mul(a.coef, Pow10(scale - a.scale));
  U256 y = Mul(b.coef, Pow10(scale - b.scale));
  if (a.negative == b.negative) return Fit(a.negative, scale, Add(x, y));
  int c = Compare(x, y);
  if (c >= 0) return Fit(a.negative, scale, Sub(x, y));
  return Fit(b.negative, scale, Sub(y, x));
}

const U256 kTwo96 = [] {
  U256 r;
  r.w[1] = uint64_t{1} << 32;
  return r;
}();

}  // namespace

Decimal operator+(const Decimal& a, const Decimal& b) { return AddSigned(Unpack(a), Unpack(b)); }

Decimal operator-(const Decimal& a, const Decimal& b) {
  Parts nb = Unpack(b);
  nb.negative = !nb.negative;
  return AddSigned(Unpack(a), nb);
}

Decimal operator*(const Decimal& a, const Decimal& b) {
  Parts x = Unpack(a), y = Unpack(b);
  return Fit(x.negative != y.negative, x.scale + y.scale, Mul(x.coef, y.coef));
}

Decimal operator/(const Decimal& a, const Decimal& b) {
  Parts x = Unpack(a), y = Unpack(b);
  if (y.coef.IsZero()) throw DivideByZeroError("Attempted to divide by zero.");
  bool negative = x.negative != y.negative;
  int scale = x.scale - y.scale;
  U256 n = x.coef;
  if (scale < 0) {
    n = Mul(n, Pow10(-scale));
    scale = 0;
  }
  U256 q, r;
  DivMod(n, y.coef, q, r);
  if (Compare(q, kTwo96) >= 0) ThrowOverflow();
  // More digits while the quotient is inexact and room is left.
  while (!r.IsZero() && scale < Decimal::kMaxScale) {
    U256 r10 = MulSmall(r, 10), digit, rest;
    DivMod(r10, y.coef, digit, rest);
    U256 q10 = Add(MulSmall(q, 10), digit);
    if (!Fits96(q10)) break;
    q = q10;
    r = rest;
    ++scale;
  }
  if (!r.IsZero()) {
    int c = Compare(ShiftLeft1(r), y.coef);
    if (c > 0 || (c == 0 && (q.w[0] & 1))) q = Add(q, U256::From(1));
    if (!Fits96(q)) {
      if (scale == 0) ThrowOverflow();
      return Fit(negative, scale, q);
    }
  }
  return Pack(negative, scale, q);
}

Decimal operator%(const Decimal& a, const Decimal& b) {
  Parts x = Unpack(a), y = Unpack(b);
  if (y.coef.IsZero()) throw DivideByZeroError("Attempted to divide by zero.");
  int scale = x.scale > y.scale ? x.scale : y.scale;
  U256 n = Mul(x.coef, Pow10(scale - x.scale));
  U256 d = Mul(y.coef, Pow10(scale - y.scale));
  U256 q, r;
  DivMod(n, d, q, r);
  return Pack(x.negative, scale, r);
}

Decimal operator-(const Decimal& a) {
  Parts x = Unpack(a);
  return Pack(!x.negative, x.scale, x.coef);
}

}  // namespace Net
