/*
 * Turns calendar fields into a single count of 100 ns ticks and back, and builds arithmetic, zone
 * conversion, formatting and parsing on that count. The anonymous helpers do the work: DateToTicks
 * and TimeToTicks check fields and encode them, ToCivil decodes, and AddChecked guards sums.
 * Results that a helper has already bounded use the Unchecked constructor, while clock-based
 * results go through Clamped, so a DateTime holds ticks within MinTicks and MaxTicks. Formatting
 * expands a one-letter pattern through StandardPattern and then walks it in AppendCustom. Parsing
 * checks each field before it builds a DateTime, so bad text yields false instead of an exception.
 */
#include "platform/time/date_time.h"

#include <cmath>

#include "platform/core/errors.h"
#include "platform/time/time_text.h"

namespace Net {

namespace {

using time_text::AppendNumber;

// Entry m is the number of days before month m + 1, so days[m] - days[m - 1] is the length of
// month m; for March of a leap year, 91 - 60 = 31. The thirteenth entry makes this work for
// December and ends the month search in ToCivil.
constexpr int32_t kDaysToMonth365[13] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};
constexpr int32_t kDaysToMonth366[13] = {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366};
constexpr int64_t kDaysPer400Years = 146097;
constexpr int64_t kDaysPer100Years = 36524;
constexpr int64_t kDaysPer4Years = 1461;
// Equals 3652059 days of 86,400,000 ms, which is MaxTicks + 1 once turned into ticks. A value
// below it can be multiplied by TicksPerMillisecond without overflowing int64_t.
constexpr int64_t kMaxMillis = 315'537'897'600'000;  // 10000 years of days, in milliseconds

constexpr std::string_view kMonthNames[12] = {"January", "February", "March",     "April",   "May",      "June",
                                              "July",    "August",   "September", "October", "November", "December"};
constexpr std::string_view kDayNames[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                           "Thursday", "Friday", "Saturday"};

constexpr const char* kBadFormat = "Input string was not in a correct format.";

[[noreturn]] void ThrowUnrepresentable() {
  throw ArgumentOutOfRangeError({}, "Year, Month, and Day parameters describe an un-representable DateTime.");
}
[[noreturn]] void ThrowAddRange() {
  throw ArgumentOutOfRangeError("value", "The added or subtracted value results in an un-representable DateTime.");
}

void CheckKind(DateTimeKind kind) {
  if (static_cast<int32_t>(kind) < 0 || static_cast<int32_t>(kind) > 2)
    throw ArgumentError("Invalid DateTimeKind value.", "kind");
}

// Counts whole days before the date: 365 per past year, plus the leap days of those years, plus
// the days of earlier months. For 2000-02-29, 1999 * 365 + 499 - 19 + 4 + 31 + 29 - 1 = 730178.
int64_t DateToTicks(int32_t year, int32_t month, int32_t day) {
  // Must come first: the month indexes the tables below, and IsLeapYear would report a bad year
  // with a different message.
  if (year < 1 || year > 9999 || month < 1 || month > 12) ThrowUnrepresentable();
  const int32_t* days = DateTime::IsLeapYear(year) ? kDaysToMonth366 : kDaysToMonth365;
  if (day < 1 || day > days[month] - days[month - 1]) ThrowUnrepresentable();
  int64_t y = year - 1;
  int64_t n = y * 365 + y / 4 - y / 100 + y / 400 + days[month - 1] + day - 1;
  return n * TimeSpan::TicksPerDay;
}

// Stays below one day, at most 86399 seconds, so adding it to any DateToTicks result cannot pass
// MaxTicks. Second 60 is refused.
int64_t TimeToTicks(int32_t hour, int32_t minute, int32_t second) {
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
    throw ArgumentOutOfRangeError({}, "Hour, Minute, and Second parameters describe an un-representable DateTime.");
  return (static_cast<int64_t>(hour) * 3600 + minute * 60 + second) * TimeSpan::TicksPerSecond;
}

struct Civil {
  int32_t year, month, day, day_of_year;
};

// Peels off 400-, 100-, 4- and 1-year blocks, then finds the month. Day 730484 (2000-12-31) gives
// y400 = 4 with 146096 left, y100 = 4 cut to 3 with 36524 left, y4 = 24 with 1460 left, and y1 = 4
// cut to 3 with 365 left: year 1600 + 300 + 96 + 3 + 1 = 2000, day of year 366.
Civil ToCivil(int64_t ticks) {
  int64_t n = ticks / TimeSpan::TicksPerDay;
  int64_t y400 = n / kDaysPer400Years;
  n -= y400 * kDaysPer400Years;
  int64_t y100 = n / kDaysPer100Years;
  if (y100 == 4) y100 = 3;  // the last day of a 400-year cycle
  n -= y100 * kDaysPer100Years;
  int64_t y4 = n / kDaysPer4Years;
  n -= y4 * kDaysPer4Years;
  int64_t y1 = n / 365;
  if (y1 == 4) y1 = 3;  // the last day of a leap year
  n -= y1 * 365;
  Civil c{};
  c.year = static_cast<int32_t>(y400 * 400 + y100 * 100 + y4 * 4 + y1 + 1);
  c.day_of_year = static_cast<int32_t>(n + 1);
  // The fourth year of a block is a leap year, except in the last block of a century (y4 == 24),
  // where only the fourth century keeps it: 2000 is leap, 2100 is not.
  bool leap = y1 == 3 && (y4 != 24 || y100 == 3);
  const int32_t* days = leap ? kDaysToMonth366 : kDaysToMonth365;
  // Dividing by 32 never overshoots, since no month is longer than 31 days, and the loop can only
  // move up. For n = 31 (February 1) the guess is 1, and 31 >= days[1] raises it to 2.
  int32_t m = static_cast<int32_t>(n >> 5) + 1;  // close guess, at most one short
  while (n >= days[m]) ++m;
  c.month = m;
  c.day = static_cast<int32_t>(n - days[m - 1] + 1);
  return c;
}

// Compares against the room left instead of the sum, because ticks + value could overflow int64_t.
// With ticks in range, neither subtraction can.
int64_t AddChecked(int64_t ticks, int64_t value) {
  if (value > DateTime::MaxTicks - ticks || value < DateTime::MinTicks - ticks) ThrowAddRange();
  return ticks + value;
}

// Adding half a unit and letting the cast truncate rounds half away from zero: 0.0005 s becomes
// 0.5 + 0.5 = 1 ms, and 0.0004 s becomes 0.9, so 0.
int64_t ScaledMillis(double value, int64_t scale) {
  double millis = value * static_cast<double>(scale) + (value >= 0 ? 0.5 : -0.5);
  // Written as a negated conjunction so that NaN, which fails both comparisons, throws too. It
  // must precede the cast, which is undefined for a double outside int64_t.
  if (!(millis > -static_cast<double>(kMaxMillis) && millis < static_cast<double>(kMaxMillis)))
    throw ArgumentOutOfRangeError("value", "Value to add was out of range.");
  return static_cast<int64_t>(millis) * TimeSpan::TicksPerMillisecond;
}

// The offset of local time from UTC at the local time `local` on `clock`. A
// local time that a change repeats or skips takes the smaller (standard)
// offset. Assumes at most one change within a day of `local`, as real zones have.
int64_t LocalOffset(int64_t local, const WallClock& clock) {
  // The clock is asked by UTC time, but only a local time is known. Looking a day to either side
  // brackets the real instant and yields the two candidate offsets.
  int64_t before = clock.UtcOffsetTicks(local - TimeSpan::TicksPerDay);
  int64_t after = clock.UtcOffsetTicks(local + TimeSpan::TicksPerDay);
  if (before == after) return before;
  // A candidate fits if the clock gives the same offset at the UTC time it leads to. With a change
  // from +1 h to +2 h at 01:00 UTC, local 02:30 is skipped: +1 h leads to 01:30 UTC, where +2 h
  // holds, and +2 h leads to 00:30 UTC, where +1 h holds, so neither fits. In a repeated hour both
  // fit.
  bool before_fits = clock.UtcOffsetTicks(local - before) == before;
  bool after_fits = clock.UtcOffsetTicks(local - after) == after;
  if (before_fits != after_fits) return before_fits ? before : after;
  return before < after ? before : after;  // repeated or skipped
}

// Text of a custom pattern.
void AppendCustom(std::string& out, std::string_view p, DateTime d) {
  Civil c = ToCivil(d.Ticks());
  size_t i = 0;
  // Each pass takes a run of n equal characters, and the run length selects the field's form.
  // Quotes, backslash and '%' ignore n, advance i themselves and use continue to skip the i += n
  // at the end.
  while (i < p.size()) {
    char ch = p[i];
    size_t n = 1;
    while (i + n < p.size() && p[i + n] == ch) ++n;
    switch (ch) {
      // The run length is a minimum width, so year 1 under "yyyyy" gives 00001. One or two letters
      // keep just the last two digits of the year.
      case 'y':
        if (n <= 2)
          AppendNumber(out, static_cast<uint64_t>(c.year % 100), static_cast<int>(n));
        else
          AppendNumber(out, static_cast<uint64_t>(c.year), static_cast<int>(n));
        break;
      case 'M':
        if (n <= 2)
          AppendNumber(out, static_cast<uint64_t>(c.month), static_cast<int>(n));
        else
          out += n == 3 ? kMonthNames[c.month - 1].substr(0, 3) : kMonthNames[c.month - 1];
        break;
      case 'd':
        if (n <= 2)
          AppendNumber(out, static_cast<uint64_t>(c.day), static_cast<int>(n));
        else
          out += n == 3 ? kDayNames[d.DayOfWeek()].substr(0, 3) : kDayNames[d.DayOfWeek()];
        break;
      case 'H':
        AppendNumber(out, static_cast<uint64_t>(d.Hour()), n >= 2 ? 2 : 1);
        break;
      // Hours 0 and 12 both show as 12, and 14 shows as 2.
      case 'h': {
        int32_t h = d.Hour() % 12;
        AppendNumber(out, static_cast<uint64_t>(h == 0 ? 12 : h), n >= 2 ? 2 : 1);
        break;
      }
      case 'm':
        AppendNumber(out, static_cast<uint64_t>(d.Minute()), n >= 2 ? 2 : 1);
        break;
      case 's':
        AppendNumber(out, static_cast<uint64_t>(d.Second()), n >= 2 ? 2 : 1);
        break;
      case 'f':
      case 'F': {
        if (n > 7) throw FormatError(kBadFormat);
        // The fraction is a seven-digit tick count, cut rather than rounded to n digits. 45 ms is
        // 450000 ticks; for "fff" four divisions leave 45, padded to 045.
        uint64_t frac = static_cast<uint64_t>(d.Ticks() % TimeSpan::TicksPerSecond);
        for (size_t k = n; k < 7; ++k) frac /= 10;
        // Kept apart from out so that trimming zeros for 'F' cannot eat into the seconds already
        // written.
        std::string digits;
        AppendNumber(digits, frac, static_cast<int>(n));
        if (ch == 'F') {
          while (!digits.empty() && digits.back() == '0') digits.pop_back();
          // With nothing left, a point just before goes too.
          if (digits.empty() && !out.empty() && out.back() == '.') out.pop_back();
        }
        out += digits;
        break;
      }
      case 't':
        if (n == 1)
          out.push_back(d.Hour() < 12 ? 'A' : 'P');
        else
          out += d.Hour() < 12 ? "AM" : "PM";
        break;
      case 'z':
      case 'K':
      case 'g':
        throw FormatError(kBadFormat);
      case '\'':
      case '"': {
        // Between quotes everything is literal, including backslashes and the other kind of quote.
        size_t end = p.find(ch, i + 1);
        if (end == std::string_view::npos)
          throw FormatError(std::string("Cannot find a matching quote character for the character '") + ch + "'.");
        out.append(p.substr(i + 1, end - i - 1));
        i = end + 1;
        continue;
      }
      case '\\':
        if (i + 1 >= p.size()) throw FormatError(kBadFormat);
        out.push_back(p[i + 1]);
        i += 2;
        continue;
      case '%':
        // "%d": one field letter as a custom pattern of its own.
        if (i + 1 >= p.size() || p[i + 1] == '%') throw FormatError(kBadFormat);
        // Goes straight to AppendCustom, bypassing StandardPattern: "%y" gives 24 where "y" gives
        // 2024 March. Since "%%" is refused, the recursion is one level deep.
        AppendCustom(out, p.substr(i + 1, 1), d);
        i += 2;
        continue;
      default:
        // Separators and letters without a meaning are copied, which is how the T in
        // "yyyyMMddTHHmmss" comes through.
        out.append(n, ch);
        break;
    }
    i += n;
  }
}

// The views refer to string literals, so they stay valid. 'GMT' needs its quotes because a bare M
// would print the month. GMT and Z are plain text here: the fields are printed as stored, whatever
// the kind.
std::string_view StandardPattern(char c) {
  switch (c) {
    case 'd':
      return "MM/dd/yyyy";
    case 'D':
      return "dddd, dd MMMM yyyy";
    case 'f':
      return "dddd, dd MMMM yyyy HH:mm";
    case 'F':
      return "dddd, dd MMMM yyyy HH:mm:ss";
    case 'g':
      return "MM/dd/yyyy HH:mm";
    case 'G':
      return "MM/dd/yyyy HH:mm:ss";
    case 'm':
    case 'M':
      return "MMMM dd";
    case 'r':
    case 'R':
      return "ddd, dd MMM yyyy HH':'mm':'ss 'GMT'";
    case 's':
      return "yyyy'-'MM'-'dd'T'HH':'mm':'ss";
    case 't':
      return "HH:mm";
    case 'T':
      return "HH:mm:ss";
    case 'u':
      return "yyyy'-'MM'-'dd HH':'mm':'ss'Z'";
    case 'y':
    case 'Y':
      return "yyyy MMMM";
    default:
      throw FormatError(kBadFormat);
  }
}

}  // namespace

