#pragma once
// Operations that Vector2, Vector3 and Vector4 share word for word, written
// once over the vector type. Each uses only V's own operators and members, so
// every type keeps its own single-precision arithmetic in the same order.

#include "runtime/math/mathf.h"

namespace Net::VectorOps {

template <typename V>
V MoveTowards(const V& current, const V& target, float maxDistanceDelta) {
  V d = target - current;
  float dist = d.magnitude();
  if (dist <= maxDistanceDelta || dist == 0.0f) return target;
  return current + d / dist * maxDistanceDelta;
}

// Unsigned angle in degrees; 0 when either vector is (nearly) zero.
template <typename V>
float Angle(const V& from, const V& to) {
  float den = Mathf::Sqrt(from.sqrMagnitude() * to.sqrMagnitude());
  if (den < V::kEpsilonNormalSqrt) return 0.0f;
  float dot = Mathf::Clamp(V::Dot(from, to) / den, -1.0f, 1.0f);
  return Mathf::Acos(dot) * Mathf::_Rad2Deg;
}

template <typename V>
V ClampMagnitude(const V& vector, float maxLength) {
  if (vector.sqrMagnitude() > maxLength * maxLength) return vector.normalized() * maxLength;
  return vector;
}

template <typename V>
V SmoothDamp(const V& current, const V& targetIn, V& currentVelocity, float smoothTime, float maxSpeed,
             float deltaTime) {
  smoothTime = Mathf::Max(0.0001f, smoothTime);
  float omega = 2.0f / smoothTime;
  float x = omega * deltaTime;
  float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  V change = current - targetIn;
  V goal = targetIn;
  change = V::ClampMagnitude(change, maxSpeed * smoothTime);
  V target = current - change;
  V temp = (currentVelocity + omega * change) * deltaTime;
  currentVelocity = (currentVelocity - omega * temp) * e;
  V output = target + (change + temp) * e;
  if (V::Dot(goal - current, output - goal) > 0.0f) {
    output = goal;
    currentVelocity = V::zero();
  }
  return output;
}

}  // namespace Net::VectorOps
