/*
 * Implements stateless scalar helpers for trigonometry, rounding, interpolation, angles, smoothing
 * and 2D line crossings. The angle functions build on Repeat, which wraps a value into a range:
 * DeltaAngle turns the wrapped difference into the shortest signed turn, and the angle forms of
 * moving and damping pass that to their linear versions. Damping needs state between calls, and
 * the caller keeps it in currentVelocity.
 */
#include "runtime/math/mathf.h"

#include <cmath>

#include "platform/core/errors.h"
#include "runtime/math/vector2.h"
#include "runtime/math/vector3.h"

namespace Net {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Casting NaN or an out-of-range float to int is undefined, so those cases go first. The upper
// test uses >= 2^31 because INT32_MAX itself has no exact float form; -2^31 is valid and passes
// through.
int32_t SaturateToInt(float f) {
  if (f != f) return 0;
  if (f >= 2147483648.0f) return INT32_MAX;
  if (f < -2147483648.0f) return INT32_MIN;
  return static_cast<int32_t>(f);
}

// Returns its argument so the null test can be chained before empty().
template <class T>
const Array<T>& Checked(const Array<T>& values) {
  if (values.IsNull()) throw NullReferenceError("Object reference not set to an instance of an object.");
  return values;
}

// Zero when the two vectors are parallel or either has no length.
float Cross2(const Vector2& a, const Vector2& b) { return a.x * b.y - a.y * b.x; }

}  // namespace

float Mathf::Sin(float f) { return static_cast<float>(std::sin(static_cast<double>(f))); }
float Mathf::Cos(float f) { return static_cast<float>(std::cos(static_cast<double>(f))); }
float Mathf::Tan(float f) { return static_cast<float>(std::tan(static_cast<double>(f))); }
float Mathf::Asin(float f) { return static_cast<float>(std::asin(static_cast<double>(f))); }
float Mathf::Acos(float f) { return static_cast<float>(std::acos(static_cast<double>(f))); }
float Mathf::Atan(float f) { return static_cast<float>(std::atan(static_cast<double>(f))); }
float Mathf::Atan2(float y, float x) {
  return static_cast<float>(std::atan2(static_cast<double>(y), static_cast<double>(x)));
}
float Mathf::Exp(float power) { return static_cast<float>(std::exp(static_cast<double>(power))); }
float Mathf::Log(float f) { return static_cast<float>(std::log(static_cast<double>(f))); }
float Mathf::Log(float f, float p) {
  // Change of base, rounded to float after the division: log 8 / log 2 is 3. Base 1 makes the
  // divisor 0, so the result is infinite or NaN.
  return static_cast<float>(std::log(static_cast<double>(f)) / std::log(static_cast<double>(p)));
}
float Mathf::Log10(float f) { return static_cast<float>(std::log10(static_cast<double>(f))); }
float Mathf::Pow(float f, float p) {
  return static_cast<float>(std::pow(static_cast<double>(f), static_cast<double>(p)));
}

float Mathf::Sqrt(float f) { return std::sqrt(f); }
float Mathf::Abs(float f) { return std::fabs(f); }
int32_t Mathf::Abs(int32_t value) {
  // Negated as unsigned, since negating the minimum as signed overflows. It wraps back to the
  // minimum, so the result can be negative.
  return value < 0 ? static_cast<int32_t>(0u - static_cast<uint32_t>(value)) : value;
}
float Mathf::Floor(float f) { return std::floor(f); }
float Mathf::Ceil(float f) { return std::ceil(f); }
// Follows the current floating-point rounding mode; ties go to even under the default one.
float Mathf::Round(float f) { return std::nearbyint(f); }
int32_t Mathf::RoundToInt(float f) { return SaturateToInt(Round(f)); }
int32_t Mathf::FloorToInt(float f) { return SaturateToInt(Floor(f)); }
int32_t Mathf::CeilToInt(float f) { return SaturateToInt(Ceil(f)); }
// NaN fails the comparison and gives -1.
float Mathf::Sign(float f) { return f >= 0.0f ? 1.0f : -1.0f; }

// With a NaN on either side the comparison is false and a is returned, so argument order matters.
// Max behaves the same way.
float Mathf::Min(float a, float b) { return a >= b ? b : a; }
int32_t Mathf::Min(int32_t a, int32_t b) { return a >= b ? b : a; }
float Mathf::Max(float a, float b) { return a <= b ? b : a; }
int32_t Mathf::Max(int32_t a, int32_t b) { return a <= b ? b : a; }

