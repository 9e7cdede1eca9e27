#pragma once
// SystemBaseExt: amounts as text with unit suffixes. FormatCoin divides by
// 1000 while the value is at least 1000 (up to "P"), rounds to two decimals
// half to even and writes the general number text with "B", "K", "M", "G",
// "T" or "P"; amounts below 1000 (negative ones too) are not divided. From
// 10^18 on the value stays in "P" ("1000P"). FormatRMB writes amounts below
// 1000 whole, else the quotient by 千, 万, 亿, 兆 or 京 in "0.##".
//
// ByteHelper::ToString: a byte count the same way in steps of 1024, up to "P".
// NaN and infinities are the number module's texts plus the unit reached.

#include <cstdint>
#include <string>

namespace Net {

class SystemBaseExt {
 public:
  static std::string FormatCoin(int32_t self) { return FormatCoin(static_cast<int64_t>(self)); }
  static std::string FormatCoin(int64_t self);
  static std::string FormatRMB(int32_t self) { return FormatRMB(static_cast<int64_t>(self)); }
  static std::string FormatRMB(int64_t self);
};

class ByteHelper {
 public:
  static std::string ToString(double size);
};

}  // namespace Net
