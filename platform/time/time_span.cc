/*
 * Implements a signed 64-bit count of 100 ns ticks: construction from parts or doubles, checked
 * arithmetic, text and parsing. Parts and doubles are first brought to whole milliseconds and
 * tested against limits that leave room for the multiplication to ticks. Arithmetic throws instead
 * of wrapping. Text and parsing work on an unsigned magnitude with the sign apart, because the
 * magnitude of the minimum, 2^63, does not fit in int64_t.
 */
#include "platform/time/time_span.h"

#include <cmath>

#include "platform/core/errors.h"
#include "platform/time/time_text.h"

namespace Net {

namespace {

constexpr const char* kTooLong = "TimeSpan overflowed because the duration is too long.";
// Division truncates toward zero, so the limits are 922337203685477 and its negative. A whole
// number of milliseconds within them can be multiplied by TicksPerMillisecond without overflow.
constexpr int64_t kMaxMilliseconds = INT64_MAX / TimeSpan::TicksPerMillisecond;
constexpr int64_t kMinMilliseconds = INT64_MIN / TimeSpan::TicksPerMillisecond;

// Turns value into milliseconds, where scale is the milliseconds in one unit. Adding half a unit
// away from zero before the truncating cast does the rounding: 0.5 becomes 1.0 and gives 1 ms,
// 0.49 becomes 0.99 and gives 0, and -0.5 gives -1 ms.
TimeSpan Interval(double value, double scale) {
  // NaN would also fail the range test below, so it is caught first to get its own error type.
  if (std::isnan(value)) throw ArgumentError("TimeSpan does not accept floating point Not-a-Number values.");
  double millis = value * scale + (value >= 0 ? 0.5 : -0.5);
  // The limits are not exact doubles; compare so that nothing out of range casts.
  if (!(millis < static_cast<double>(kMaxMilliseconds) && millis > static_cast<double>(kMinMilliseconds)))
    throw OverflowError(kTooLong);
  return TimeSpan(static_cast<int64_t>(millis) * TimeSpan::TicksPerMillisecond);
}

// Parts may be negative or outside their usual range, as only the total is checked: 90 minutes is
// the same as 1 hour 30. The parameters are 64-bit so that the products are computed in 64 bits.
int64_t TimeToTicks(int64_t days, int64_t hours, int64_t minutes, int64_t seconds, int64_t millis) {
  // Each part is a 32-bit value, so the sum in milliseconds cannot overflow 64 bits.
  int64_t total = (((days * 24 + hours) * 60 + minutes) * 60 + seconds) * 1000 + millis;
  if (total > kMaxMilliseconds || total < kMinMilliseconds) throw ArgumentOutOfRangeError({}, kTooLong);
  return total * TimeSpan::TicksPerMillisecond;
}

}  // namespace

TimeSpan::TimeSpan(int32_t hours, int32_t minutes, int32_t seconds)
    : ticks_(TimeToTicks(0, hours, minutes, seconds, 0)) {}

TimeSpan::TimeSpan(int32_t days, int32_t hours, int32_t minutes, int32_t seconds, int32_t milliseconds)
    : ticks_(TimeToTicks(days, hours, minutes, seconds, milliseconds)) {}

TimeSpan TimeSpan::FromDays(double value) { return Interval(value, 86'400'000.0); }
TimeSpan TimeSpan::FromHours(double value) { return Interval(value, 3'600'000.0); }
TimeSpan TimeSpan::FromMinutes(double value) { return Interval(value, 60'000.0); }
TimeSpan TimeSpan::FromSeconds(double value) { return Interval(value, 1000.0); }
TimeSpan TimeSpan::FromMilliseconds(double value) { return Interval(value, 1.0); }

// Clamped to the whole-millisecond limits: MaxValue is 922337203685477.5807 ms and comes back as
// 922337203685477. The result can therefore lose the fraction at the two ends of the range.
double TimeSpan::TotalMilliseconds() const noexcept {
  double t = static_cast<double>(ticks_) / TicksPerMillisecond;
  if (t > static_cast<double>(kMaxMilliseconds)) return static_cast<double>(kMaxMilliseconds);
  if (t < static_cast<double>(kMinMilliseconds)) return static_cast<double>(kMinMilliseconds);
  return t;
}

TimeSpan TimeSpan::Add(TimeSpan other) const {
  int64_t r;
  // The builtin reports overflow instead of running into undefined signed overflow.
  if (__builtin_add_overflow(ticks_, other.ticks_, &r)) throw OverflowError(kTooLong);
  return TimeSpan(r);
}

TimeSpan TimeSpan::Subtract(TimeSpan other) const {
  int64_t r;
  if (__builtin_sub_overflow(ticks_, other.ticks_, &r)) throw OverflowError(kTooLong);
  return TimeSpan(r);
}

TimeSpan TimeSpan::Negate() const {
  // The range has one more negative value than positive, so INT64_MIN is the one value with no
  // negation.
  if (ticks_ == INT64_MIN) throw OverflowError("Negating the minimum value of a twos complement number is invalid.");
  return TimeSpan(-ticks_);
}

TimeSpan TimeSpan::Duration() const {
  if (ticks_ == INT64_MIN)
    throw OverflowError(
        "The duration cannot be returned for TimeSpan.MinValue because the absolute value of "
        "TimeSpan.MinValue exceeds the value of TimeSpan.MaxValue.");
  return TimeSpan(ticks_ < 0 ? -ticks_ : ticks_);
}

std::string TimeSpan::ToString() const {
  std::string out;
  // Magnitude in unsigned arithmetic, so MinValue has one too.
  uint64_t mag = ticks_ < 0 ? 0 - static_cast<uint64_t>(ticks_) : static_cast<uint64_t>(ticks_);
  if (ticks_ < 0) out.push_back('-');
  // Days are split off first, so rest is under one day and the hours below need no modulo.
  uint64_t days = mag / TicksPerDay;
  uint64_t rest = mag % TicksPerDay;
  if (days != 0) {
    time_text::AppendNumber(out, days, 1);
    out.push_back('.');
  }
  time_text::AppendNumber(out, rest / TicksPerHour, 2);
  out.push_back(':');
  time_text::AppendNumber(out, rest / TicksPerMinute % 60, 2);
  out.push_back(':');
  time_text::AppendNumber(out, rest / TicksPerSecond % 60, 2);
  uint64_t frac = rest % TicksPerSecond;
  // The fraction is left out when zero and otherwise has all seven digits, one per tick place: 5
  // ms is 50000 ticks and prints as ".0050000".
  if (frac != 0) {
    out.push_back('.');
    time_text::AppendNumber(out, frac, 7);
  }
  return out;
}

// Reads the text from left to right and settles what the first number means by what follows it:
// days at the end of the text or before '.', hours before ':'. So "5" is five days and "5:00" five
// hours. value is written only on success.
ParseStatus ParseValue(std::string_view text, TimeSpan& value) noexcept {
  time_text::Cursor c{time_text::TrimSpace(text)};
  bool negative = c.Take('-');
  uint64_t first = 0;
  if (!c.Digits(1, 8, first)) return ParseStatus::Format;
  uint64_t days = 0, hours = 0, minutes = 0, seconds = 0, frac = 0;
  if (c.AtEnd()) {
    days = first;
  } else {
    if (c.Take('.')) {
      days = first;
      // After "d." the hours and minutes are required, so "1.2" fails at the missing colon below.
      if (!c.Digits(1, 2, hours)) return ParseStatus::Format;
    } else {
      hours = first;
    }
    if (!c.Take(':') || !c.Digits(1, 2, minutes)) return ParseStatus::Format;
    if (c.Take(':')) {
      if (!c.Digits(1, 2, seconds)) return ParseStatus::Format;
      if (c.Take('.') && !c.Fraction(frac)) return ParseStatus::Format;
    }
    if (!c.AtEnd()) return ParseStatus::Format;
    // Checked only after the whole text has matched, so a malformed text gives Format even when a
    // field is also too large.
    if (hours > 23 || minutes > 59 || seconds > 59) return ParseStatus::Overflow;
  }
  // The bound is 10675199 days. That many days plus a time under 24 hours stays far below 2^64, so
  // the sum cannot wrap before the exact checks below.
  if (days > static_cast<uint64_t>(INT64_MAX / TimeSpan::TicksPerDay)) return ParseStatus::Overflow;
  // Days are bounded above, so the magnitude fits in unsigned 64 bits.
  uint64_t mag = days * TimeSpan::TicksPerDay + hours * TimeSpan::TicksPerHour + minutes * TimeSpan::TicksPerMinute +
                 seconds * TimeSpan::TicksPerSecond + frac;
  if (negative) {
    // A negative value may reach 2^63, one more than a positive one. Negating in unsigned
    // arithmetic then gives the bits of INT64_MIN without signed overflow.
    if (mag > static_cast<uint64_t>(INT64_MAX) + 1) return ParseStatus::Overflow;
    value = TimeSpan(static_cast<int64_t>(0 - mag));
  } else {
    if (mag > static_cast<uint64_t>(INT64_MAX)) return ParseStatus::Overflow;
    value = TimeSpan(static_cast<int64_t>(mag));
  }
  return ParseStatus::Ok;
}

bool TryParseValue(std::string_view text, TimeSpan& value) noexcept {
  return ParseValue(text, value) == ParseStatus::Ok;
}

}  // namespace Net
