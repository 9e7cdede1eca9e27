#pragma once
// Net::DateTime: 100 ns ticks since 0001-01-01 00:00 plus a kind. Every
// construction checks the range (years 1 to 9999). Comparison is by ticks
// alone; the kind only steers the local/UTC conversions, which take the
// offset from a wall clock (the real one by default).

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/time/clock.h"
#include "platform/time/time_span.h"

namespace Net {

enum class DateTimeKind : int32_t { Unspecified = 0, Utc = 1, Local = 2 };

class DateTime {
 public:
  static constexpr int64_t MinTicks = 0;
  static constexpr int64_t MaxTicks = 3'155'378'975'999'999'999;  // 9999-12-31 23:59:59.9999999

  // 0001-01-01 00:00, unspecified.
  constexpr DateTime() noexcept = default;
  // ArgumentOutOfRangeError outside [MinTicks, MaxTicks]; ArgumentError for a bad kind.
  explicit DateTime(int64_t ticks, DateTimeKind kind = DateTimeKind::Unspecified);
  // ArgumentOutOfRangeError for a field outside its range.
  DateTime(int32_t year, int32_t month, int32_t day, DateTimeKind kind = DateTimeKind::Unspecified);
  DateTime(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second,
           DateTimeKind kind = DateTimeKind::Unspecified);
  DateTime(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second, int32_t millisecond,
           DateTimeKind kind = DateTimeKind::Unspecified);

  static constexpr DateTime MinValue() noexcept { return DateTime(); }
  static DateTime MaxValue() { return DateTime(MaxTicks); }

  static DateTime UtcNow(const WallClock& clock = RealWallClock());
  static DateTime Now(const WallClock& clock = RealWallClock());
  static DateTime SpecifyKind(DateTime value, DateTimeKind kind) { return DateTime(value.ticks_, kind); }

  static bool IsLeapYear(int32_t year);
  static int32_t DaysInMonth(int32_t year, int32_t month);

  constexpr int64_t Ticks() const noexcept { return ticks_; }
  constexpr DateTimeKind Kind() const noexcept { return kind_; }
  int32_t Year() const noexcept;
  int32_t Month() const noexcept;
  int32_t Day() const noexcept;
  int32_t Hour() const noexcept { return static_cast<int32_t>(ticks_ / TimeSpan::TicksPerHour % 24); }
  int32_t Minute() const noexcept { return static_cast<int32_t>(ticks_ / TimeSpan::TicksPerMinute % 60); }
  int32_t Second() const noexcept { return static_cast<int32_t>(ticks_ / TimeSpan::TicksPerSecond % 60); }
  int32_t Millisecond() const noexcept { return static_cast<int32_t>(ticks_ / TimeSpan::TicksPerMillisecond % 1000); }
  // 0 = Sunday.
  int32_t DayOfWeek() const noexcept { return static_cast<int32_t>((ticks_ / TimeSpan::TicksPerDay + 1) % 7); }
  int32_t DayOfYear() const noexcept;
  // Midnight of the same day, same kind.
  DateTime Date() const noexcept;
  TimeSpan TimeOfDay() const noexcept { return TimeSpan(ticks_ % TimeSpan::TicksPerDay); }

  // ArgumentOutOfRangeError when the result leaves the range. The double
  // forms round to whole milliseconds, half away from zero.
  DateTime Add(TimeSpan value) const;
  DateTime AddTicks(int64_t value) const;
  DateTime AddMilliseconds(double value) const;
  DateTime AddSeconds(double value) const;
  DateTime AddMinutes(double value) const;
  DateTime AddHours(double value) const;
  DateTime AddDays(double value) const;
  TimeSpan Subtract(DateTime value) const noexcept { return TimeSpan(ticks_ - value.ticks_); }
  DateTime Subtract(TimeSpan value) const;

  friend DateTime operator+(DateTime d, TimeSpan t) { return d.Add(t); }
  friend DateTime operator-(DateTime d, TimeSpan t) { return d.Subtract(t); }
  friend TimeSpan operator-(DateTime a, DateTime b) noexcept { return a.Subtract(b); }
  DateTime& operator+=(TimeSpan t) { return *this = Add(t); }
  DateTime& operator-=(TimeSpan t) { return *this = Subtract(t); }

  // By ticks; the kind is ignored.
  friend constexpr bool operator==(DateTime a, DateTime b) noexcept { return a.ticks_ == b.ticks_; }
  friend constexpr std::strong_ordering operator<=>(DateTime a, DateTime b) noexcept { return a.ticks_ <=> b.ticks_; }

  // Utc stays; Local and Unspecified are taken as local time. A local time
  // that a change of offset repeats or skips takes the standard (smaller)
  // offset. Results past the range clamp to its ends.
  DateTime ToUniversalTime(const WallClock& clock = RealWallClock()) const;
  // Local stays; Utc and Unspecified are taken as UTC. Clamps like above.
  DateTime ToLocalTime(const WallClock& clock = RealWallClock()) const;

  // "MM/dd/yyyy HH:mm:ss".
  std::string ToString() const;
  // A custom pattern of y M d H h m s f F t, quotes, '\\' and '%'; or one
  // standard letter (d D f F g G m M r R s t T u y Y). FormatError otherwise.
  std::string ToString(std::string_view pattern) const;

 private:
  struct Unchecked {};
  constexpr DateTime(Unchecked, int64_t ticks, DateTimeKind kind) noexcept : ticks_(ticks), kind_(kind) {}
  static DateTime Clamped(int64_t ticks, DateTimeKind kind) noexcept;

  int64_t ticks_ = 0;
  DateTimeKind kind_ = DateTimeKind::Unspecified;
};

// ISO 8601 ("yyyy-MM-dd", "yyyy-MM-ddTHH:mm[:ss[.fffffff]]" with an optional
// "Z" or "+hh:mm" / "+hhmm" / "+hh"), "yyyy-MM-dd HH:mm[:ss[.fffffff]]",
// "yyyy/MM/dd[ HH:mm[:ss]]" and "MM/dd/yyyy[ HH:mm[:ss]]"; month, day and
// hour may have one digit. White space (U+0009 to U+000D, U+0020) around is
// allowed. A "Z" or an offset gives the local time on `clock`, kind Local;
// otherwise the kind is Unspecified.
bool TryParseValue(std::string_view text, DateTime& value, const WallClock& clock = RealWallClock());

}  // namespace Net

template <>
struct std::hash<Net::DateTime> {
  size_t operator()(Net::DateTime d) const noexcept { return std::hash<int64_t>()(d.Ticks()); }
};
