/*
 * Converts the float colour to and from the byte colour and the engine's colour types, and
 * implements indexing, interpolation, HSV conversion, hashing and text. Stored hex text matters
 * only on the way to the engine; the arithmetic here reads the four channels and returns colours
 * with an empty hex.
 */
#include "runtime/math/color.h"

#include "platform/core/errors.h"
#include "runtime/math/math_text.h"
#include "runtime/math/mathf.h"

namespace Net {

Color::Color(const Color32& c) : r(c.r / 255.0f), g(c.g / 255.0f), b(c.b / 255.0f), a(c.a / 255.0f) {}
Color::Color(const Engine::Color& c) : r(c.r), g(c.g), b(c.b), a(c.a), hex(MathEngine::HexRGBA(c)) {}
Color::Color(const Engine::Color32& c) : r(c.r / 255.0f), g(c.g / 255.0f), b(c.b / 255.0f), a(c.a / 255.0f) {}

Color::operator Color32() const {
  // Truncates, so 0.5 becomes 127 (from 127.5), while the engine conversion below rounds the same
  // value to 128.
  auto t = [](float c) { return static_cast<uint8_t>(Mathf::Clamp01(c) * 255.0f); };
  return {t(r), t(g), t(b), t(a)};
}

Color::operator Engine::Color() const {
  if (!hex.empty()) {
    // The text is stored without "#", which the parser is given here. Text that does not parse
    // falls through to the channels.
    if (auto parsed = MathEngine::ParseHex("#" + hex)) return parsed->color;
  }
  return {r, g, b, a};
}

Color::operator Engine::Color32() const { return Engine::Color32::FromColor(static_cast<Engine::Color>(*this)); }

float& Color::operator[](int index) {
  switch (index) {
    case 0:
      return r;
    case 1:
      return g;
    case 2:
      return b;
    case 3:
      return a;
  }
  throw IndexOutOfRangeError("Invalid Color index!");
}
// The same lookup; nothing is written through the reference.
float Color::operator[](int index) const { return const_cast<Color&>(*this)[index]; }

Color Color::Lerp(const Color& a, const Color& b, float t) { return LerpUnclamped(a, b, Mathf::Clamp01(t)); }
// t outside 0..1 extrapolates: from 0.2 to 0.4 with t = 2 gives 0.6.
Color Color::LerpUnclamped(const Color& x, const Color& y, float t) {
  return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
}
float Color::maxColorComponent() const { return Mathf::Max(Mathf::Max(r, g), b); }

void Color::RGBToHSV(const Color& c, float& H, float& S, float& V) {
  float dominant, first, second, offset;
  // Picks the largest channel and the hue offset of its sector, in sixths of the circle. The
  // comparisons are strict, so on a tie red wins over both others and green over blue.
  if (c.b > c.g && c.b > c.r) {
    dominant = c.b, offset = 4, first = c.r, second = c.g;
  } else if (c.g > c.r) {
    dominant = c.g, offset = 2, first = c.b, second = c.r;
  } else {
    dominant = c.r, offset = 0, first = c.g, second = c.b;
  }
  V = dominant;
  // Black leaves early, before the division by V.
  if (V == 0.0f) {
    H = S = 0.0f;
    return;
  }
  float delta = V - (first > second ? second : first);
  float h;
  // With delta 0 all channels are equal, so first - second is 0 and the hue comes out as 0 without
  // dividing by delta.
  if (delta == 0.0f) {
    S = 0.0f;
    h = first - second;
  } else {
    S = delta / V;
    h = (first - second) / delta;
  }
  H = (h + offset) / 6.0f;
  // Reds that lean to blue come out negative: (1, 0, 0.5) gives -0.5 / 6, about -0.083, which
  // wraps to about 0.917.
  if (H < 0.0f) H += 1.0f;
}

Color Color::HSVToRGB(float H, float S, float V, bool hdr) {
  Color c(V, V, V, 1);
  if (S == 0.0f) return c;
  if (V == 0.0f) return {0, 0, 0, 1};
  float h6 = H * 6.0f;
  // i is the sector and f the position inside it. H = 0.25 with S = V = 1 gives h6 = 1.5, i = 1, f
  // = 0.5, q = 0.5 and p = 0, so the result is (0.5, 1, 0).
  int i = static_cast<int>(Mathf::Floor(h6));
  float f = h6 - static_cast<float>(i);
  float p = V * (1.0f - S);
  float q = V * (1.0f - f * S);
  float t = V * (1.0f - (1.0f - f) * S);
  switch (i) {
    case 0:
    // H = 1 lands here with f = 0, which makes t equal p and gives the same colour as H = 0.
    case 6:
      c = {V, t, p, 1};
      break;
    case 1:
      c = {q, V, p, 1};
      break;
    case 2:
      c = {p, V, t, 1};
      break;
    case 3:
      c = {p, q, V, 1};
      break;
    case 4:
      c = {t, p, V, 1};
      break;
    case 5:
    // A hue slightly below 0 floors to -1 and wraps into the last sector.
    case -1:
      c = {V, p, q, 1};
      break;
    default:
      c = {0, 0, 0, 1};
      break;
  }
  if (!hdr) {
    c.r = Mathf::Clamp01(c.r);
    c.g = Mathf::Clamp01(c.g);
    c.b = Mathf::Clamp01(c.b);
  }
  return c;
}

int32_t Color::GetHashCode() const {
  // The channels are shifted differently so that the hash depends on their order.
  return FloatHash(r) ^ HashShl(FloatHash(g), 2) ^ HashSar(FloatHash(b), 2) ^ HashSar(FloatHash(a), 1);
}
std::string Color::ToString() const { return ToString("F3"); }
std::string Color::ToString(std::string_view format) const {
  return MathText::Compose("RGBA({0}, {1}, {2}, {3})", {MathText::Number(r, format), MathText::Number(g, format),
                                                        MathText::Number(b, format), MathText::Number(a, format)});
}

}  // namespace Net
