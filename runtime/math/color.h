#pragma once
// Float RGBA colour of the framework (channels nominally 0..1, not clamped).
// `hex`, when not empty, is the RGBA text the engine wrote for this colour
// and wins over the channels whenever the colour goes back to the engine;
// only the conversion from the engine's colour fills it. Equality, hashing,
// arithmetic and the conversions between the framework colours ignore it.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "runtime/math/color32.h"
#include "runtime/math/engine_bridge.h"
#include "runtime/math/float_bits.h"
#include "runtime/math/vector4.h"

namespace Net {

struct Color {
  float r = 0;
  float g = 0;
  float b = 0;
  float a = 0;
  std::string hex;

  Color() = default;
  Color(float r_, float g_, float b_, float a_) : r(r_), g(g_), b(b_), a(a_) {}
  Color(float r_, float g_, float b_) : r(r_), g(g_), b(b_), a(1) {}
  Color(const Vector4& v) : r(v.x), g(v.y), b(v.z), a(v.w) {}  // NOLINT: implicit
  // Each channel byte / 255; hex empty.
  Color(const Color32& c);  // NOLINT: implicit
  // Channels copied; hex = the engine's "RRGGBBAA" text of the colour.
  Color(const Engine::Color& c);  // NOLINT: implicit
  // Each channel byte / 255; hex empty.
  Color(const Engine::Color32& c);  // NOLINT: implicit
  operator Vector4() const { return {r, g, b, a}; }
  // Each channel (byte)(clamp01(c) * 255), truncated; hex empty.
  operator Color32() const;
  // A parsable hex wins over the channels.
  operator Engine::Color() const;
  // As the engine colour, then clamp01 * 255 rounded half to even.
  operator Engine::Color32() const;

  static Color red() { return {1, 0, 0, 1}; }
  static Color green() { return {0, 1, 0, 1}; }
  static Color blue() { return {0, 0, 1, 1}; }
  static Color white() { return {1, 1, 1, 1}; }
  static Color black() { return {0, 0, 0, 1}; }
  static Color yellow() { return {1, 0.92156863f, 0.015686275f, 1}; }
  static Color cyan() { return {0, 1, 1, 1}; }
  static Color magenta() { return {1, 0, 1, 1}; }
  static Color gray() { return {0.5f, 0.5f, 0.5f, 1}; }
  static Color grey() { return {0.5f, 0.5f, 0.5f, 1}; }
  static Color clear() { return {0, 0, 0, 0}; }

  float operator[](int index) const;
  float& operator[](int index);

  static Color Lerp(const Color& a, const Color& b, float t);
  static Color LerpUnclamped(const Color& a, const Color& b, float t);
  Color RGBMultiplied(float multiplier) const { return {r * multiplier, g * multiplier, b * multiplier, a}; }
  Color RGBMultiplied(const Color& multiplier) const {
    return {r * multiplier.r, g * multiplier.g, b * multiplier.b, a};
  }
  Color AlphaMultiplied(float multiplier) const { return {r, g, b, a * multiplier}; }
  float grayscale() const { return 0.299f * r + 0.587f * g + 0.114f * b; }
  float maxColorComponent() const;

  static void RGBToHSV(const Color& rgbColor, float& H, float& S, float& V);
  static Color HSVToRGB(float H, float S, float V) { return HSVToRGB(H, S, V, true); }
  static Color HSVToRGB(float H, float S, float V, bool hdr);

  // Exact per channel, NaN equal to NaN.
  bool Equals(const Color& o) const {
    return FloatEquals(r, o.r) && FloatEquals(g, o.g) && FloatEquals(b, o.b) && FloatEquals(a, o.a);
  }
  int32_t GetHashCode() const;
  std::string ToString() const;
  std::string ToString(std::string_view format) const;
};

#define BRENNICK_COLOR_OP(op)                                                \
  inline Color operator op(const Color& x, const Color& y) {                 \
    return {x.r op y.r, x.g op y.g, x.b op y.b, x.a op y.a};                 \
  }                                                                          \
  inline Color operator op(const Color& x, const Engine::Color& y) {         \
    return {x.r op y.r, x.g op y.g, x.b op y.b, x.a op y.a};                 \
  }                                                                          \
  inline Engine::Color operator op(const Engine::Color& x, const Color& y) { \
    return {x.r op y.r, x.g op y.g, x.b op y.b, x.a op y.a};                 \
  }
BRENNICK_COLOR_OP(+)
BRENNICK_COLOR_OP(-)
BRENNICK_COLOR_OP(*)
#undef BRENNICK_COLOR_OP
inline Color operator/(const Color& x, const Engine::Color& y) { return {x.r / y.r, x.g / y.g, x.b / y.b, x.a / y.a}; }
inline Engine::Color operator/(const Engine::Color& x, const Color& y) {
  return {x.r / y.r, x.g / y.g, x.b / y.b, x.a / y.a};
}
inline Color operator*(const Color& c, float f) { return {c.r * f, c.g * f, c.b * f, c.a * f}; }
inline Color operator*(float f, const Color& c) { return {c.r * f, c.g * f, c.b * f, c.a * f}; }
inline Color operator/(const Color& c, float f) { return {c.r / f, c.g / f, c.b / f, c.a / f}; }

// Exact over the four channels (hex ignored).
inline bool operator==(const Color& x, const Color& y) { return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a; }
inline bool operator!=(const Color& x, const Color& y) { return !(x == y); }
inline bool operator==(const Color& x, const Engine::Color& y) {
  return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a;
}
inline bool operator==(const Engine::Color& x, const Color& y) { return y == x; }
inline bool operator!=(const Color& x, const Engine::Color& y) { return !(x == y); }
inline bool operator!=(const Engine::Color& x, const Color& y) { return !(y == x); }

}  // namespace Net

template <>
struct std::hash<Net::Color> {
  size_t operator()(const Net::Color& c) const noexcept { return static_cast<uint32_t>(c.GetHashCode()); }
};
template <>
struct std::equal_to<Net::Color> {
  bool operator()(const Net::Color& a, const Net::Color& b) const noexcept { return a.Equals(b); }
};
