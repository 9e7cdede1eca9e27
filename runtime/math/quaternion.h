#pragma once
// Rotation quaternion of the framework: (x, y, z) vector part, w scalar part.
//
// Conventions: Euler(x, y, z) = (qy * qx) * qz, so a vector turns about Z
// first, then X, then Y; q1 * q2 applies q2 first; angles in degrees unless
// a name says radians.
//
// Equality: `==` between two framework quaternions is exact per component
// (NaN unequal). With the engine's quaternion it is IsEqualUsingDot (dot
// above 0.999999, no absolute value, so q and -q differ). Hashed containers
// use Equals and std::hash, never `==`.

#include <bit>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "runtime/math/engine_bridge.h"
#include "runtime/math/float_bits.h"
#include "runtime/math/vector3.h"

namespace Net {

struct Matrix4x4;

struct Quaternion {
  float x = 0;
  float y = 0;
  float z = 0;
  float w = 0;

  static constexpr float kEpsilon = 0.000001f;

  constexpr Quaternion() = default;
  constexpr Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
  // Angle in radians; the axis is not normalised.
  Quaternion(float angle, const Vector3& rkAxis);
  // Rotation whose matrix has these columns.
  Quaternion(const Vector3& xaxis, const Vector3& yaxis, const Vector3& zaxis);
  // Radians, as CreateFromYawPitchRoll.
  Quaternion(float yaw, float pitch, float roll);
  Quaternion(const Engine::Quaternion& q) : Quaternion(std::bit_cast<Quaternion>(q)) {}  // NOLINT: implicit
  operator Engine::Quaternion() const { return std::bit_cast<Engine::Quaternion>(*this); }

  void Set(float newX, float newY, float newZ, float newW) {
    x = newX;
    y = newY;
    z = newZ;
    w = newW;
  }
  float operator[](int index) const;
  float& operator[](int index);

  static Quaternion identity() { return {0, 0, 0, 1}; }
  static Quaternion zero() { return {0, 0, 0, 0}; }

  // Value family (single precision; trigonometry through Mathf).
  Vector3 eulerAngles() const;  // degrees in [0, 360]
  void eulerAngles(const Vector3& value) { *this = Euler(value); }
  static Quaternion Euler(float x, float y, float z);
  static Quaternion Euler(const Vector3& euler) { return Euler(euler.x, euler.y, euler.z); }
  static bool IsEqualUsingDot(float dot) { return dot > 0.999999f; }
  static float Dot(const Quaternion& a, const Quaternion& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
  static float Angle(const Quaternion& a, const Quaternion& b);
  static Quaternion Normalize(const Quaternion& q);
  void Normalize() { *this = Normalize(*this); }
  Quaternion normalized() const { return Normalize(*this); }
  static Vector3 Internal_MakePositive(Vector3 euler);
  static Quaternion FromToRotation(const Vector3& fromDirection, const Vector3& toDirection);
  static Quaternion LookRotation(const Vector3& cameraPosition, const Vector3& cameraTarget,
                                 const Vector3& cameraUpVector);
  // Rotation matrix: columns 0, 1, 2 hold right, up and forward toward the target.
  static Matrix4x4 CreateLookAt(const Vector3& cameraPosition, const Vector3& cameraTarget,
                                const Vector3& cameraUpVector);
  static Matrix4x4 QuaternionToMatrix(const Quaternion& quat);
  static Vector3 MatrixToEuler(const Matrix4x4& m);  // radians
  static Quaternion MatrixToQuaternion(const Matrix4x4& m);

  // Reference family: double precision, rounded once at the end.
  float LengthSquared() const;
  float Length() const;
  static void Normalize(const Quaternion& quaternion, Quaternion& result);
  static Quaternion Inverse(const Quaternion& quaternion);
  static void Inverse(const Quaternion& quaternion, Quaternion& result) { result = Inverse(quaternion); }
  void Conjugate() { *this = Conjugate(*this); }
  static Quaternion Conjugate(const Quaternion& value) { return {-value.x, -value.y, -value.z, value.w}; }
  static void Conjugate(const Quaternion& value, Quaternion& result) { result = Conjugate(value); }
  static Quaternion CreateFromAxisAngle(const Vector3& axis, float angle);
  static void CreateFromAxisAngle(const Vector3& axis, float angle, Quaternion& result) {
    result = CreateFromAxisAngle(axis, angle);
  }
  static Quaternion CreateFromYawPitchRoll(float yaw, float pitch, float roll);
  static void CreateFromYawPitchRoll(float yaw, float pitch, float roll, Quaternion& result) {
    result = CreateFromYawPitchRoll(yaw, pitch, roll);
  }
  static Quaternion CreateFromRotationMatrix(const Matrix4x4& matrix);
  static void CreateFromRotationMatrix(const Matrix4x4& matrix, Quaternion& result);
  static void Dot(const Quaternion& a, const Quaternion& b, float& result);
  static Quaternion Slerp(const Quaternion& quaternion1, const Quaternion& quaternion2, float amount);
  static void Slerp(const Quaternion& quaternion1, const Quaternion& quaternion2, float amount, Quaternion& result) {
    result = Slerp(quaternion1, quaternion2, amount);
  }
  static Quaternion Lerp(const Quaternion& quaternion1, const Quaternion& quaternion2, float amount);
  static void Lerp(const Quaternion& quaternion1, const Quaternion& quaternion2, float amount, Quaternion& result);
  static void Angle(const Quaternion& a, const Quaternion& b, float& result);
  static Quaternion Negate(const Quaternion& q) { return {-q.x, -q.y, -q.z, -q.w}; }
  static void Negate(const Quaternion& q, Quaternion& result) { result = Negate(q); }
  static Quaternion Sub(const Quaternion& a, const Quaternion& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w};
  }
  static void Sub(const Quaternion& a, const Quaternion& b, Quaternion& result) { result = Sub(a, b); }
  static Vector3 Rotate(const Quaternion& rotation, const Vector3& vector3);
  static void Rotate(const Quaternion& rotation, const Vector3& vector3, Vector3& result) {
    result = Rotate(rotation, vector3);
  }
  static Quaternion Multiply(const Quaternion& quaternion1, const Quaternion& quaternion2);
  static void Multiply(const Quaternion& quaternion1, const Quaternion& quaternion2, Quaternion& result) {
    result = Multiply(quaternion1, quaternion2);
  }

