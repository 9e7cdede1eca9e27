/*
 * Pins down DateTime at the places where calendar code tends to break: range ends, leap cycles,
 * rounding, offset changes, pattern letters and accepted or refused text. Zone tests mostly pass a
 * ManualWallClock with fixed or scheduled offsets, so their results do not depend on the machine;
 * one test uses the real clock under a TZ value it sets and restores. Equality ignores the kind,
 * so tests that care about the kind check it separately.
 */
#include "platform/time/date_time.h"

#include <stdlib.h>
#include <time.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/errors.h"
#include "platform/text/parse.h"
#include "platform/time/decimal.h"

namespace Net {
namespace {

constexpr int64_t kHour = TimeSpan::TicksPerHour;

// Checks both ends of the range, then a step of one tick beyond each by construction, by AddTicks
// and by the operators.
TEST(DateTimeTest, RangeEndsAndOneTickPast) {
  DateTime max(DateTime::MaxTicks);
  EXPECT_EQ(max.Year(), 9999);
  EXPECT_EQ(max.Month(), 12);
  EXPECT_EQ(max.Day(), 31);
  EXPECT_EQ(max.ToString("yyyy-MM-dd HH:mm:ss.fffffff"), "9999-12-31 23:59:59.9999999");
  EXPECT_EQ(DateTime().ToString("yyyy-MM-dd HH:mm:ss"), "0001-01-01 00:00:00");

  EXPECT_THROW(DateTime(DateTime::MaxTicks + 1), ArgumentOutOfRangeError);
  EXPECT_THROW(DateTime(int64_t{-1}), ArgumentOutOfRangeError);
  EXPECT_THROW(max.AddTicks(1), ArgumentOutOfRangeError);
  EXPECT_THROW(DateTime().AddTicks(-1), ArgumentOutOfRangeError);
  EXPECT_THROW(max + TimeSpan(1), ArgumentOutOfRangeError);
  EXPECT_THROW(DateTime() - TimeSpan(1), ArgumentOutOfRangeError);
  // Taking away the most negative TimeSpan would move far past the upper end, and its negation
  // must not wrap into a plausible result.
  EXPECT_THROW(DateTime() - TimeSpan::MinValue(), ArgumentOutOfRangeError);
  EXPECT_EQ((max - TimeSpan(DateTime::MaxTicks)).Ticks(), 0);
  EXPECT_THROW(DateTime(10000, 1, 1), ArgumentOutOfRangeError);
  EXPECT_THROW(DateTime(0, 12, 31), ArgumentOutOfRangeError);
  EXPECT_THROW(DateTime(2023, 2, 29), ArgumentOutOfRangeError);
  EXPECT_THROW(DateTime(2024, 13, 1), ArgumentOutOfRangeError);
  EXPECT_THROW(DateTime(2024, 1, 1, 24, 0, 0), ArgumentOutOfRangeError);
  EXPECT_THROW(DateTime(2024, 1, 1, 0, 0, 0, 1000), ArgumentOutOfRangeError);
  // The ticks are valid, so the error can only come from the kind: 3 is one above Local.
  EXPECT_THROW(DateTime(int64_t{0}, static_cast<DateTimeKind>(3)), ArgumentError);
  // The two cases fail at different guards. One day passes ScaledMillis and is stopped by
  // AddChecked, while 1e300 days is stopped in ScaledMillis before the cast to an integer.
  EXPECT_THROW(max.AddDays(1), ArgumentOutOfRangeError);
  EXPECT_THROW(DateTime().AddDays(1e300), ArgumentOutOfRangeError);
}

TEST(DateTimeTest, ComponentsOfKnownDates) {
  struct Case {
    int y, m, d;
    int64_t days;  // since 0001-01-01
    int day_of_week, day_of_year;
  };
  // The last days of 1600 and 2000 close a 400-year cycle and exercise both corrections in
  // ToCivil. 2000-02-29 and 2100-03-01 are both day 60 of their year, because 2100 has no February
  // 29.
  const Case cases[] = {
      {1, 1, 1, 0, 1, 1},
      {1970, 1, 1, 719162, 4, 1},
      {2000, 2, 29, 730178, 2, 60},
      {2000, 12, 31, 730484, 0, 366},
      {2100, 3, 1, 766703, 1, 60},
      {1600, 12, 31, 584387, 0, 366},
      {9999, 12, 31, 3652058, 5, 365},
  };
  for (const Case& c : cases) {
    DateTime d(c.y, c.m, c.d);
    EXPECT_EQ(d.Ticks(), c.days * TimeSpan::TicksPerDay) << c.y << "-" << c.m << "-" << c.d;
    EXPECT_EQ(d.Year(), c.y);
    EXPECT_EQ(d.Month(), c.m);
    EXPECT_EQ(d.Day(), c.d);
    // Day 0 is a Monday, hence the + 1 in DayOfWeek: for 1970-01-01, (719162 + 1) % 7 = 4, a
    // Thursday.
    EXPECT_EQ(d.DayOfWeek(), c.day_of_week);
    EXPECT_EQ(d.DayOfYear(), c.day_of_year);
  }
  DateTime t(2024, 5, 6, 7, 8, 9, 10);
  EXPECT_EQ(t.Hour(), 7);
  EXPECT_EQ(t.Minute(), 8);
  EXPECT_EQ(t.Second(), 9);
  EXPECT_EQ(t.Millisecond(), 10);
  EXPECT_EQ(t.Date(), DateTime(2024, 5, 6));
  EXPECT_EQ(t.TimeOfDay(), TimeSpan(0, 7, 8, 9, 10));
  // Ties the separately defined epoch constant to the calendar arithmetic.
  EXPECT_EQ(DateTime(1970, 1, 1).Ticks(), kUnixEpochTicks);
}

TEST(DateTimeTest, FieldsRoundTripOverTheWholeRange) {
  // 97 is prime and divides neither 1461 nor 146097, so the steps drift through all positions of
  // the leap cycles while visiting only 37651 days.
  for (int64_t day = 0; day <= DateTime::MaxTicks / TimeSpan::TicksPerDay; day += 97) {
    DateTime d(day * TimeSpan::TicksPerDay);
    // An assertion that ends the test at the first mismatch, which avoids thousands of repeated
    // failures.
    ASSERT_EQ(DateTime(d.Year(), d.Month(), d.Day()), d) << day;
  }
}

TEST(DateTimeTest, ComparesByTicksIgnoringKind) {
  DateTime utc(int64_t{1000}, DateTimeKind::Utc);
  DateTime local(int64_t{1000}, DateTimeKind::Local);
  EXPECT_EQ(utc, local);
  EXPECT_LT(utc, DateTime(int64_t{1001}));
  // Values that compare equal must hash equally, or unordered containers would treat them as
  // different keys.
  EXPECT_EQ(std::hash<DateTime>()(utc), std::hash<DateTime>()(local));
  // SpecifyKind relabels the value without shifting its ticks, unlike the conversions.
  EXPECT_EQ(DateTime::SpecifyKind(utc, DateTimeKind::Local).Kind(), DateTimeKind::Local);
  EXPECT_EQ(utc.AddTicks(5).Kind(), DateTimeKind::Utc);
  EXPECT_EQ((DateTime(2024, 3, 1) - DateTime(2024, 2, 1)).Days(), 29);
}

TEST(DateTimeTest, DoubleAddsRoundToMilliseconds) {
  DateTime d(2024, 1, 1);
  // 0.0005 s is exactly half a millisecond and goes up to 1 ms; the next line shows the mirror
  // image below zero, and 0.0004 s falls back to nothing.
  EXPECT_EQ(d.AddSeconds(0.0005) - d, TimeSpan(TimeSpan::TicksPerMillisecond));
  EXPECT_EQ(d.AddSeconds(-0.0005) - d, TimeSpan(-TimeSpan::TicksPerMillisecond));
  EXPECT_EQ(d.AddSeconds(0.0004) - d, TimeSpan(0));
  EXPECT_EQ(d.AddDays(1.5) - d, TimeSpan(36 * kHour));
  // NaN compares false with everything, so this guards the negated form of the range test in
  // ScaledMillis.
  EXPECT_THROW(d.AddHours(std::numeric_limits<double>::quiet_NaN()), ArgumentOutOfRangeError);
}

TEST(DateTimeTest, Texts) {
  // Month, day, minute and second have one digit, so padded and unpadded forms differ; the
  // afternoon hour separates H from h, and 45 ms has zeros on both sides in its seven-digit
  // fraction, 0450000.
  DateTime d(2024, 3, 5, 14, 7, 9, 45);
  struct Case {
    const char* pattern;
    const char* text;
  };
  const Case cases[] = {
      {"yyyy-MM-dd HH:mm:ss", "2024-03-05 14:07:09"},
      {"yy/M/d H:m:s", "24/3/5 14:7:9"},
      {"y", "2024 March"},  // one letter is a standard format
      {"%y", "24"},
      {"dddd ddd MMMM MMM", "Tuesday Tue March Mar"},
      {"hh:mm tt h t", "02:07 PM 2 P"},
      {"ss.fff ss.ffffff", "09.045 09.045000"},
      {"ss.FFFFFFF", "09.045"},
      {"'yyyy'\"MM\" \\d", "yyyyMM d"},
      {"yyyyMMddTHHmmss", "20240305T140709"},
      {"d", "03/05/2024"},
      {"G", "03/05/2024 14:07:09"},
      {"s", "2024-03-05T14:07:09"},
      {"u", "2024-03-05 14:07:09Z"},
      {"T", "14:07:09"},
      {"D", "Tuesday, 05 March 2024"},
      {"r", "Tue, 05 Mar 2024 14:07:09 GMT"},
      {"", "03/05/2024 14:07:09"},
  };
  for (const Case& c : cases) EXPECT_EQ(d.ToString(c.pattern), c.text) << c.pattern;
  EXPECT_EQ(d.ToString(), "03/05/2024 14:07:09");
  // With a zero fraction, "FFF" leaves no digits and also removes the point before it.
  EXPECT_EQ(DateTime(2024, 3, 5, 0, 0, 5).ToString("HH:mm:ss.FFF"), "00:00:05");
  EXPECT_EQ(DateTime(1, 1, 1).ToString("yyyy yyyyy"), "0001 00001");
  // A lone "%", "K", "x" and "o" have one character and are refused as standard letters; the
  // others fail inside the custom pattern: eight f's, an open quote, an unsupported z run and a
  // backslash with nothing after it.
  for (const char* bad : {"ffffffff", "yyyy'MM", "K", "zzz", "x", "o", "yyyy\\", "%"})
    EXPECT_THROW(d.ToString(bad), FormatError) << bad;
}

// Berlin in 2024: +1 h, +2 h from 2024-03-31 01:00 UTC, +1 h again from
// 2024-10-27 01:00 UTC.
class BerlinClockTest : public ::testing::Test {
 protected:
  // Members are initialized in declaration order, so spring_ and autumn_ are ready when the body
  // uses them. The one-hour base offset holds until the first change.
  BerlinClockTest() : wall_(DateTime(2024, 6, 1).Ticks(), kHour) {
    wall_.AddOffsetChange(spring_.Ticks(), 2 * kHour);
    wall_.AddOffsetChange(autumn_.Ticks(), kHour);
  }
  DateTime Local(int y, int mo, int d, int h, int mi) { return DateTime(y, mo, d, h, mi, 0, DateTimeKind::Local); }
  DateTime Utc(int y, int mo, int d, int h, int mi) { return DateTime(y, mo, d, h, mi, 0, DateTimeKind::Utc); }

