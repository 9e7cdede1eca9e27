/*
 * Turns integers, floating-point values and decimal digit strings into text under standard formats
 * (a letter and up to two digits) or custom patterns. The entry points load a Number, a short
 * decimal digit buffer with a scale, and AppendNumberText rounds it and picks the layout. Plain
 * integers and the D and X formats skip Number and are written directly. Doubles are first reduced
 * to 15 significant digits and floats to 7, so a later rounding works on those digits and not on
 * the binary value. The layout writers do not round, so rounding has to come before them.
 */
#include "platform/text/number_text.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "platform/core/errors.h"
#include "platform/text/bignum.h"

namespace Net {
namespace {

using text_detail::BigUInt;

constexpr const char* kBadFormat = "Format specifier was invalid.";
// AppendDecimalDigits refuses longer input, which keeps its copies inside Number::digits; a
// uint64_t needs at most 20 digits.
constexpr int kMaxDigits = 64;

// A decimal number: 0.digits × 10^scale, digits without trailing zeros
// (unless kept on purpose), count 0 for zero.
struct Number {
  bool negative = false;
  // 123.45 is stored as digits "12345" with scale 3, and 0.001 as "1" with scale -2.
  int scale = 0;
  int count = 0;
  char digits[kMaxDigits + 2] = {};

