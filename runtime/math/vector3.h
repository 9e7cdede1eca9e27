#pragma once
// Three-component float vector of the framework.
//
// Equality: `==` between two framework vectors is (dx*dx + dy*dy) + dz*dz in
// float below 0.03 (coarse: vectors about 0.17 apart compare equal); with the
// engine's vector the bound is kEpsilon * kEpsilon formed in float. `==` is
// neither transitive nor consistent with Equals: hashed containers use Equals
// and std::hash, never `==`.

#include <bit>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "runtime/math/engine_bridge.h"
#include "runtime/math/float_bits.h"
#include "runtime/math/mathf.h"
#include "runtime/math/vector2.h"

namespace Net {

struct Vector4;

struct Vector3 {
  float x = 0;
  float y = 0;
  float z = 0;

  static constexpr float kEpsilon = 0.00001f;
  static constexpr float kEpsilonNormalSqrt = 1e-15f;
  static constexpr float epsilon = 0.00001f;
  static constexpr float k1OverSqrt2 = 0.70710677f;

  constexpr Vector3() = default;
  constexpr Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
  constexpr Vector3(float x_, float y_) : x(x_), y(y_) {}
  constexpr explicit Vector3(float value) : x(value), y(value), z(value) {}
  constexpr Vector3(const Vector2& value, float z_) : x(value.x), y(value.y), z(z_) {}
  Vector3(const Engine::Vector3& v) : Vector3(std::bit_cast<Vector3>(v)) {}  // NOLINT: implicit
  operator Engine::Vector3() const { return std::bit_cast<Engine::Vector3>(*this); }
  operator Vector2() const { return {x, y}; }
  operator Vector4() const;  // w = 0

  void Set(float newX, float newY, float newZ) {
    x = newX;
    y = newY;
    z = newZ;
  }
  float operator[](int index) const;
  float& operator[](int index);

  static Vector3 zero() { return {0, 0, 0}; }
  static Vector3 one() { return {1, 1, 1}; }
  static Vector3 up() { return {0, 1, 0}; }
  static Vector3 down() { return {0, -1, 0}; }
  static Vector3 left() { return {-1, 0, 0}; }
  static Vector3 right() { return {1, 0, 0}; }
  static Vector3 forward() { return {0, 0, 1}; }
  static Vector3 back() { return {0, 0, -1}; }
  static Vector3 fwd() { return {0, 0, 1}; }
  static Vector3 positiveInfinity() { return Vector3(Mathf::Infinity); }
  static Vector3 negativeInfinity() { return Vector3(Mathf::NegativeInfinity); }

