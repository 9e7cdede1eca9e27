/*
 * Declares a float pair that is bit-compatible with the engine's vector and converts to and from
 * it implicitly. Its operations come as a value family, which returns results in single precision,
 * and a reference family, whose out-parameter forms mostly forward to a returning form. Overloads
 * with the same name may belong to different families, so the argument list decides precision,
 * clamping and treatment of short vectors. The arithmetic operators are exact per component, and
 * the mixed versions let engine vectors take part without a cast.
 */
#pragma once
// Two-component float vector of the framework.
//
// Equality: `==` is a squared-distance test (below kEpsilon * kEpsilon formed
// in float, 9.99999944e-11) and is neither transitive nor consistent with
// Equals. Hashed containers use Equals and std::hash, never `==`.

#include <bit>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "runtime/math/engine_bridge.h"
#include "runtime/math/float_bits.h"
#include "runtime/math/mathf.h"

namespace Net {

// Declarations suffice for the conversion operators below; their bodies need the complete types
// and so cannot be inline here.
struct Vector3;
struct Vector4;

// Plain mutable data with no invariant: the length is computed on each request and never cached,
// so x and y may be written freely.
struct Vector2 {
  float x = 0;
  float y = 0;

  // A distance, not a squared one, which is why the comparisons multiply it by itself.
  static constexpr float kEpsilon = 0.00001f;
  static constexpr float kEpsilonNormalSqrt = 1e-15f;

  constexpr Vector2() = default;
  constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}
  // Bit copy of both floats, which relies on the engine type storing x before y.
  Vector2(const Engine::Vector2& v) : Vector2(std::bit_cast<Vector2>(v)) {}  // NOLINT: implicit
  operator Engine::Vector2() const { return std::bit_cast<Engine::Vector2>(*this); }
  operator Vector3() const;  // z = 0
  operator Vector4() const;  // z = w = 0

  void Set(float newX, float newY) {
    x = newX;
    y = newY;
  }
  // Returns a copy, so a const vector cannot be changed through it; the overload below gives a
  // writable reference.
  float operator[](int index) const;
  float& operator[](int index);

  static Vector2 zero() { return {0, 0}; }
  static Vector2 one() { return {1, 1}; }
  static Vector2 up() { return {0, 1}; }
  static Vector2 down() { return {0, -1}; }
  static Vector2 left() { return {-1, 0}; }
  static Vector2 right() { return {1, 0}; }
  // Do not look for this value with ==: infinity minus infinity is NaN, so the distance test fails
  // even against itself. Equals compares the components directly.
  static Vector2 positiveInfinity() { return {Mathf::Infinity, Mathf::Infinity}; }
  static Vector2 negativeInfinity() { return {Mathf::NegativeInfinity, Mathf::NegativeInfinity}; }

  // Value family (single precision).
  float magnitude() const { return Mathf::Sqrt(x * x + y * y); }
  // Saves the square root when only comparing lengths; compare it with a squared limit, such as 25
  // for a length of 5. In float the squares overflow to infinity from components of about 1.8e19,
  // where Length() still gives a finite result.
  float sqrMagnitude() const { return x * x + y * y; }
  float SqrMagnitude() const { return x * x + y * y; }
  Vector2 normalized() const;
  // Changes this vector in place; normalized() works on a copy, and the static Normalize(value)
  // follows a different rule for short vectors.
  void Normalize();
  void Scale(const Vector2& scale) {
    x *= scale.x;
    y *= scale.y;
  }
  // Returns the product and leaves both operands alone, unlike the member Scale, which overwrites
  // its vector.
  static Vector2 Scale(const Vector2& a, const Vector2& b) { return {a.x * b.x, a.y * b.y}; }
  static float Dot(const Vector2& lhs, const Vector2& rhs) { return lhs.x * rhs.x + lhs.y * rhs.y; }
  static float Distance(const Vector2& a, const Vector2& b);
  static Vector2 Min(const Vector2& lhs, const Vector2& rhs);
  static Vector2 Max(const Vector2& lhs, const Vector2& rhs);
  // Holds t to the range 0 to 1, so 1.5 returns b. LerpUnclamped and the overload with a result
  // parameter go past the end.
  static Vector2 Lerp(const Vector2& a, const Vector2& b, float t);
  static Vector2 LerpUnclamped(const Vector2& a, const Vector2& b, float t);
  static Vector2 MoveTowards(const Vector2& current, const Vector2& target, float maxDistanceDelta);
  static Vector2 Reflect(const Vector2& inDirection, const Vector2& inNormal);
  // A quarter turn counterclockwise with y up, length unchanged: (1, 0) becomes (0, 1).
  static Vector2 Perpendicular(const Vector2& inDirection) { return {-inDirection.y, inDirection.x}; }
  static float Angle(const Vector2& from, const Vector2& to);
  static float SignedAngle(const Vector2& from, const Vector2& to);
  static Vector2 ClampMagnitude(const Vector2& vector, float maxLength);
  // currentVelocity is a mutable reference that can carry state from one call to the next, so pass
  // the same variable for the same smoothed value and do not share it between two.
  static Vector2 SmoothDamp(const Vector2& current, const Vector2& target, Vector2& currentVelocity, float smoothTime);
  static Vector2 SmoothDamp(const Vector2& current, const Vector2& target, Vector2& currentVelocity, float smoothTime,
                            float maxSpeed);
  // Takes the time step explicitly, for updates that do not run once per frame; the two shorter
  // overloads end up here.
  static Vector2 SmoothDamp(const Vector2& current, const Vector2& target, Vector2& currentVelocity, float smoothTime,
                            float maxSpeed, float deltaTime);

