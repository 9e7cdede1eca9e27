/*
 * Pins the scalar math helpers at the inputs where implementations tend to differ: rounding ties,
 * NaN, infinities, integer overflow, empty arrays, angle wraparound and zero time steps. Most
 * results are compared exactly, so a change in evaluation order or precision shows up as a
 * failure. Outputs passed by reference are seeded with a known value before the call, which lets
 * the tests tell a value that was written from one left alone.
 */
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

#include "platform/core/errors.h"
#include "runtime/math/mathf.h"
#include "runtime/math/vector2.h"
#include "runtime/math/vector3.h"

namespace Net {
namespace {

// NaN compares unequal even to itself, so a NaN result has to be checked with std::isnan rather
// than EXPECT_EQ.
const float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(Mathf, RoundTiesToEvenAndIntConversionsSaturate) {
  // Exact halves go to the even neighbour: 2.5 gives 2 but 3.5 gives 4. 2.4999998f is the float
  // just below 2.5, so it is no tie.
  struct Case {
    float in, round;
  } cases[] = {{2.5f, 2}, {-2.5f, -2}, {3.5f, 4}, {0.5f, 0}, {1.5f, 2}, {2.4999998f, 2}, {-3.5f, -4}};
  for (auto c : cases) EXPECT_EQ(Mathf::Round(c.in), c.round) << c.in;
  // -0.0f == 0.0f, so only the sign bit shows that the negative zero survived.
  EXPECT_TRUE(std::signbit(Mathf::Round(-0.5f)));
  EXPECT_EQ(Mathf::RoundToInt(2.5f), 2);
  // 3e9 exceeds 2147483647, and a plain C++ cast of it would be undefined.
  EXPECT_EQ(Mathf::RoundToInt(3e9f), INT32_MAX);
  EXPECT_EQ(Mathf::RoundToInt(-3e9f), INT32_MIN);
  EXPECT_EQ(Mathf::RoundToInt(kNaN), 0);
  EXPECT_EQ(Mathf::FloorToInt(2147483520.0f), 2147483520);  // largest float below 2^31
  EXPECT_EQ(Mathf::FloorToInt(2147483648.0f), INT32_MAX);
  EXPECT_EQ(Mathf::FloorToInt(-0.5f), -1);
  EXPECT_EQ(Mathf::CeilToInt(-0.5f), 0);
  EXPECT_EQ(Mathf::CeilToInt(-Mathf::Infinity), INT32_MIN);
  // +2147483648 does not fit in int32_t, so the input comes back unchanged.
  EXPECT_EQ(Mathf::Abs(INT32_MIN), INT32_MIN);
  EXPECT_EQ(Mathf::Abs(-7), 7);
}

TEST(Mathf, SignMinMaxClamp) {
  EXPECT_EQ(Mathf::Sign(0.0f), 1.0f);
  EXPECT_EQ(Mathf::Sign(-0.0f), 1.0f);
  EXPECT_EQ(Mathf::Sign(-2.0f), -1.0f);
  // NaN fails every ordered comparison and lands with the negatives, while both zeros count as
  // positive.
  EXPECT_EQ(Mathf::Sign(kNaN), -1.0f);
  EXPECT_TRUE(std::isnan(Mathf::Min(kNaN, 1.0f)));  // b when a >= b, else a
  // With the arguments swapped, 1 >= NaN is false and a is kept, so argument order decides whether
  // NaN gets through.
  EXPECT_EQ(Mathf::Min(1.0f, kNaN), 1.0f);
  EXPECT_EQ(Mathf::Max(3, 9), 9);
  EXPECT_EQ(Mathf::Clamp(5.0f, 10.0f, 0.0f), 10.0f);  // min tested first
  EXPECT_EQ(Mathf::Clamp(-5, 0, 3), 0);
  EXPECT_EQ(Mathf::Clamp01(1.5f), 1.0f);
  EXPECT_EQ(Mathf::Min(Array<float>::Empty()), 0.0f);
  EXPECT_EQ(Mathf::Max(Array<int32_t>::Empty()), 0);
  EXPECT_EQ(Mathf::Min(Array<float>{3, kNaN, 1, 2}), 1.0f);
  EXPECT_EQ(Mathf::Max(Array<int32_t>{-3, 7, 2}), 7);
  // A default-constructed array counts as null and throws, unlike Empty(), which yields 0.
  EXPECT_THROW(Mathf::Min(Array<float>()), NullReferenceError);
}

TEST(Mathf, WrappingAndInterpolation) {
  EXPECT_EQ(Mathf::Repeat(-1, 3), 2.0f);
  EXPECT_EQ(Mathf::Repeat(7, 3), 1.0f);
  // Rises to 3 and falls back: 4 is one past the peak, hence 2.
  EXPECT_EQ(Mathf::PingPong(4, 3), 2.0f);
  EXPECT_EQ(Mathf::PingPong(1, 3), 1.0f);
  EXPECT_EQ(Mathf::DeltaAngle(10, 350), -20.0f);
  EXPECT_EQ(Mathf::DeltaAngle(350, 10), 20.0f);
  // The short way from 350 to 10 is +20; half of it gives 360, which is not wrapped to 0.
  EXPECT_EQ(Mathf::LerpAngle(350, 10, 0.5f), 360.0f);
  EXPECT_EQ(Mathf::MoveTowardsAngle(350, 10, 5), 355.0f);
  EXPECT_EQ(Mathf::MoveTowardsAngle(350, 10, 30), 10.0f);
  // A negative step moves away from the target.
  EXPECT_EQ(Mathf::MoveTowards(0, 10, -2), -2.0f);
  EXPECT_EQ(Mathf::InverseLerp(5, 5, 7), 0.0f);
  EXPECT_EQ(Mathf::InverseLerp(0, 10, 15), 1.0f);
  EXPECT_EQ(Mathf::Lerp(0, 10, 2), 10.0f);
  EXPECT_EQ(Mathf::LerpUnclamped(0, 10, 2), 20.0f);
  EXPECT_EQ(Mathf::SmoothStep(0, 10, 0.5f), 5.0f);
  // The curve works on the magnitude, 0.25^0.5 = 0.5, and the sign is put back. An input beyond
  // the maximum of 1, such as 3 below, passes through.
  EXPECT_EQ(Mathf::Gamma(-0.25f, 1, 0.5f), -0.5f);
  EXPECT_EQ(Mathf::Gamma(3, 1, 0.5f), 3.0f);
}

TEST(Mathf, SmoothDampAtZeroStepKeepsVelocityFinite) {
  // current == target with deltaTime 0 takes the overshoot branch; the
  // velocity becomes 0 rather than 0 / 0.
  float velocity = 3;
  EXPECT_EQ(Mathf::SmoothDamp(5, 5, velocity, 0.3f, Mathf::Infinity, 0), 5.0f);
  EXPECT_EQ(velocity, 0.0f);
  velocity = 3;
  EXPECT_EQ(Mathf::SmoothDamp(0, 1, velocity, 0.3f, Mathf::Infinity, 0), 0.0f);  // returns current
  EXPECT_EQ(velocity, 3.0f);
  // An overshoot with a real step lands on the goal with velocity exactly 0.
  velocity = 100;
  EXPECT_EQ(Mathf::SmoothDamp(0, 1, velocity, 1, Mathf::Infinity, 0.1f), 1.0f);
  // Comparing bits rejects -0, which EXPECT_EQ against 0.0f would accept.
  EXPECT_EQ(std::bit_cast<uint32_t>(velocity), 0u);
  velocity = 0;
  float out = Mathf::SmoothDamp(0, 10, velocity, 1, 2, 0.1f);
  EXPECT_GT(out, 0.0f);
  EXPECT_GT(velocity, 0.0f);
  velocity = 0;
  // The goal is taken as 370, the nearest equivalent of 10, so the angle climbs from 350 instead
  // of falling through 340 degrees.
  EXPECT_NEAR(Mathf::SmoothDampAngle(350, 10, velocity, 1, Mathf::Infinity, 0.1f), 350.35f, 0.05f);
}

TEST(Mathf, LineIntersections) {
  // (-7, -7) is no expected answer, so finding it after a false result proves the output was not
  // written.
  Vector2 r(-7, -7);
  EXPECT_TRUE(Mathf::LineIntersection({0, 0}, {2, 2}, {0, 2}, {2, 0}, r));
  EXPECT_TRUE(r.Equals(Vector2(1, 1)));
  r = Vector2(-7, -7);
  EXPECT_FALSE(Mathf::LineIntersection({0, 0}, {1, 1}, {0, 1}, {1, 2}, r));  // parallel
  EXPECT_TRUE(r.Equals(Vector2(-7, -7)));
  // The lines meet at (3, 3), outside the first segment.
  EXPECT_TRUE(Mathf::LineIntersection({0, 0}, {1, 1}, {0, 6}, {6, 0}, r));
  EXPECT_TRUE(r.Equals(Vector2(3, 3)));
  r = Vector2(-7, -7);
  EXPECT_FALSE(Mathf::LineSegmentIntersection({0, 0}, {1, 1}, {0, 6}, {6, 0}, r));
  EXPECT_TRUE(r.Equals(Vector2(-7, -7)));
  EXPECT_TRUE(Mathf::LineSegmentIntersection({0, 0}, {4, 4}, {0, 6}, {6, 0}, r));
  EXPECT_TRUE(r.Equals(Vector2(3, 3)));
}

TEST(Mathf, DoublePrecisionFunctionsAndAngles) {
  EXPECT_EQ(Mathf::Log(8, 2), 3.0f);
  EXPECT_EQ(Mathf::Pow(2, 10), 1024.0f);
  EXPECT_EQ(Mathf::Sin(0), 0.0f);
  EXPECT_EQ(Mathf::Atan2(1, 1), static_cast<float>(std::atan2(1.0, 1.0)));
  EXPECT_EQ(Mathf::Deg2Rad(180), 3.14159274f);
  // The product is formed in float and only the division in double; another order could miss the
  // exact match.
  EXPECT_EQ(Mathf::Rad2Deg(Mathf::PI),
            static_cast<float>(static_cast<double>(Mathf::PI * 180.0f) / 3.14159265358979323846));
  Vector3 d = Mathf::Rad2Deg(Vector3(0, Mathf::PI, 0));
  EXPECT_EQ(d.y, Mathf::Rad2Deg(Mathf::PI));
  EXPECT_TRUE(Mathf::CompareApproximate(1.0f, 1.0000005f, Mathf::CompareEpsilon));
  // The difference of 0.000002 is twice the tolerance.
  EXPECT_FALSE(Mathf::CompareApproximate(1.0, 1.000002, 0.000001));
}

// Deterministic byte source for RandomToLong; `out` must hold at least eight elements.
struct FixedBytes {
  uint8_t bytes[8];
  void NextBytes(Array<uint8_t>& out) {
    for (int i = 0; i < 8; ++i) out[i] = bytes[i];
  }
};

TEST(Mathf, RandomToLongIsLittleEndianWithTopBitCleared) {
  FixedBytes all{{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}};
  EXPECT_EQ(Mathf::RandomToLong(all), INT64_MAX);
  // The first byte is the lowest. The last, 0x88, is the highest and loses its top bit, leaving
  // 0x08.
  FixedBytes seq{{1, 2, 3, 4, 5, 6, 7, 0x88}};
  EXPECT_EQ(Mathf::RandomToLong(seq), 0x0807060504030201LL);
}

}  // namespace
}  // namespace Net
