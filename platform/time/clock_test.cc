/*
 * Checks deadlines across the 32-bit wrap, the manual wall clock's offset changes and the real
 * clock's local offset around summer time. The zone tests set TZ for their own scope and share one
 * set of expected offsets, once with the rule written out in TZ and once with the zone file. TZ
 * belongs to the whole process, so these tests must not overlap within one process.
 */
#include "platform/time/clock.h"

#include <stdlib.h>
#include <time.h>

#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace Net {
namespace {

TEST(ClockTest, DeadlinesAcrossTheWrap) {
  ManualTickClock tick(0xFFFF'FFF0u);
  // 0xFFFFFFF0 + 0x20 passes 2^32 and leaves 0x10.
  const uint32_t deadline = DeadlineAfter(tick.NowMs(), 0x20);
  ASSERT_EQ(deadline, 0x10u);  // wrapped
  struct Case {
    uint32_t now;
    bool reached, passed;
  };
  // The last case is 0x7FFFFFE0 ms past the deadline, close to the limit. From 0x80000010 on the
  // signed difference is negative and the deadline would count as not yet reached.
  const Case cases[] = {
      {0xFFFF'FFF0u, false, false}, {0xFFFF'FFFFu, false, false},  // a plain unsigned compare would call this late
      {0x0000'0000u, false, false}, {0x0000'000Fu, false, false}, {0x0000'0010u, true, false},
      {0x0000'0011u, true, true},   {0x7FFF'FFF0u, true, true},
  };
  for (const Case& c : cases) {
    tick.Set(c.now);
    EXPECT_EQ(DeadlineReached(tick.NowMs(), deadline), c.reached) << std::hex << c.now;
    EXPECT_EQ(DeadlinePassed(tick.NowMs(), deadline), c.passed) << std::hex << c.now;
  }
  EXPECT_EQ(TickDifference(0x5u, 0xFFFF'FFFBu), 10);
  EXPECT_EQ(TickDifference(0xFFFF'FFFBu, 0x5u), -10);
}

TEST(ClockTest, ManualTickAdvancesThroughTheWrap) {
  ManualTickClock tick(0xFFFF'FFFEu);
  tick.Advance(1);
  EXPECT_EQ(tick.NowMs(), 0xFFFF'FFFFu);
  tick.Advance(3);
  EXPECT_EQ(tick.NowMs(), 2u);
}

TEST(ClockTest, RealTickDoesNotGoBack) {
  uint32_t a = RealTickClock().NowMs();
  uint32_t b = RealTickClock().NowMs();
  // Compared by difference, because a plain comparison would fail if the tick wrapped between the
  // two readings.
  EXPECT_GE(TickDifference(b, a), 0);
}

TEST(ClockTest, ManualWallClockOffsetChanges) {
  ManualWallClock wall(1000, 3600 * kTicksPerSecond);
  wall.AddOffsetChange(5000, 7200 * kTicksPerSecond);
  wall.AddOffsetChange(2000, 0);  // out of order on purpose
  EXPECT_EQ(wall.UtcOffsetTicks(1999), 3600 * kTicksPerSecond);
  EXPECT_EQ(wall.UtcOffsetTicks(2000), 0);
  EXPECT_EQ(wall.UtcOffsetTicks(4999), 0);
  EXPECT_EQ(wall.UtcOffsetTicks(5000), 7200 * kTicksPerSecond);
  wall.Advance(5);
  EXPECT_EQ(wall.UtcNowTicks(), 1005);
  // A fixed offset drops both changes; otherwise the one at 5000 would still give two hours below.
  wall.SetOffset(-60 * kTicksPerSecond);
  EXPECT_EQ(wall.UtcOffsetTicks(5000), -60 * kTicksPerSecond);
}

// Sets TZ for one test and puts the old value back.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* tz) {
    // Copied before setenv, which may invalidate the pointer from getenv. An unset TZ leaves old_
    // empty, so the destructor can tell it from a TZ set to an empty string.
    if (const char* old = getenv("TZ")) old_ = old;
    setenv("TZ", tz, 1);
    // localtime_r need not look at TZ again by itself, so each change of the variable is followed
    // by tzset().
    tzset();
  }
  ~ScopedTimeZone() {
    if (old_)
      setenv("TZ", old_->c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

 private:
  std::optional<std::string> old_;
};

int64_t UnixTicks(int64_t unix_seconds) { return kUnixEpochTicks + unix_seconds * kTicksPerSecond; }

// Berlin 2024: summer time from 2024-03-31 01:00 UTC to 2024-10-27 01:00 UTC.
void ExpectBerlin2024() {
  const int64_t hour = 3600 * kTicksPerSecond;
  const int64_t spring = UnixTicks(1711846800);  // 2024-03-31 01:00:00 UTC
  const int64_t autumn = UnixTicks(1729990800);  // 2024-10-27 01:00:00 UTC
  WallClock& wall = RealWallClock();
  EXPECT_EQ(wall.UtcOffsetTicks(spring - 1), hour);
  EXPECT_EQ(wall.UtcOffsetTicks(spring), 2 * hour);
  EXPECT_EQ(wall.UtcOffsetTicks(autumn - 1), 2 * hour);
  EXPECT_EQ(wall.UtcOffsetTicks(autumn), hour);
  // Ticks within a second before the change still belong to that second.
  EXPECT_EQ(wall.UtcOffsetTicks(spring - kTicksPerSecond + 1), hour);
}

TEST(ClockTest, RealOffsetAroundSummerTimeWithPosixRule) {
  // POSIX counts offsets westward, so CET-1 is UTC+1. The changes fall on the last Sundays of
  // March, at the default 02:00, and of October, at 03:00 local time; both are 01:00 UTC.
  ScopedTimeZone tz("CET-1CEST,M3.5.0,M10.5.0/3");
  ExpectBerlin2024();
}

TEST(ClockTest, RealOffsetAroundSummerTimeWithZoneFile) {
  // Without the file the C library could quietly fall back to UTC, and the offsets would fail for
  // a reason unrelated to the clock.
  if (!std::filesystem::exists("/usr/share/zoneinfo/Europe/Berlin")) GTEST_SKIP() << "no zone files";
  ScopedTimeZone tz("Europe/Berlin");
  ExpectBerlin2024();
}

TEST(ClockTest, RealOffsetIsZeroInUtc) {
  ScopedTimeZone tz("UTC0");
  EXPECT_EQ(RealWallClock().UtcOffsetTicks(RealWallClock().UtcNowTicks()), 0);
  // Far ends of the date range still give an answer.
  EXPECT_EQ(RealWallClock().UtcOffsetTicks(0), 0);
}

}  // namespace
}  // namespace Net
