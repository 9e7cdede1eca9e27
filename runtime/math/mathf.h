#pragma once
// Scalar math of the framework (single precision unless a function says
// otherwise). Angles are in degrees unless a name says radians.

#include <cstdint>
#include <cstring>
#include <limits>

#include "platform/core/array.h"

namespace Net {

struct Vector2;
struct Vector3;

struct Mathf {
  static constexpr float PI = 3.1415927f;
  static constexpr float Infinity = std::numeric_limits<float>::infinity();
  static constexpr float NegativeInfinity = -std::numeric_limits<float>::infinity();
  static constexpr float _Deg2Rad = 0.017453292f;
  static constexpr float _Rad2Deg = 57.29578f;
  // A tolerance, not the smallest positive float.
  static constexpr float Epsilon = 0.00001f;
  static constexpr float CompareEpsilon = 0.000001f;
  static constexpr float CosAngle20 = 0.9396926f;

  // Evaluated in double precision, rounded once to single.
  static float Sin(float f);
  static float Cos(float f);
  static float Tan(float f);
  static float Asin(float f);
  static float Acos(float f);
  static float Atan(float f);
  static float Atan2(float y, float x);
  static float Exp(float power);
  static float Log(float f);
  static float Log(float f, float p);
  static float Log10(float f);
  static float Pow(float f, float p);

  static float Sqrt(float f);
  static float Abs(float f);
  // The minimum stays the minimum (no trap).
  static int32_t Abs(int32_t value);
  static float Floor(float f);
  static float Ceil(float f);
  // Ties to even: 2.5 gives 2, 3.5 gives 4.
  static float Round(float f);
  // Outside int32 the result saturates; NaN gives 0.
  static int32_t RoundToInt(float f);
  static int32_t FloorToInt(float f);
  static int32_t CeilToInt(float f);
  // 1 for f >= 0 (zero included), else -1.
  static float Sign(float f);

  static float Min(float a, float b);
  static int32_t Min(int32_t a, int32_t b);
  static float Max(float a, float b);
  static int32_t Max(int32_t a, int32_t b);
  // An empty array gives 0; a null array raises a null-reference error.
  static float Min(const Array<float>& values);
  static int32_t Min(const Array<int32_t>& values);
  static float Max(const Array<float>& values);
  static int32_t Max(const Array<int32_t>& values);

  static float Clamp(float value, float min, float max);
  static int32_t Clamp(int32_t value, int32_t min, int32_t max);
  static float Clamp01(float value);

  static float Lerp(float a, float b, float t);
  static float LerpUnclamped(float a, float b, float t);
  static float InverseLerp(float a, float b, float value);
  static float LerpAngle(float a, float b, float t);
  static float Repeat(float t, float length);
  static float PingPong(float t, float length);
  static float DeltaAngle(float current, float target);
  static float MoveTowards(float current, float target, float maxDelta);
  static float MoveTowardsAngle(float current, float target, float maxDelta);
  static float SmoothStep(float from, float to, float t);
  static float Gamma(float value, float absmax, float gamma);
  static float SmoothDamp(float current, float target, float& currentVelocity, float smoothTime, float maxSpeed,
                          float deltaTime);
  static float SmoothDampAngle(float current, float target, float& currentVelocity, float smoothTime, float maxSpeed,
                               float deltaTime);

  static bool LineIntersection(const Vector2& p1, const Vector2& p2, const Vector2& p3, const Vector2& p4,
                               Vector2& result);
  static bool LineSegmentIntersection(const Vector2& p1, const Vector2& p2, const Vector2& p3, const Vector2& p4,
                                      Vector2& result);

  // Eight bytes from `random.NextBytes`, read little-endian, top bit cleared.
  template <class Random>
  static int64_t RandomToLong(Random& random) {
    Array<uint8_t> bytes(8);
    if constexpr (requires { random.NextBytes(bytes); })
      random.NextBytes(bytes);
    else
      random.NextBytes(bytes.span());
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | bytes[i];
    return static_cast<int64_t>(v & 0x7FFFFFFFFFFFFFFFull);
  }

  static float Rad2Deg(float radians);
  static float Deg2Rad(float degrees);
  static Vector3 Rad2Deg(const Vector3& radians);
  static Vector3 Deg2Rad(const Vector3& degrees);

  static bool CompareApproximate(float f0, float f1, float epsilon);
  static bool CompareApproximate(double f0, double f1, double epsilon);
};

}  // namespace Net
