#include "platform/text/number_text.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>

#include "platform/core/errors.h"

namespace Net {
namespace {

struct DoubleCase {
  double value;
  const char* format;
  const char* text;
};

TEST(NumberTextTest, DoubleTable) {
  const double inf = std::numeric_limits<double>::infinity();
  const DoubleCase cases[] = {
      // Ties: half away from zero, where printf would round half to even or
      // see the binary value below the tie.
      {0.125, "F2", "0.13"},
      {0.5, "F0", "1"},
      {1.5, "F0", "2"},
      {2.5, "F0", "3"},
      {-2.5, "F0", "-3"},
      {2.675, "F2", "2.68"},  // 2.67499999999999982236431605997495353221893310546875
      {1.005, "F2", "1.01"},
      {1.045, "N2", "1.05"},
      {-0.125, "F2", "-0.13"},
      // The 15-digit cut before the format's rounding.
      {0.1 + 0.2, "", "0.3"},
      {1.0 / 3, "", "0.333333333333333"},
      {0.1 + 0.2, "F20", "0.30000000000000000000"},
      {123456789012345678.0, "F0", "123456789012346000"},
      {123456789012345678.0, "", "1.23456789012346E+17"},
      {9007199254740993.0, "N0", "9,007,199,254,740,990"},
      {42474439823706.25, "", "42474439823706.3"},  // an exact tie at the cut
      // Negatives that round to zero show no sign.
      {-0.001, "F2", "0.00"},
      {-0.004, "N1", "0.0"},
      {-0.4, "F0", "0"},
      {-0.0, "", "0"},
      {-0.0, "F2", "0.00"},
      {-0.5, "F0", "-1"},
      {-1e-20, "", "-1E-20"},
      // General format and its exponent thresholds.
      {0.0001, "", "0.0001"},
      {0.00001, "", "1E-05"},
      {0.000123, "G", "0.000123"},
      {0.0000123, "g", "1.23e-05"},
      {1e14, "", "100000000000000"},
      {123456789012345.0, "", "123456789012345"},
      {1e15, "", "1E+15"},
      {1e20, "", "1E+20"},
      {1.5e300, "", "1.5E+300"},
      {123456789.0, "G5", "1.2346E+08"},
      {12345.0, "G5", "12345"},
      {123456.0, "G5", "1.2346E+05"},
      {0.5, "G1", "0.5"},
      {5e-324, "", "4.94065645841247E-324"},
      {1.7976931348623157e308, "", "1.79769313486232E+308"},
      {100.0, "", "100"},
      {-42.25, "", "-42.25"},
      // Fixed, groups, exponent.
      {1234.5678, "F", "1234.57"},
      {1234.5678, "F1", "1234.6"},
      {1234.5678, "N", "1,234.57"},
      {1234.5678, "N0", "1,235"},
      {-1234567.891, "N3", "-1,234,567.891"},
      {999.995, "N2", "1,000.00"},
      {0.5, "N0", "1"},
      {1234.5678, "E", "1.234568E+003"},
      {1234.5678, "e2", "1.23e+003"},
      {1000.0, "E", "1.000000E+003"},
      {1e300, "E2", "1.00E+300"},
      {1e-300, "E0", "1E-300"},
      {0.0, "E2", "0.00E+000"},
      {-9.995, "E2", "-1.00E+001"},
      {1.5, "F99",
       "1.500000000000000000000000000000000000000000000000000000000000000000000000000"
       "000000000000000000000000"},
      // Custom patterns.
      {1234.5, "#,##0.00", "1,234.50"},
      {0.5, "0.##", "0.5"},
      {2.0, "0.##", "2"},
      {2.005, "0.##", "2.01"},
      {-0.004, "0.##", "0"},
      {5.0, "000", "005"},
      {12.3456, "00.0", "12.3"},
      {0.4, "#", ""},
      {0.6, "#", "1"},
      {0.75, "#.#", ".8"},
      {1234567.0, "0,,", "1"},
      {1234567890.0, "#,##0,,", "1,235"},
      {12.0, "'$'0", "$12"},
      {12.0, "\"n=\"0", "n=12"},
      {12.0, "\\#0", "#12"},
      {-12.0, "0 m", "-12 m"},
      {1234567.0, "#,#", "1,234,567"},
      {123.0, "0000.00", "0123.00"},
      {1.0 / 3, "0.000000000000000000", "0.333333333333333000"},
      // Specials under every format.
      {std::nan(""), "", "NaN"},
      {inf, "F2", "Infinity"},
      {-inf, "0.00", "-Infinity"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatNumber(c.value, c.format), c.text) << c.value << " " << c.format;
  }
}

TEST(NumberTextTest, FloatTable) {
  const struct {
    float value;
    const char* format;
    const char* text;
  } cases[] = {
      {0.1f, "", "0.1"},
      {1.0f / 3, "", "0.3333333"},
      {16777216.0f, "", "1.677722E+07"},
      {1234567.0f, "", "1234567"},
      {12345678.0f, "", "1.234568E+07"},
      {3.14159265f, "F4", "3.1416"},
      {2.675f, "F2", "2.68"},  // 2.6749999523162841796875
      {0.3f, "F10", "0.3000000000"},
      {1e-5f, "", "1E-05"},
      {-0.0f, "", "0"},
      {std::numeric_limits<float>::max(), "", "3.402823E+38"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatNumber(c.value, c.format), c.text) << c.value << " " << c.format;
  }
}

TEST(NumberTextTest, IntegerTable) {
  EXPECT_EQ(FormatNumber(0), "0");
  EXPECT_EQ(FormatNumber(-42), "-42");
  EXPECT_EQ(FormatNumber(std::numeric_limits<int64_t>::min()), "-9223372036854775808");
  EXPECT_EQ(FormatNumber(std::numeric_limits<uint64_t>::max()), "18446744073709551615");
  EXPECT_EQ(FormatNumber(int8_t{-128}), "-128");
  EXPECT_EQ(FormatNumber(uint8_t{200}), "200");
  EXPECT_EQ(FormatNumber(0, "D"), "0");
  EXPECT_EQ(FormatNumber(-5, "D3"), "-005");
  EXPECT_EQ(FormatNumber(12345, "d2"), "12345");
  EXPECT_EQ(FormatNumber(255, "X"), "FF");
  EXPECT_EQ(FormatNumber(255u, "x4"), "00ff");
  EXPECT_EQ(FormatNumber(-1, "X"), "FFFFFFFF");
  EXPECT_EQ(FormatNumber(int64_t{-1}, "x"), "ffffffffffffffff");
  EXPECT_EQ(FormatNumber(int8_t{-1}, "x"), "ff");
  EXPECT_EQ(FormatNumber(int16_t{-2}, "X"), "FFFE");
  EXPECT_EQ(FormatNumber(0, "X"), "0");
  EXPECT_EQ(FormatNumber(1234567, "N0"), "1,234,567");
  EXPECT_EQ(FormatNumber(1234567, "N"), "1,234,567.00");
  EXPECT_EQ(FormatNumber(-12, "F1"), "-12.0");
  EXPECT_EQ(FormatNumber(12345, "E2"), "1.23E+004");
  EXPECT_EQ(FormatNumber(125, "E1"), "1.3E+002");
  EXPECT_EQ(FormatNumber(-125, "E1"), "-1.3E+002");
  EXPECT_EQ(FormatNumber(123456, "G3"), "1.23E+05");
  EXPECT_EQ(FormatNumber(123456, "G"), "123456");
  EXPECT_EQ(FormatNumber(9007199254740993LL, "G"), "9007199254740993");  // no cut
  EXPECT_EQ(FormatNumber(1234, "#,#"), "1,234");
  EXPECT_EQ(FormatNumber(0, "#"), "");
  EXPECT_EQ(FormatNumber(-1500, "0,"), "-2");
  EXPECT_EQ(FormatNumber(7, "00"), "07");
}

TEST(NumberTextTest, DecimalDigits) {
  EXPECT_EQ(FormatDecimalDigits(false, "150", 1, ""), "1.50");
  EXPECT_EQ(FormatDecimalDigits(false, "150", 1, "G"), "1.50");
  EXPECT_EQ(FormatDecimalDigits(true, "000", 1, ""), "0.00");
  EXPECT_EQ(FormatDecimalDigits(false, "5", -1, ""), "0.05");
  EXPECT_EQ(FormatDecimalDigits(false, "0005", 2, ""), "0.05");
  EXPECT_EQ(FormatDecimalDigits(false, "15", 4, ""), "1500");
  EXPECT_EQ(FormatDecimalDigits(false, "", 0, ""), "0");
  EXPECT_EQ(FormatDecimalDigits(false, "00", 5, ""), "0");
  EXPECT_EQ(FormatDecimalDigits(false, "0", 1, ""), "0");
  EXPECT_EQ(FormatDecimalDigits(false, "0105", 3, ""), "10.5");
  EXPECT_EQ(FormatDecimalDigits(false, "1", 30, ""), "100000000000000000000000000000");
  EXPECT_EQ(FormatDecimalDigits(false, "1", 30, "G5"), "1E+29");
  EXPECT_EQ(FormatDecimalDigits(false, "150", 1, "G2"), "1.5");
  EXPECT_EQ(FormatDecimalDigits(true, "12345", 2, "F2"), "-12.35");
  EXPECT_EQ(FormatDecimalDigits(true, "12344", 2, "F2"), "-12.34");
  EXPECT_EQ(FormatDecimalDigits(false, "1234567", 4, "N"), "1,234.57");
  EXPECT_EQ(FormatDecimalDigits(true, "1", -2, "F2"), "0.00");
  // 29 digits, no cut.
  EXPECT_EQ(FormatDecimalDigits(false, "79228162514264337593543950335", 29, "N0"),
            "79,228,162,514,264,337,593,543,950,335");
  EXPECT_EQ(FormatDecimalDigits(false, "12345", 3, "0.0"), "123.5");
  EXPECT_EQ(FormatDecimalDigits(false, "12345", 3, "E1"), "1.2E+002");
  EXPECT_THROW(FormatDecimalDigits(false, "12", 1, "D"), FormatError);
  EXPECT_THROW(FormatDecimalDigits(false, "12", 1, "X"), FormatError);
  EXPECT_THROW(FormatDecimalDigits(false, "1a", 1, ""), ArgumentError);
}

TEST(NumberTextTest, FormatsThatThrow) {
  for (const char* f : {"C", "P", "R", "c2", "F100", "0;0", "0%", "0.0E+0", "0e0", "#E-0", "0\xE2\x80\xB0"}) {
    EXPECT_THROW(FormatNumber(1.5, f), FormatError) << f;
    EXPECT_THROW(FormatNumber(15, f), FormatError) << f;
  }
  EXPECT_THROW(FormatNumber(1.5, "D"), FormatError);
  EXPECT_THROW(FormatNumber(1.5, "X2"), FormatError);
  EXPECT_THROW(FormatNumber(std::nan(""), "Q"), FormatError);
  // An 'E' that starts no exponent is literal text; quoted text is literal.
  EXPECT_EQ(FormatNumber(5, "0 EUR"), "5 EUR");
  EXPECT_EQ(FormatNumber(5, "0'%;'"), "5%;");
}

// The digits behind every format: exact expansion, checked against the
// C library's exact conversion on many random doubles.
TEST(NumberTextTest, ExactDigitsMatchLongPrintf) {
  std::mt19937_64 rng(12345);
  char buf[1200];
  for (int i = 0; i < 3000; ++i) {
    double v;
    do {
      const uint64_t bits = rng() & ~(uint64_t{1} << 63);
      std::memcpy(&v, &bits, sizeof v);
    } while (!std::isfinite(v) || v == 0);
    if (i % 3 == 0) v = std::ldexp(static_cast<double>(rng() >> 11), static_cast<int>(rng() % 120) - 60);
    std::string digits;
    const int exp10 = ExactDecimalDigits(v, digits);
    std::snprintf(buf, sizeof buf, "%.*e", 1100, v);
    std::string ref;
    const char* p = buf;
    for (; *p != 'e'; ++p)
      if (*p != '.') ref.push_back(*p);
    while (!ref.empty() && ref.back() == '0') ref.pop_back();
    const int refExp = std::atoi(p + 1) + 1;
    ASSERT_EQ(digits, ref) << v;
    ASSERT_EQ(exp10, refExp) << v;
  }
}

// Away from exact ties at the 16th digit, the 15-digit cut equals printf's
// correctly rounded "%.14E".
TEST(NumberTextTest, CutMatchesPrintfAwayFromTies) {
  std::mt19937_64 rng(777);
  char buf[64];
  for (int i = 0; i < 20000; ++i) {
    double v;
    do {
      const uint64_t bits = rng();
      std::memcpy(&v, &bits, sizeof v);
    } while (!std::isfinite(v));
    // Half the cases in the everyday range, where a shorter path runs.
    if (i % 2 == 0) v = std::ldexp(static_cast<double>(rng() >> 11), static_cast<int>(rng() % 150) - 110);
    std::string exact;
    ExactDecimalDigits(v, exact);
    if (exact.size() == 16 && exact.back() == '5') continue;  // a tie: half away differs by design
    std::snprintf(buf, sizeof buf, "%.14E", v);
    // printf: d.ddddddddddddddE±XX; ours: exponent of at least 3 digits.
    std::string ref(buf);
    const size_t e = ref.find('E');
    const int exp = std::atoi(ref.c_str() + e + 1);
    char expText[16];
    std::snprintf(expText, sizeof expText, "%c%03d", exp < 0 ? '-' : '+', exp < 0 ? -exp : exp);
    ref = ref.substr(0, e + 1) + expText;
    ASSERT_EQ(FormatNumber(v, "E14"), ref) << v;
  }
}

}  // namespace
}  // namespace Net