  // Reference family: operands by reference; lengths, dots and weights in
  // double precision, rounded once.
  static Vector2 Add(const Vector2& a, const Vector2& b) { return {a.x + b.x, a.y + b.y}; }
  // The sum is complete before result is assigned, so result may be the same object as a or b. The
  // other forwarding overloads work likewise.
  static void Add(const Vector2& a, const Vector2& b, Vector2& result) { result = Add(a, b); }
  static Vector2 Sub(const Vector2& a, const Vector2& b) { return {a.x - b.x, a.y - b.y}; }
  static void Sub(const Vector2& a, const Vector2& b, Vector2& result) { result = Sub(a, b); }
  static Vector2 Multiply(const Vector2& a, const Vector2& b) { return {a.x * b.x, a.y * b.y}; }
  static void Multiply(const Vector2& a, const Vector2& b, Vector2& result) { result = Multiply(a, b); }
  static Vector2 Multiply(const Vector2& a, float f) { return {a.x * f, a.y * f}; }
  static void Multiply(const Vector2& a, float f, Vector2& result) { result = Multiply(a, f); }
  // Float division does not throw: a zero component in b gives infinity, or NaN where a is zero as
  // well.
  static Vector2 Divide(const Vector2& a, const Vector2& b) { return {a.x / b.x, a.y / b.y}; }
  static void Divide(const Vector2& a, const Vector2& b, Vector2& result) { result = Divide(a, b); }
  static Vector2 Divide(const Vector2& a, float divider);
  static void Divide(const Vector2& a, float divider, Vector2& result) { result = Divide(a, divider); }
  static Vector2 Negate(const Vector2& v) { return {-v.x, -v.y}; }
  static void Negate(const Vector2& v, Vector2& result) { result = Negate(v); }
  // Same name as the value Dot, but accumulated in double; the third argument selects it, so
  // dropping that argument also changes the precision.
  static void Dot(const Vector2& a, const Vector2& b, float& result);
  static void Reflect(const Vector2& vector, const Vector2& normal, Vector2& result);
  float Length() const;
  // Sums in double and rounds to float; the static Normalize bases its short-vector test on this
  // value, not on sqrMagnitude().
  float LengthSquared() const;
  static void Distance(const Vector2& a, const Vector2& b, float& result);
  static float DistanceSquared(const Vector2& a, const Vector2& b);
  static void DistanceSquared(const Vector2& a, const Vector2& b, float& result) { result = DistanceSquared(a, b); }
  // Leaves its argument untouched and returns very short vectors as they are, so the result is not
  // guaranteed to have length 1 or 0.
  static Vector2 Normalize(const Vector2& value);
  static void Normalize(const Vector2& value, Vector2& result) { result = Normalize(value); }
  static void Min(const Vector2& a, const Vector2& b, Vector2& result);
  static void Max(const Vector2& a, const Vector2& b, Vector2& result);
  // Expects min <= max on each axis; otherwise the min component is returned.
  static Vector2 Clamp(const Vector2& value1, const Vector2& min, const Vector2& max);
  static void Clamp(const Vector2& value1, const Vector2& min, const Vector2& max, Vector2& result) {
    result = Clamp(value1, min, max);
  }
  // Differs from the three-argument Lerp in leaving amount unclamped.
  static void Lerp(const Vector2& value1, const Vector2& value2, float amount, Vector2& result);
  // Clamps amount to 0 to 1 before easing, so the result stays between the two values.
  static Vector2 SmoothStep(const Vector2& value1, const Vector2& value2, float amount);
  static void SmoothStep(const Vector2& value1, const Vector2& value2, float amount, Vector2& result) {
    result = SmoothStep(value1, value2, amount);
  }
  static Vector2 Hermite(const Vector2& value1, const Vector2& tangent1, const Vector2& value2, const Vector2& tangent2,
                         float amount);
  static void Hermite(const Vector2& value1, const Vector2& tangent1, const Vector2& value2, const Vector2& tangent2,
                      float amount, Vector2& result) {
    result = Hermite(value1, tangent1, value2, tangent2, amount);
  }
  // onNormal may have any length except zero.
  static void Project(const Vector2& vector, const Vector2& onNormal, Vector2& result);
  // Normalises `from` and `to` in place (value rule), then the angle in degrees.
  static void Angle(Vector2& from, Vector2& to, float& result);

