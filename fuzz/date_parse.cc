// The date, time-span and decimal parsers over arbitrary text: nothing
// crashes, an accepted value is in range, and an accepted unzoned date comes
// back unchanged through its own text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/time/date_time.h"
#include "platform/time/decimal.h"
#include "platform/time/time_span.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  static Net::ManualWallClock wall(0, 2 * Net::TimeSpan::TicksPerHour);

  Net::DateTime d;
  if (Net::TryParseValue(text, d, wall)) {
    if (d.Ticks() < Net::DateTime::MinTicks || d.Ticks() > Net::DateTime::MaxTicks) std::abort();
    if (d.Kind() == Net::DateTimeKind::Unspecified) {
      Net::DateTime back;
      if (!Net::TryParseValue(d.ToString("yyyy-MM-ddTHH:mm:ss.fffffff"), back, wall) || back != d) std::abort();
    }
    (void)d.ToString();
  }

  Net::TimeSpan t;
  if (Net::TryParseValue(text, t)) {
    Net::TimeSpan back;
    if (Net::ParseValue(t.ToString(), back) != Net::ParseStatus::Ok || back != t) std::abort();
  }

  Net::Decimal m;
  if (Net::TryParseValue(text, m)) {
    if (!m.IsValid()) std::abort();
    Net::Decimal back;
    const std::string s = m.ToString();
    if (!Net::TryParseValue(s, back) || back != m || back.ToString() != s) std::abort();
  }
  return 0;
}
