/*
 * Checks intervals through their public interface: parts and text, arithmetic and rounding, and
 * parsing. Much of it works at the two ends of the tick range, where the negative side reaches one
 * tick further than the positive. The parsing tables keep Overflow, for well-formed text out of
 * range, apart from Format.
 */
#include "platform/time/time_span.h"

#include <limits>

#include <gtest/gtest.h>

#include "platform/core/errors.h"

namespace Net {
namespace {

TEST(TimeSpanTest, ComponentsAndText) {
  struct Case {
    TimeSpan span;
    const char* text;
  };
  // MaxValue and MinValue print magnitudes that differ in the last digit, 7 against 8, so MinValue
  // cannot be printed by negating it as a signed number.
  const Case cases[] = {
      {TimeSpan(), "00:00:00"},
      {TimeSpan(0, 1, 2, 3), "01:02:03"},
      {TimeSpan(1, 2, 3, 4, 5), "1.02:03:04.0050000"},
      {TimeSpan(-15'000'000), "-00:00:01.5000000"},
      {TimeSpan(1), "00:00:00.0000001"},
      {TimeSpan(-TimeSpan::TicksPerDay), "-1.00:00:00"},
      {TimeSpan::MaxValue(), "10675199.02:48:05.4775807"},
      {TimeSpan::MinValue(), "-10675199.02:48:05.4775808"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.span.ToString(), c.text);

  // Each part of a negative interval carries the sign, because C++ division and remainder truncate
  // toward zero.
  TimeSpan t(-1, -2, -3, -4, -5);
  EXPECT_EQ(t.Days(), -1);
  EXPECT_EQ(t.Hours(), -2);
  EXPECT_EQ(t.Minutes(), -3);
  EXPECT_EQ(t.Seconds(), -4);
  EXPECT_EQ(t.Milliseconds(), -5);
  EXPECT_DOUBLE_EQ(TimeSpan(0, 1, 30, 0).TotalHours(), 1.5);
  EXPECT_DOUBLE_EQ(TimeSpan::FromMinutes(2).TotalSeconds(), 120.0);
}

TEST(TimeSpanTest, ArithmeticOverflowAndRounding) {
  EXPECT_THROW(TimeSpan::MaxValue() + TimeSpan(1), OverflowError);
  EXPECT_THROW(TimeSpan::MinValue() - TimeSpan(1), OverflowError);
  EXPECT_THROW(-TimeSpan::MinValue(), OverflowError);
  EXPECT_THROW(TimeSpan::MinValue().Duration(), OverflowError);
  EXPECT_EQ(TimeSpan(-5).Duration(), TimeSpan(5));
  // The ends are not symmetric: 2^63 - 1 plus -2^63 is -1.
  EXPECT_EQ(TimeSpan::MaxValue() + TimeSpan::MinValue(), TimeSpan(-1));
  // 1e300 days is still a finite double in milliseconds, so the range test has to stop it before
  // the cast to int64_t.
  EXPECT_THROW(TimeSpan::FromDays(1e300), OverflowError);
  EXPECT_THROW(TimeSpan::FromDays(-1e300), OverflowError);
  EXPECT_THROW(TimeSpan::FromSeconds(std::numeric_limits<double>::quiet_NaN()), ArgumentError);
  // INT32_MAX hours is about 7.7e15 ms, past the limit of about 9.2e14 ms.
  EXPECT_THROW(TimeSpan(INT32_MAX, 0, 0), ArgumentOutOfRangeError);
  // The double forms round to whole milliseconds, half away from zero.
  EXPECT_EQ(TimeSpan::FromMilliseconds(0.5).Ticks(), 10'000);
  // Rounds away from zero to -1 ms, which is -10000 ticks; rounding half up would give 0.
  EXPECT_EQ(TimeSpan::FromMilliseconds(-0.5).Ticks(), -10'000);
  EXPECT_EQ(TimeSpan::FromMilliseconds(0.49).Ticks(), 0);
  EXPECT_EQ(TimeSpan::FromSeconds(1.0005).Ticks(), 10'010'000);
  EXPECT_EQ(TimeSpan::FromDays(1).Ticks(), TimeSpan::TicksPerDay);
}

TEST(TimeSpanTest, Parse) {
  struct Case {
    const char* text;
    int64_t ticks;
  };
  // A lone number is days, while "1:02" is hours and minutes. The last two rows are the exact ends
  // of the range.
  const Case ok[] = {
      {"00:00:00", 0},
      {"5", 5 * TimeSpan::TicksPerDay},
      {"-5", -5 * TimeSpan::TicksPerDay},
      {"1:02", TimeSpan(1, 2, 0).Ticks()},
      {"23:59:59", TimeSpan(23, 59, 59).Ticks()},
      {"1.02:03:04.005", TimeSpan(1, 2, 3, 4, 5).Ticks()},
      {" -00:00:01.5\t", -15'000'000},
      {"00:00:00.0000001", 1},
      {"10675199.02:48:05.4775807", INT64_MAX},
      {"-10675199.02:48:05.4775808", INT64_MIN},
  };
  for (const Case& c : ok) {
    TimeSpan v;
    // ASSERT ends the test at the first text that fails to parse, as its ticks would mean nothing.
    ASSERT_EQ(ParseValue(c.text, v), ParseStatus::Ok) << c.text;
    EXPECT_EQ(v.Ticks(), c.ticks) << c.text;
  }
  // The first three break a field limit. The fourth is one tick past MaxValue, and the last fails
  // on its day count alone.
  for (const char* text : {"24:00:00", "00:60:00", "00:00:60", "10675199.02:48:05.4775808", "10675200"}) {
    TimeSpan v;
    EXPECT_EQ(ParseValue(text, v), ParseStatus::Overflow) << text;
  }
  // These break the shape: a missing or extra field, eight fraction digits, a point with no digits
  // after it, white space inside, or a plus sign, which intervals do not take.
  for (const char* text :
       {"", "-", "1:", ":10", "1.2", "1:2:3:4", "00:00:00.12345678", "00:00:00.", "1 :00", "x", "+1"}) {
    TimeSpan v;
    EXPECT_EQ(ParseValue(text, v), ParseStatus::Format) << text;
    EXPECT_FALSE(TryParseValue(text, v));
  }
}

}  // namespace
}  // namespace Net