  // Exact per component, NaN equal to NaN.
  bool Equals(const Vector2& o) const { return FloatEquals(x, o.x) && FloatEquals(y, o.y); }
  int32_t GetHashCode() const;
  std::string ToString() const;
  std::string ToString(std::string_view format) const;
};

// Two floats without padding. Together the assertions protect the bit casts: an added member or
// virtual function would stop the build here.
static_assert(sizeof(Vector2) == 8 && std::is_standard_layout_v<Vector2>);
static_assert(sizeof(Engine::Vector2) == sizeof(Vector2));

inline Vector2 operator+(const Vector2& a, const Vector2& b) { return {a.x + b.x, a.y + b.y}; }
inline Vector2 operator-(const Vector2& a, const Vector2& b) { return {a.x - b.x, a.y - b.y}; }
// Component-wise, not a dot product: (2, 3) * (4, 5) is (8, 15).
inline Vector2 operator*(const Vector2& a, const Vector2& b) { return {a.x * b.x, a.y * b.y}; }
inline Vector2 operator/(const Vector2& a, const Vector2& b) { return {a.x / b.x, a.y / b.y}; }
inline Vector2 operator-(const Vector2& a) { return {-a.x, -a.y}; }
inline Vector2 operator*(const Vector2& a, float d) { return {a.x * d, a.y * d}; }
inline Vector2 operator*(float d, const Vector2& a) { return {a.x * d, a.y * d}; }
// Divides each component directly, while Divide(a, divider) multiplies by a reciprocal.
inline Vector2 operator/(const Vector2& a, float d) { return {a.x / d, a.y / d}; }

// Mixed with the engine's vector: the result has the left operand's type.
inline Vector2 operator+(const Vector2& a, const Engine::Vector2& b) { return {a.x + b.x, a.y + b.y}; }
inline Vector2 operator-(const Vector2& a, const Engine::Vector2& b) { return {a.x - b.x, a.y - b.y}; }
inline Vector2 operator*(const Vector2& a, const Engine::Vector2& b) { return {a.x * b.x, a.y * b.y}; }
inline Vector2 operator/(const Vector2& a, const Engine::Vector2& b) { return {a.x / b.x, a.y / b.y}; }
// Conversions run both ways between the two types, so an exact overload per operand order fixes
// the result type instead of leaving it to overload resolution.
inline Engine::Vector2 operator+(const Engine::Vector2& a, const Vector2& b) { return {a.x + b.x, a.y + b.y}; }
inline Engine::Vector2 operator-(const Engine::Vector2& a, const Vector2& b) { return {a.x - b.x, a.y - b.y}; }
inline Engine::Vector2 operator*(const Engine::Vector2& a, const Vector2& b) { return {a.x * b.x, a.y * b.y}; }
inline Engine::Vector2 operator/(const Engine::Vector2& a, const Vector2& b) { return {a.x / b.x, a.y / b.y}; }

// Squared distance below kEpsilon * kEpsilon; `!=` is the negation (NaN unequal).
bool operator==(const Vector2& a, const Vector2& b);
inline bool operator!=(const Vector2& a, const Vector2& b) { return !(a == b); }
bool operator==(const Engine::Vector2& a, const Vector2& b);
// Swapping the operands is harmless because the differences are squared.
inline bool operator==(const Vector2& a, const Engine::Vector2& b) { return b == a; }
inline bool operator!=(const Engine::Vector2& a, const Vector2& b) { return !(a == b); }
inline bool operator!=(const Vector2& a, const Engine::Vector2& b) { return !(b == a); }

}  // namespace Net

// Hashed containers key on Equals, never on the tolerant `==`.
template <>
struct std::hash<Net::Vector2> {
  // The unsigned step avoids sign extension of a negative hash into a wider size_t.
  size_t operator()(const Net::Vector2& v) const noexcept { return static_cast<uint32_t>(v.GetHashCode()); }
};
template <>
struct std::equal_to<Net::Vector2> {
  // The default would call the tolerant ==, under which two keys can match while their hashes
  // differ, so lookups would depend on the bucket they landed in.
  bool operator()(const Net::Vector2& a, const Net::Vector2& b) const noexcept { return a.Equals(b); }
};
