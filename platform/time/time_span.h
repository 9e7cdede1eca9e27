#pragma once
// Net::TimeSpan: a signed interval of 100 ns ticks.

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/text/parse.h"

namespace Net {

class TimeSpan {
 public:
  static constexpr int64_t TicksPerMillisecond = 10'000;
  static constexpr int64_t TicksPerSecond = TicksPerMillisecond * 1000;
  static constexpr int64_t TicksPerMinute = TicksPerSecond * 60;
  static constexpr int64_t TicksPerHour = TicksPerMinute * 60;
  static constexpr int64_t TicksPerDay = TicksPerHour * 24;

  constexpr TimeSpan() noexcept = default;
  constexpr explicit TimeSpan(int64_t ticks) noexcept : ticks_(ticks) {}
  // ArgumentOutOfRangeError when the total does not fit.
  TimeSpan(int32_t hours, int32_t minutes, int32_t seconds);
  TimeSpan(int32_t days, int32_t hours, int32_t minutes, int32_t seconds, int32_t milliseconds = 0);

  static constexpr TimeSpan Zero() noexcept { return TimeSpan(0); }
  static constexpr TimeSpan MaxValue() noexcept { return TimeSpan(INT64_MAX); }
  static constexpr TimeSpan MinValue() noexcept { return TimeSpan(INT64_MIN); }

  // The double forms round to whole milliseconds, half away from zero;
  // NaN is an ArgumentError, a result out of range an OverflowError.
  static TimeSpan FromDays(double value);
  static TimeSpan FromHours(double value);
  static TimeSpan FromMinutes(double value);
  static TimeSpan FromSeconds(double value);
  static TimeSpan FromMilliseconds(double value);
  static constexpr TimeSpan FromTicks(int64_t ticks) noexcept { return TimeSpan(ticks); }

  constexpr int64_t Ticks() const noexcept { return ticks_; }
  constexpr int32_t Days() const noexcept { return static_cast<int32_t>(ticks_ / TicksPerDay); }
  constexpr int32_t Hours() const noexcept { return static_cast<int32_t>(ticks_ / TicksPerHour % 24); }
  constexpr int32_t Minutes() const noexcept { return static_cast<int32_t>(ticks_ / TicksPerMinute % 60); }
  constexpr int32_t Seconds() const noexcept { return static_cast<int32_t>(ticks_ / TicksPerSecond % 60); }
  constexpr int32_t Milliseconds() const noexcept { return static_cast<int32_t>(ticks_ / TicksPerMillisecond % 1000); }

  double TotalDays() const noexcept { return static_cast<double>(ticks_) / TicksPerDay; }
  double TotalHours() const noexcept { return static_cast<double>(ticks_) / TicksPerHour; }
  double TotalMinutes() const noexcept { return static_cast<double>(ticks_) / TicksPerMinute; }
  double TotalSeconds() const noexcept { return static_cast<double>(ticks_) / TicksPerSecond; }
  double TotalMilliseconds() const noexcept;

  // OverflowError when the result does not fit.
  TimeSpan Add(TimeSpan other) const;
  TimeSpan Subtract(TimeSpan other) const;
  TimeSpan Negate() const;
  TimeSpan Duration() const;

  friend TimeSpan operator+(TimeSpan a, TimeSpan b) { return a.Add(b); }
  friend TimeSpan operator-(TimeSpan a, TimeSpan b) { return a.Subtract(b); }
  TimeSpan operator-() const { return Negate(); }
  TimeSpan& operator+=(TimeSpan b) { return *this = Add(b); }
  TimeSpan& operator-=(TimeSpan b) { return *this = Subtract(b); }

  friend constexpr bool operator==(TimeSpan a, TimeSpan b) noexcept = default;
  friend constexpr auto operator<=>(TimeSpan a, TimeSpan b) noexcept = default;

  // "[-][d.]hh:mm:ss[.fffffff]".
  std::string ToString() const;

 private:
  int64_t ticks_ = 0;
};

// "[-]d" (days) or "[-][d.]h:mm[:ss[.fffffff]]" with white space (U+0009 to
// U+000D, U+0020) around. Overflow for hours over 23, minutes or seconds
// over 59, or a total out of range; Format for anything else.
ParseStatus ParseValue(std::string_view text, TimeSpan& value) noexcept;
bool TryParseValue(std::string_view text, TimeSpan& value) noexcept;

}  // namespace Net

template <>
struct std::hash<Net::TimeSpan> {
  size_t operator()(Net::TimeSpan t) const noexcept { return std::hash<int64_t>()(t.Ticks()); }
};
