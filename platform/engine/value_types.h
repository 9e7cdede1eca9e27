#pragma once
// The engine's own value types: vectors, rotation, rectangles and colours.
// Distinct from the framework's Net:: math types (runtime/math converts
// between them, field for field). Standard-layout, fields in declaration
// order. The floating types define no == on purpose: the engine/framework
// comparisons with their thresholds live in runtime/math.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Engine {

struct Vector2 {
  float x = 0.0f;
  float y = 0.0f;

  constexpr Vector2() = default;
  constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}

  static constexpr Vector2 Zero() { return {0.0f, 0.0f}; }
  static constexpr Vector2 One() { return {1.0f, 1.0f}; }

  // a + (b - a) * t, t clamped to [0, 1].
  static Vector2 Lerp(Vector2 a, Vector2 b, float t);
};

struct Vector3 {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;

  constexpr Vector3() = default;
  constexpr Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

  static constexpr Vector3 Zero() { return {0.0f, 0.0f, 0.0f}; }
  static constexpr Vector3 One() { return {1.0f, 1.0f, 1.0f}; }
  static constexpr Vector3 Forward() { return {0.0f, 0.0f, 1.0f}; }

  // a + (b - a) * t, t clamped to [0, 1].
  static Vector3 Lerp(Vector3 a, Vector3 b, float t);
  // Component-wise product.
  static constexpr Vector3 Scale(Vector3 a, Vector3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
  static constexpr float Dot(Vector3 a, Vector3 b) { return (a.x * b.x + a.y * b.y) + a.z * b.z; }
  float SqrMagnitude() const { return Dot(*this, *this); }
};

struct Vector4 {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float w = 0.0f;

  constexpr Vector4() = default;
  constexpr Vector4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

  static constexpr Vector4 Zero() { return {0.0f, 0.0f, 0.0f, 0.0f}; }
  static constexpr Vector4 One() { return {1.0f, 1.0f, 1.0f, 1.0f}; }

  // a + (b - a) * t, t clamped to [0, 1].
  static Vector4 Lerp(Vector4 a, Vector4 b, float t);
};

constexpr Vector2 operator+(Vector2 a, Vector2 b) { return {a.x + b.x, a.y + b.y}; }
constexpr Vector2 operator-(Vector2 a, Vector2 b) { return {a.x - b.x, a.y - b.y}; }
constexpr Vector2 operator-(Vector2 a) { return {-a.x, -a.y}; }
constexpr Vector2 operator*(Vector2 a, float s) { return {a.x * s, a.y * s}; }
constexpr Vector2 operator*(float s, Vector2 a) { return {a.x * s, a.y * s}; }
constexpr Vector2 operator/(Vector2 a, float s) { return {a.x / s, a.y / s}; }

constexpr Vector3 operator+(Vector3 a, Vector3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
constexpr Vector3 operator-(Vector3 a, Vector3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
constexpr Vector3 operator-(Vector3 a) { return {-a.x, -a.y, -a.z}; }
constexpr Vector3 operator*(Vector3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
constexpr Vector3 operator*(float s, Vector3 a) { return {a.x * s, a.y * s, a.z * s}; }
constexpr Vector3 operator/(Vector3 a, float s) { return {a.x / s, a.y / s, a.z / s}; }

constexpr Vector4 operator+(Vector4 a, Vector4 b) { return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w}; }
constexpr Vector4 operator-(Vector4 a, Vector4 b) { return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w}; }
constexpr Vector4 operator-(Vector4 a) { return {-a.x, -a.y, -a.z, -a.w}; }
constexpr Vector4 operator*(Vector4 a, float s) { return {a.x * s, a.y * s, a.z * s, a.w * s}; }
constexpr Vector4 operator*(float s, Vector4 a) { return {a.x * s, a.y * s, a.z * s, a.w * s}; }
constexpr Vector4 operator/(Vector4 a, float s) { return {a.x / s, a.y / s, a.z / s, a.w / s}; }

// A rotation: (x, y, z) the vector part, w the scalar part.
struct Quaternion {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float w = 0.0f;

  constexpr Quaternion() = default;
  constexpr Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

  static constexpr Quaternion Identity() { return {0.0f, 0.0f, 0.0f, 1.0f}; }

  // Degrees. The result turns a vector about Z first, then X, then Y:
  // (qy * qx) * qz, half-angle sines and cosines in double.
  static Quaternion Euler(float x, float y, float z);
  static Quaternion Euler(Vector3 angles) { return Euler(angles.x, angles.y, angles.z); }

  static constexpr float Dot(Quaternion a, Quaternion b) { return ((a.x * b.x + a.y * b.y) + a.z * b.z) + a.w * b.w; }
  // Conjugate over the squared length.
  static Quaternion Inverse(Quaternion q);
  // q / |q|; identity when |q| is below 1e-5 or not finite.
  static Quaternion Normalize(Quaternion q);
  Quaternion Normalized() const { return Normalize(*this); }

  // Spherical interpolation along the shorter arc; t clamped to [0, 1],
  // result normalised.
  static Quaternion Slerp(Quaternion a, Quaternion b, float t);
  // Linear blend along the shorter arc; t clamped to [0, 1], result
  // normalised.
  static Quaternion Lerp(Quaternion a, Quaternion b, float t);
};

// Hamilton product: rhs is applied first.
Quaternion operator*(Quaternion lhs, Quaternion rhs);
// The point turned by the rotation matrix of q (q used as is).
Vector3 operator*(Quaternion q, Vector3 v);

// x, y: the top-left corner; width and height may be negative.
struct Rect {
  float x = 0.0f;
  float y = 0.0f;
  float width = 0.0f;
  float height = 0.0f;

  constexpr Rect() = default;
  constexpr Rect(float x_, float y_, float w_, float h_) : x(x_), y(y_), width(w_), height(h_) {}
};

// Channels nominally 0..1, not clamped.
struct Color {
  float r = 0.0f;
  float g = 0.0f;
  float b = 0.0f;
  float a = 0.0f;

  constexpr Color() = default;
  constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}
};

struct Color32 {
  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;
  uint8_t a = 0;

