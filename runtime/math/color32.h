#pragma once
// 8-bit RGBA colour of the framework. `hex`, when not empty, is the RGB
// text the engine wrote for this colour and wins over the bytes whenever the
// colour goes back to the engine; only the conversion from the engine's
// 8-bit colour fills it.

#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/math/engine_bridge.h"

namespace Net {

struct Color32 {
  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;
  uint8_t a = 0;
  std::string hex;

  Color32() = default;
  Color32(uint8_t r_, uint8_t g_, uint8_t b_, uint8_t a_) : r(r_), g(g_), b(b_), a(a_) {}
  // Bytes copied; hex = the engine's "RRGGBB" text of the colour.
  Color32(const Engine::Color32& c);  // NOLINT: implicit
  // Each channel (byte)(clamp01(c) * 255), truncated; hex empty.
  Color32(const Engine::Color& c);  // NOLINT: implicit
  // A parsed hex wins (channels clamp01 * 255, half to even); a hex without
  // alpha keeps this colour's own a; an unparsable hex falls back to the bytes.
  operator Engine::Color32() const;
  operator Engine::Color() const;

  // Per channel a + (b - a) * t, truncated toward zero, low 8 bits kept.
  static Color32 Lerp(const Color32& a, const Color32& b, float t);
  static Color32 LerpUnclamped(const Color32& a, const Color32& b, float t);

  std::string ToString() const;
  std::string ToString(std::string_view format) const;
};

}  // namespace Net
