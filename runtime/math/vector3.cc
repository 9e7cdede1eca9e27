/*
 * Implements the three-component vector along the same lines as the two-component one: value
 * functions in single precision, and functions with result parameters or Length-style names that
 * go through double, mostly by way of DDot. On top of these it builds projections, signed angles
 * and orthonormal bases, where each step relies on the vectors normalised before it. Functions
 * that divide by a length differ in how they treat very short input, so check the particular
 * overload before relying on a unit result.
 */
#include "runtime/math/vector3.h"

#include <cmath>

#include "platform/core/errors.h"
#include "runtime/math/math_text.h"
#include "runtime/math/vector_ops.h"

namespace Net {
namespace {

// Returns double so that callers can take a square root or acos before rounding to float; float
// products are exact at this width.
double DDot(const Vector3& a, const Vector3& b) {
  return static_cast<double>(a.x) * b.x + static_cast<double>(a.y) * b.y + static_cast<double>(a.z) * b.z;
}

}  // namespace

// Defined here because returning a Vector3 needs its complete type, which vector2.h only declares.
Vector2::operator Vector3() const { return {x, y, 0}; }

float& Vector3::operator[](int index) {
  switch (index) {
    case 0:
      return x;
    case 1:
      return y;
    case 2:
      return z;
  }
  throw IndexOutOfRangeError("Invalid Vector3 index!");
}
// The same lookup; nothing is written through the reference.
float Vector3::operator[](int index) const { return const_cast<Vector3&>(*this)[index]; }

// Inputs of length 0.00001 or less, or with a NaN length, give the zero vector, so the result may
// have length 0. The overload with a result parameter returns short input unchanged instead.
Vector3 Vector3::Normalize(const Vector3& value) {
  float m = value.magnitude();
  return m > 0.00001f ? value / m : zero();
}
float Vector3::Distance(const Vector3& a, const Vector3& b) { return (a - b).magnitude(); }
Vector3 Vector3::Min(const Vector3& l, const Vector3& r) {
  return {Mathf::Min(l.x, r.x), Mathf::Min(l.y, r.y), Mathf::Min(l.z, r.z)};
}
Vector3 Vector3::Max(const Vector3& l, const Vector3& r) {
  return {Mathf::Max(l.x, r.x), Mathf::Max(l.y, r.y), Mathf::Max(l.z, r.z)};
}
// Clamping t keeps the result between a and b; LerpUnclamped accepts weights outside 0 to 1.
Vector3 Vector3::Lerp(const Vector3& a, const Vector3& b, float t) { return LerpUnclamped(a, b, Mathf::Clamp01(t)); }
Vector3 Vector3::LerpUnclamped(const Vector3& a, const Vector3& b, float t) {
  return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
}
Vector3 Vector3::MoveTowards(const Vector3& current, const Vector3& target, float maxDistanceDelta) {
  return VectorOps::MoveTowards(current, target, maxDistanceDelta);
}
// The formula holds for a unit normal only. (1, -1, 0) on (0, 1, 0) gives (1, 1, 0), but on (0, 2,
// 0) the normal's length counts twice and the result is (1, 7, 0).
Vector3 Vector3::Reflect(const Vector3& inDirection, const Vector3& inNormal) {
  return inDirection - 2.0f * Dot(inNormal, inDirection) * inNormal;
}
Vector3 Vector3::Project(const Vector3& vector, const Vector3& onNormal) {
  float n = Dot(onNormal, onNormal);
  // n is the squared length of onNormal; a zero normal has no direction, so the projection is
  // defined as zero instead of 0/0. The overload with a result parameter has no such branch.
  if (n < Mathf::Epsilon) return zero();
  return onNormal * Dot(vector, onNormal) / n;
}
// Removes the part along the normal: (3, 4, 0) with normal (2, 0, 0) loses (3, 0, 0) and leaves
// (0, 4, 0). With a zero normal, Project returns zero and the vector comes back unchanged.
Vector3 Vector3::ProjectOnPlane(const Vector3& vector, const Vector3& planeNormal) {
  return vector - Project(vector, planeNormal);
}
// Takes the normal first, the reverse of ProjectOnPlane's argument order.
Vector3 Vector3::Exclude(const Vector3& excludeThis, const Vector3& fromThat) {
  return ProjectOnPlane(fromThat, excludeThis);
}
float Vector3::Angle(const Vector3& from, const Vector3& to) { return VectorOps::Angle(from, to); }
float Vector3::SignedAngle(const Vector3& from, const Vector3& to, const Vector3& axis) {
  // The axis only picks the sign; the size is still the full angle between the vectors, not the
  // turn around the axis. From (1, 0, 0) to (0, 1, 0) is positive for axis (0, 0, 1) and negative
  // for (0, 0, -1).
  return Angle(from, to) * Mathf::Sign(Dot(axis, Cross(from, to)));
}
float Vector3::AngleBetween(const Vector3& from, const Vector3& to) {
  // In radians, unlike the Angle overload with a result parameter. The clamp keeps rounding from
  // pushing acos outside its domain.
  return Mathf::Acos(Mathf::Clamp(Dot(from.normalized(), to.normalized()), -1.0f, 1.0f));
}
Vector3 Vector3::ClampMagnitude(const Vector3& vector, float maxLength) {
  return VectorOps::ClampMagnitude(vector, maxLength);
}
// Returns a unit vector at right angles to n, which must itself be a unit vector. The branch picks
// a pair of components whose squares sum to about one half or more, so the square root stays well
// away from zero. (0, 0, 1) takes the first branch and gives (0, -1, 0); (1, 0, 0) takes the
// second and gives (0, 1, 0).
Vector3 Vector3::orthoNormalVectorFast(const Vector3& n) {
  if (Mathf::Abs(n.z) > k1OverSqrt2) {
    float k = 1.0f / Mathf::Sqrt(n.y * n.y + n.z * n.z);
    return {0, -n.z * k, n.y * k};
  }
  float k = 1.0f / Mathf::Sqrt(n.x * n.x + n.y * n.y);
  return {-n.y * k, n.x * k, 0};
}
// Gram-Schmidt on two vectors, both overwritten. normal keeps its direction and tangent is bent to
// fit: (0, 0, 2) and (1, 0, 1) become (0, 0, 1) and (1, 0, 0).
void Vector3::OrthoNormalize(Vector3& normal, Vector3& tangent) {
  float m = magnitudeStatic(normal);
  // Must precede the tangent step, whose subtraction is a projection only for a unit normal. A
  // normal too short to have a direction is replaced by the x axis.
  normal = m > 0.00001f ? normal / m : Vector3(1, 0, 0);
  tangent = tangent - Dot(normal, tangent) * normal;
  float t = magnitudeStatic(tangent);
  // Almost nothing is left when tangent was zero or parallel to normal, so any perpendicular
  // vector is substituted.
  tangent = t < 0.00001f ? orthoNormalVectorFast(normal) : tangent / t;
}
void Vector3::OrthoNormalize(Vector3& normal, Vector3& tangent, Vector3& binormal) {
  // Has to run first: the two subtractions below are independent of each other only because normal
  // and tangent are now at right angles.
  OrthoNormalize(normal, tangent);
  float dn = Dot(normal, binormal);
  float dt = Dot(tangent, binormal);
  binormal = binormal - dn * normal - dt * tangent;
  float b = magnitudeStatic(binormal);
  // The cross product is just a fallback for a binormal lying in the plane of the other two.
  // Otherwise the binormal keeps its own side, so the basis can be left-handed or right-handed
  // depending on the input.
  binormal = b > 0.00001f ? binormal / b : Cross(normal, tangent);
}
Vector3 Vector3::SmoothDamp(const Vector3& current, const Vector3& target, Vector3& currentVelocity, float smoothTime) {
  // Unlimited speed and the last frame's duration stand in for the omitted arguments.
  return SmoothDamp(current, target, currentVelocity, smoothTime, Mathf::Infinity, MathEngine::LastFrameDuration());
}
Vector3 Vector3::SmoothDamp(const Vector3& current, const Vector3& target, Vector3& currentVelocity, float smoothTime,
                            float maxSpeed) {
  return SmoothDamp(current, target, currentVelocity, smoothTime, maxSpeed, MathEngine::LastFrameDuration());
}
Vector3 Vector3::SmoothDamp(const Vector3& current, const Vector3& target, Vector3& currentVelocity, float smoothTime,
                            float maxSpeed, float deltaTime) {
  return VectorOps::SmoothDamp(current, target, currentVelocity, smoothTime, maxSpeed, deltaTime);
}

Vector3 Vector3::Divide(const Vector3& a, float divider) {
  // One division and three multiplications; the last bit can differ from dividing each component.
  float f = 1.0f / divider;
  return {a.x * f, a.y * f, a.z * f};
}
void Vector3::Dot(const Vector3& a, const Vector3& b, float& result) { result = static_cast<float>(DDot(a, b)); }
void Vector3::Cross(const Vector3& a, const Vector3& b, Vector3& result) {
  // Working in double limits the loss when nearly parallel vectors make the two products almost
  // cancel. The inputs are copied before the assignment, so result may be a or b.
  double ax = a.x, ay = a.y, az = a.z, bx = b.x, by = b.y, bz = b.z;
  result = {static_cast<float>(ay * bz - az * by), static_cast<float>(az * bx - ax * bz),
            static_cast<float>(ax * by - ay * bx)};
}
void Vector3::Reflect(const Vector3& vector, const Vector3& normal, Vector3& result) {
  // The dot is rounded to float before use, and the rest is single precision. As in the returning
  // Reflect, normal must have length 1.
  float d = static_cast<float>(DDot(vector, normal));
  result = {vector.x - 2.0f * d * normal.x, vector.y - 2.0f * d * normal.y, vector.z - 2.0f * d * normal.z};
}
float Vector3::Length() const { return static_cast<float>(std::sqrt(DDot(*this, *this))); }
float Vector3::LengthSquared() const { return static_cast<float>(DDot(*this, *this)); }
void Vector3::Distance(const Vector3& a, const Vector3& b, float& result) {
  // Widening before the subtraction keeps float rounding out of the differences.
  double dx = static_cast<double>(a.x) - b.x, dy = static_cast<double>(a.y) - b.y, dz = static_cast<double>(a.z) - b.z;
  result = static_cast<float>(std::sqrt(dx * dx + dy * dy + dz * dz));
}
float Vector3::DistanceSquared(const Vector3& a, const Vector3& b) {
  double dx = static_cast<double>(a.x) - b.x, dy = static_cast<double>(a.y) - b.y, dz = static_cast<double>(a.z) - b.z;
  return static_cast<float>(dx * dx + dy * dy + dz * dz);
}
void Vector3::Normalize(const Vector3& value, Vector3& result) {
  float s = value.LengthSquared();
  // A squared limit, so it applies below a length of about 0.00316: (0.002, 0, 0) is copied
  // unchanged, while the returning Normalize makes it (1, 0, 0).
  if (s < 0.00001f) {
    result = value;
    return;
  }
  float k = 1.0f / std::sqrt(s);
  result = {value.x * k, value.y * k, value.z * k};
}
void Vector3::Min(const Vector3& a, const Vector3& b, Vector3& result) {
  // Any comparison with NaN is false, so b's component is taken.
  result = {a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y, a.z < b.z ? a.z : b.z};
}
void Vector3::Max(const Vector3& a, const Vector3& b, Vector3& result) {
  result = {a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y, a.z > b.z ? a.z : b.z};
}
Vector3 Vector3::Clamp(const Vector3& v, const Vector3& min, const Vector3& max) {
  Vector3 r;
  for (int i = 0; i < 3; ++i) {
    // Upper bound first, lower bound second: with crossed bounds the result is min.
    float c = v[i] > max[i] ? max[i] : v[i];
    r[i] = c < min[i] ? min[i] : c;
  }
  return r;
}
void Vector3::Lerp(const Vector3& v1, const Vector3& v2, float amount, Vector3& result) {
  // No clamping, unlike the returning Lerp: amount -1 goes back beyond v1 by the full distance.
  result = {v1.x + (v2.x - v1.x) * amount, v1.y + (v2.y - v1.y) * amount, v1.z + (v2.z - v1.z) * amount};
}
Vector3 Vector3::SmoothStep(const Vector3& v1, const Vector3& v2, float amount) {
  // Clamped first, because the cubic turns round outside 0 to 1: t 2 would give 4 * -1 = -4.
  double t = amount > 1.0f ? 1.0 : (amount < 0.0f ? 0.0 : amount);
  float s = static_cast<float>(t * t * (3.0 - 2.0 * t));
  return {v1.x + (v2.x - v1.x) * s, v1.y + (v2.y - v1.y) * s, v1.z + (v2.z - v1.z) * s};
}
Vector3 Vector3::Hermite(const Vector3& v1, const Vector3& t1, const Vector3& v2, const Vector3& t2, float amount) {
  double s = amount, s2 = s * s, s3 = s2 * s;
  // h1 and h2 sum to 1 and blend the end points; h3 and h4 weight the tangents and vanish at both
  // ends, so the tangents shape the curve without moving v1 or v2.
  double h1 = 2 * s3 - 3 * s2 + 1, h2 = -2 * s3 + 3 * s2, h3 = s3 - 2 * s2 + s, h4 = s3 - s2;
  Vector3 r;
  for (int i = 0; i < 3; ++i) r[i] = static_cast<float>(v1[i] * h1 + v2[i] * h2 + t1[i] * h3 + t2[i] * h4);
  return r;
}
void Vector3::Project(const Vector3& vector, const Vector3& onNormal, Vector3& result) {
  // Needs a non-zero onNormal; a zero one makes each component NaN.
  result = onNormal * Dot(vector, onNormal) / Dot(onNormal, onNormal);
}
void Vector3::Angle(Vector3& from, Vector3& to, float& result) {
  // Both arguments are changed for the caller as well; pass copies if their lengths still matter.
  from.Normalize();
  to.Normalize();
  double d = DDot(from, to);
  // Keeps acos in its domain after rounding. If either vector was too short to normalise, d is 0
  // and the result is 90 degrees.
  d = d < -1.0 ? -1.0 : (d > 1.0 ? 1.0 : d);
  result = static_cast<float>(std::acos(d) * 57.29578f);
}

// The shifts differ per component so that swapped or equal components do not simply cancel in the
// XOR.
int32_t Vector3::GetHashCode() const { return FloatHash(x) ^ HashShl(FloatHash(y), 2) ^ HashSar(FloatHash(z), 2); }
std::string Vector3::ToString() const { return ToString("F1"); }
std::string Vector3::ToString(std::string_view format) const {
  return MathText::Compose("({0}, {1}, {2})",
                           {MathText::Number(x, format), MathText::Number(y, format), MathText::Number(z, format)});
}

bool operator==(const Vector3& a, const Vector3& b) {
  float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return (dx * dx + dy * dy) + dz * dz < 0.03f;
}
bool operator==(const Engine::Vector3& a, const Vector3& b) {
  float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return (dx * dx + dy * dy) + dz * dz < Vector3::kEpsilon * Vector3::kEpsilon;
}

}  // namespace Net