DateTime::DateTime(int64_t ticks, DateTimeKind kind) : ticks_(ticks), kind_(kind) {
  if (ticks < MinTicks || ticks > MaxTicks)
    throw ArgumentOutOfRangeError("ticks",
                                  "Ticks must be between DateTime.MinValue.Ticks and DateTime.MaxValue.Ticks.");
  CheckKind(kind);
}

// DateToTicks has already bounded the ticks, so only the kind is left to check.
DateTime::DateTime(int32_t year, int32_t month, int32_t day, DateTimeKind kind)
    : ticks_(DateToTicks(year, month, day)), kind_(kind) {
  CheckKind(kind);
}

DateTime::DateTime(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second,
                   DateTimeKind kind)
    : ticks_(DateToTicks(year, month, day) + TimeToTicks(hour, minute, second)), kind_(kind) {
  CheckKind(kind);
}

DateTime::DateTime(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second,
                   int32_t millisecond, DateTimeKind kind)
    : DateTime(year, month, day, hour, minute, second, kind) {
  if (millisecond < 0 || millisecond > 999)
    throw ArgumentOutOfRangeError("millisecond", "Valid values are between 0 and 999, inclusive.");
  // At most 999 ms on top of a whole second stays within that second, so no new range check is
  // needed.
  ticks_ += millisecond * TimeSpan::TicksPerMillisecond;
}

