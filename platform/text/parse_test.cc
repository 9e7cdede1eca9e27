/*
 * Exercises the parsing functions on integers, booleans, floating-point numbers and a user-defined
 * type. ParseValue reports a status, Parse returns the value or throws, and TryParse returns a
 * bool, so the same rules are observed through three entry points. Fixed tables cover syntax,
 * range limits and rounding ties, while a random test compares results bit for bit with the C
 * library. The tests share no state, and the random one uses a fixed seed.
 */
#include "platform/text/parse.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>

namespace Net {
namespace {

// Drops the parsed value so a test can compare the status alone. T does not appear in the
// parameters, so callers have to name it.
template <typename T>
ParseStatus Status(std::string_view text) {
  T v{};
  return ParseValue(text, v);
}

// Syntax is judged before range: "99999999999x" expects Format although its digits already exceed
// int32_t, so overflow cannot be reported until the rest of the text has been read.
TEST(ParseTest, IntegerTable) {
  const struct {
    const char* text;
    ParseStatus status;
    int32_t value;
  } cases[] = {
      {"42", ParseStatus::Ok, 42},
      {" 42 ", ParseStatus::Ok, 42},
      {"\t\n\v\f\r-7\r\n", ParseStatus::Ok, -7},
      {"+5", ParseStatus::Ok, 5},
      {"-0", ParseStatus::Ok, 0},
      {"000000000000000000000000042", ParseStatus::Ok, 42},
      {"2147483647", ParseStatus::Ok, 2147483647},
      {"-2147483648", ParseStatus::Ok, std::numeric_limits<int32_t>::min()},
      {"2147483648", ParseStatus::Overflow, 0},
      {"-2147483649", ParseStatus::Overflow, 0},
      {"99999999999999999999999", ParseStatus::Overflow, 0},
      {"99999999999x", ParseStatus::Format, 0},
      {"12a", ParseStatus::Format, 0},
      {"", ParseStatus::Format, 0},
      {"  ", ParseStatus::Format, 0},
      {"-", ParseStatus::Format, 0},
      {"- 1", ParseStatus::Format, 0},
      {"1 2", ParseStatus::Format, 0},
      {"1,000", ParseStatus::Format, 0},
      {"1.0", ParseStatus::Format, 0},
      {"0x10", ParseStatus::Format, 0},
      {"\xC2\xA0"
       "5",
       ParseStatus::Format, 0},  // U+00A0 is not allowed around numbers
      {"--1", ParseStatus::Format, 0},
  };
  for (const auto& c : cases) {
    // No row expects -99, so finding it afterwards proves that a failed parse left the output
    // untouched, not even zeroed.
    int32_t v = -99;
    EXPECT_EQ(ParseValue(c.text, v), c.status) << c.text;
    if (c.status == ParseStatus::Ok) {
      EXPECT_EQ(v, c.value) << c.text;
    } else {
      EXPECT_EQ(v, -99) << c.text;
    }
  }
}

TEST(ParseTest, IntegerWidths) {
  EXPECT_EQ(Parse<uint8_t>("255"), 255);
  EXPECT_EQ(Status<uint8_t>("256"), ParseStatus::Overflow);
  EXPECT_EQ(Parse<int8_t>("-128"), -128);
  EXPECT_EQ(Status<int8_t>("128"), ParseStatus::Overflow);
  EXPECT_EQ(Parse<uint16_t>("65535"), 65535);
  EXPECT_EQ(Status<int16_t>("-32769"), ParseStatus::Overflow);
  EXPECT_EQ(Parse<uint32_t>("-0"), 0u);
  // A minus sign is valid syntax for unsigned types too. "-0" gives 0, while "-1" is well-formed
  // but below the range, hence Overflow and not Format.
  EXPECT_EQ(Status<uint32_t>("-1"), ParseStatus::Overflow);
  EXPECT_EQ(Parse<uint32_t>("4294967295"), 4294967295u);
  // The magnitude 9223372036854775808 is one more than the largest int64_t, so it fits only
  // together with its sign. The next check passes the same digits without the sign and expects
  // Overflow.
  EXPECT_EQ(Parse<int64_t>("-9223372036854775808"), std::numeric_limits<int64_t>::min());
  EXPECT_EQ(Status<int64_t>("9223372036854775808"), ParseStatus::Overflow);
  EXPECT_EQ(Parse<uint64_t>("18446744073709551615"), std::numeric_limits<uint64_t>::max());
  EXPECT_EQ(Status<uint64_t>("18446744073709551616"), ParseStatus::Overflow);
  // On platforms where int64_t is long, long long is a distinct type of the same width and needs
  // to be accepted in its own right.
  EXPECT_EQ(Parse<long long>("7"), 7);
}

TEST(ParseTest, ErrorsAndTryParse) {
  try {
    Parse<int32_t>("x");
    // Reached only if Parse returned without throwing.
    FAIL();
  } catch (const FormatError& e) {
    EXPECT_EQ(e.Message(), "Input string was not in a correct format.");
  }
  try {
    Parse<int32_t>("3000000000");
    FAIL();
  } catch (const OverflowError& e) {
    EXPECT_EQ(e.Message(), "Value was either too large or too small for an Int32.");
  }
  EXPECT_THROW(Parse<double>("1e400"), OverflowError);
  EXPECT_THROW(Parse<bool>("yes"), FormatError);
  // The value 5 has to survive both failures below, one by overflow and one by format.
  int32_t v = 5;
  EXPECT_FALSE(TryParse("3000000000", v));
  EXPECT_FALSE(TryParse("abc", v));
  EXPECT_EQ(v, 5);
  EXPECT_TRUE(TryParse(" 12 ", v));
  EXPECT_EQ(v, 12);
}

TEST(ParseTest, Bool) {
  for (const char* t : {"True", "true", "TRUE", " tRuE\t"}) EXPECT_TRUE(Parse<bool>(t)) << t;
  for (const char* t : {"False", "false", "\nFALSE "}) EXPECT_FALSE(Parse<bool>(t)) << t;
  // Surrounding whitespace is accepted, but whitespace inside the word is not, and numbers do not
  // stand in for booleans.
  for (const char* t : {"", "1", "0", "yes", "Tru", "True1", "T rue"})
    EXPECT_EQ(Status<bool>(t), ParseStatus::Format) << t;
}

// Commas are skipped after a digit of the integer part without checking group sizes, so "1,2,3" is
// 123 and "1," is 1, yet ",1" and "1.,2" are rejected. Too small a magnitude is not an error:
// "1e-400" is Ok with 0.
TEST(ParseTest, DoubleTable) {
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    const char* text;
    double value;
  } ok[] = {
      {"0", 0.0},
      {"1,234.5", 1234.5},
      {"1,2,3", 123.0},
      {"1,", 1.0},
      {"1e3", 1000.0},
      {"-1.5E-3", -0.0015},
      {"+2.5e+2", 250.0},
      {".5", 0.5},
      {"5.", 5.0},
      {" 0.1 ", 0.1},
      {"Infinity", inf},
      {"-Infinity", -inf},
      {"1e-400", 0.0},
      {"1.7976931348623157e308", 1.7976931348623157e308},
      {"2.2250738585072011e-308", 2.2250738585072009e-308},
      {"2.2250738585072012e-308", 2.2250738585072014e-308},
      {"4.9406564584124654e-324", 5e-324},
      {"2.4703282292062328e-324", 5e-324},  // just above half the smallest: rounds up
      {"2.4703282292062327e-324", 0.0},     // just below: rounds to zero
      // Ties between two doubles go to the even one.
      {"9007199254740993", 9007199254740992.0},
      {"9007199254740995", 9007199254740996.0},
      {"9007199254740993.00000000000000000000000000000000000000000000000000000000000001", 9007199254740994.0},
      {"0.1000000000000000055511151231257827021181583404541015625", 0.1},
      {"123456789012345678901234567890", 1.2345678901234568e29},
      {"0.000000000000000000000000000000000000001", 1e-39},
  };
  for (const auto& c : ok) {
    // No row expects -1, so a result that was never written shows up as a mismatch.
    double v = -1;
    ASSERT_EQ(ParseValue(c.text, v), ParseStatus::Ok) << c.text;
    // Exact comparison on purpose: a result one unit off in the last place has to fail.
    EXPECT_EQ(v, c.value) << c.text;
  }
  double nan = 0;
  ASSERT_EQ(ParseValue(" NaN ", nan), ParseStatus::Ok);
  // NaN compares unequal to itself, so it cannot sit in the table above.
  EXPECT_TRUE(std::isnan(nan));
  double negZero = 1;
  ASSERT_EQ(ParseValue("-1e-999999", negZero), ParseStatus::Ok);
  // -0.0 == 0.0 holds, so the sign needs its own check: underflow keeps the minus.
  EXPECT_TRUE(negZero == 0 && std::signbit(negZero));
  for (const char* t : {"", ".", "e5", "1e", "1e+", ",1", "1.2.3", "1.,2", "0x10", "nan", "infinity", "+Infinity",
                        "1 e5", "--1", "1e5.5", "1d"})
    EXPECT_EQ(Status<double>(t), ParseStatus::Format) << t;
  // The third text lies just past the point where rounding could still yield the largest double.
  // The exponent of the last one exceeds 32 bits and still has to end in Overflow, not wrap round.
  for (const char* t : {"1e309", "-1.8e308", "1.7976931348623159e308", "1e999999999999"})
    EXPECT_EQ(Status<double>(t), ParseStatus::Overflow) << t;
}

TEST(ParseTest, FloatTable) {
  EXPECT_EQ(Parse<float>("0.1"), 0.1f);
  EXPECT_EQ(Parse<float>("3.4028235e38"), std::numeric_limits<float>::max());
  EXPECT_EQ(Status<float>("3.5e38"), ParseStatus::Overflow);
  // Less than half the smallest float, about 1.4e-45, so it rounds to zero with status Ok.
  EXPECT_EQ(Parse<float>("1e-46"), 0.0f);
  EXPECT_EQ(Parse<float>("1.401298464324817e-45"), std::numeric_limits<float>::denorm_min());
  // 16777217 is a tie between two floats: even wins.
  EXPECT_EQ(Parse<float>("16777217"), 16777216.0f);
  // Rounded straight from the text, not through a double: this one is a
  // hair above the tie, a double would round it to the tie itself.
  EXPECT_EQ(Parse<float>("16777217.000000000001"), 16777218.0f);
}

// Correct rounding checked against the C library on random inputs.
TEST(ParseTest, MatchesStrtodOnRandomTexts) {
  // The constant seed repeats the same sequence on each run, so a failure can be reproduced.
  std::mt19937_64 rng(99);
  char buf[128];
  for (int i = 0; i < 20000; ++i) {
    double v;
    do {
      // Random bits, not a random number in an interval, spread the samples over the whole
      // exponent range. Infinities and NaNs are drawn again, as they have no digits to parse.
      const uint64_t bits = rng();
      std::memcpy(&v, &bits, sizeof v);
    } while (!std::isfinite(v));
    // Gives 1 to 25 digits after the point. Short texts usually do not identify v exactly, so the
    // reference is strtod on the same text and not v itself.
    const int digits = 1 + static_cast<int>(rng() % 25);
    std::snprintf(buf, sizeof buf, "%.*e", digits, v);
    double ours = 0;
    ASSERT_EQ(ParseValue(buf, ours), ParseStatus::Ok) << buf;
    const double ref = std::strtod(buf, nullptr);
    // Compares bytes, so a zero with the wrong sign fails as well.
    ASSERT_EQ(std::memcmp(&ours, &ref, sizeof ours), 0) << buf;
    float f = 0;
    const float fref = std::strtof(buf, nullptr);
    // Many finite doubles lie beyond the float range. strtof returns infinity for those, where
    // ParseValue has to report Overflow.
    if (std::isfinite(fref)) {
      ASSERT_EQ(ParseValue(buf, f), ParseStatus::Ok) << buf;
      ASSERT_EQ(std::memcmp(&f, &fref, sizeof f), 0) << buf;
    } else {
      ASSERT_EQ(ParseValue(buf, f), ParseStatus::Overflow) << buf;
    }
  }
}

TEST(ParseTest, LongDigitStrings) {
  // 1000 digits of 0.333...: past the kept digits only their being non-zero counts.
  std::string t = "0." + std::string(1000, '3');
  EXPECT_EQ(Parse<double>(t), 1.0 / 3);
  // The exact midpoint between 1 and its successor, then one digit above it
  // far past the kept digits.
  std::string mid = "1.00000000000000011102230246251565404236316680908203125";
  // On an exact tie the even neighbour wins, and that is 1.0.
  EXPECT_EQ(Parse<double>(mid), 1.0);
  EXPECT_EQ(Parse<double>(mid + std::string(900, '0') + "1"), std::nextafter(1.0, 2.0));
  // Zeros among the kept digits, then non-zero digits past them.
  EXPECT_EQ(Parse<double>("0.3333333" + std::string(900, '0') + "3"), 0.3333333);
  // The midpoint has 54 significant digits, so 745 zeros make the final 1 the 800th. It still has
  // to break the tie upwards.
  EXPECT_EQ(Parse<double>(mid + std::string(745, '0') + "1"), std::nextafter(1.0, 2.0));
  EXPECT_EQ(Status<double>(std::string(400, '9')), ParseStatus::Overflow);
  // The digits alone stand for 1e400, beyond a double, but the exponent brings the value back to
  // 1. Range can be judged only after both are combined; the next line does the same from the
  // small side.
  EXPECT_EQ(Parse<double>("1" + std::string(400, '0') + "e-400"), 1.0);
  EXPECT_EQ(Parse<double>("0." + std::string(400, '0') + "1e401"), 1.0);
}

}  // namespace
}  // namespace Net

// A type from elsewhere that plugs in by argument-dependent lookup.
namespace Other {
struct Point {
  int x = 0;
};
// Lives in the namespace of Point so that lookup finds it. It returns only a bool, and the tests
// below expect false to surface as FormatError from Parse and as false from TryParse.
bool TryParseValue(std::string_view text, Point& out) {
  if (text != "p1") return false;
  out.x = 1;
  return true;
}
}  // namespace Other

namespace Net {
namespace {
TEST(ParseTest, OtherTypesByLookup) {
  EXPECT_EQ(Parse<Other::Point>("p1").x, 1);
  EXPECT_THROW(Parse<Other::Point>("p2"), FormatError);
  Other::Point p;
  EXPECT_FALSE(TryParse("p2", p));
  EXPECT_TRUE(TryParse("p1", p));
}
}  // namespace
}  // namespace Net