  // Value family (single precision).
  float magnitude() const { return Mathf::Sqrt(x * x + y * y + z * z); }
  float sqrMagnitude() const { return x * x + y * y + z * z; }
  static float Magnitude(const Vector3& v) { return v.magnitude(); }
  static float SqrMagnitude(const Vector3& v) { return v.sqrMagnitude(); }
  static float magnitudeStatic(const Vector3& v) { return v.magnitude(); }
  Vector3 normalized() const { return Normalize(*this); }
  void Normalize() { *this = Normalize(*this); }
  static Vector3 Normalize(const Vector3& value);
  void Scale(const Vector3& scale) {
    x *= scale.x;
    y *= scale.y;
    z *= scale.z;
  }
  static Vector3 Scale(const Vector3& a, const Vector3& b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
  static float Dot(const Vector3& l, const Vector3& r) { return l.x * r.x + l.y * r.y + l.z * r.z; }
  static Vector3 Cross(const Vector3& l, const Vector3& r) {
    return {l.y * r.z - l.z * r.y, l.z * r.x - l.x * r.z, l.x * r.y - l.y * r.x};
  }
  static float Distance(const Vector3& a, const Vector3& b);
  static Vector3 Min(const Vector3& lhs, const Vector3& rhs);
  static Vector3 Max(const Vector3& lhs, const Vector3& rhs);
  static Vector3 Lerp(const Vector3& a, const Vector3& b, float t);
  static Vector3 LerpUnclamped(const Vector3& a, const Vector3& b, float t);
  static Vector3 MoveTowards(const Vector3& current, const Vector3& target, float maxDistanceDelta);
  static Vector3 Reflect(const Vector3& inDirection, const Vector3& inNormal);
  static Vector3 Project(const Vector3& vector, const Vector3& onNormal);
  static Vector3 ProjectOnPlane(const Vector3& vector, const Vector3& planeNormal);
  static Vector3 Exclude(const Vector3& excludeThis, const Vector3& fromThat);
  static float Angle(const Vector3& from, const Vector3& to);
  static float SignedAngle(const Vector3& from, const Vector3& to, const Vector3& axis);
  // Radians.
  static float AngleBetween(const Vector3& from, const Vector3& to);
  static Vector3 ClampMagnitude(const Vector3& vector, float maxLength);
  static Vector3 orthoNormalVectorFast(const Vector3& n);
  static void OrthoNormalize(Vector3& normal, Vector3& tangent);
  static void OrthoNormalize(Vector3& normal, Vector3& tangent, Vector3& binormal);
  static Vector3 SmoothDamp(const Vector3& current, const Vector3& target, Vector3& currentVelocity, float smoothTime);
  static Vector3 SmoothDamp(const Vector3& current, const Vector3& target, Vector3& currentVelocity, float smoothTime,
                            float maxSpeed);
  static Vector3 SmoothDamp(const Vector3& current, const Vector3& target, Vector3& currentVelocity, float smoothTime,
                            float maxSpeed, float deltaTime);

  // Reference family: operands by reference; lengths, dots and weights in
  // double precision, rounded once.
  static Vector3 Add(const Vector3& a, const Vector3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
  static void Add(const Vector3& a, const Vector3& b, Vector3& result) { result = Add(a, b); }
  static Vector3 Sub(const Vector3& a, const Vector3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
  static void Sub(const Vector3& a, const Vector3& b, Vector3& result) { result = Sub(a, b); }
  static Vector3 Multiply(const Vector3& a, const Vector3& b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
  static void Multiply(const Vector3& a, const Vector3& b, Vector3& result) { result = Multiply(a, b); }
  static Vector3 Multiply(const Vector3& a, float f) { return {a.x * f, a.y * f, a.z * f}; }
  static void Multiply(const Vector3& a, float f, Vector3& result) { result = Multiply(a, f); }
  static Vector3 Divide(const Vector3& a, const Vector3& b) { return {a.x / b.x, a.y / b.y, a.z / b.z}; }
  static void Divide(const Vector3& a, const Vector3& b, Vector3& result) { result = Divide(a, b); }
  static Vector3 Divide(const Vector3& a, float divider);
  static void Divide(const Vector3& a, float divider, Vector3& result) { result = Divide(a, divider); }
  static Vector3 Negate(const Vector3& v) { return {-v.x, -v.y, -v.z}; }
  static void Negate(const Vector3& v, Vector3& result) { result = Negate(v); }
  static void Dot(const Vector3& a, const Vector3& b, float& result);
  static void Cross(const Vector3& a, const Vector3& b, Vector3& result);
  static void Reflect(const Vector3& vector, const Vector3& normal, Vector3& result);
  float Length() const;
  float LengthSquared() const;
  static void Distance(const Vector3& a, const Vector3& b, float& result);
  static float DistanceSquared(const Vector3& a, const Vector3& b);
  static void DistanceSquared(const Vector3& a, const Vector3& b, float& result) { result = DistanceSquared(a, b); }
  // Squared length below 0.00001 leaves the value unchanged.
  static void Normalize(const Vector3& value, Vector3& result);
  static void Min(const Vector3& a, const Vector3& b, Vector3& result);
  static void Max(const Vector3& a, const Vector3& b, Vector3& result);
  static Vector3 Clamp(const Vector3& value1, const Vector3& min, const Vector3& max);
  static void Clamp(const Vector3& value1, const Vector3& min, const Vector3& max, Vector3& result) {
    result = Clamp(value1, min, max);
  }
  static void Lerp(const Vector3& value1, const Vector3& value2, float amount, Vector3& result);
  static Vector3 SmoothStep(const Vector3& value1, const Vector3& value2, float amount);
  static void SmoothStep(const Vector3& value1, const Vector3& value2, float amount, Vector3& result) {
    result = SmoothStep(value1, value2, amount);
  }
  static Vector3 Hermite(const Vector3& value1, const Vector3& tangent1, const Vector3& value2, const Vector3& tangent2,
                         float amount);
  static void Hermite(const Vector3& value1, const Vector3& tangent1, const Vector3& value2, const Vector3& tangent2,
                      float amount, Vector3& result) {
    result = Hermite(value1, tangent1, value2, tangent2, amount);
  }
  static void Project(const Vector3& vector, const Vector3& onNormal, Vector3& result);
  // Normalises `from` and `to` in place (value rule), then the angle in degrees.
  static void Angle(Vector3& from, Vector3& to, float& result);

  // Exact per component, NaN equal to NaN.
  bool Equals(const Vector3& o) const { return FloatEquals(x, o.x) && FloatEquals(y, o.y) && FloatEquals(z, o.z); }
  int32_t GetHashCode() const;
  std::string ToString() const;
  std::string ToString(std::string_view format) const;
};

static_assert(sizeof(Vector3) == 12 && std::is_standard_layout_v<Vector3>);
static_assert(sizeof(Engine::Vector3) == sizeof(Vector3));

inline Vector3 operator+(const Vector3& a, const Vector3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vector3 operator-(const Vector3& a, const Vector3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vector3 operator*(const Vector3& a, const Vector3& b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
inline Vector3 operator/(const Vector3& a, const Vector3& b) { return {a.x / b.x, a.y / b.y, a.z / b.z}; }
inline Vector3 operator-(const Vector3& a) { return {-a.x, -a.y, -a.z}; }
inline Vector3 operator*(const Vector3& a, float d) { return {a.x * d, a.y * d, a.z * d}; }
inline Vector3 operator*(float d, const Vector3& a) { return {a.x * d, a.y * d, a.z * d}; }
inline Vector3 operator/(const Vector3& a, float d) { return {a.x / d, a.y / d, a.z / d}; }

// Mixed with the engine's vector: the result has the left operand's type.
inline Vector3 operator+(const Vector3& a, const Engine::Vector3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vector3 operator-(const Vector3& a, const Engine::Vector3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vector3 operator*(const Vector3& a, const Engine::Vector3& b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
inline Vector3 operator/(const Vector3& a, const Engine::Vector3& b) { return {a.x / b.x, a.y / b.y, a.z / b.z}; }
inline Engine::Vector3 operator+(const Engine::Vector3& a, const Vector3& b) {
  return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline Engine::Vector3 operator-(const Engine::Vector3& a, const Vector3& b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline Engine::Vector3 operator*(const Engine::Vector3& a, const Vector3& b) {
  return {a.x * b.x, a.y * b.y, a.z * b.z};
}
inline Engine::Vector3 operator/(const Engine::Vector3& a, const Vector3& b) {
  return {a.x / b.x, a.y / b.y, a.z / b.z};
}

// Framework pair: squared distance below 0.03. With the engine's vector:
// below kEpsilon * kEpsilon. Every `!=` is the negation (NaN unequal).
bool operator==(const Vector3& a, const Vector3& b);
inline bool operator!=(const Vector3& a, const Vector3& b) { return !(a == b); }
bool operator==(const Engine::Vector3& a, const Vector3& b);
inline bool operator==(const Vector3& a, const Engine::Vector3& b) { return b == a; }
inline bool operator!=(const Engine::Vector3& a, const Vector3& b) { return !(a == b); }
inline bool operator!=(const Vector3& a, const Engine::Vector3& b) { return !(b == a); }

}  // namespace Net

// Hashed containers key on Equals, never on the tolerant `==`.
template <>
struct std::hash<Net::Vector3> {
  size_t operator()(const Net::Vector3& v) const noexcept { return static_cast<uint32_t>(v.GetHashCode()); }
};
template <>
struct std::equal_to<Net::Vector3> {
  bool operator()(const Net::Vector3& a, const Net::Vector3& b) const noexcept { return a.Equals(b); }
};