float Mathf::Min(const Array<float>& values) {
  if (Checked(values).empty()) return 0;
  // A NaN in first place stays the result, as no comparison with it is true; a later NaN is
  // skipped.
  float m = values[0];
  for (float v : values)
    if (v < m) m = v;
  return m;
}
int32_t Mathf::Min(const Array<int32_t>& values) {
  if (Checked(values).empty()) return 0;
  int32_t m = values[0];
  for (int32_t v : values)
    if (v < m) m = v;
  return m;
}
float Mathf::Max(const Array<float>& values) {
  if (Checked(values).empty()) return 0;
  float m = values[0];
  for (float v : values)
    if (v > m) m = v;
  return m;
}
int32_t Mathf::Max(const Array<int32_t>& values) {
  if (Checked(values).empty()) return 0;
  int32_t m = values[0];
  for (int32_t v : values)
    if (v > m) m = v;
  return m;
}

// The lower bound is tested first, so with crossed bounds Clamp(5, 10, 0) gives 10. NaN passes
// through unchanged.
float Mathf::Clamp(float value, float min, float max) {
  if (value < min) return min;
  if (value > max) return max;
  return value;
}
int32_t Mathf::Clamp(int32_t value, int32_t min, int32_t max) {
  if (value < min) return min;
  if (value > max) return max;
  return value;
}
float Mathf::Clamp01(float value) {
  if (value < 0.0f) return 0.0f;
  return value > 1.0f ? 1.0f : value;
}

float Mathf::Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
float Mathf::LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
float Mathf::InverseLerp(float a, float b, float value) {
  // Equal ends would divide by zero.
  if (a == b) return 0.0f;
  return Clamp01((value - a) / (b - a));
}
float Mathf::LerpAngle(float a, float b, float t) {
  // Takes the short way round: from 350 to 10 the difference -340 wraps to 20, and t = 0.5 gives
  // 360, which is not wrapped back.
  float d = Repeat(b - a, 360.0f);
  if (d > 180.0f) d -= 360.0f;
  return a + d * Clamp01(t);
}
// Floor makes negative input wrap upward: -30 with length 360 gives 330. The clamp catches
// rounding that steps just outside the range. A zero length gives NaN.
float Mathf::Repeat(float t, float length) { return Clamp(t - Floor(t / length) * length, 0.0f, length); }
float Mathf::PingPong(float t, float length) {
  t = Repeat(t, length * 2.0f);
  // With length 3, t = 4 stays 4 within the period of 6 and folds back to 3 - 1 = 2.
  return length - Abs(t - length);
}
float Mathf::DeltaAngle(float current, float target) {
  float d = Repeat(target - current, 360.0f);
  // Leaves a turn above -180 and up to 180: 10 to 350 wraps to 340 and becomes -20.
  if (d > 180.0f) d -= 360.0f;
  return d;
}
float Mathf::MoveTowards(float current, float target, float maxDelta) {
  // Returns the target itself within the last step, so there is no overshoot or rounding residue.
  // A negative maxDelta moves away from the target.
  if (Abs(target - current) <= maxDelta) return target;
  return current + Sign(target - current) * maxDelta;
}
float Mathf::MoveTowardsAngle(float current, float target, float maxDelta) {
  float d = DeltaAngle(current, target);
  if (-maxDelta < d && d < maxDelta) return target;
  // Aims at current + d rather than target, so the move takes the short way: 358 toward 10 by 5
  // gives 363.
  return MoveTowards(current, current + d, maxDelta);
}
float Mathf::SmoothStep(float from, float to, float t) {
  t = Clamp01(t);
  // 3t² - 2t³ is flat at both ends: t = 0.25 gives 0.15625.
  t = -2.0f * t * t * t + 3.0f * t * t;
  return to * t + from * (1.0f - t);
}
float Mathf::Gamma(float value, float absmax, float gamma) {
  bool negative = value < 0.0f;
  float absval = Abs(value);
  if (absval > absmax) return value;
  // Bends the value as a share of absmax and restores the sign after: -2 with absmax 4 and gamma 2
  // gives -1.
  float r = Pow(absval / absmax, gamma) * absmax;
  return negative ? -r : r;
}

