/*
 * Does the arithmetic for vectors, quaternions and colours, with no state kept between calls. The
 * interpolations first limit t to 0 to 1, and the quaternion ones then blend with Scaled and Sum
 * and bring the result back to unit length. Colours cross between floats and bytes in Color32,
 * which both the hex writer for float colours and the parser use.
 */
#include "platform/engine/value_types.h"

#include <algorithm>
#include <cmath>

namespace Engine {

namespace {

constexpr double kPi = 3.14159265358979323846;

float Clamp01(float t) {
  // NaN stays NaN; the comparisons below are false for it.
  if (t < 0.0f) return 0.0f;
  if (t > 1.0f) return 1.0f;
  return t;
}

// NaN becomes 0 before the clamp, which would let it through to a cast with an undefined result.
// In the default rounding mode ties go to the even number: 0.5 gives 127.5 and then 128.
uint8_t ChannelToByte(float c) {
  return static_cast<uint8_t>(std::nearbyint(std::clamp(std::isnan(c) ? 0.0f : c, 0.0f, 1.0f) * 255.0f));
}

constexpr char kHexDigits[] = "0123456789ABCDEF";

void AppendHexByte(std::string& out, uint8_t v) {
  out.push_back(kHexDigits[v >> 4]);
  out.push_back(kHexDigits[v & 0x0F]);
}

// Returns -1 for anything but a hex digit, which ParseHexColor uses to reject the text.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

Quaternion Scaled(Quaternion q, float s) { return {q.x * s, q.y * s, q.z * s, q.w * s}; }
Quaternion Sum(Quaternion a, Quaternion b) { return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w}; }

}  // namespace

Vector2 Vector2::Lerp(Vector2 a, Vector2 b, float t) {
  t = Clamp01(t);
  return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}

Vector3 Vector3::Lerp(Vector3 a, Vector3 b, float t) {
  t = Clamp01(t);
  return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
}

Vector4 Vector4::Lerp(Vector4 a, Vector4 b, float t) {
  t = Clamp01(t);
  return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t};
}

// Angles are in degrees. Applied to a vector, the result turns about Z first, then X, then Y.
// Euler(0, 90, 0) has a half angle of 45 degrees and gives about (0, 0.7071, 0, 0.7071).
Quaternion Quaternion::Euler(float x, float y, float z) {
  auto half = [](float degrees, double& s, double& c) {
    double h = static_cast<double>(degrees) * kPi / 180.0 / 2.0;
    s = std::sin(h);
    c = std::cos(h);
  };
  double sx, cx, sy, cy, sz, cz;
  half(x, sx, cx);
  half(y, sy, cy);
  half(z, sz, cz);
  Quaternion qx(static_cast<float>(sx), 0.0f, 0.0f, static_cast<float>(cx));
  Quaternion qy(0.0f, static_cast<float>(sy), 0.0f, static_cast<float>(cy));
  Quaternion qz(0.0f, 0.0f, static_cast<float>(sz), static_cast<float>(cz));
  return (qy * qx) * qz;
}

// The product applies r first and then l, so swapping the operands generally changes the rotation.
Quaternion operator*(Quaternion l, Quaternion r) {
  return {l.w * r.x + l.x * r.w + l.y * r.z - l.z * r.y, l.w * r.y + l.y * r.w + l.z * r.x - l.x * r.z,
          l.w * r.z + l.z * r.w + l.x * r.y - l.y * r.x, l.w * r.w - l.x * r.x - l.y * r.y - l.z * r.z};
}

// Expects a unit quaternion, as nothing is normalised here. With (0, 0.7071, 0, 0.7071) and the
// vector (0, 0, 1), m02 is 2 * 0.5 = 1, m12 and m22 are 0, and the result is (1, 0, 0).
Vector3 operator*(Quaternion q, Vector3 v) {
  // Rotation matrix of q, rows times the column vector.
  float m00 = 1.0f - 2.0f * (q.y * q.y + q.z * q.z);
  float m01 = 2.0f * (q.x * q.y - q.z * q.w);
  float m02 = 2.0f * (q.x * q.z + q.y * q.w);
  float m10 = 2.0f * (q.x * q.y + q.z * q.w);
  float m11 = 1.0f - 2.0f * (q.x * q.x + q.z * q.z);
  float m12 = 2.0f * (q.y * q.z - q.x * q.w);
  float m20 = 2.0f * (q.x * q.z - q.y * q.w);
  float m21 = 2.0f * (q.y * q.z + q.x * q.w);
  float m22 = 1.0f - 2.0f * (q.x * q.x + q.y * q.y);
  return {m00 * v.x + m01 * v.y + m02 * v.z, m10 * v.x + m11 * v.y + m12 * v.z, m20 * v.x + m21 * v.y + m22 * v.z};
}