  // Both moments are in UTC although their kind is Unspecified; that is enough, since only their
  // ticks are used, here and in comparisons.
  const DateTime spring_{2024, 3, 31, 1, 0, 0};
  const DateTime autumn_{2024, 10, 27, 1, 0, 0};
  ManualWallClock wall_;
};

TEST_F(BerlinClockTest, LocalToUtcAcrossSkippedAndRepeatedHours) {
  struct Case {
    DateTime local, utc;
  };
  // Each change is probed one minute before, at its edges and inside, followed by a plain winter
  // and a plain summer day. Skipped 02:00 and real 03:00 on March 31 both give 01:00 UTC, the
  // first with +1 h and the second with +2 h.
  const Case cases[] = {
      {Local(2024, 3, 31, 1, 59), Utc(2024, 3, 31, 0, 59)},
      {Local(2024, 3, 31, 2, 0), Utc(2024, 3, 31, 1, 0)},    // skipped: standard offset
      {Local(2024, 3, 31, 2, 30), Utc(2024, 3, 31, 1, 30)},  // skipped: standard offset
      {Local(2024, 3, 31, 3, 0), Utc(2024, 3, 31, 1, 0)},
      {Local(2024, 10, 27, 1, 59), Utc(2024, 10, 26, 23, 59)},
      {Local(2024, 10, 27, 2, 0), Utc(2024, 10, 27, 1, 0)},    // repeated: standard offset
      {Local(2024, 10, 27, 2, 59), Utc(2024, 10, 27, 1, 59)},  // repeated: standard offset
      {Local(2024, 10, 27, 3, 0), Utc(2024, 10, 27, 2, 0)},
      {Local(2024, 1, 15, 12, 0), Utc(2024, 1, 15, 11, 0)},
      {Local(2024, 7, 15, 12, 0), Utc(2024, 7, 15, 10, 0)},
  };
  for (const Case& c : cases) {
    DateTime u = c.local.ToUniversalTime(wall_);
    EXPECT_EQ(u, c.utc) << c.local.ToString("yyyy-MM-dd HH:mm") << " -> " << u.ToString("yyyy-MM-dd HH:mm");
    EXPECT_EQ(u.Kind(), DateTimeKind::Utc);
    // Unspecified counts as local here.
    EXPECT_EQ(DateTime::SpecifyKind(c.local, DateTimeKind::Unspecified).ToUniversalTime(wall_), c.utc);
  }
}

TEST_F(BerlinClockTest, UtcToLocalAndBack) {
  // Quarter-hour steps over six hours cross the change. Each UTC time in spring has a local time
  // of its own, so the way back must return the start exactly.
  for (DateTime u = Utc(2024, 3, 30, 22, 0); u < Utc(2024, 3, 31, 4, 0); u += TimeSpan(0, 0, 15, 0)) {
    DateTime l = u.ToLocalTime(wall_);
    EXPECT_EQ(l.Kind(), DateTimeKind::Local);
    // The new offset applies from the instant of the change itself, hence < and not <=.
    EXPECT_EQ(l - u, TimeSpan(u < spring_ ? kHour : 2 * kHour));
    EXPECT_EQ(l.ToUniversalTime(wall_), u) << u.ToString("HH:mm");
  }
  for (DateTime u = Utc(2024, 10, 26, 22, 0); u < Utc(2024, 10, 27, 4, 0); u += TimeSpan(0, 0, 15, 0)) {
    DateTime l = u.ToLocalTime(wall_);
    EXPECT_EQ(l - u, TimeSpan(u < autumn_ ? 2 * kHour : kHour));
    // The first pass through the repeated hour comes back as the second one.
    bool first_pass = u >= Utc(2024, 10, 27, 0, 0) && u < autumn_;
    // In autumn 00:30 UTC and 01:30 UTC both show as 02:30 local. The way back picks the smaller
    // offset, +1 h, so 00:30 UTC returns as 01:30 UTC, one hour later.
    EXPECT_EQ(l.ToUniversalTime(wall_), first_pass ? u + TimeSpan(kHour) : u) << u.ToString("HH:mm");
  }
  // Unspecified counts as UTC for ToLocalTime; a Local value stays.
  DateTime unspecified(2024, 7, 1, 10, 0, 0);
  EXPECT_EQ(unspecified.ToLocalTime(wall_), DateTime(2024, 7, 1, 12, 0, 0));
  DateTime local = Local(2024, 7, 1, 10, 0);
  EXPECT_EQ(local.ToLocalTime(wall_), local);
  DateTime utc = Utc(2024, 7, 1, 10, 0);
  EXPECT_EQ(utc.ToUniversalTime(wall_), utc);
}

TEST_F(BerlinClockTest, NowAndUtcNowFromTheClock) {
  // The clock is set in UTC ticks; in July the offset is +2 h, so Now must show 12:00.
  wall_.Set(DateTime(2024, 7, 1, 10, 0, 0).Ticks());
  EXPECT_EQ(DateTime::UtcNow(wall_), DateTime(2024, 7, 1, 10, 0, 0));
  EXPECT_EQ(DateTime::UtcNow(wall_).Kind(), DateTimeKind::Utc);
  EXPECT_EQ(DateTime::Now(wall_), DateTime(2024, 7, 1, 12, 0, 0));
  EXPECT_EQ(DateTime::Now(wall_).Kind(), DateTimeKind::Local);
  wall_.Advance(TimeSpan::TicksPerDay);
  EXPECT_EQ(DateTime::Now(wall_).Day(), 2);
}

TEST(DateTimeTest, RealClockConversionsUnderASetZone) {
  const char* old = getenv("TZ");
  // Copied at once, because the pointer from getenv may no longer be valid after setenv.
  std::string saved = old ? old : "";
  // In POSIX notation the sign is reversed, so CET-1 is one hour ahead of UTC. Summer time runs
  // from the last Sunday of March, at the default 02:00, to the last Sunday of October at 03:00.
  setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
  // Makes the C library read the changed TZ; the same call is needed after restoring it.
  tzset();
  // Takes the day before the month, unlike the DateTime constructors.
  auto local = [](int d, int mo, int h, int mi) { return DateTime(2024, mo, d, h, mi, 0, DateTimeKind::Local); };
  // These checks must stay EXPECT: a failing ASSERT would return before TZ is restored and leave
  // later tests in this zone.
  EXPECT_EQ(local(31, 3, 2, 30).ToUniversalTime(), DateTime(2024, 3, 31, 1, 30, 0));    // skipped
  EXPECT_EQ(local(27, 10, 2, 30).ToUniversalTime(), DateTime(2024, 10, 27, 1, 30, 0));  // repeated
  EXPECT_EQ(local(1, 7, 12, 0).ToUniversalTime(), DateTime(2024, 7, 1, 10, 0, 0));
  EXPECT_EQ(DateTime(2024, 1, 1, 12, 0, 0, DateTimeKind::Utc).ToLocalTime(), DateTime(2024, 1, 1, 13, 0, 0));
  // An unset TZ differs from an empty one, so the two cases are restored differently.
  if (old)
    setenv("TZ", saved.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
}

TEST(DateTimeTest, ConversionsClampAtTheRangeEnds) {
  // Both clocks have a fixed offset. At the range ends LocalOffset also asks about a day below
  // zero or above MaxTicks, so a clock has to answer for such times too.
  ManualWallClock east(0, 14 * kHour);
  ManualWallClock west(0, -5 * kHour);
  DateTime max = DateTime::SpecifyKind(DateTime::MaxValue(), DateTimeKind::Utc);
  EXPECT_EQ(max.ToLocalTime(east), DateTime::MaxValue());
  EXPECT_EQ(max.ToLocalTime(east).Kind(), DateTimeKind::Local);
  EXPECT_EQ(DateTime(int64_t{0}, DateTimeKind::Utc).ToLocalTime(west), DateTime::MinValue());
  EXPECT_EQ(DateTime(int64_t{0}, DateTimeKind::Local).ToUniversalTime(east), DateTime::MinValue());
  EXPECT_EQ(DateTime(DateTime::MaxTicks, DateTimeKind::Local).ToUniversalTime(west), DateTime::MaxValue());
  // One hour below the end plus five hours still overshoots and clamps, while 6 h + 5 h = 11 h on
  // the next line is in range and must be exact.
  EXPECT_EQ(DateTime(DateTime::MaxTicks - kHour, DateTimeKind::Local).ToUniversalTime(west), DateTime::MaxValue());
  EXPECT_EQ(DateTime(6 * kHour, DateTimeKind::Local).ToUniversalTime(west).Ticks(), 11 * kHour);
}

TEST(DateTimeTest, ParseForms) {
  // A fixed +8 h makes zoned texts easy to check: 03:04:05-0130 is 04:34:05 UTC and so 12:34:05
  // local.
  ManualWallClock wall(0, 8 * kHour);
  struct Case {
    const char* text;
    DateTime value;
    DateTimeKind kind;
  };
  const DateTimeKind U = DateTimeKind::Unspecified, L = DateTimeKind::Local;
  // Texts without a zone stay Unspecified and are not shifted. The last row is 22:00 UTC, valid in
  // itself, and clamps only when eight hours are added.
  const Case cases[] = {
      {"2024-01-02", DateTime(2024, 1, 2), U},
      {"2024-01-02T03:04:05", DateTime(2024, 1, 2, 3, 4, 5), U},
      {"2024-01-02T03:04", DateTime(2024, 1, 2, 3, 4, 0), U},
      {"2024-01-02T03:04:05.1234567", DateTime(2024, 1, 2, 3, 4, 5).AddTicks(1234567), U},
      {"2024-01-02T03:04:05.5", DateTime(2024, 1, 2, 3, 4, 5, 500), U},
      {"2024-01-02 03:04:05", DateTime(2024, 1, 2, 3, 4, 5), U},
      {"2024/1/2", DateTime(2024, 1, 2), U},
      {"2024/01/02 03:04", DateTime(2024, 1, 2, 3, 4, 0), U},
      {"2024/01/02 03:04:05", DateTime(2024, 1, 2, 3, 4, 5), U},
      {"01/02/2024", DateTime(2024, 1, 2), U},
      {"1/2/2024 3:04:05", DateTime(2024, 1, 2, 3, 4, 5), U},
      {" \t2024-02-29\r\n ", DateTime(2024, 2, 29), U},
      {"9999-12-31T23:59:59.9999999", DateTime::MaxValue(), U},
      {"0001-01-01T00:00:00", DateTime(), U},
      {"2024-01-02T03:04:05Z", DateTime(2024, 1, 2, 11, 4, 5), L},
      {"2024-01-02 03:04:05Z", DateTime(2024, 1, 2, 11, 4, 5), L},
      {"2024-01-02T03:04:05+01:00", DateTime(2024, 1, 2, 10, 4, 5), L},
      {"2024-01-02T03:04:05-0130", DateTime(2024, 1, 2, 12, 34, 5), L},
      {"2024-01-02T03:04+08", DateTime(2024, 1, 2, 3, 4, 0), L},
      {"9999-12-31T23:00:00+01:00", DateTime(9999, 12, 31, 23, 59, 59).AddTicks(9999999), L},  // clamps
  };
  for (const Case& c : cases) {
    DateTime v;
    ASSERT_TRUE(TryParseValue(c.text, v, wall)) << c.text;
    EXPECT_EQ(v, c.value) << c.text << " -> " << v.ToString("yyyy-MM-dd HH:mm:ss.fffffff");
    // Needed besides the comparison above, which would accept a wrong kind.
    EXPECT_EQ(v.Kind(), c.kind) << c.text;
  }
  // Covers fields out of range, wrong digit counts, mixed separators, a T or Z on slash forms,
  // fractions that are empty or longer than seven digits, offsets beyond 14 hours and trailing
  // text.
  const char* bad[] = {
      "",
      "   ",
      "2024-13-01",
      "2024-00-10",
      "2024-02-30",
      "2023-02-29",
      "24-01-01",
      "20240-01-01",
      "2024-01-01T24:00",
      "2024-01-01T10:60",
      "2024-01-01T10:00:60",
      "2024-01-01T10:0",
      "2024/01/01T10:00",
      "2024-01/01",
      "01/02/2024Z",
      "01/02/24",
      "01/02/20245",
      "2024-01-01T10:00:00.12345678",
      "2024-01-01T10:00:00.",
      "2024-01-01T10:00:00+1",
      "2024-01-01T10:00:00+15:00",
      "2024-01-01T10:00:00 Z",
      "2024-01-01 extra",
      "0000-01-01",
      "2024-01-01\xC2\xA0",         // no-break space is not white space here
      "0001-01-01T00:00:00+01:00",  // before the range in UTC
      "+2024-01-01",
  };
  for (const char* text : bad) {
    DateTime v(int64_t{77});
    EXPECT_FALSE(TryParseValue(text, v, wall)) << text;
  }
}

// Goes through the generic Parse and TryParse instead of TryParseValue. A date that does not exist
// is a FormatError, while a TimeSpan or Decimal too large for its type is an OverflowError.
TEST(DateTimeTest, TextParsersFindTheTimeValues) {
  EXPECT_EQ(Parse<DateTime>(" 2024-01-02 "), DateTime(2024, 1, 2));
  EXPECT_THROW(Parse<DateTime>("2024-02-30"), FormatError);
  EXPECT_EQ(Parse<TimeSpan>("1:30"), TimeSpan(1, 30, 0));
  EXPECT_THROW(Parse<TimeSpan>("24:00"), OverflowError);
  // The trailing zero must survive a round trip, so a Decimal keeps its scale.
  EXPECT_EQ(Parse<Decimal>("1.50").ToString(), "1.50");
  EXPECT_THROW(Parse<Decimal>("1e5"), FormatError);
  // This number is 2 to the power 96, one more than 96 bits can hold.
  EXPECT_THROW(Parse<Decimal>("79228162514264337593543950336"), OverflowError);
  Decimal d;
  EXPECT_FALSE(TryParse<Decimal>("x", d));
}

}  // namespace
}  // namespace Net
