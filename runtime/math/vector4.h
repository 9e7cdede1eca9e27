#pragma once
// Four-component float vector of the framework.
//
// Equality: `==` is a squared-distance test (below kEpsilon * kEpsilon formed
// in float) and is neither transitive nor consistent with Equals. Hashed
// containers use Equals and std::hash, never `==`.

#include <bit>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "runtime/math/engine_bridge.h"
#include "runtime/math/float_bits.h"
#include "runtime/math/mathf.h"
#include "runtime/math/vector2.h"
#include "runtime/math/vector3.h"

namespace Net {

struct Vector4 {
  float x = 0;
  float y = 0;
  float z = 0;
  float w = 0;

  static constexpr float kEpsilon = 0.00001f;

  constexpr Vector4() = default;
  constexpr Vector4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
  constexpr Vector4(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
  constexpr Vector4(float x_, float y_) : x(x_), y(y_) {}
  Vector4(const Engine::Vector4& v) : Vector4(std::bit_cast<Vector4>(v)) {}  // NOLINT: implicit
  operator Engine::Vector4() const { return std::bit_cast<Engine::Vector4>(*this); }
  operator Vector2() const { return {x, y}; }
  operator Vector3() const { return {x, y, z}; }

  void Set(float newX, float newY, float newZ, float newW) {
    x = newX;
    y = newY;
    z = newZ;
    w = newW;
  }
  float operator[](int index) const;
  float& operator[](int index);

  static Vector4 zero() { return {0, 0, 0, 0}; }
  static Vector4 one() { return {1, 1, 1, 1}; }
  static Vector4 positiveInfinity() { return {Mathf::Infinity, Mathf::Infinity, Mathf::Infinity, Mathf::Infinity}; }
  static Vector4 negativeInfinity() {
    return {Mathf::NegativeInfinity, Mathf::NegativeInfinity, Mathf::NegativeInfinity, Mathf::NegativeInfinity};
  }

  // Value family (single precision).
  float magnitude() const { return Mathf::Sqrt(Dot(*this, *this)); }
  float sqrMagnitude() const { return Dot(*this, *this); }
  float SqrMagnitude() const { return Dot(*this, *this); }
  static float Magnitude(const Vector4& v) { return v.magnitude(); }
  static float SqrMagnitude(const Vector4& v) { return v.sqrMagnitude(); }
  Vector4 normalized() const { return Normalize(*this); }
  void Normalize() { *this = Normalize(*this); }
  static Vector4 Normalize(const Vector4& a);
  void Scale(const Vector4& scale) {
    x *= scale.x;
    y *= scale.y;
    z *= scale.z;
    w *= scale.w;
  }
  static Vector4 Scale(const Vector4& a, const Vector4& b) { return {a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w}; }
  static float Dot(const Vector4& a, const Vector4& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
  static float Distance(const Vector4& a, const Vector4& b);
  static Vector4 Min(const Vector4& lhs, const Vector4& rhs);
  static Vector4 Max(const Vector4& lhs, const Vector4& rhs);
  static Vector4 Lerp(const Vector4& a, const Vector4& b, float t);
  static Vector4 LerpUnclamped(const Vector4& a, const Vector4& b, float t);
  static Vector4 MoveTowards(const Vector4& current, const Vector4& target, float maxDistanceDelta);
  // b * Dot(a, b) / Dot(b, b), no guard.
  static Vector4 Project(const Vector4& a, const Vector4& b);

  // Reference family: operands by reference; lengths, dots and weights in
  // double precision, rounded once.
  static Vector4 Add(const Vector4& a, const Vector4& b) { return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w}; }
  static void Add(const Vector4& a, const Vector4& b, Vector4& result) { result = Add(a, b); }
  static Vector4 Sub(const Vector4& a, const Vector4& b) { return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w}; }
  static void Sub(const Vector4& a, const Vector4& b, Vector4& result) { result = Sub(a, b); }
  static Vector4 Multiply(const Vector4& a, const Vector4& b) { return Scale(a, b); }
  static void Multiply(const Vector4& a, const Vector4& b, Vector4& result) { result = Multiply(a, b); }
  static Vector4 Multiply(const Vector4& a, float f) { return {a.x * f, a.y * f, a.z * f, a.w * f}; }
  static void Multiply(const Vector4& a, float f, Vector4& result) { result = Multiply(a, f); }
  static Vector4 Divide(const Vector4& a, const Vector4& b) { return {a.x / b.x, a.y / b.y, a.z / b.z, a.w / b.w}; }
  static void Divide(const Vector4& a, const Vector4& b, Vector4& result) { result = Divide(a, b); }
  static Vector4 Divide(const Vector4& a, float divider);
  static void Divide(const Vector4& a, float divider, Vector4& result) { result = Divide(a, divider); }
  static Vector4 Negate(const Vector4& v) { return {-v.x, -v.y, -v.z, -v.w}; }
  static void Negate(const Vector4& v, Vector4& result) { result = Negate(v); }
  static void Dot(const Vector4& a, const Vector4& b, float& result);
  float Length() const;
  float LengthSquared() const;
  static void Distance(const Vector4& a, const Vector4& b, float& result);
  static float DistanceSquared(const Vector4& a, const Vector4& b);
  static void DistanceSquared(const Vector4& a, const Vector4& b, float& result) { result = DistanceSquared(a, b); }
  // Squared length below 0.00001 leaves the value unchanged.
  static void Normalize(const Vector4& value, Vector4& result);
  static void Min(const Vector4& a, const Vector4& b, Vector4& result);
  static void Max(const Vector4& a, const Vector4& b, Vector4& result);
  static Vector4 Clamp(const Vector4& value1, const Vector4& min, const Vector4& max);
  static void Clamp(const Vector4& value1, const Vector4& min, const Vector4& max, Vector4& result) {
    result = Clamp(value1, min, max);
  }
  static void Lerp(const Vector4& value1, const Vector4& value2, float amount, Vector4& result);
  static Vector4 SmoothStep(const Vector4& value1, const Vector4& value2, float amount);
  static void SmoothStep(const Vector4& value1, const Vector4& value2, float amount, Vector4& result) {
    result = SmoothStep(value1, value2, amount);
  }
  static Vector4 Hermite(const Vector4& value1, const Vector4& tangent1, const Vector4& value2, const Vector4& tangent2,
                         float amount);
  static void Hermite(const Vector4& value1, const Vector4& tangent1, const Vector4& value2, const Vector4& tangent2,
                      float amount, Vector4& result) {
    result = Hermite(value1, tangent1, value2, tangent2, amount);
  }

