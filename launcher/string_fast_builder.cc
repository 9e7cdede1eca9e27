/*
 * Builds UTF-16 text in a buffer that is kept between uses and writes numbers straight into it. An
 * append first makes room through ReallocateIFN, then writes at m_bufferPos, advances it and marks
 * the cached text as outdated; ToString rebuilds that text on demand. Units beyond m_bufferPos are
 * leftovers and must not be read as content. The digit writers do no bounds checks, so their
 * callers have to reserve the longest possible result beforehand.
 */
#include "launcher/string_fast_builder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Length of the longest float text, the negative smallest subnormal: one sign, "0.", 44 zeros and
// 7 digits make 1 + 2 + 51 = 54.
constexpr int32_t kFloatReserve = 54;

// Digits of an unsigned value, most significant first; returns the count.
int32_t WriteDigits(uint64_t v, char16_t* out) {
  // Twenty digits hold the largest 64-bit value, 18446744073709551615.
  char16_t tmp[20];
  int32_t n = 0;
  // The body runs before the test, so 0 still yields one digit.
  do {
    tmp[n++] = static_cast<char16_t>(u'0' + v % 10);
    v /= 10;
  } while (v != 0);
  for (int32_t k = 0; k < n; ++k) out[k] = tmp[n - 1 - k];
  return n;
}

// Exact decimal digits of an integral double of at least 2^63 (at most 39
// for a float's range).
int32_t WriteBigIntegral(double m, char16_t* out) {
  int exp = 0;
  double frac = std::frexp(m, &exp);                        // m = frac * 2^exp, frac in [0.5, 1)
  // A double has 53 significant bits, so scaling the fraction by 2^53 gives a whole number. For
  // 2^63, frexp gives 0.5 and 64, hence mant = 2^52 and a remaining exponent of 11.
  auto mant = static_cast<uint64_t>(std::ldexp(frac, 53));  // exact
  exp -= 53;                                                // m = mant * 2^exp, exp > 0 here
  // Base 10^9 limbs, little-endian.
  uint32_t limbs[8] = {};
  int nl = 0;
  for (uint64_t t = mant; t != 0; t /= 1000000000u) limbs[nl++] = static_cast<uint32_t>(t % 1000000000u);
  // Doubles the whole number exp times. A limb gives at most 2 * 999999999 + 1, so the carry is 0
  // or 1 and x stays far below the 64-bit limit.
  for (int e = 0; e < exp; ++e) {
    uint64_t carry = 0;
    for (int k = 0; k < nl; ++k) {
      uint64_t x = static_cast<uint64_t>(limbs[k]) * 2 + carry;
      limbs[k] = static_cast<uint32_t>(x % 1000000000u);
      carry = x / 1000000000u;
    }
    // A carry out of the top limb opens a new one. 39 digits need five limbs, so the eight
    // suffice.
    if (carry) limbs[nl++] = static_cast<uint32_t>(carry);
  }
  // The top limb is written without leading zeros, but the lower ones must be padded to nine
  // digits, or zeros inside the number would be lost.
  int32_t n = WriteDigits(limbs[nl - 1], out);
  for (int k = nl - 2; k >= 0; --k) {
    uint32_t v = limbs[k];
    for (int d = 8; d >= 0; --d) {
      out[n + d] = static_cast<char16_t>(u'0' + v % 10);
      v /= 10;
    }
    n += 9;
  }
  return n;
}

int32_t WriteAscii(const char* s, char16_t* out) {
  int32_t n = 0;
  for (; s[n]; ++n) out[n] = static_cast<char16_t>(s[n]);
  return n;
}

}  // namespace

