/*
 * Checks the number texts, the change detection, the text cache, replacing and the growth of
 * StringFastBuilder. Float texts are tested twice, against a table of exact results and by a sweep
 * over many bit patterns that reads the text back as a number. The remaining tests drive one
 * builder through several calls, so later expectations rest on the state left by earlier ones.
 */
#include "launcher/string_fast_builder.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "launcher/string_helper.h"
#include "platform/text/utf.h"

namespace {

std::string U8(std::u16string_view s) { return Net::Utf16ToUtf8(s); }

std::string FloatText(float f) {
  // Larger than the promised 54 units, so a text slightly too long fails the check below instead
  // of overrunning the array.
  char16_t buf[64];
  int32_t n = WriteFloatText(f, buf);
  EXPECT_LE(n, 54);
  return U8(std::u16string_view(buf, static_cast<size_t>(n)));
}

TEST(StringFastBuilderTest, FloatTexts) {
  // The table covers the separate paths of the writer: scaled decimals, whole values from 1000000
  // up, zero, the non-finite values, and magnitudes from 2^63. For example, 999999.9375 is scaled
  // to 9999999.375, rounded to 9999999 and written as "999999.9".
  struct Case {
    float value;
    const char* text;
  } cases[] = {
      {1.5f, "1.5"},
      {2.0f, "2"},
      {0.5f, "0.5"},
      {0.05f, "0.05"},
      {-3.25f, "-3.25"},
      {0.1f, "0.1"},
      {3.14159265f, "3.141593"},
      {123.456f, "123.456"},
      {999999.9375f, "999999.9"},
      {100.0f, "100"},
      {1234567.0f, "1234567"},
      {16777216.0f, "16777216"},
      {1e-7f, "0.0000001"},
      {0.0f, "0"},
      {-0.0f, "0"},
      {2.5f, "2.5"},
      {1000000.5f, "1000000"},  // ties to even at k = 0
      {1000001.5f, "1000002"},
      {std::numeric_limits<float>::quiet_NaN(), "NaN"},
      {std::numeric_limits<float>::infinity(), "Infinity"},
      {-std::numeric_limits<float>::infinity(), "-Infinity"},
      {9223372036854775808.0f, "9223372036854775808"},
      {std::numeric_limits<float>::max(), "340282346638528859811704183484516925440"},
  };
  for (const Case& c : cases) EXPECT_EQ(FloatText(c.value), c.text) << c.value;
}

TEST(StringFastBuilderTest, SmallestSubnormalHasTheLongestText) {
  // The value is about -1.401298e-45. Scaling takes 51 steps to reach seven digits, so 51 decimals
  // follow the point: 44 zeros and "1401298". With "-0." that makes 54, the size callers reserve.
  float tiny = -std::numeric_limits<float>::denorm_min();
  std::string t = FloatText(tiny);
  EXPECT_EQ(t.size(), 54u);
  EXPECT_EQ(t.substr(0, 3), "-0.");
  EXPECT_EQ(t.substr(3, 44), std::string(44, '0'));
  EXPECT_EQ(t.substr(47), "1401298");
}

TEST(StringFastBuilderTest, FloatTextSweepReadsBack) {
  // Over many bit patterns: the text fits the reserve and reads back to the
  // value within the seven significant digits (whole units from 1e6 up).
  uint32_t bits = 0x00000001u;
  // Unsigned wraparound makes this a fixed pseudo-random sequence, so a failure can be repeated.
  for (int i = 0; i < 200000; ++i, bits = bits * 2654435761u + 12345u) {
    float f = std::bit_cast<float>(bits);
    // NaN and the infinities can't be compared by distance; the table above covers them.
    if (!std::isfinite(f)) continue;
    std::string t = FloatText(f);
    double back = std::strtod(t.c_str(), nullptr);
    double mag = std::fabs(static_cast<double>(f));
    // Zero needs its own check because log10 below has no finite result for it.
    if (mag == 0) {
      EXPECT_EQ(back, 0.0);
      continue;
    }
    // Allows half a unit of the seventh significant digit: for 123.456, floor(log10) is 2, giving
    // 0.5 * 10^-4. The last factor leaves room for rounding in the test's own arithmetic.
    double tol = mag >= 1e6 ? 0.5 : 0.5 * std::pow(10.0, std::floor(std::log10(mag)) - 6) * 1.0000001;
    EXPECT_LE(std::fabs(back - static_cast<double>(f)), tol) << t << " for bits " << bits;
  }
}

TEST(StringFastBuilderTest, IntegerAppends) {
  StringFastBuilder b;
  // INT32_MIN has no positive counterpart in 32 bits, so it proves the sign handling.
  EXPECT_EQ(U8(b.Append(INT32_MIN).ToString()), "-2147483648");
  EXPECT_EQ(U8(b.Clear().Append(0).ToString()), "0");
  EXPECT_EQ(U8(b.Clear().Append(uint64_t{18446744073709551615u}).ToString()), "18446744073709551615");
  EXPECT_EQ(U8(b.Clear().Append(-42).Append(u"/").Append(7).ToString()), "-42/7");
}

TEST(StringFastBuilderTest, IsModifiedInteger) {
  StringFastBuilder b;
  // A new builder already holds INT32_MIN as its control value, so this very first call reports no
  // change.
  EXPECT_FALSE(b.IsModified(INT32_MIN));
  EXPECT_TRUE(b.IsModified(5));
  EXPECT_FALSE(b.IsModified(5));
  EXPECT_TRUE(b.IsModified(6));
}

TEST(StringFastBuilderTest, IsModifiedValueComparesTypeAndValue) {
  StringFastBuilder b;
  EXPECT_TRUE(b.IsModified(std::string("a")));
  EXPECT_FALSE(b.IsModified(std::string("a")));
  // A value of another type replaces the stored text, and the comparison starts over from there.
  EXPECT_TRUE(b.IsModified(1.5));
  EXPECT_TRUE(b.IsModified(1.5f));  // another type is unequal
  EXPECT_FALSE(b.IsModified(1.5f));
}

TEST(StringFastBuilderTest, EmptyAndCachedText) {
  StringFastBuilder b;
  EXPECT_TRUE(b.IsEmpty());
  b.Set(u"");
  EXPECT_TRUE(b.IsEmpty());
  b.Append(u"x");
  EXPECT_FALSE(b.IsEmpty());
  b.Clear();
  EXPECT_TRUE(b.IsEmpty());
  (void)b.ToString();
  // Building the text of an empty builder must not make it count as filled.
  EXPECT_TRUE(b.IsEmpty());

  b.Set(u"hello");
  const std::u16string* first = &b.ToString();
  // The same address both times shows that an unchanged builder hands out its cached object. That
  // object is rewritten after a change, so *first is compared before the next Append.
  EXPECT_EQ(first, &b.ToString());
  EXPECT_EQ(*first, u"hello");
  b.Append(u"!");
  EXPECT_EQ(b.ToString(), u"hello!");
}

TEST(StringFastBuilderTest, SetForms) {
  StringFastBuilder b;
  // The mixed arguments are converted to FormatArg one by one; the bool comes out as "True".
  b.Set(1, u"-", 2.5f, true);
  EXPECT_EQ(U8(b.ToString()), "1-2.5True");
  FormatArg arr[] = {FormatArg(u"a"), FormatArg(3)};
  b.Set(std::span<const FormatArg>(arr));
  EXPECT_EQ(U8(b.ToString()), "a3");
  b.Set(FormatArg(uint64_t{9}));
  EXPECT_EQ(U8(b.ToString()), "9");
  EXPECT_THROW(b.Set(FormatArg(nullptr)), Net::ArgumentNullError);
  EXPECT_TRUE(b.IsEmpty());  // a failing Set has already emptied the content
}

TEST(StringFastBuilderTest, ReplaceInOnePass) {
  struct Case {
    const char16_t* content;
    const char16_t* oldStr;
    const char16_t* newStr;
    const char16_t* result;
  } cases[] = {
      {u"aXbXc", u"X", u"", u"abc"}, {u"aab", u"ab", u"b", u"ab"},  {u"aaa", u"a", u"aa", u"aaaaaa"},
      {u"abc", u"abc", u"", u""},    {u"abc", u"zz", u"y", u"abc"},
  };
  for (const Case& c : cases) {
    StringFastBuilder b;
    b.Append(c.content).Replace(c.oldStr, c.newStr);
    EXPECT_EQ(b.ToString(), c.result) << U8(c.content);
  }
  StringFastBuilder removed;
  // A null view is allowed as the replacement and removes the match, unlike a null search text,
  // which throws.
  removed.Append(u"a-b").Replace(u"-", std::u16string_view());
  EXPECT_EQ(removed.ToString(), u"ab");
}

TEST(StringFastBuilderTest, StaleCharactersNeverCompleteAnOccurrence) {
  StringFastBuilder b;
  b.Append(u"abcdef");
  // Clear only resets the position. The buffer still reads "abcdef", so a search without an end
  // check would find "cd" at index 2.
  b.Clear().Append(u"abc");  // "def" is stale beyond the content
  b.Replace(u"cd", u"X");
  EXPECT_EQ(b.ToString(), u"abc");
}

TEST(StringFastBuilderTest, ReplaceCallerErrors) {
  StringFastBuilder b;
  // Must not throw: the same empty search text is an error only once there is content, as the next
  // lines show.
  b.Replace(u"", u"x");  // empty content returns at once
  b.Append(u"abc");
  EXPECT_THROW(b.Replace(u"", u"x"), Net::IndexOutOfRangeError);
  EXPECT_THROW(b.Replace(std::u16string_view(), u"x"), Net::ArgumentNullError);
}

TEST(StringFastBuilderTest, GrowthTakesTheLargerOfNeedAndDouble) {
  StringFastBuilder b(4);
  b.Append(u"abc");
  // Three units are used, so one more fits exactly and the capacity stays. Two more need growth to
  // max(4 + 2, 8) = 8, and twenty more to max(8 + 20, 16) = 28.
  b.ReallocateIFN(1);
  EXPECT_EQ(b.Capacity(), 4);
  b.ReallocateIFN(2);
  EXPECT_EQ(b.Capacity(), 8);
  b.ReallocateIFN(20);
  EXPECT_EQ(b.Capacity(), 28);
  EXPECT_EQ(b.ToString(), u"abc");
}

}  // namespace