  // Exact per component, NaN equal to NaN.
  bool Equals(const Quaternion& o) const {
    return FloatEquals(x, o.x) && FloatEquals(y, o.y) && FloatEquals(z, o.z) && FloatEquals(w, o.w);
  }
  int32_t GetHashCode() const;
  std::string ToString() const;
  std::string ToString(std::string_view format) const;
};

static_assert(sizeof(Quaternion) == 16 && std::is_standard_layout_v<Quaternion>);
static_assert(sizeof(Engine::Quaternion) == sizeof(Quaternion));

// Hamilton product: lhs * rhs applies rhs first.
Quaternion operator*(const Quaternion& lhs, const Quaternion& rhs);
// The point turned by the quaternion's rotation matrix (not normalised first).
Vector3 operator*(const Quaternion& rotation, const Vector3& point);
inline Quaternion operator-(const Quaternion& q) { return Quaternion::Negate(q); }
inline Quaternion operator-(const Quaternion& a, const Quaternion& b) { return Quaternion::Sub(a, b); }

// Framework pair: exact per component.
inline bool operator==(const Quaternion& a, const Quaternion& b) {
  return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}
inline bool operator!=(const Quaternion& a, const Quaternion& b) { return !(a == b); }
// With the engine's quaternion: dot above 0.999999.
inline bool operator==(const Engine::Quaternion& a, const Quaternion& b) {
  return Quaternion::IsEqualUsingDot(Quaternion::Dot(Quaternion(a), b));
}
inline bool operator==(const Quaternion& a, const Engine::Quaternion& b) {
  return Quaternion::IsEqualUsingDot(Quaternion::Dot(a, Quaternion(b)));
}
inline bool operator!=(const Engine::Quaternion& a, const Quaternion& b) { return !(a == b); }
inline bool operator!=(const Quaternion& a, const Engine::Quaternion& b) { return !(a == b); }

namespace MathDetail {
// Trace-based rotation of a matrix's upper 3x3 block; when that result is
// unusable (w is 0, or a component is NaN or infinite) the branch extraction
// of CreateFromRotationMatrix, sign-fixed so that w >= 0.
Quaternion ExtractRotation(const Matrix4x4& m);
}  // namespace MathDetail

}  // namespace Net

// Hashed containers key on Equals, never on `==`.
template <>
struct std::hash<Net::Quaternion> {
  size_t operator()(const Net::Quaternion& q) const noexcept { return static_cast<uint32_t>(q.GetHashCode()); }
};
template <>
struct std::equal_to<Net::Quaternion> {
  bool operator()(const Net::Quaternion& a, const Net::Quaternion& b) const noexcept { return a.Equals(b); }
};

#include "runtime/math/matrix4x4.h"
