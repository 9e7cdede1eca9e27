#include "runtime/util/system_base_ext.h"

#include <cmath>

#include "platform/text/number_text.h"

namespace Net {

namespace {

constexpr const char* kUnits[] = {"B", "K", "M", "G", "T", "P"};
constexpr int kLastUnit = 5;

// Two decimals, ties to even, as the peers' Math.Round(v, 2).
double RoundTwo(double v) {
  if (!std::isfinite(v)) return v;
  const double scaled = v * 100.0;
  if (std::fabs(scaled) >= 4503599627370496.0) return v;  // already whole at this scale
  return std::nearbyint(scaled) / 100.0;
}

std::string WithUnits(double v, double step, bool multiplyByInverse) {
  int u = 0;
  while (v >= step && u < kLastUnit) {
    v = multiplyByInverse ? v * (1.0 / step) : v / step;
    ++u;
  }
  std::string out = FormatNumber(RoundTwo(v));
  out += kUnits[u];
  return out;
}

}  // namespace

std::string SystemBaseExt::FormatCoin(int64_t self) { return WithUnits(static_cast<double>(self), 1000.0, false); }

std::string SystemBaseExt::FormatRMB(int64_t self) {
  if (self < 1000) return FormatNumber(self, "f0");
  double divisor;
  const char* word;
  if (self <= 9999) {
    divisor = 1000.0, word = "千";
  } else if (self <= 99999999) {
    divisor = 10000.0, word = "万";
  } else if (self <= 999999999999) {
    divisor = 100000000.0, word = "亿";
  } else if (static_cast<double>(self) < 1e16) {
    divisor = 1e12, word = "兆";
  } else {
    divisor = 1e16, word = "京";
  }
  std::string out = FormatNumber(static_cast<double>(self) / divisor, "0.##");
  out += word;
  return out;
}

std::string ByteHelper::ToString(double size) { return WithUnits(size, 1024.0, true); }

}  // namespace Net