// Follows the target like a critically damped spring. Pass the same currentVelocity variable on
// each call, since it is both read and updated.
float Mathf::SmoothDamp(float current, float target, float& currentVelocity, float smoothTime, float maxSpeed,
                        float deltaTime) {
  // Keeps the division for omega away from zero.
  smoothTime = Max(0.0001f, smoothTime);
  float omega = 2.0f / smoothTime;
  float x = omega * deltaTime;
  // A rational approximation of exp(-x), the decay over this step.
  float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  float change = current - target;
  // Kept because target is replaced below once the gap is clamped, while the overshoot test needs
  // the real one.
  float goal = target;
  float maxChange = maxSpeed * smoothTime;
  change = Clamp(change, -maxChange, maxChange);
  target = current - change;
  float temp = (currentVelocity + omega * change) * deltaTime;
  currentVelocity = (currentVelocity - omega * temp) * e;
  float output = target + (change + temp) * e;
  // True when the output has passed the goal from either side; it then snaps to the goal and
  // stops.
  if ((goal - current > 0.0f) == (output > goal)) {
    output = goal;
    // (output - goal) / deltaTime is 0 for every non-zero step; at a zero
    // step it would be NaN and poison every later call.
    currentVelocity = 0.0f;
  }
  return output;
}

float Mathf::SmoothDampAngle(float current, float target, float& currentVelocity, float smoothTime, float maxSpeed,
                             float deltaTime) {
  // Moves the target to the equivalent angle nearest current: from 350, a target of 10 becomes
  // 370.
  target = current + DeltaAngle(current, target);
  return SmoothDamp(current, target, currentVelocity, smoothTime, maxSpeed, deltaTime);
}

bool Mathf::LineIntersection(const Vector2& p1, const Vector2& p2, const Vector2& p3, const Vector2& p4,
                             Vector2& result) {
  Vector2 a = p2 - p1;
  Vector2 b = p4 - p3;
  float d = Cross2(a, b);
  // Parallel lines or a zero-length direction: result is left untouched.
  if (d == 0.0f) return false;
  // Solves p1 + u * a = p3 + v * b for u by crossing both sides with b. From (0,0)-(2,0) and
  // (1,-1)-(1,1), u is 2 / 4 and the point is (1,0).
  float u = Cross2(p3 - p1, b) / d;
  result = p1 + u * a;
  return true;
}

bool Mathf::LineSegmentIntersection(const Vector2& p1, const Vector2& p2, const Vector2& p3, const Vector2& p4,
                                    Vector2& result) {
  Vector2 a = p2 - p1;
  Vector2 b = p4 - p3;
  float d = Cross2(a, b);
  if (d == 0.0f) return false;
  Vector2 c = p3 - p1;
  float u = Cross2(c, b) / d;
  // u and v are the positions along the two segments. Touching at an end counts as a hit, but
  // overlapping segments on one line were already refused by the zero test.
  if (u < 0.0f || u > 1.0f) return false;
  float v = Cross2(c, a) / d;
  if (v < 0.0f || v > 1.0f) return false;
  result = p1 + u * a;
  return true;
}

// The product with 180 is taken in float and the division in double, whereas Deg2Rad works in
// double throughout; regrouping can change the last bits.
float Mathf::Rad2Deg(float radians) { return static_cast<float>(static_cast<double>(radians * 180.0f) / kPi); }
float Mathf::Deg2Rad(float degrees) { return static_cast<float>(static_cast<double>(degrees) * kPi / 180.0); }
Vector3 Mathf::Rad2Deg(const Vector3& r) { return Vector3(Rad2Deg(r.x), Rad2Deg(r.y), Rad2Deg(r.z)); }
Vector3 Mathf::Deg2Rad(const Vector3& d) { return Vector3(Deg2Rad(d.x), Deg2Rad(d.y), Deg2Rad(d.z)); }

// Strict, so an epsilon of 0 rejects even equal values. Two equal infinities also fail, as their
// difference is NaN.
bool Mathf::CompareApproximate(float f0, float f1, float epsilon) { return Abs(f0 - f1) < epsilon; }
bool Mathf::CompareApproximate(double f0, double f1, double epsilon) { return std::fabs(f0 - f1) < epsilon; }

}  // namespace Net