int32_t WriteFloatText(float value, char16_t* out) {
  if (std::isnan(value)) return WriteAscii("NaN", out);
  if (std::isinf(value)) return WriteAscii(value > 0 ? "Infinity" : "-Infinity", out);
  // Zero has to leave before the scaling loop, which would never end for it. This also gives -0.0
  // the text "0" without a sign.
  if (value == 0.0f) {
    out[0] = u'0';
    return 1;
  }
  int32_t pos = 0;
  if (value < 0) out[pos++] = u'-';
  double m = std::fabs(static_cast<double>(value));
  int32_t k = 0;
  // Scales small values up until seven digits stand before the point; k counts the steps. 1.5
  // becomes 1500000 with k = 6, while 1000000 and above keep k = 0.
  while (m < 1000000.0) {
    m *= 10.0;
    ++k;
  }
  // Such values don't fit into int64_t, so the cast below would be undefined for them. They are
  // whole numbers already and need no rounding.
  if (m >= 9223372036854775808.0) return pos + WriteBigIntegral(m, out + pos);
  // In the default rounding mode a tie goes to the even number, so 1000000.5 gives 1000000.
  auto n = static_cast<int64_t>(std::nearbyint(m));
  char16_t digits[20];
  int32_t len = WriteDigits(static_cast<uint64_t>(n), digits);
  if (k == 0) {
    std::copy(digits, digits + len, out + pos);
    return pos + len;
  }
  // n has k digits after the point; drop trailing zeros of the decimals.
  int32_t intLen = len - k;
  // Trimming stops at the integer part so that its zeros survive: 100 is held as 1000000 with k =
  // 4 and intLen = 3, and gives "100", not "1".
  int32_t fracEnd = len;
  while (fracEnd > std::max(intLen, 0) && digits[fracEnd - 1] == u'0') --fracEnd;
  if (intLen > 0) {
    std::copy(digits, digits + intLen, out + pos);
    pos += intLen;
  } else {
    out[pos++] = u'0';
  }
  int32_t fracDigits = fracEnd - std::max(intLen, 0);
  // A negative intLen is the number of zeros between the point and the first digit. 0.05 is held
  // as 5000000 with k = 8, so intLen is -1 and the text becomes "0.", one zero, then "5". With no
  // decimals left, as for 2.0, the point is dropped too.
  if (fracDigits > 0 || (intLen < 0 && fracEnd > 0)) {
    out[pos++] = u'.';
    for (int32_t z = intLen; z < 0; ++z) out[pos++] = u'0';
    for (int32_t d = std::max(intLen, 0); d < fracEnd; ++d) out[pos++] = digits[d];
  }
  return pos;
}

// A negative capacity counts as 0. The buffer size and m_charsCapacity must stay equal, as
// ReallocateIFN checks only the latter.
StringFastBuilder::StringFastBuilder(int32_t initialCapacity)
    : m_buffer(static_cast<size_t>(std::max(initialCapacity, 0))), m_charsCapacity(std::max(initialCapacity, 0)) {}

const std::u16string& StringFastBuilder::ToString() {
  if (!m_isStringGenerated) {
    m_stringGenerated.assign(m_buffer.data(), static_cast<size_t>(m_bufferPos));
    m_isStringGenerated = true;
  }
  return m_stringGenerated;
}

// The integer control value is kept apart from the one of the template overload, and neither Clear
// nor Set resets it. It starts as INT32_MIN, so a first call with that value reports no change.
bool StringFastBuilder::IsModified(int32_t newControlValue) {
  if (newControlValue == m_valueControlInt) return false;
  m_valueControlInt = newControlValue;
  return true;
}

void StringFastBuilder::Set(std::u16string_view str) {
  Clear();
  Append(str);
  // Append has just marked the cache as outdated; filling it here spares the next ToString a
  // rebuild.
  m_stringGenerated.assign(str);
  m_isStringGenerated = true;
}

void StringFastBuilder::Set(const FormatArg& str) {
  // The content is emptied before the throw, so a failed call doesn't leave the former text in
  // place.
  if (str.IsNull()) {
    Clear();
    throw Net::ArgumentNullError("str");
  }
  Clear();
  AppendText(str);
  ToString();
}

// Unlike the one-argument forms, this leaves the text uncached until ToString. A null argument
// throws in AppendText, with the arguments before it already in the content.
void StringFastBuilder::Set(const FormatArg& str1, const FormatArg& str2) {
  Clear();
  AppendText(str1);
  AppendText(str2);
}

void StringFastBuilder::Set(const FormatArg& str1, const FormatArg& str2, const FormatArg& str3) {
  Clear();
  AppendText(str1);
  AppendText(str2);
  AppendText(str3);
}

void StringFastBuilder::Set(const FormatArg& str1, const FormatArg& str2, const FormatArg& str3,
                            const FormatArg& str4) {
  Clear();
  AppendText(str1);
  AppendText(str2);
  AppendText(str3);
  AppendText(str4);
}

void StringFastBuilder::Set(std::span<const FormatArg> str) {
  Clear();
  for (const FormatArg& a : str) AppendText(a);
}

StringFastBuilder& StringFastBuilder::Append(std::u16string_view value) {
  ReallocateIFN(static_cast<int32_t>(value.size()));
  std::copy(value.begin(), value.end(), m_buffer.begin() + m_bufferPos);
  m_bufferPos += static_cast<int32_t>(value.size());
  m_isStringGenerated = false;
  return *this;
}

StringFastBuilder& StringFastBuilder::Append(const FormatArg& value) {
  AppendText(value);
  return *this;
}

