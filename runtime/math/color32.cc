/*
 * Converts the byte colour to and from the engine's colour types and interpolates it. Both
 * conversions to the engine ask FromHex first and use the byte channels only when it yields
 * nothing.
 */
#include "runtime/math/color32.h"

#include "runtime/math/math_text.h"
#include "runtime/math/mathf.h"

namespace Net {
namespace {

uint8_t Truncate01(float c) { return static_cast<uint8_t>(Mathf::Clamp01(c) * 255.0f); }

// Truncation toward zero to a 32-bit integer (saturating, NaN 0), low 8 bits.
uint8_t LowByte(float v) {
  // Casting a float that is out of range or NaN to an integer is undefined in C++, so those cases
  // are settled before the cast.
  int32_t i;
  if (v != v)
    i = 0;
  else if (v >= 2147483648.0f)
    i = INT32_MAX;
  else if (v < -2147483648.0f)
    i = INT32_MIN;
  else
    i = static_cast<int32_t>(v);
  // Wraps instead of clamping: 300 becomes 44 and -1 becomes 255.
  return static_cast<uint8_t>(static_cast<uint32_t>(i) & 0xFFu);
}

// The parsed hex text, with this colour's own alpha when the text has none.
std::optional<Engine::Color> FromHex(const Color32& c) {
  if (c.hex.empty()) return std::nullopt;
  auto parsed = MathEngine::ParseHex("#" + c.hex);
  if (!parsed) return std::nullopt;
  Engine::Color color = parsed->color;
  // Parsed text without alpha cannot supply one, so the byte channel does.
  if (!parsed->hasAlpha) color.a = c.a / 255.0f;
  return color;
}

}  // namespace

Color32::Color32(const Engine::Color32& c) : r(c.r), g(c.g), b(c.b), a(c.a), hex(MathEngine::HexRGB(c)) {}

// Leaves hex empty, so a later conversion back to the engine uses the truncated bytes.
Color32::Color32(const Engine::Color& c)
    : r(Truncate01(c.r)), g(Truncate01(c.g)), b(Truncate01(c.b)), a(Truncate01(c.a)) {}

Color32::operator Engine::Color32() const {
  if (auto color = FromHex(*this)) {
    Engine::Color32 out = Engine::Color32::FromColor(*color);
    return out;
  }
  return {r, g, b, a};
}

Color32::operator Engine::Color() const {
  if (auto color = FromHex(*this)) return *color;
  return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
}

Color32 Color32::Lerp(const Color32& a, const Color32& b, float t) { return LerpUnclamped(a, b, Mathf::Clamp01(t)); }

Color32 Color32::LerpUnclamped(const Color32& a, const Color32& b, float t) {
  // y - x is computed as int, so a falling channel works: 200 to 100 at t = 0.5 gives 150. Results
  // past the byte range wrap in LowByte: 100 to 200 at t = 2 gives 300, stored as 44.
  auto ch = [t](uint8_t x, uint8_t y) { return LowByte(static_cast<float>(x) + static_cast<float>(y - x) * t); };
  return {ch(a.r, b.r), ch(a.g, b.g), ch(a.b, b.b), ch(a.a, b.a)};
}

std::string Color32::ToString() const { return ToString({}); }
std::string Color32::ToString(std::string_view format) const {
  return MathText::Compose("RGBA({0}, {1}, {2}, {3})", {MathText::Number(r, format), MathText::Number(g, format),
                                                        MathText::Number(b, format), MathText::Number(a, format)});
}

}  // namespace Net
