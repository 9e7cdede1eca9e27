/*
 * Checks conversions from text and boxed values, then the short number formats of SystemBaseExt
 * and ByteHelper. The conversion tables pair a text with the value each target type must give,
 * zero standing for a failed parse. The format tables concentrate on the places where the unit
 * changes and where rounding to two decimals meets a tie. The three formatters differ in unit
 * steps and in tie rounding, so their tables are not interchangeable.
 */
#include "runtime/util/object_converter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/core/errors.h"
#include "platform/reflection/registry.h"
#include "runtime/util/system_base_ext.h"

namespace Net {
namespace {

using OC = ObjectConverter;

// Boolean words may have blanks around them and any case, but the "0" rule is exact, so " 0" is
// true. "no" and the empty text are not boolean words and are true as well.
TEST(ObjectConverterTest, BoolWordsAndFallback) {
  const struct {
    const char* text;
    bool value;
  } cases[] = {{"True", true}, {"false", false}, {" TRUE ", true}, {"0", false}, {"1", true},
               {"yes", true},  {"no", true},     {"", true},       {" 0", true}, {"FALSE\t", false}};
  for (const auto& c : cases) EXPECT_EQ(OC::AsBool(c.text), c.value) << '"' << c.text << '"';
}

TEST(ObjectConverterTest, IntegersAndFloats) {
  // One text is read as four types, so a value can fit one and be zero in another: "256" is too
  // large for both byte types, and "-5" fits all but the unsigned one. Decimals such as "1.5" are
  // not rounded to an integer but give 0.
  const struct {
    const char* text;
    int64_t asInt;
    int64_t asLong;
    int64_t asByte;
    int64_t asSbyte;
  } cases[] = {
      {"12a", 0, 0, 0, 0},   {" 42 ", 42, 42, 42, 42}, {"99999999999", 0, 99999999999, 0, 0},
      {"-5", -5, -5, 0, -5}, {"+7", 7, 7, 7, 7},       {"256", 256, 256, 0, 0},
      {"", 0, 0, 0, 0},      {"1.5", 0, 0, 0, 0},      {"-2147483648", INT32_MIN, INT32_MIN, 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(OC::AsInt(c.text), c.asInt) << c.text;
    EXPECT_EQ(OC::AsLong(c.text), c.asLong) << c.text;
    EXPECT_EQ(OC::AsByte(c.text), c.asByte) << c.text;
    EXPECT_EQ(OC::AsSbyte(c.text), c.asSbyte) << c.text;
  }
  EXPECT_EQ(OC::AsShort("-32768"), -32768);
  // One above the largest 16-bit signed value gives 0; it neither wraps nor stops at the limit.
  EXPECT_EQ(OC::AsShort("32768"), 0);
  EXPECT_EQ(OC::AsUshort("65535"), 65535);
  // A negative text for an unsigned type gives 0 and does not wrap to 4294967295.
  EXPECT_EQ(OC::AsUint("-1"), 0u);
  EXPECT_EQ(OC::AsUint("4294967295"), 4294967295u);
  EXPECT_EQ(OC::AsUlong("18446744073709551615"), UINT64_MAX);
  EXPECT_EQ(OC::AsDouble(" 1.25e2 "), 125.0);
  EXPECT_TRUE(std::isnan(OC::AsDouble("NaN")));
  EXPECT_EQ(OC::AsDouble("-Infinity"), -std::numeric_limits<double>::infinity());
  EXPECT_EQ(OC::AsDouble("1e400"), 0.0);  // out of range
  EXPECT_EQ(OC::AsDouble("abc"), 0.0);
  EXPECT_EQ(OC::AsFloat("0.5"), 0.5f);
  // A float ends near 3.4e38, so this text is out of range here though a double could hold it.
  EXPECT_EQ(OC::AsFloat("1e39"), 0.0f);
  // The decimal keeps its trailing zero, so the text comes back unchanged.
  EXPECT_EQ(OC::AsDecimal("12.50").ToString(), "12.50");
  EXPECT_EQ(OC::AsDecimal("x").ToString(), "0");
}

TEST(ObjectConverterTest, CharDateStringAndBoxedValues) {
  EXPECT_EQ(OC::AsChar("a"), u'a');
  EXPECT_EQ(OC::AsChar("ab"), 0);
  EXPECT_EQ(OC::AsChar(""), 0);
  // Three UTF-8 bytes but a single UTF-16 unit, which is what counts.
  EXPECT_EQ(OC::AsChar("中"), u'中');
  EXPECT_EQ(OC::AsChar("\xF0\x9F\x98\x80"), 0);  // two UTF-16 units

  // Missing time parts become zero. In the slash form with the year last, the month comes first,
  // so 03/05/2024 is 5 March. Month 13 fails the whole parse and gives 0001-01-01.
  const struct {
    const char* text;
    int y, mo, d, h, mi, s;
  } dates[] = {
      {"2024-03-05T06:07:08", 2024, 3, 5, 6, 7, 8},
      {"2024-03-05 06:07:08", 2024, 3, 5, 6, 7, 8},
      {"2024/03/05", 2024, 3, 5, 0, 0, 0},
      {"2024/03/05 06:07", 2024, 3, 5, 6, 7, 0},
      {"03/05/2024 06:07:08", 2024, 3, 5, 6, 7, 8},
      {"not a date", 1, 1, 1, 0, 0, 0},
      {"2024-13-01", 1, 1, 1, 0, 0, 0},
  };
  for (const auto& c : dates) {
    const DateTime t = OC::AsDateTime(c.text);
    EXPECT_EQ(t.Year(), c.y) << c.text;
    EXPECT_EQ(t.Month(), c.mo) << c.text;
    EXPECT_EQ(t.Day(), c.d) << c.text;
    EXPECT_EQ(t.Hour(), c.h) << c.text;
    EXPECT_EQ(t.Minute(), c.mi) << c.text;
    EXPECT_EQ(t.Second(), c.s) << c.text;
  }
  EXPECT_EQ(OC::AsDateTime("garbage").Ticks(), 0);

  EXPECT_EQ(OC::AsInt(Object::Box(int32_t{17})), 17);
  EXPECT_EQ(OC::AsDouble(Object::Box(2.5)), 2.5);
  EXPECT_TRUE(OC::AsBool(Object::Box(true)));
  // The boxed number becomes the text "0", the one text besides the false word that gives false.
  EXPECT_FALSE(OC::AsBool(Object::Box(int32_t{0})));
  EXPECT_EQ(OC::AsString(Object::Box(std::string("hi"))), "hi");
  // A null object throws, while a text that does not parse gives zero.
  EXPECT_THROW(OC::AsInt(Object()), ArgumentNullError);
}

// Steps are powers of 1000 and the unit is chosen before rounding: 999999 is 999.999 K and shows
// as 1000K, not 1M. Ties go to the even digit, so 1.125 gives 1.12 and 2.375 gives 2.38. Negative
// amounts stay in B, and P is the largest unit, so 10^18 shows as 1000P.
TEST(SystemBaseExtTest, FormatCoinTable) {
  const struct {
    int64_t v;
    const char* text;
  } cases[] = {
      {999, "999B"},           {1000, "1K"},       {1500, "1.5K"},           {1234567, "1.23M"},
      {999999, "1000K"},       {5000000000, "5G"}, {-1500, "-1500B"},        {0, "0B"},
      {1125, "1.12K"},  // tie to even
      {2375, "2.38K"},         {1625, "1.62K"},    {1000000000000000, "1P"}, {1000000000000000000, "1000P"},
      {INT64_MAX, "9223.37P"},
  };
  for (const auto& c : cases) EXPECT_EQ(SystemBaseExt::FormatCoin(c.v), c.text) << c.v;
  EXPECT_EQ(SystemBaseExt::FormatCoin(int32_t{1500}), "1.5K");
}

TEST(SystemBaseExtTest, FormatRMBTable) {
  const struct {
    int64_t v;
    const char* text;
  } cases[] = {
      {999, "999"},          {-123456, "-123456"},   {1000, "1千"},
      {1500, "1.5千"},       {12345, "1.23万"},      {99999999, "10000万"},
      {305000000, "3.05亿"}, {1000000000000, "1兆"}, {25000000000000000, "2.5京"},
      {9999, "10千"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SystemBaseExt::FormatRMB(c.v), c.text) << c.v;
  }
  EXPECT_EQ(SystemBaseExt::FormatRMB(int32_t{-5}), "-5");
  // "0.##" rounds half away from zero: 1.0005 shows 1, 1.125 shows 1.13.
  EXPECT_EQ(SystemBaseExt::FormatRMB(1125), "1.13千");
}

// Steps are powers of 1024: 1536 / 1024 gives 1.5K. 1048575 is just under 1024 K and rounds up
// within its unit, while one more byte gives 1M. 2^60 is 1024 times the largest unit and stays in
// P.
TEST(ByteHelperTest, ToStringTable) {
  const struct {
    double v;
    const char* text;
  } cases[] = {
      {500, "500B"},
      {1023, "1023B"},
      {1536, "1.5K"},
      {1048575, "1024K"},
      {1048576, "1M"},
      {1073741824, "1G"},
      {0.5, "0.5B"},
      {1152, "1.12K"},  // 1.125: tie to even
      {1152921504606846976.0, "1024P"},
  };
  for (const auto& c : cases) EXPECT_EQ(ByteHelper::ToString(c.v), c.text) << c.v;
  // NaN and negative infinity stay in the first unit, while positive infinity ends in the largest.
  EXPECT_EQ(ByteHelper::ToString(std::numeric_limits<double>::quiet_NaN()), "NaNB");
  EXPECT_EQ(ByteHelper::ToString(std::numeric_limits<double>::infinity()), "InfinityP");
  EXPECT_EQ(ByteHelper::ToString(-std::numeric_limits<double>::infinity()), "-InfinityB");
}

}  // namespace
}  // namespace Net