void StringFastBuilder::AppendText(const FormatArg& value) {
  switch (value.kind) {
    case FormatArg::Kind::Null:
      throw Net::ArgumentNullError("value");
    case FormatArg::Kind::Int32:
      Append(value.i32);
      break;
    case FormatArg::Kind::UInt64:
      Append(value.u64);
      break;
    case FormatArg::Kind::Float:
      Append(value.f32);
      break;
    case FormatArg::Kind::Double:
      // Doubles take their text from Net::ToText, not from WriteFloatText, so the seven-digit rule
      // for floats does not apply to them.
      Append(std::u16string_view(Net::Utf8ToUtf16(Net::ToText(value.f64))));
      break;
    case FormatArg::Kind::Text:
    case FormatArg::Kind::Other:
      Append(value.text);
      break;
  }
}

StringFastBuilder& StringFastBuilder::Append(uint64_t value) {
  // Reserves a fixed amount above the 20 digits possible, so the buffer may grow even when the
  // actual digits would have fitted.
  ReallocateIFN(32);
  m_bufferPos += WriteDigits(value, m_buffer.data() + m_bufferPos);
  m_isStringGenerated = false;
  return *this;
}

StringFastBuilder& StringFastBuilder::Append(int32_t value) {
  ReallocateIFN(16);
  // The sign goes in first and moves the position, then the digits of the magnitude follow: -42
  // writes "-" and then 42. Sixteen units cover the eleven of "-2147483648".
  if (value < 0) m_buffer[static_cast<size_t>(m_bufferPos++)] = u'-';
  // Magnitude in unsigned arithmetic, so INT32_MIN needs no special case.
  uint64_t mag = value < 0 ? 0u - static_cast<uint64_t>(static_cast<int64_t>(value)) : static_cast<uint64_t>(value);
  m_bufferPos += WriteDigits(mag, m_buffer.data() + m_bufferPos);
  m_isStringGenerated = false;
  return *this;
}

StringFastBuilder& StringFastBuilder::Append(float valueF) {
  m_isStringGenerated = false;
  ReallocateIFN(kFloatReserve);
  m_bufferPos += WriteFloatText(valueF, m_buffer.data() + m_bufferPos);
  return *this;
}

StringFastBuilder& StringFastBuilder::Replace(std::u16string_view oldStr, std::u16string_view newStr) {
  // Empty content returns before the arguments are checked, so a null or empty oldStr throws only
  // when there is text to search.
  if (m_bufferPos == 0) return *this;
  if (oldStr.data() == nullptr) throw Net::ArgumentNullError("oldValue");
  if (oldStr.empty()) throw Net::IndexOutOfRangeError("Index was outside the bounds of the array.");
  // The work buffer is created on first need and kept for later calls. It must be empty on entry,
  // which the clear at the end ensures.
  if (!m_replacement) m_replacement = std::make_unique<std::vector<char16_t>>();
  std::vector<char16_t>& out = *m_replacement;
  const auto oldLen = static_cast<int32_t>(oldStr.size());
  for (int32_t a = 0; a < m_bufferPos;) {
    // The length test keeps a match from running into leftover units behind the content. Inserted
    // text goes to the work buffer and is not searched again, so replacing "a" by "aa" comes to an
    // end.
    if (a + oldLen <= m_bufferPos && std::equal(oldStr.begin(), oldStr.end(), m_buffer.begin() + a)) {
      out.insert(out.end(), newStr.begin(), newStr.end());
      a += oldLen;
    } else {
      out.push_back(m_buffer[static_cast<size_t>(a)]);
      ++a;
    }
  }
  // Must run before m_bufferPos changes, because the room is counted from the old position. When
  // the text shrinks the difference is negative and nothing is reallocated.
  ReallocateIFN(static_cast<int32_t>(out.size()) - m_bufferPos);
  std::copy(out.begin(), out.end(), m_buffer.begin());
  m_bufferPos = static_cast<int32_t>(out.size());
  out.clear();
  m_isStringGenerated = false;
  return *this;
}

void StringFastBuilder::ReallocateIFN(int32_t nbCharsToAdd) {
  if (static_cast<int64_t>(m_bufferPos) + nbCharsToAdd <= m_charsCapacity) return;
  // Adds to the capacity, not to the used length, so the result is always large enough, even from
  // capacity 0. An empty builder of 32 that reserves 54 for a float gets max(86, 64) = 86. The
  // sums are 64-bit so that the limit test below sees the true value.
  int64_t wanted = std::max<int64_t>(static_cast<int64_t>(m_charsCapacity) + nbCharsToAdd,
                                     2 * static_cast<int64_t>(m_charsCapacity));
  // Thrown before the buffer is touched, so content and capacity stay as they were.
  if (wanted > INT32_MAX) throw Net::OverflowError("Arithmetic operation resulted in an overflow.");
  std::vector<char16_t> grown(static_cast<size_t>(wanted));
  std::copy(m_buffer.begin(), m_buffer.end(), grown.begin());
  m_buffer.swap(grown);
  m_charsCapacity = static_cast<int32_t>(wanted);
}