Quaternion Quaternion::Inverse(Quaternion q) {
  // Dividing by the squared length makes this a true inverse for quaternions that are not of unit
  // length; q must not be zero.
  float k = 1.0f / Dot(q, q);
  return {-q.x * k, -q.y * k, -q.z * k, q.w * k};
}

Quaternion Quaternion::Normalize(Quaternion q) {
  float m = std::sqrt(Dot(q, q));
  // The negated comparison also catches a NaN length, which m < 0.00001f would let pass. Too short
  // or infinite lengths give the identity as well.
  if (!(m >= 0.00001f) || !std::isfinite(m)) return Identity();
  return {q.x / m, q.y / m, q.z / m, q.w / m};
}

Quaternion Quaternion::Slerp(Quaternion a, Quaternion b, float t) {
  t = Clamp01(t);
  float d = Dot(a, b);
  // q and -q are the same rotation. Flipping b when the dot product is negative takes the shorter
  // way round.
  if (d < 0.0f) {
    b = {-b.x, -b.y, -b.z, -b.w};
    d = -d;
  }
  float s1, s2;
  // Nearly equal rotations make sin_theta almost zero, so plain linear weights replace the
  // division.
  if (d > 0.999999f) {
    s1 = 1.0f - t;
    s2 = t;
  } else {
    double theta = std::acos(static_cast<double>(std::min(d, 1.0f)));
    double sin_theta = std::sin(theta);
    // For a dot product of 0 and t = 0.5, theta is 90 degrees and both weights are sin(45) / 1,
    // about 0.7071.
    s1 = static_cast<float>(std::sin((1.0 - t) * theta) / sin_theta);
    s2 = static_cast<float>(std::sin(t * theta) / sin_theta);
  }
  return Normalize(Sum(Scaled(a, s1), Scaled(b, s2)));
}

Quaternion Quaternion::Lerp(Quaternion a, Quaternion b, float t) {
  t = Clamp01(t);
  // A negative weight does the same as flipping b in Slerp.
  float s2 = Dot(a, b) >= 0.0f ? t : -t;
  return Normalize(Sum(Scaled(a, 1.0f - t), Scaled(b, s2)));
}

Color32 Color32::FromColor(Color c) {
  return {ChannelToByte(c.r), ChannelToByte(c.g), ChannelToByte(c.b), ChannelToByte(c.a)};
}

Color Color32::ToColor() const { return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f}; }

// Writes no leading '#', which ParseHexColor requires. (1, 0.5, 0, 1) gives "FF8000FF".
std::string ColorToHexRGBA(Color c) {
  Color32 b = Color32::FromColor(c);
  std::string out;
  out.reserve(8);
  AppendHexByte(out, b.r);
  AppendHexByte(out, b.g);
  AppendHexByte(out, b.b);
  AppendHexByte(out, b.a);
  return out;
}

// Alpha is left out of the text.
std::string Color32ToHexRGB(Color32 c) {
  std::string out;
  out.reserve(6);
  AppendHexByte(out, c.r);
  AppendHexByte(out, c.g);
  AppendHexByte(out, c.b);
  return out;
}

std::optional<ParsedColor> ParseHexColor(std::string_view text) {
  if (text.empty() || text[0] != '#') return std::nullopt;
  std::string_view digits = text.substr(1);
  size_t n = digits.size();
  if (n != 3 && n != 4 && n != 6 && n != 8) return std::nullopt;
  // Eight is the largest length accepted above, so the array cannot overrun.
  int values[8];
  for (size_t i = 0; i < n; ++i) {
    values[i] = HexValue(digits[i]);
    if (values[i] < 0) return std::nullopt;
  }
  // Alpha starts at 255, so text without alpha digits gives an opaque colour.
  uint8_t ch[4] = {0, 0, 0, 255};
  bool short_form = n <= 4;
  size_t channels = short_form ? n : n / 2;
  for (size_t i = 0; i < channels; ++i) {
    // Times 17 doubles a digit, as d * 16 + d: 8 becomes 0x88 = 136 and F becomes 255. In the long
    // form the pair "80" gives 8 * 16 + 0 = 128.
    ch[i] = short_form ? static_cast<uint8_t>(values[i] * 17)
                       : static_cast<uint8_t>(values[2 * i] * 16 + values[2 * i + 1]);
  }
  ParsedColor out;
  out.color = Color32(ch[0], ch[1], ch[2], ch[3]).ToColor();
  // Lets a caller tell a written alpha of FF from the default.
  out.hasAlpha = channels == 4;
  return out;
}

}  // namespace Engine
