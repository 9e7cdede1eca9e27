/*
 * Holds an unsigned integer as 32-bit limbs in a fixed array, least significant first, and does
 * its arithmetic in place without allocating. Only the first size_ limbs have meaning, and the top
 * one of these is non-zero, so zero has size 0. Comparison and bit length rely on that form, and
 * operations that can shrink the value trim it again. Growing past the capacity traps instead of
 * writing outside the array.
 */
#pragma once
// A small fixed-capacity unsigned big integer for exact number text and
// correctly rounded parsing. Internal to platform/text.

#include <cstdint>
#include <cstring>

namespace Net::text_detail {

class BigUInt {
 public:
  // 4096 bits: enough for 800 decimal digits times 5^1200, or a double's
  // mantissa times 5^1074.
  static constexpr int kCapacity = 128;

  BigUInt() = default;
  explicit BigUInt(uint64_t v) { Set(v); }

  void Set(uint64_t v) {
    size_ = 0;
    while (v != 0) {
      limbs_[size_++] = static_cast<uint32_t>(v);
      v >>= 32;
    }
  }
  bool IsZero() const { return size_ == 0; }
  int Size() const { return size_; }
  uint32_t Limb(int i) const { return limbs_[i]; }

  int BitLength() const {
    if (size_ == 0) return 0;
    // __builtin_clz is undefined for 0, which the non-zero top limb rules out. The value 5 gives 0
    // + (32 - 29) = 3.
    return (size_ - 1) * 32 + (32 - __builtin_clz(limbs_[size_ - 1]));
  }
  // Has no bounds check: `i` must lie within the limbs in use, because those above are not
  // initialised.
  bool Bit(int i) const { return (limbs_[i / 32] >> (i % 32)) & 1u; }
  // True when any bit below `n` is set.
  bool AnyBitBelow(int n) const {
    // For n = 40, limb 0 is tested whole and limb 1 through the mask 0xFF.
    const int full = n / 32;
    for (int i = 0; i < full && i < size_; ++i)
      if (limbs_[i] != 0) return true;
    if (full < size_ && (n % 32) != 0) return (limbs_[full] & ((1u << (n % 32)) - 1)) != 0;
    return false;
  }
  // 64 bits starting at bit `from` (bits past the top read as 0).
  uint64_t Bits64(int from) const {
    uint64_t r = 0;
    for (int b = 0; b < 64; ++b) {
      const int i = from + b;
      if (i >= 0 && i / 32 < size_ && Bit(i)) r |= uint64_t{1} << b;
    }
    return r;
  }

  // The product plus carry fits 64 bits even at the largest values. On zero, only `add` is pushed.
  // `mul` must not be 0, as nothing here trims the result.
  void MulAdd(uint32_t mul, uint32_t add) {
    uint64_t carry = add;
    for (int i = 0; i < size_; ++i) {
      const uint64_t p = uint64_t{limbs_[i]} * mul + carry;
      limbs_[i] = static_cast<uint32_t>(p);
      carry = p >> 32;
    }
    if (carry != 0) Push(static_cast<uint32_t>(carry));
  }
  void MulPow5(int k) {
    // 5^13 is the largest power of five that fits a limb. For k = 30, two rounds leave 4 and the
    // table supplies 625.
    while (k >= 13) {
      MulAdd(1220703125u, 0);  // 5^13
      k -= 13;
    }
    static constexpr uint32_t kPow5[13] = {1,     5,      25,      125,     625,      3125,     15625,
                                           78125, 390625, 1953125, 9765625, 48828125, 244140625};
    if (k > 0) MulAdd(kPow5[k], 0);
  }
  void MulPow10(int k) {
    // Uses 10^k = 5^k * 2^k, so the factor of two is only a shift.
    MulPow5(k);
    ShiftLeft(k);
  }
  void ShiftLeft(int n) {
    if (size_ == 0 || n == 0) return;
    const int words = n / 32, bits = n % 32;
    // One extra limb takes the bits pushed out of the top, and counts against the capacity even if
    // it ends up zero.
    const int newSize = size_ + words + 1;
    Check(newSize);
    limbs_[newSize - 1] = 0;
    // Runs from the top down so that no limb is overwritten before it is read.
    for (int i = size_ - 1; i >= 0; --i) {
      const uint64_t v = uint64_t{limbs_[i]} << bits;
      limbs_[i + words + 1] |= static_cast<uint32_t>(v >> 32);
      limbs_[i + words] = static_cast<uint32_t>(v);
    }
    for (int i = 0; i < words; ++i) limbs_[i] = 0;
    size_ = newSize;
    Trim();
  }
  void ShiftRight1() {
    for (int i = 0; i < size_; ++i) {
      limbs_[i] >>= 1;
      // Limb i + 1 is still unshifted here, so its lowest bit can move down.
      if (i + 1 < size_) limbs_[i] |= limbs_[i + 1] << 31;
    }
    Trim();
  }
  // Divides by `d`, returns the remainder.
  uint32_t DivSmall(uint32_t d) {
    uint64_t rem = 0;
    for (int i = size_ - 1; i >= 0; --i) {
      // The remainder is below `d`, so each quotient fits 32 bits. `d` must not be 0. Repeated
      // division by 10 yields decimal digits, last digit first.
      const uint64_t cur = (rem << 32) | limbs_[i];
      limbs_[i] = static_cast<uint32_t>(cur / d);
      rem = cur % d;
    }
    Trim();
    return static_cast<uint32_t>(rem);
  }
  static int Compare(const BigUInt& a, const BigUInt& b) {
    if (a.size_ != b.size_) return a.size_ < b.size_ ? -1 : 1;
    for (int i = a.size_ - 1; i >= 0; --i)
      if (a.limbs_[i] != b.limbs_[i]) return a.limbs_[i] < b.limbs_[i] ? -1 : 1;
    return 0;
  }
  // *this -= b; requires *this >= b.
  void Subtract(const BigUInt& b) {
    int64_t borrow = 0;
    for (int i = 0; i < size_; ++i) {
      int64_t v = int64_t{limbs_[i]} - borrow - (i < b.size_ ? int64_t{b.limbs_[i]} : 0);
      borrow = v < 0 ? 1 : 0;
      // A negative difference borrows 2^32 from the next limb: for 2^32 - 1, limb 0 becomes
      // 0xFFFFFFFF and limb 1 drops to 0 and is trimmed.
      limbs_[i] = static_cast<uint32_t>(v + (borrow << 32));
    }
    Trim();
  }

 private:
  void Push(uint32_t v) {
    Check(size_ + 1);
    limbs_[size_++] = v;
  }
  static void Check(int n) {
    if (n > kCapacity) __builtin_trap();
  }
  void Trim() {
    while (size_ > 0 && limbs_[size_ - 1] == 0) --size_;
  }

  uint32_t limbs_[kCapacity];
  int size_ = 0;
};

}  // namespace Net::text_detail