  // The '\0' past the end lets a caller tell a missing digit from a real '0'.
  char At(int i) const { return i < count ? digits[i] : '\0'; }
};

// Keeps `pos` digits, rounding half away from zero on the digits beyond.
void RoundNumber(Number& n, int pos) {
  int i = 0;
  while (i < pos && i < n.count) ++i;
  if (i == pos && i < n.count && n.digits[i] >= '5') {
    while (i > 0 && n.digits[i - 1] == '9') --i;
    // Nines passed over by the carry are dropped, since they would become trailing zeros. If all
    // kept digits were nines, the value becomes a single 1 one place higher: "996" cut to 2 digits
    // turns into "1" with scale + 1.
    if (i > 0) {
      n.digits[i - 1]++;
    } else {
      n.scale++;
      n.digits[0] = '1';
      i = 1;
    }
  } else {
    while (i > 0 && n.digits[i - 1] == '0') --i;
  }
  // A value rounded to zero loses its sign, so -0.001 under F2 prints 0.00.
  if (i == 0) {
    n.scale = 0;
    n.negative = false;
  }
  n.count = i;
}

// The digits are read as a fraction, so dropping zeros at the end leaves the scale as it was.
void StripTrailingZeros(Number& n) {
  while (n.count > 0 && n.digits[n.count - 1] == '0') --n.count;
  if (n.count == 0) {
    n.scale = 0;
    n.negative = false;
  }
}

// 1200 becomes digits "12" with scale 4, and 0 leaves the count at 0.
void SetFromUInt(Number& n, uint64_t v) {
  char buf[24];
  int len = 0;
  while (v != 0) {
    buf[len++] = static_cast<char>('0' + v % 10);
    v /= 10;
  }
  n.count = len;
  n.scale = len;
  for (int i = 0; i < len; ++i) n.digits[i] = buf[len - 1 - i];
  StripTrailingZeros(n);
}

// ---- exact digits of a double ----

// Appends the decimal digits of a big integer (most significant first).
void AppendBigDigits(BigUInt& v, std::string& out) {
  // Room for 900 digits in base 10^9 chunks. The longest exact expansion of a double has 767
  // significant digits.
  char chunks[100][9];
  int n = 0;
  while (!v.IsZero()) {
    // Each division takes the lowest nine digits off v, so v is zero afterwards and the chunks
    // must be read back in reverse.
    uint32_t r = v.DivSmall(1000000000u);
    for (int i = 8; i >= 0; --i) {
      chunks[n][i] = static_cast<char>('0' + r % 10);
      r /= 10;
    }
    ++n;
  }
  bool leading = true;
  for (int c = n - 1; c >= 0; --c)
    for (int i = 0; i < 9; ++i) {
      // Only the top chunk can start with zeros to skip; the zeros inside later chunks are real
      // digits.
      if (leading && chunks[c][i] == '0') continue;
      leading = false;
      out.push_back(chunks[c][i]);
    }
}

// Writes nothing for 0; ExactDecimalDigits returns before this call in that case.
void AppendUIntDigits(uint64_t v, std::string& out) {
  char buf[24];
  int len = 0;
  while (v != 0) {
    buf[len++] = static_cast<char>('0' + v % 10);
    v /= 10;
  }
  while (len > 0) out.push_back(buf[--len]);
}

// A double as its stored exponent field (0x7FF for infinities and NaN) and,
// for finite values, |value| = m × 2^e exactly; m is 0 only for zeros.
struct DoubleParts {
  int biased;
  uint64_t m;
  int e;
};

DoubleParts SplitDouble(double value) noexcept {
  const uint64_t bits = std::bit_cast<uint64_t>(value);
  DoubleParts p{static_cast<int>((bits >> 52) & 0x7FF), bits & ((uint64_t{1} << 52) - 1), 0};
  // Subnormals have no implicit leading bit and share one fixed exponent. Normal values get bit 52
  // added: 1.0 has the field 1023, so m = 2^52 and e = -52.
  if (p.biased == 0) {
    p.e = -1074;
  } else {
    p.m |= uint64_t{1} << 52;
    p.e = p.biased - 1075;
  }
  return p;
}

// Fills `n` with the value cut to `cut` significant digits (half away from
// zero on the exact expansion).
void SetFromDouble(Number& n, double value, int cut) {
  n.negative = std::signbit(value);
  const DoubleParts parts = SplitDouble(value);
  const uint64_t m = parts.m;
  const int e = parts.e;
  if (m == 0) {
    n.count = 0;
    n.scale = 0;
    n.negative = false;
    return;
  }
  // Only the first cut + 1 digits decide the result: rounding half away
  // from zero looks at the next digit alone.
  char digits[24];
  int count = 0;
  int scale = 0;
  auto take = [&](const char* p, int len, int exp10) {
    scale = exp10;
    count = len < cut + 1 ? len : cut + 1;
    std::memcpy(digits, p, static_cast<size_t>(count));
  };
  // floor(|value| × 10^s) with 16 to 18 digits, exact in 128 bits, for
  // values from about 1e-14 to 1e17.
  const int bitLen = std::bit_width(m);
  // Estimates the digits before the decimal point from the binary exponent. It may be one too low:
  // 15 gives 1 instead of 2, and v then has 18 digits instead of 17.
  const int estimate = static_cast<int>(std::floor((e + bitLen - 1) * 0.30102999566398120)) + 1;
  const int s = 17 - estimate;
  // Up to 5^31 needs 72 bits, which with a 53-bit m still fits in 128 bits. Values outside the
  // range take the exact path below.
  if (s >= 0 && s <= 31) {
    unsigned __int128 p = m;
    for (int i = 0; i < s; ++i) p *= 5;
    // 10^s is 5^s × 2^s, so the power of two just joins the binary exponent. A right shift drops
    // the fraction, which is the floor wanted here.
    const int shift = e + s;
    uint64_t v;
    if (shift >= 0)
      v = static_cast<uint64_t>(p << shift);
    else
      v = -shift >= 128 ? 0 : static_cast<uint64_t>(p >> -shift);
    char rev[24];
    int len = 0;
    while (v != 0) {
      rev[len++] = static_cast<char>('0' + v % 10);
      v /= 10;
    }
    char buf[24];
    for (int i = 0; i < len; ++i) buf[i] = rev[len - 1 - i];
    // Using the real length corrects a low estimate: for 15, len is 18 and s is 16, so the scale
    // is 2.
    take(buf, len, len - s);
  } else {
    std::string str;
    const int exp10 = ExactDecimalDigits(value < 0 ? -value : value, str);
    take(str.data(), static_cast<int>(str.size()), exp10);
  }
  n.count = count;
  n.scale = scale;
  std::memcpy(n.digits, digits, static_cast<size_t>(count));
  RoundNumber(n, cut);
  n.negative = std::signbit(value) && n.count > 0;
}

// ---- format text ----

struct Spec {
  char letter = 0;     // 0: custom
  int precision = -1;  // -1: none
};

// An empty format means G. A letter followed only by digits is a standard format, anything else a
// custom pattern: "F2" is standard, while "0.00" and "F2x" are custom. Three or more precision
// digits throw, so precision stays within 0 to 99.
Spec ParseSpec(std::string_view f) {
  Spec s;
  if (f.empty()) {
    s.letter = 'G';
    return s;
  }
  const char c = f[0];
  const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  if (!letter) return s;
  size_t i = 1;
  while (i < f.size() && f[i] >= '0' && f[i] <= '9') ++i;
  if (i != f.size()) return s;  // custom pattern
  if (f.size() > 3) throw FormatError(kBadFormat);
  s.letter = c;
  if (f.size() > 1) {
    s.precision = 0;
    for (size_t j = 1; j < f.size(); ++j) s.precision = s.precision * 10 + (f[j] - '0');
  }
  return s;
}

void AppendExponent(std::string& out, int exp, char e, int minDigits) {
  out.push_back(e);
  out.push_back(exp < 0 ? '-' : '+');
  unsigned v = static_cast<unsigned>(exp < 0 ? -exp : exp);
  char buf[12];
  int len = 0;
  do {
    buf[len++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  for (int i = len; i < minDigits; ++i) out.push_back('0');
  while (len > 0) out.push_back(buf[--len]);
}

// Expects a number already rounded to the wanted decimals and a sign already written by the
// caller. Digits that run out are replaced by zeros, so "12" with scale 4 prints 1200.
void AppendFixed(std::string& out, const Number& n, int decimals, bool groups) {
  int digPos = n.scale;
  int di = 0;
  if (digPos > 0) {
    for (int i = digPos; i > 0; --i) {
      out.push_back(di < n.count ? n.digits[di++] : '0');
      // i counts the integer digits still due, including this one: for 1234567 commas follow at i
      // = 7 and i = 4.
      if (groups && i > 1 && (i - 1) % 3 == 0) out.push_back(',');
    }
  } else {
    out.push_back('0');
  }
  if (decimals > 0) {
    out.push_back('.');
    if (digPos < 0) {
      // Zeros between the point and the first stored digit use up decimals: 0.001 under F4 has two
      // of them, then the 1, then one padding zero.
      const int zeros = -digPos < decimals ? -digPos : decimals;
      out.append(static_cast<size_t>(zeros), '0');
      decimals -= zeros;
    }
    for (; decimals > 0; --decimals) out.push_back(di < n.count ? n.digits[di++] : '0');
  }
}

void AppendScientific(std::string& out, const Number& n, int decimals, char e) {
  out.push_back(n.count > 0 ? n.digits[0] : '0');
  if (decimals > 0) {
    out.push_back('.');
    for (int i = 1; i <= decimals; ++i) out.push_back(n.At(i) ? n.digits[i] : '0');
  }
  // The stored form puts the point before the first digit, the printed form after it, hence scale
  // - 1: 1234.5 under E2 gives 1.23E+003.
  AppendExponent(out, n.count > 0 ? n.scale - 1 : 0, e, 3);
}

void AppendGeneral(std::string& out, const Number& n, int maxDigits, char e, bool noScientific) {
  int digPos = n.scale;
  bool scientific = false;
  // The smallest scale kept in plain form is -3: 0.0001 prints as it is, while 0.00001 has scale
  // -4 and becomes 1E-05.
  if (!noScientific && (digPos > maxDigits || digPos < -3)) {
    digPos = 1;
    scientific = true;
  }
  int di = 0;
  if (digPos > 0) {
    do {
      out.push_back(di < n.count ? n.digits[di++] : '0');
    } while (--digPos > 0);
  } else {
    out.push_back('0');
  }
  if (di < n.count || digPos < 0) {
    out.push_back('.');
    for (; digPos < 0; ++digPos) out.push_back('0');
    while (di < n.count) out.push_back(n.digits[di++]);
  }
  if (scientific) AppendExponent(out, n.scale - 1, e, 2);
}

// Custom patterns: '0', '#', '.', ',', literal text, '\' and quotes.
void AppendCustom(std::string& out, Number& n, std::string_view f) {
  int digitCount = 0, decimalPos = -1, firstDigit = 0x7FFFFFFF, lastDigit = 0;
  int thousandPos = -1, thousandCount = 0, scaleAdjust = 0;
  bool thousandSeps = false;
  for (size_t i = 0; i < f.size(); ++i) {
    const char ch = f[i];
    switch (ch) {
      case '#':
        digitCount++;
        break;
      case '0':
        if (firstDigit == 0x7FFFFFFF) firstDigit = digitCount;
        digitCount++;
        lastDigit = digitCount;
        break;
      case '.':
        if (decimalPos < 0) decimalPos = digitCount;
        break;
      case ',':
        if (digitCount > 0 && decimalPos < 0) {
          // Consecutive commas at one digit position are counted together. An earlier comma at
          // another position must then have been a group separator.
          if (thousandPos >= 0) {
            if (thousandPos == digitCount) {
              thousandCount++;
              break;
            }
            thousandSeps = true;
          }
          thousandPos = digitCount;
          thousandCount = 1;
        }
        break;
      case ';':
      case '%':
        throw FormatError(kBadFormat);
      case '\xE2':  // U+2030 per mille
        // Other characters share this first UTF-8 byte, so all three bytes are compared.
        if (f.substr(i, 3) == "\xE2\x80\xB0") throw FormatError(kBadFormat);
        break;
      case '\'':
      case '"':
        // Placeholders inside quotes are literal text and must not be counted. An unclosed quote
        // runs to the end of the pattern.
        ++i;
        while (i < f.size() && f[i] != ch) ++i;
        break;
      case '\\':
        ++i;
        break;
      case 'E':
      case 'e': {
        size_t j = i + 1;
        if (j < f.size() && (f[j] == '+' || f[j] == '-')) ++j;
        // A zero after the E, with or without a sign, would ask for an exponent and is refused;
        // any other E is literal text.
        if (j < f.size() && f[j] == '0') throw FormatError(kBadFormat);
        break;
      }
      default:
        break;
    }
  }
  if (decimalPos < 0) decimalPos = digitCount;
  if (thousandPos >= 0) {
    // Commas right before the point, or at the end when there is none, each divide by 1000: "0,,"
    // shows 12345678 as 12.
    if (thousandPos == decimalPos)
      scaleAdjust -= thousandCount * 3;
    else
      thousandSeps = true;
  }
  if (n.count > 0) {
    n.scale += scaleAdjust;
    // Keeps as many decimals as there are placeholders after the point. This comes before the
    // positions below because a carry can raise the scale, as when 999.5 becomes 1000.
    RoundNumber(n, n.scale + digitCount - decimalPos);
  } else {
    n.negative = false;
  }

  // Both limits now count from the point, positive to the left and negative to the right:
  // "#,##0.00" gives 1 and -2.
  firstDigit = firstDigit < decimalPos ? decimalPos - firstDigit : 0;
  lastDigit = lastDigit > decimalPos ? decimalPos - lastDigit : 0;
  int digPos = n.scale > decimalPos ? n.scale : decimalPos;
  // Positive when the number has more integer digits than the pattern has places, negative when
  // leading places lie before its first digit.
  int adjust = n.scale - decimalPos;

  // Positions (counted from the decimal point) after which a group separator follows.
  int groupLimit = -1;  // number of group boundaries
  if (thousandSeps) {
    const int totalDigits = digPos + (adjust < 0 ? adjust : 0);
    // Zeros forced by the pattern count as digits too, so 7 under "0,000" prints 0,007.
    const int numDigits = firstDigit > totalDigits ? firstDigit : totalDigits;
    groupLimit = (numDigits - 1) / 3;
  }
  auto afterDigit = [&](int pos) {
    if (thousandSeps && pos > 1 && (pos - 1) % 3 == 0 && (pos - 1) / 3 <= groupLimit) out.push_back(',');
  };

  // The minus goes before any literal text, so -5 under "a0" prints -a5.
  if (n.negative) out.push_back('-');
  bool decimalWritten = false;
  int di = 0;
  for (size_t i = 0; i < f.size(); ++i) {
    const char ch = f[i];
    // Surplus integer digits come out before the first placeholder: 1234 under "0" writes 1, 2 and
    // 3 here and the 4 through the placeholder.
    if (adjust > 0 && (ch == '#' || ch == '0' || ch == '.')) {
      while (adjust > 0) {
        out.push_back(di < n.count ? n.digits[di++] : '0');
        afterDigit(digPos);
        digPos--;
        adjust--;
      }
    }
    switch (ch) {
      case '#':
      case '0': {
        char c;
        if (adjust < 0) {
          // These places lie before the first stored digit. Zeros appear only from the pattern's
          // first '0' onwards: 7 under "000" gives 007, under "###" just 7.
          adjust++;
          c = digPos <= firstDigit ? '0' : '\0';
        } else {
          c = di < n.count ? n.digits[di++] : (digPos > lastDigit ? '0' : '\0');
        }
        if (c != '\0') {
          out.push_back(c);
          afterDigit(digPos);
        }
        digPos--;
        break;
      }
      case '.':
        if (digPos != 0 || decimalWritten) break;
        // The point appears only if a decimal will follow it, so 1 under "#.##" prints 1.
        if (lastDigit < 0 || (decimalPos < digitCount && di < n.count)) {
          out.push_back('.');
          decimalWritten = true;
        }
        break;
      case ',':
        break;
      case '\'':
      case '"':
        ++i;
        while (i < f.size() && f[i] != ch) out.push_back(f[i++]);
        break;
      case '\\':
        if (i + 1 < f.size()) out.push_back(f[++i]);
        break;
      default:
        out.push_back(ch);
        break;
    }
  }
}

enum class Kind { Integer, Floating, Decimal };

// Rounds and may change n, so the number is used up by the call. The default precision matters
// only to floating values; the other kinds pass 0.
void AppendNumberText(std::string& out, Number& n, std::string_view format, Kind kind, int defaultPrecision) {
  const Spec spec = ParseSpec(format);
  if (spec.letter == 0) {
    AppendCustom(out, n, format);
    return;
  }
  // Clearing bit 0x20 folds ASCII lower case to upper; the original letter still decides the case
  // of the exponent sign.
  const char upper = static_cast<char>(spec.letter & ~0x20);
  switch (upper) {
    case 'F':
    case 'N': {
      const int p = spec.precision < 0 ? 2 : spec.precision;
      // The scale is the count of integer digits, so adding p turns decimals into a position among
      // the stored digits.
      RoundNumber(n, n.scale + p);
      if (n.negative) out.push_back('-');
      AppendFixed(out, n, p, upper == 'N');
      return;
    }
    case 'E': {
      const int p = spec.precision < 0 ? 6 : spec.precision;
      RoundNumber(n, p + 1);
      if (n.negative) out.push_back('-');
      AppendScientific(out, n, p, spec.letter == 'E' ? 'E' : 'e');
      return;
    }
    case 'G': {
      const char e = spec.letter == 'G' ? 'E' : 'e';
      // G0 is treated like G without a precision.
      if (spec.precision <= 0) {
        if (kind == Kind::Decimal) {
          // Digits as given, scale kept, never in exponent form.
          bool zero = true;
          // This number may have kept its zeros, so a zero value can have a count above 0 and the
          // digits themselves decide whether a minus is written.
          for (int i = 0; i < n.count; ++i) zero = zero && n.digits[i] == '0';
          if (n.negative && !zero) out.push_back('-');
          AppendGeneral(out, n, 0, e, true);
          return;
        }
        if (kind == Kind::Integer) {
          if (n.negative) out.push_back('-');
          AppendFixed(out, n, 0, false);
          return;
        }
        RoundNumber(n, defaultPrecision);
        if (n.negative) out.push_back('-');
        AppendGeneral(out, n, defaultPrecision, e, false);
        return;
      }
      // With G3, 12345 rounds to "123" at scale 5, which exceeds 3 digits and prints 1.23E+04.
      RoundNumber(n, spec.precision);
      if (n.negative) out.push_back('-');
      AppendGeneral(out, n, spec.precision, e, false);
      return;
    }
    default:
      throw FormatError(kBadFormat);
  }
}

// G0 is not included: its digits are stripped first, so 1.50 prints as 1.5 there and as 1.50 under
// G.
bool IsDecimalKeepingFormat(std::string_view format) { return format.empty() || format == "G" || format == "g"; }

void AppendSpecial(std::string& out, double value) {
  if (std::isnan(value))
    out += "NaN";
  else
    out += value < 0 ? "-Infinity" : "Infinity";
}

void AppendFloating(std::string& out, double value, std::string_view format, int cut) {
  if (!std::isfinite(value)) {
    // The format is still checked.
    Number zero;
    std::string scratch;
    // Formats a zero into a scratch string, so a bad format throws for NaN and infinities just as
    // it does for finite values.
    AppendNumberText(scratch, zero, format, Kind::Floating, cut);
    AppendSpecial(out, value);
    return;
  }
  const Spec spec = ParseSpec(format);
  if (spec.letter != 0) {
    const char upper = static_cast<char>(spec.letter & ~0x20);
    if (upper != 'F' && upper != 'N' && upper != 'E' && upper != 'G') throw FormatError(kBadFormat);
  }
  Number n;
  // Formats round a second time from these digits: the double nearest 1.005 lies slightly below
  // it, becomes 1.005 at 15 digits, and F2 then prints 1.01.
  SetFromDouble(n, value, cut);
  AppendNumberText(out, n, format, Kind::Floating, cut);
}

}  // namespace

// Appends the exact digits of the magnitude without trailing zeros and returns the scale, so that
// |value| = 0.digits × 10^result. Zero appends nothing and returns 0. The sign is ignored, and NaN
// or infinity throws.
int32_t ExactDecimalDigits(double value, std::string& digits) {
  const DoubleParts parts = SplitDouble(value);
  if (parts.biased == 0x7FF) throw ArgumentError("The value is not a finite number.", "value");
  if (parts.m == 0) return 0;
  uint64_t m = parts.m;
  int e = parts.e;
  // An odd m gives the smallest power to multiply by, so more values fit the fast paths. m is not
  // zero here, so the shift is below 64.
  const int tz = std::countr_zero(m);
  m >>= tz;
  e += tz;
  const size_t start = digits.size();
  int32_t exp10;
  if (e >= 0) {
    // m has at most 53 bits, so a shift of up to 11 still fits in 64.
    if (e <= 11) {
      AppendUIntDigits(m << e, digits);
    } else {
      BigUInt b(m);
      b.ShiftLeft(e);
      AppendBigDigits(b, digits);
    }
    exp10 = static_cast<int32_t>(digits.size() - start);
  } else {
    // m / 2^k = m × 5^k / 10^k
    const int k = -e;
    // Each factor 5 adds about 2.32 bits; 2.33 rounds that up so the product stays within 128
    // bits.
    if (k <= 27 && std::bit_width(m) + 2.33 * k < 127) {
      unsigned __int128 v = m;
      for (int i = 0; i < k; ++i) v *= 5;
      char buf[48];
      int len = 0;
      while (v != 0) {
        buf[len++] = static_cast<char>('0' + static_cast<int>(v % 10));
        v /= 10;
      }
      while (len > 0) digits.push_back(buf[--len]);
    } else {
      BigUInt b(m);
      b.MulPow5(k);
      AppendBigDigits(b, digits);
    }
    // 0.25 is 1 / 2^2, so the digits are "25" and the scale is 2 - 2 = 0. Trimming zeros
    // afterwards does not change the scale of a fraction.
    exp10 = static_cast<int32_t>(digits.size() - start) - k;
  }
  while (digits.size() > start && digits.back() == '0') digits.pop_back();
  return exp10;
}

namespace detail {

// Takes the value twice: sign and magnitude for decimal output, and the raw two's complement bits
// for hex.
void AppendIntegerNumber(std::string& out, uint64_t magnitude, bool negative, uint64_t bits, int byteWidth,
                         std::string_view format) {
  if (format.empty()) {
    char buf[24];
    int len = 0;
    do {
      buf[len++] = static_cast<char>('0' + magnitude % 10);
      magnitude /= 10;
    } while (magnitude != 0);
    if (negative) buf[len++] = '-';
    while (len > 0) out.push_back(buf[--len]);
    return;
  }
  const Spec spec = ParseSpec(format);
  const char upper = static_cast<char>(spec.letter & ~0x20);
  if (upper == 'D') {
    char buf[24];
    int len = 0;
    uint64_t v = magnitude;
    while (v != 0) {
      buf[len++] = static_cast<char>('0' + v % 10);
      v /= 10;
    }
    if (negative) out.push_back('-');
    // Zero has no digits in buf, so this loop writes its single '0'. The minus is already out and
    // not counted, so -7 under D3 is -007.
    for (int i = len; i < spec.precision || (i == 0 && len == 0 && i < 1); ++i) out.push_back('0');
    while (len > 0) out.push_back(buf[--len]);
    return;
  }
  if (upper == 'X') {
    const char* hex = spec.letter == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
    if (byteWidth < 8) bits &= (uint64_t{1} << (8 * byteWidth)) - 1;
    char buf[20];
    int len = 0;
    do {
      buf[len++] = hex[bits & 15];
      bits >>= 4;
    } while (bits != 0);
    // Padding uses zeros even for negative values: int8_t -1 under X4 gives 00FF.
    for (int i = len; i < spec.precision; ++i) out.push_back('0');
    while (len > 0) out.push_back(buf[--len]);
    return;
  }
  Number n;
  SetFromUInt(n, magnitude);
  n.negative = negative && magnitude != 0;
  AppendNumberText(out, n, format, Kind::Integer, 0);
}

}  // namespace detail

void AppendNumber(std::string& out, double value, std::string_view format) { AppendFloating(out, value, format, 15); }

void AppendNumber(std::string& out, float value, std::string_view format) {
  // Seven digits hide the tail that widening exposes: 0.1f is about 0.10000000149 as a double but
  // prints 0.1.
  AppendFloating(out, static_cast<double>(value), format, 7);
}

// The value is 0.digits × 10^pointPos, so "1250" with pointPos 2 means 12.50, which prints as such
// under G and as 12.5 under F1.
void AppendDecimalDigits(std::string& out, bool negative, std::string_view digits, int32_t pointPos,
                         std::string_view format) {
  if (digits.size() > static_cast<size_t>(kMaxDigits)) throw ArgumentError("Too many digits.", "digits");
  for (char c : digits)
    if (c < '0' || c > '9') throw ArgumentError("Digits must be 0 to 9.", "digits");
  const Spec spec = ParseSpec(format);
  if (spec.letter != 0) {
    const char upper = static_cast<char>(spec.letter & ~0x20);
    if (upper != 'F' && upper != 'N' && upper != 'E' && upper != 'G') throw FormatError(kBadFormat);
  }
  Number n;
  n.negative = negative;
  size_t lead = 0;
  while (lead < digits.size() && digits[lead] == '0') ++lead;
  // Computed in 64 bits because pointPos can be any int32_t. The limit also bounds how many zeros
  // a fixed layout can write.
  const int64_t scale = static_cast<int64_t>(pointPos) - static_cast<int64_t>(lead);
  if (scale > 100000 || scale < -100000) throw ArgumentError("Decimal exponent out of range.", "pointPos");
  if (IsDecimalKeepingFormat(format)) {
    // Keep the digits after the point as given, leading zeros of the
    // integer part dropped.
    if (pointPos > 0) {
      const size_t intDigits =
          static_cast<size_t>(pointPos) < digits.size() ? static_cast<size_t>(pointPos) : digits.size();
      std::string_view rest;
      // "0050" with pointPos 2 has a zero integer part, so "50" is kept at scale 0 and prints
      // 0.50. "001250" with pointPos 4 keeps "1250" at scale 2 and prints 12.50.
      if (lead >= intDigits) {  // the integer part is zero
        rest = digits.substr(intDigits);
        n.scale = 0;
      } else {
        rest = digits.substr(lead);
        n.scale = pointPos - static_cast<int32_t>(lead);
      }
      n.count = static_cast<int>(rest.size());
      std::memcpy(n.digits, rest.data(), rest.size());
    } else {
      n.scale = pointPos;
      n.count = static_cast<int>(digits.size());
      std::memcpy(n.digits, digits.data(), digits.size());
    }
    // 0.digits × 10^scale with leading zeros among the fraction digits is
    // fine for the general writer: it prints them in place.
    AppendNumberText(out, n, format, Kind::Decimal, 0);
    return;
  }
  std::string_view sig = digits.substr(lead);
  n.scale = static_cast<int>(scale);
  n.count = static_cast<int>(sig.size());
  std::memcpy(n.digits, sig.data(), sig.size());
  StripTrailingZeros(n);
  if (n.count > 0) n.negative = negative;
  AppendNumberText(out, n, format, Kind::Decimal, 0);
}

std::string FormatDecimalDigits(bool negative, std::string_view digits, int32_t pointPos, std::string_view format) {
  std::string s;
  AppendDecimalDigits(s, negative, digits, pointPos, format);
  return s;
}

}  // namespace Net
