/*
 * Implements the two-component vector in two sets of functions that share names but not numeric
 * rules. One returns values, works in single precision and hands movement, angles, clamping and
 * damping to the VectorOps templates; the other takes references, accumulates in double and rounds
 * to float at the end. They also differ on short vectors and on clamping of weights, so swapping
 * one overload for its namesake can change results. Tolerant equality, hashing and text output
 * close the file.
 */
#include "runtime/math/vector2.h"

#include <cmath>

#include "platform/core/errors.h"
#include "runtime/math/math_text.h"
#include "runtime/math/vector_ops.h"

namespace Net {

// Indices other than 0 and 1, negative ones included, fall out of the switch and throw.
float& Vector2::operator[](int index) {
  switch (index) {
    case 0:
      return x;
    case 1:
      return y;
  }
  throw IndexOutOfRangeError("Invalid Vector2 index!");
}
// The same lookup; nothing is written through the reference.
float Vector2::operator[](int index) const { return const_cast<Vector2&>(*this)[index]; }

Vector2 Vector2::normalized() const {
  Vector2 v = *this;
  v.Normalize();
  return v;
}
void Vector2::Normalize() {
  // Lengths up to 0.00001 become (0, 0) instead of being divided by almost nothing; a NaN length
  // fails the comparison and gives zero too.
  float m = magnitude();
  *this = m > 0.00001f ? *this / m : zero();
}

float Vector2::Distance(const Vector2& a, const Vector2& b) { return (a - b).magnitude(); }
Vector2 Vector2::Min(const Vector2& l, const Vector2& r) { return {Mathf::Min(l.x, r.x), Mathf::Min(l.y, r.y)}; }
Vector2 Vector2::Max(const Vector2& l, const Vector2& r) { return {Mathf::Max(l.x, r.x), Mathf::Max(l.y, r.y)}; }
Vector2 Vector2::Lerp(const Vector2& a, const Vector2& b, float t) { return LerpUnclamped(a, b, Mathf::Clamp01(t)); }
Vector2 Vector2::LerpUnclamped(const Vector2& a, const Vector2& b, float t) {
  return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}
Vector2 Vector2::MoveTowards(const Vector2& current, const Vector2& target, float maxDistanceDelta) {
  return VectorOps::MoveTowards(current, target, maxDistanceDelta);
}
// inNormal must have length 1. (1, -1) on normal (0, 1): the dot is -1, so (0, 2) is added and the
// result is (1, 1).
Vector2 Vector2::Reflect(const Vector2& inDirection, const Vector2& inNormal) {
  return -2.0f * Dot(inNormal, inDirection) * inNormal + inDirection;
}
float Vector2::Angle(const Vector2& from, const Vector2& to) { return VectorOps::Angle(from, to); }
float Vector2::SignedAngle(const Vector2& from, const Vector2& to) {
  // The 2D cross product supplies the sign: from (1, 0) to (0, 1) it is 1, so counterclockwise is
  // positive with y up.
  return Angle(from, to) * Mathf::Sign(from.x * to.y - from.y * to.x);
}
Vector2 Vector2::ClampMagnitude(const Vector2& vector, float maxLength) {
  return VectorOps::ClampMagnitude(vector, maxLength);
}
Vector2 Vector2::SmoothDamp(const Vector2& current, const Vector2& target, Vector2& currentVelocity, float smoothTime) {
  // Without explicit arguments the speed is unlimited and the time step is the last frame's, so
  // the result depends on when it is called.
  return SmoothDamp(current, target, currentVelocity, smoothTime, Mathf::Infinity, MathEngine::LastFrameDuration());
}
Vector2 Vector2::SmoothDamp(const Vector2& current, const Vector2& target, Vector2& currentVelocity, float smoothTime,
                            float maxSpeed) {
  return SmoothDamp(current, target, currentVelocity, smoothTime, maxSpeed, MathEngine::LastFrameDuration());
}
Vector2 Vector2::SmoothDamp(const Vector2& current, const Vector2& target, Vector2& currentVelocity, float smoothTime,
                            float maxSpeed, float deltaTime) {
  return VectorOps::SmoothDamp(current, target, currentVelocity, smoothTime, maxSpeed, deltaTime);
}

Vector2 Vector2::Divide(const Vector2& a, float divider) {
  // Multiplying by a rounded reciprocal can differ in the last bit from operator/, which divides
  // each component.
  float f = 1.0f / divider;
  return {a.x * f, a.y * f};
}
void Vector2::Dot(const Vector2& a, const Vector2& b, float& result) {
  // A product of two floats is exact in double, so rounding happens only in the sum and the final
  // cast.
  result = static_cast<float>(static_cast<double>(a.x) * b.x + static_cast<double>(a.y) * b.y);
}
void Vector2::Reflect(const Vector2& vector, const Vector2& normal, Vector2& result) {
  float d;
  Dot(vector, normal, d);
  result = {vector.x - 2.0f * d * normal.x, vector.y - 2.0f * d * normal.y};
}
float Vector2::Length() const {
  return static_cast<float>(std::sqrt(static_cast<double>(x) * x + static_cast<double>(y) * y));
}
float Vector2::LengthSquared() const {
  return static_cast<float>(static_cast<double>(x) * x + static_cast<double>(y) * y);
}
void Vector2::Distance(const Vector2& a, const Vector2& b, float& result) {
  double dx = static_cast<double>(a.x) - b.x, dy = static_cast<double>(a.y) - b.y;
  result = static_cast<float>(std::sqrt(dx * dx + dy * dy));
}
float Vector2::DistanceSquared(const Vector2& a, const Vector2& b) {
  double dx = static_cast<double>(a.x) - b.x, dy = static_cast<double>(a.y) - b.y;
  return static_cast<float>(dx * dx + dy * dy);
}
Vector2 Vector2::Normalize(const Vector2& value) {
  float s = value.LengthSquared();
  // The limit applies to the squared length, so vectors shorter than about 0.00316 come back
  // unchanged: (0.002, 0) stays as it is, whereas the member Normalize() turns it into (1, 0).
  if (s < 0.00001f) return value;
  float k = 1.0f / std::sqrt(s);
  return {value.x * k, value.y * k};
}
void Vector2::Min(const Vector2& a, const Vector2& b, Vector2& result) {
  // A NaN in either operand makes the comparison false and selects b's component.
  result = {a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y};
}
void Vector2::Max(const Vector2& a, const Vector2& b, Vector2& result) {
  result = {a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y};
}
Vector2 Vector2::Clamp(const Vector2& v, const Vector2& min, const Vector2& max) {
  // The upper bound is applied first, so min wins if the bounds are crossed: 5 with min 10 and max
  // 0 goes to 0, then to 10.
  float cx = v.x > max.x ? max.x : v.x;
  cx = cx < min.x ? min.x : cx;
  float cy = v.y > max.y ? max.y : v.y;
  cy = cy < min.y ? min.y : cy;
  return {cx, cy};
}
void Vector2::Lerp(const Vector2& v1, const Vector2& v2, float amount, Vector2& result) {
  // The weight is not clamped here: amount 2 lands as far beyond v2 as v2 is from v1.
  result = {v1.x + (v2.x - v1.x) * amount, v1.y + (v2.y - v1.y) * amount};
}
Vector2 Vector2::SmoothStep(const Vector2& v1, const Vector2& v2, float amount) {
  double t = amount > 1.0f ? 1.0 : (amount < 0.0f ? 0.0 : amount);
  // Cubic easing with zero slope at both ends: t 0.25 gives 0.0625 * 2.5 = 0.15625.
  float s = static_cast<float>(t * t * (3.0 - 2.0 * t));
  return {v1.x + (v2.x - v1.x) * s, v1.y + (v2.y - v1.y) * s};
}
Vector2 Vector2::Hermite(const Vector2& v1, const Vector2& t1, const Vector2& v2, const Vector2& t2, float amount) {
  double s = amount, s2 = s * s, s3 = s2 * s;
  // The weights are (1, 0, 0, 0) at amount 0 and (0, 1, 0, 0) at amount 1, so the curve passes
  // through v1 and v2. At 0.5 they are 0.5, 0.5, 0.125 and -0.125. Amounts outside 0 to 1
  // extrapolate.
  double h1 = 2 * s3 - 3 * s2 + 1, h2 = -2 * s3 + 3 * s2, h3 = s3 - 2 * s2 + s, h4 = s3 - s2;
  return {static_cast<float>(v1.x * h1 + v2.x * h2 + t1.x * h3 + t2.x * h4),
          static_cast<float>(v1.y * h1 + v2.y * h2 + t1.y * h3 + t2.y * h4)};
}
void Vector2::Project(const Vector2& vector, const Vector2& onNormal, Vector2& result) {
  // Dividing by the squared length means onNormal need not be a unit vector, but it must not be
  // zero, which gives NaN. (3, 4) onto (2, 0) is (12, 0) / 4 = (3, 0).
  result = onNormal * Dot(vector, onNormal) / Dot(onNormal, onNormal);
}
void Vector2::Angle(Vector2& from, Vector2& to, float& result) {
  from.Normalize();
  to.Normalize();
  double d = static_cast<double>(from.x) * to.x + static_cast<double>(from.y) * to.y;
  // Rounding can push the dot of two unit vectors just past 1, where acos returns NaN. A zero
  // vector stays zero in Normalize, so its dot is 0 and the angle comes out as 90.
  d = d < -1.0 ? -1.0 : (d > 1.0 ? 1.0 : d);
  result = static_cast<float>(std::acos(d) * 57.29578f);
}

int32_t Vector2::GetHashCode() const { return FloatHash(x) ^ HashShl(FloatHash(y), 2); }
std::string Vector2::ToString() const { return ToString("F1"); }
std::string Vector2::ToString(std::string_view format) const {
  return MathText::Compose("({0}, {1})", {MathText::Number(x, format), MathText::Number(y, format)});
}

bool operator==(const Vector2& a, const Vector2& b) {
  float dx = a.x - b.x, dy = a.y - b.y;
  // Steps of 0.000006 show why this is not transitive: neighbours differ by 3.6e-11 squared and
  // match, but the ends of two steps differ by 1.44e-10 and do not.
  return dx * dx + dy * dy < Vector2::kEpsilon * Vector2::kEpsilon;
}
bool operator==(const Engine::Vector2& a, const Vector2& b) {
  float dx = a.x - b.x, dy = a.y - b.y;
  return dx * dx + dy * dy < Vector2::kEpsilon * Vector2::kEpsilon;
}

}  // namespace Net