// Does not check the kind, so callers must pass a valid one.
DateTime DateTime::Clamped(int64_t ticks, DateTimeKind kind) noexcept {
  if (ticks < MinTicks) ticks = MinTicks;
  if (ticks > MaxTicks) ticks = MaxTicks;
  return DateTime(Unchecked{}, ticks, kind);
}

DateTime DateTime::UtcNow(const WallClock& clock) { return Clamped(clock.UtcNowTicks(), DateTimeKind::Utc); }

DateTime DateTime::Now(const WallClock& clock) {
  // The clock is read once, and the offset is looked up at that same instant. Starting from UTC
  // there is no ambiguity, so LocalOffset is not needed.
  int64_t utc = clock.UtcNowTicks();
  return Clamped(utc + clock.UtcOffsetTicks(utc), DateTimeKind::Local);
}

bool DateTime::IsLeapYear(int32_t year) {
  if (year < 1 || year > 9999) throw ArgumentOutOfRangeError("year", "Year must be between 1 and 9999.");
  return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int32_t DateTime::DaysInMonth(int32_t year, int32_t month) {
  // Checked before the table lookup; a bad year is reported by IsLeapYear.
  if (month < 1 || month > 12) throw ArgumentOutOfRangeError("month", "Month must be between one and twelve.");
  const int32_t* days = IsLeapYear(year) ? kDaysToMonth366 : kDaysToMonth365;
  return days[month] - days[month - 1];
}

int32_t DateTime::Year() const noexcept { return ToCivil(ticks_).year; }
int32_t DateTime::Month() const noexcept { return ToCivil(ticks_).month; }
int32_t DateTime::Day() const noexcept { return ToCivil(ticks_).day; }
int32_t DateTime::DayOfYear() const noexcept { return ToCivil(ticks_).day_of_year; }

DateTime DateTime::Date() const noexcept {
  return DateTime(Unchecked{}, ticks_ - ticks_ % TimeSpan::TicksPerDay, kind_);
}

DateTime DateTime::Add(TimeSpan value) const { return AddTicks(value.Ticks()); }
// The other additions end here, so the range check and the keeping of the kind live in one place.
DateTime DateTime::AddTicks(int64_t value) const { return DateTime(Unchecked{}, AddChecked(ticks_, value), kind_); }
DateTime DateTime::AddMilliseconds(double value) const { return AddTicks(ScaledMillis(value, 1)); }
DateTime DateTime::AddSeconds(double value) const { return AddTicks(ScaledMillis(value, 1000)); }
DateTime DateTime::AddMinutes(double value) const { return AddTicks(ScaledMillis(value, 60'000)); }
DateTime DateTime::AddHours(double value) const { return AddTicks(ScaledMillis(value, 3'600'000)); }
DateTime DateTime::AddDays(double value) const { return AddTicks(ScaledMillis(value, 86'400'000)); }

DateTime DateTime::Subtract(TimeSpan value) const {
  // INT64_MIN has no positive counterpart, so negating it would overflow.
  if (value.Ticks() == INT64_MIN) ThrowAddRange();
  return AddTicks(-value.Ticks());
}

DateTime DateTime::ToUniversalTime(const WallClock& clock) const {
  if (kind_ == DateTimeKind::Utc) return *this;
  // Going from local time needs LocalOffset, as a local time can match two instants or none.
  // ToLocalTime can ask the clock directly.
  return Clamped(ticks_ - LocalOffset(ticks_, clock), DateTimeKind::Utc);
}

DateTime DateTime::ToLocalTime(const WallClock& clock) const {
  if (kind_ == DateTimeKind::Local) return *this;
  return Clamped(ticks_ + clock.UtcOffsetTicks(ticks_), DateTimeKind::Local);
}

std::string DateTime::ToString() const { return ToString("MM/dd/yyyy HH:mm:ss"); }

std::string DateTime::ToString(std::string_view pattern) const {
  // The overload without arguments passes a non-empty pattern, so the two do not call each other
  // endlessly.
  if (pattern.empty()) return ToString();
  std::string out;
  AppendCustom(out, pattern.size() == 1 ? StandardPattern(pattern[0]) : pattern, *this);
  return out;
}

// Leaves value untouched unless it returns true.
bool TryParseValue(std::string_view text, DateTime& value, const WallClock& clock) {
  time_text::Cursor c{time_text::TrimSpace(text)};
  uint64_t year = 0, month = 0, day = 0;
  bool iso = false;
  size_t digits = 0;
  while (digits < c.s.size() && time_text::IsDigit(c.s[digits])) ++digits;
  // The length of the leading digit run picks the form: four digits mean year first, and any other
  // count is read as month first.
  if (digits == 4) {
    c.Digits(4, 4, year);
    char sep = c.Peek();
    // The same separator must follow the month as well, so "2024-01/01" fails. Only '-' turns on
    // the T and zone syntax below.
    if (sep != '-' && sep != '/') return false;
    iso = sep == '-';
    c.Take(sep);
    if (!c.Digits(1, 2, month) || !c.Take(sep) || !c.Digits(1, 2, day)) return false;
  } else {
    if (!c.Digits(1, 2, month) || !c.Take('/') || !c.Digits(1, 2, day) || !c.Take('/')) return false;
    size_t start = c.i;
    if (!c.Digits(4, 4, year) || (!c.AtEnd() && time_text::IsDigit(c.Peek())) || c.i - start != 4) return false;
  }
  // Year and month must pass before DaysInMonth, which throws on values outside its range.
  if (year < 1 || month < 1 || month > 12 || day < 1) return false;
  if (day > static_cast<uint64_t>(DateTime::DaysInMonth(static_cast<int32_t>(year), static_cast<int32_t>(month))))
    return false;
  int64_t ticks = DateTime(static_cast<int32_t>(year), static_cast<int32_t>(month), static_cast<int32_t>(day)).Ticks();
  bool zoned = false;
  int64_t offset = 0;
  if (!c.AtEnd()) {
    if (!(c.Take(' ') || (iso && c.Take('T')))) return false;
    uint64_t hour = 0, minute = 0, second = 0, frac = 0;
    if (!c.Digits(1, 2, hour) || !c.Take(':') || !c.Digits(2, 2, minute)) return false;
    if (c.Take(':')) {
      if (!c.Digits(2, 2, second)) return false;
      // The fraction comes back in ticks, so ".5" adds 5,000,000. It is accepted only after
      // seconds.
      if (c.Take('.') && !c.Fraction(frac)) return false;
    }
    if (hour > 23 || minute > 59 || second > 59) return false;
    ticks += static_cast<int64_t>(hour * TimeSpan::TicksPerHour + minute * TimeSpan::TicksPerMinute +
                                  second * TimeSpan::TicksPerSecond + frac);
    if (iso && !c.AtEnd()) {
      zoned = true;
      if (!c.Take('Z')) {
        // Read before Take moves past the sign.
        bool negative = c.Peek() == '-';
        if (!c.Take('+') && !c.Take('-')) return false;
        uint64_t oh = 0, om = 0;
        if (!c.Digits(2, 2, oh)) return false;
        if (c.Take(':')) {
          if (!c.Digits(2, 2, om)) return false;
        } else if (!c.AtEnd() && !c.Digits(2, 2, om)) {
          return false;
        }
        if (oh > 14 || om > 59) return false;
        offset = static_cast<int64_t>(oh * TimeSpan::TicksPerHour + om * TimeSpan::TicksPerMinute);
        if (negative) offset = -offset;
      }
    }
  }
  // Catches leftovers such as a Z after a slash date with a time, which the zone branch does not
  // read.
  if (!c.AtEnd()) return false;
  if (!zoned) {
    value = DateTime(ticks);
    return true;
  }
  // An offset is how far the text is ahead of UTC, so it is subtracted: 03:04:05+01:00 is 02:04:05
  // UTC. The range is tested here because the constructor would throw, whereas the later step to
  // local time clamps.
  int64_t utc = ticks - offset;
  if (utc < DateTime::MinTicks || utc > DateTime::MaxTicks) return false;
  value = DateTime(utc, DateTimeKind::Utc).ToLocalTime(clock);
  return true;
}

}  // namespace Net