  constexpr Color32() = default;
  constexpr Color32(uint8_t r_, uint8_t g_, uint8_t b_, uint8_t a_) : r(r_), g(g_), b(b_), a(a_) {}
  friend constexpr bool operator==(Color32, Color32) = default;

  // Each channel clamp(c, 0, 1) * 255, rounded half to even.
  static Color32 FromColor(Color c);
  // Each channel byte / 255.
  Color ToColor() const;
};

struct Vector2Int {
  int32_t x = 0;
  int32_t y = 0;

  constexpr Vector2Int() = default;
  constexpr Vector2Int(int32_t x_, int32_t y_) : x(x_), y(y_) {}
  friend constexpr bool operator==(Vector2Int, Vector2Int) = default;
};

struct Vector3Int {
  int32_t x = 0;
  int32_t y = 0;
  int32_t z = 0;

  constexpr Vector3Int() = default;
  constexpr Vector3Int(int32_t x_, int32_t y_, int32_t z_) : x(x_), y(y_), z(z_) {}
  friend constexpr bool operator==(Vector3Int, Vector3Int) = default;
};

struct RectInt {
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;

  constexpr RectInt() = default;
  constexpr RectInt(int32_t x_, int32_t y_, int32_t w_, int32_t h_) : x(x_), y(y_), width(w_), height(h_) {}
  friend constexpr bool operator==(RectInt, RectInt) = default;
};

// Padding on four sides. A class: held by std::shared_ptr, a null one is
// distinct from an all-zero one.
class RectOffset {
 public:
  int32_t left = 0;
  int32_t right = 0;
  int32_t top = 0;
  int32_t bottom = 0;

  RectOffset() = default;
  RectOffset(int32_t left_, int32_t right_, int32_t top_, int32_t bottom_)
      : left(left_), right(right_), top(top_), bottom(bottom_) {}
};

static_assert(sizeof(Vector2) == 8 && sizeof(Vector3) == 12 && sizeof(Vector4) == 16);
static_assert(sizeof(Quaternion) == 16 && sizeof(Rect) == 16 && sizeof(Color) == 16);
static_assert(sizeof(Color32) == 4 && sizeof(Vector2Int) == 8 && sizeof(Vector3Int) == 12);
static_assert(sizeof(RectInt) == 16);

// Colour hexadecimal texts.
// Upper-case "RRGGBBAA"; each channel clamp(c, 0, 1) * 255 rounded half to even.
std::string ColorToHexRGBA(Color c);
// Upper-case "RRGGBB" of the bytes; alpha is not written.
std::string Color32ToHexRGB(Color32 c);

struct ParsedColor {
  Color color;            // channels byte / 255
  bool hasAlpha = false;  // the text gave alpha; otherwise alpha is 1
};
// Parses "#" followed by 3 (RGB), 4 (RGBA), 6 (RRGGBB) or 8 (RRGGBBAA) hex
// digits of either case; a short digit stands for itself twice. Anything
// else gives nullopt.
std::optional<ParsedColor> ParseHexColor(std::string_view text);

}  // namespace Engine