  // Exact per component, NaN equal to NaN.
  bool Equals(const Vector4& o) const {
    return FloatEquals(x, o.x) && FloatEquals(y, o.y) && FloatEquals(z, o.z) && FloatEquals(w, o.w);
  }
  int32_t GetHashCode() const;
  std::string ToString() const;
  std::string ToString(std::string_view format) const;
};

static_assert(sizeof(Vector4) == 16 && std::is_standard_layout_v<Vector4>);
static_assert(sizeof(Engine::Vector4) == sizeof(Vector4));

inline Vector4 operator+(const Vector4& a, const Vector4& b) { return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w}; }
inline Vector4 operator-(const Vector4& a, const Vector4& b) { return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w}; }
inline Vector4 operator*(const Vector4& a, const Vector4& b) { return {a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w}; }
inline Vector4 operator/(const Vector4& a, const Vector4& b) { return {a.x / b.x, a.y / b.y, a.z / b.z, a.w / b.w}; }
inline Vector4 operator-(const Vector4& a) { return {-a.x, -a.y, -a.z, -a.w}; }
inline Vector4 operator*(const Vector4& a, float d) { return {a.x * d, a.y * d, a.z * d, a.w * d}; }
inline Vector4 operator*(float d, const Vector4& a) { return {a.x * d, a.y * d, a.z * d, a.w * d}; }
inline Vector4 operator/(const Vector4& a, float d) { return {a.x / d, a.y / d, a.z / d, a.w / d}; }

// Mixed with the engine's vector: the result has the left operand's type.
inline Vector4 operator+(const Vector4& a, const Engine::Vector4& b) {
  return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w};
}
inline Vector4 operator-(const Vector4& a, const Engine::Vector4& b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w};
}
inline Vector4 operator*(const Vector4& a, const Engine::Vector4& b) {
  return {a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w};
}
inline Vector4 operator/(const Vector4& a, const Engine::Vector4& b) {
  return {a.x / b.x, a.y / b.y, a.z / b.z, a.w / b.w};
}
inline Engine::Vector4 operator+(const Engine::Vector4& a, const Vector4& b) {
  return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w};
}
inline Engine::Vector4 operator-(const Engine::Vector4& a, const Vector4& b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w};
}
inline Engine::Vector4 operator*(const Engine::Vector4& a, const Vector4& b) {
  return {a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w};
}
inline Engine::Vector4 operator/(const Engine::Vector4& a, const Vector4& b) {
  return {a.x / b.x, a.y / b.y, a.z / b.z, a.w / b.w};
}

// Squared distance below kEpsilon * kEpsilon; `!=` is the negation (NaN unequal).
bool operator==(const Vector4& a, const Vector4& b);
inline bool operator!=(const Vector4& a, const Vector4& b) { return !(a == b); }
bool operator==(const Engine::Vector4& a, const Vector4& b);
inline bool operator==(const Vector4& a, const Engine::Vector4& b) { return b == a; }
inline bool operator!=(const Engine::Vector4& a, const Vector4& b) { return !(a == b); }
inline bool operator!=(const Vector4& a, const Engine::Vector4& b) { return !(b == a); }

}  // namespace Net

// Hashed containers key on Equals, never on the tolerant `==`.
template <>
struct std::hash<Net::Vector4> {
  size_t operator()(const Net::Vector4& v) const noexcept { return static_cast<uint32_t>(v.GetHashCode()); }
};
template <>
struct std::equal_to<Net::Vector4> {
  bool operator()(const Net::Vector4& a, const Net::Vector4& b) const noexcept { return a.Equals(b); }
};
