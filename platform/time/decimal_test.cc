/*
 * Checks decimals through their public interface: text, raw words, equality, hashing, parsing and
 * number formats. Most tests walk a table of cases and name the failing input in the message.
 * Expected values sit at the edges of the type, such as 2^96 - 1, scale 28 and zero with a sign.
 * Several tests build their inputs with Parsed, so a parsing fault can show up in them as well.
 */
#include "platform/time/decimal.h"

#include <string>

#include <gtest/gtest.h>

#include "platform/core/errors.h"

namespace Net {
namespace {

// Uses EXPECT because gtest's ASSERT macros need a function that returns void. After a failed
// parse the caller goes on with zero, as ParseValue leaves d alone unless it succeeds.
Decimal Parsed(const char* text) {
  Decimal d;
  EXPECT_EQ(ParseValue(text, d), ParseStatus::Ok) << text;
  return d;
}

// Covers padding after the point, the largest mantissa at both ends of the scale range, and the
// integer constructor. INT64_MIN matters there because its magnitude, 2^63, has no int64_t form
// and has to be taken in unsigned arithmetic.
TEST(DecimalTest, TextKeepsTheScale) {
  struct Case {
    Decimal value;
    const char* text;
  };
  const Case cases[] = {
      {Decimal(), "0"},
      {Decimal(150, 0, 0, false, 2), "1.50"},
      {Decimal(5, 0, 0, true, 1), "-0.5"},
      {Decimal(5, 0, 0, false, 3), "0.005"},
      {Decimal(1, 0, 0, false, 28), "0.0000000000000000000000000001"},
      {Decimal(0, 0, 0, true, 2), "0.00"},  // no sign on zero
      {Decimal(0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, false, 0), "79228162514264337593543950335"},
      {Decimal(0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, true, 28), "-7.9228162514264337593543950335"},
      {Decimal(int64_t{-9'000'000'000}), "-9000000000"},
      {Decimal(INT64_MIN), "-9223372036854775808"},
      {Decimal(UINT64_MAX), "18446744073709551615"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.value.ToString(), c.text);
  // 29 is the first scale past kMaxScale.
  EXPECT_THROW(Decimal(1, 0, 0, false, 29), ArgumentOutOfRangeError);
}

TEST(DecimalTest, WordsAreKeptAsGiven) {
  // The wire order: flags, high, low, middle.
  Decimal d = Decimal::FromWords(0x8003'0000u, 0x11u, 0x22u, 0x33u);
  // The words all differ, so a swapped pair would show. In the flags, bit 31 is the sign and the
  // byte 0x03 in bits 16 to 23 is the scale.
  EXPECT_EQ(d.Flags(), 0x8003'0000u);
  EXPECT_EQ(d.High(), 0x11u);
  EXPECT_EQ(d.Low(), 0x22u);
  EXPECT_EQ(d.Middle(), 0x33u);
  EXPECT_EQ(d.Scale(), 3);
  EXPECT_TRUE(d.IsNegative());
  // Words no peer makes survive unchanged too.
  Decimal odd = Decimal::FromWords(0x7F1D'00FFu, 1, 2, 3);
  // Invalid on two counts: the scale byte 0x1D is 29, and bits outside scale and sign are set.
  EXPECT_EQ(odd.Flags(), 0x7F1D'00FFu);
  EXPECT_FALSE(odd.IsValid());
}

// Equal values must share a hash, or a hashed container could hold 1.0 and 1.00 as two keys.
TEST(DecimalTest, EqualityAndHashByValue) {
  const Decimal one(1);
  const Decimal same[] = {Decimal(10, 0, 0, false, 1), Decimal(100, 0, 0, false, 2), Parsed("1.000"),
                          Decimal(1, 0, 0, false, 0)};
  // The same number at scales 1, 2, 3 and 0, that is mantissas 10, 100, 1000 and 1, which all
  // reduce to 1 at scale 0.
  for (const Decimal& d : same) {
    EXPECT_EQ(d, one) << d.ToString();
    EXPECT_EQ(std::hash<Decimal>()(d), std::hash<Decimal>()(one)) << d.ToString();
  }
  // Zero has one reduced form, so neither the sign bit nor scale 5 sets it apart.
  EXPECT_EQ(Decimal(0, 0, 0, true, 5), Decimal());
  EXPECT_EQ(std::hash<Decimal>()(Decimal(0, 0, 0, true, 5)), std::hash<Decimal>()(Decimal()));
  // 15 at scale 1 against 105 at scale 2: neither mantissa has a trailing zero, so both stay as
  // they are and differ.
  EXPECT_NE(Parsed("1.5"), Parsed("1.05"));
  EXPECT_NE(Parsed("1.5"), Parsed("-1.5"));
  // A 96-bit mantissa with trailing zeros at scale 28 against its reduced form.
  EXPECT_EQ(Parsed("7922816251426433759354395033.0"), Parsed("7922816251426433759354395033"));
}

TEST(DecimalTest, WordsNoPeerMakesHaveNoTextAndCompareByBits) {
  // Each value breaks one rule: this one has a scale over 28 and no stray bits, the next has scale
  // 0 and a flag bit outside scale and sign.
  const Decimal scale29 = Decimal::FromWords(29u << 16, 0, 10, 0);
  const Decimal stray_bit = Decimal::FromWords(0x0000'0001u, 0, 10, 0);
  for (const Decimal& d : {scale29, stray_bit}) {
    EXPECT_FALSE(d.IsValid());
    EXPECT_THROW(d.ToString(), ArgumentError);
    // An exact copy of the words must still be equal and hash alike, though no reduced form is
    // used here.
    EXPECT_EQ(d, Decimal::FromWords(d.Flags(), d.High(), d.Low(), d.Middle()));
    EXPECT_EQ(std::hash<Decimal>()(d),
              std::hash<Decimal>()(Decimal::FromWords(d.Flags(), d.High(), d.Low(), d.Middle())));
  }
  // Same value by digits, different bits: not equal.
  EXPECT_NE(Decimal::FromWords(29u << 16, 0, 10, 0), Decimal::FromWords(29u << 16, 0, 100, 0));
  // Same mantissa, scale and sign as 10; the stray flag bit alone makes them differ.
  EXPECT_NE(stray_bit, Decimal(10));
}

TEST(DecimalTest, Parse) {
  struct Case {
    const char* text;
    const char* value;
  };
  // Results are compared as text, because comparing values would hide a lost scale: "1.50" has to
  // come back with its zero. In the last row 29 digits fit in 96 bits, and the next digit, a 0,
  // rounds down.
  const Case ok[] = {
      {"1.50", "1.50"},
      {" -0.5\n", "-0.5"},
      {"+3", "3"},
      {".5", "0.5"},
      {"5.", "5"},
      {"-0", "0"},
      {"000123.4500", "123.4500"},
      {"79228162514264337593543950335", "79228162514264337593543950335"},
      {"79228162514264337593543950335.4", "79228162514264337593543950335"},
      {"1.2345678901234567890123456789", "1.2345678901234567890123456789"},
      // Digits past scale 28 round half away from zero.
      {"0.00000000000000000000000000015", "0.0000000000000000000000000002"},
      {"-0.00000000000000000000000000015", "-0.0000000000000000000000000002"},
      {"0.00000000000000000000000000014999", "0.0000000000000000000000000001"},
      {"0.00000000000000000000000000004", "0.0000000000000000000000000000"},
      // Digits past 96 bits round; 2^96 itself does not fit and loses a digit.
      {"7.92281625142643375935439503354", "7.9228162514264337593543950335"},
      {"7.92281625142643375935439503355", "7.922816251426433759354395034"},
      {"12345678901234567890.123456789012345", "12345678901234567890.123456789"},
  };
  for (const Case& c : ok) EXPECT_EQ(Parsed(c.text).ToString(), c.value) << c.text;
  // ToString hides the sign of zero, so the flag itself has to be checked.
  EXPECT_FALSE(Parsed("-0").IsNegative());

  // In order: 2^96 itself, a fraction that rounds the largest value up to 2^96 with no scale left
  // to give up, an integer of 30 digits, and the negative limit, which has the same magnitude as
  // the positive one.
  for (const char* text : {"79228162514264337593543950336", "79228162514264337593543950335.5",
                           "100000000000000000000000000000", "-79228162514264337593543950336"}) {
    Decimal d;
    EXPECT_EQ(ParseValue(text, d), ParseStatus::Overflow) << text;
  }
  // White space is trimmed only at the ends, so "- 1" and "1 2" fail. The blank, "." and "-" rows
  // fail for having no digit.
  for (const char* text :
       {"", " ", ".", "-", "1e5", "1E5", "1,000", "$1", "1.2.3", "- 1", "0x10", "1 2", "1%", "--1"}) {
    Decimal d;
    EXPECT_EQ(ParseValue(text, d), ParseStatus::Format) << text;
    EXPECT_FALSE(TryParseValue(text, d));
  }
}

TEST(DecimalTest, NumberFormats) {
  struct Case {
    const char* value;
    const char* format;
    const char* text;
  };
  // The "F2" rows at 2.345 are exact ties at the third decimal, and the "F0" row needs all 96 bits
  // of the mantissa.
  const Case cases[] = {
      {"1.50", "", "1.50"},
      {"1.50", "G", "1.50"},
      {"2.345", "F2", "2.35"},  // half away from zero, exact
      {"-2.345", "F2", "-2.35"},
      {"-0.004", "F2", "0.00"},  // no sign when only zeros show
      {"1234567.891", "N", "1,234,567.89"},
      {"0.5", "0.00", "0.50"},
      {"79228162514264337593543950335", "F0", "79228162514264337593543950335"},
  };
  for (const Case& c : cases) EXPECT_EQ(Parsed(c.value).ToString(c.format), c.text) << c.value << " " << c.format;
  // The format is a good one, so the error comes from the words: scale 29 is rejected before any
  // formatting.
  EXPECT_THROW(Decimal::FromWords(29u << 16, 0, 1, 0).ToString("F2"), ArgumentError);
  EXPECT_THROW(Decimal(1).ToString("X"), FormatError);
}

}  // namespace
}  // namespace Net
