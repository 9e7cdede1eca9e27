/*
 * Pins down the numeric rules of Vector2, Vector3 and Vector4: tolerant comparison against exact
 * equality, the cut-offs for short vectors, rounding, text form, and conversion to and from the
 * engine's vectors. Many operations come as a value-returning form and an out-parameter form whose
 * results differ, so several tests run the same input through both. The tests share no state. One
 * of them builds an engine world, because the short SmoothDamp overloads take their time step from
 * it.
 */
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <unordered_set>

#include <gtest/gtest.h>

#include "platform/core/errors.h"
#include "platform/engine/world.h"
#include "runtime/math/math_test_support.h"
#include "runtime/math/vector2.h"
#include "runtime/math/vector3.h"
#include "runtime/math/vector4.h"

namespace Net {
namespace {

using MathTest::IndexErrorMessage;

// Builds a float from its raw pattern, so that a test can choose the payload and sign of a NaN,
// which decimal literals cannot express.
float Bits(uint32_t b) { return std::bit_cast<float>(b); }
uint32_t BitsOf(float f) { return std::bit_cast<uint32_t>(f); }
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Two Net vectors are equal while their squared distance stays below 0.03. Each row goes through
// both operators, so the NaN row also proves that != is the negation of == and not a comparison of
// its own.
TEST(VectorEquality, Vector3ThresholdsAndMixedPairs) {
  struct Case {
    Vector3 a, b;
    bool equal;
  } cases[] = {
      {{0, 0, 0}, {0.09f, 0.09f, 0.09f}, true},  // 0.0243
      {{0, 0, 0}, {0.1f, 0.1f, 0.1f}, false},    // 0.03 is not below 0.03
      // d * d rounds to 0.03f in float although d^2 is below it exactly.
      {{0, 0, 0}, {0.173205078f, 0, 0}, false},
      {{0, 0, 0}, {0.173205063f, 0, 0}, true},
      {{kNaN, 0, 0}, {kNaN, 0, 0}, false},
      {{-0.0f, 0, 0}, {0.0f, 0, 0}, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.a == c.b, c.equal) << c.b.x;
    EXPECT_EQ(c.a != c.b, !c.equal) << c.b.x;
  }
  // With the engine's vector the bound is kEpsilon squared.
  Engine::Vector3 e(0, 0, 0);
  // The same pair is equal in the first row of the table. Here its squared distance, 0.0243, is
  // held against a bound near 1e-10, whichever side the engine's vector stands on.
  EXPECT_FALSE(e == Vector3(0.09f, 0.09f, 0.09f));
  EXPECT_TRUE(Vector3(0.09f, 0.09f, 0.09f) != e);
  // This value and the next one are neighbouring floats, so the two checks fix the bound to a
  // single rounding step.
  EXPECT_TRUE(e == Vector3(9.99999884e-06f, 0, 0));
  EXPECT_FALSE(Vector3(9.99999975e-06f, 0, 0) == e);
}

TEST(VectorEquality, KEpsilonSquaredFormedInFloat) {
  // 9.99999975e-06 squared is exactly kEpsilon * kEpsilon (9.99999944e-11),
  // which is below the float nearest 1e-10: not equal.
  const float at = 9.99999975e-06f, below = 9.99999884e-06f;
  // The squared distance equals the bound here, and the comparison is strict, so the pair is
  // unequal. A bound written as the literal 1e-10f would be slightly larger and would let it
  // through.
  EXPECT_FALSE(Vector2(0, 0) == Vector2(at, 0));
  EXPECT_TRUE(Vector2(0, 0) == Vector2(below, 0));
  EXPECT_FALSE(Vector4(0, 0, 0, 0) == Vector4(0, 0, 0, at));
  EXPECT_TRUE(Vector4(0, 0, 0, 0) == Vector4(0, 0, 0, below));
  EXPECT_FALSE(Engine::Vector2(0, 0) == Vector2(at, 0));
  EXPECT_TRUE(Vector4(below, 0, 0, 0) == Engine::Vector4(0, 0, 0, 0));
  // A NaN component makes the squared distance NaN, which is below no bound, so a vector holding
  // NaN differs even from its own copy.
  EXPECT_TRUE(Vector2(kNaN, 0) != Vector2(kNaN, 0));
  EXPECT_TRUE(Vector4(kNaN, 0, 0, 0) != Engine::Vector4(kNaN, 0, 0, 0));
}

TEST(VectorEquality, EqualsAndHashAreExact) {
  // Unlike ==, Equals accepts NaN against NaN, so a vector with a NaN component can still be found
  // as a key.
  EXPECT_TRUE(Vector3(kNaN, 1, 2).Equals(Vector3(kNaN, 1, 2)));
  EXPECT_TRUE(Vector3(-0.0f, 1, 2).Equals(Vector3(0.0f, 1, 2)));
  EXPECT_EQ(Vector3(-0.0f, 1, 2).GetHashCode(), Vector3(0.0f, 1, 2).GetHashCode());
  // The two NaNs differ in payload (0x7FC00001 against the standard quiet NaN) and must still hash
  // alike.
  EXPECT_EQ(Vector2(Bits(0x7FC00001), 0).GetHashCode(), Vector2(kNaN, 0).GetHashCode());
  // One float step in one component is enough to fail Equals, though == would accept a difference
  // this small.
  EXPECT_FALSE(Vector3(1, 2, 3).Equals(Vector3(1, 2, std::nextafter(3.0f, 4.0f))));
  // h(x) ^ h(y) << 2 ^ h(z) >> 2 (arithmetic).
  int32_t hx = std::bit_cast<int32_t>(1.0f), hy = std::bit_cast<int32_t>(2.0f), hz = std::bit_cast<int32_t>(-3.0f);
  // The left shift is done on unsigned bits. z is negative on purpose: its sign bit is set, so a
  // logical right shift would give another hash than the arithmetic one.
  EXPECT_EQ(Vector3(1, 2, -3).GetHashCode(), hx ^ static_cast<int32_t>(static_cast<uint32_t>(hy) << 2) ^ (hz >> 2));
  // Hashed containers key on Equals: two values `==` calls equal stay apart.
  std::unordered_set<Vector3> set{{0, 0, 0}, {0.01f, 0, 0}};
  EXPECT_EQ(set.size(), 2u);
  // Minus zero finds the stored zero because the two agree in Equals and in hash code. A container
  // needs both.
  EXPECT_EQ(set.count(Vector3(-0.0f, 0, 0)), 1u);
}

// The value form gives a unit vector unless the length itself is tiny, and then zero. The
// out-parameter form tests the squared length against 1e-5 and hands a shorter vector back
// unchanged.
TEST(VectorNormalize, ValueRuleAndReferenceRule) {
  Vector3 r;
  Vector3::Normalize(Vector3(0.002f, 0, 0), r);
  EXPECT_TRUE(Vector3::Normalize(Vector3(0.002f, 0, 0)).Equals(Vector3(1, 0, 0)));
  EXPECT_TRUE(r.Equals(Vector3(0.002f, 0, 0)));  // squared length 4e-6 < 1e-5
  // At length 5e-6 the value form gives up as well, and its answer is the zero vector, not the
  // input.
  EXPECT_TRUE(Vector3::Normalize(Vector3(0.000005f, 0, 0)).Equals(Vector3::zero()));
  EXPECT_TRUE(Vector3(0.000005f, 0, 0).normalized().Equals(Vector3::zero()));
  Vector3::Normalize(Vector3(0.01f, 0, 0), r);  // 1e-4 is not below 1e-5
  EXPECT_FLOAT_EQ(r.x, 1.0f);

  // Vector2: the static value form follows the reference rule.
  EXPECT_TRUE(Vector2::Normalize(Vector2(0.002f, 0)).Equals(Vector2(0.002f, 0)));
  // The member form does normalise the vector that the static form has just returned untouched.
  EXPECT_TRUE(Vector2(0.002f, 0).normalized().Equals(Vector2(1, 0)));
  Vector4 r4;
  Vector4::Normalize(Vector4(0, 0, 0.002f, 0), r4);
  EXPECT_TRUE(r4.Equals(Vector4(0, 0, 0.002f, 0)));
  EXPECT_TRUE(Vector4::Normalize(Vector4(0, 0, 0.002f, 0)).Equals(Vector4(0, 0, 1, 0)));
}

// The out-parameter form of Angle writes the normalised operands back into its arguments, so
// callers must pass copies if they still need the original lengths.
TEST(VectorAngle, ReferenceAngleNormalisesOperandsInPlace) {
  Vector3 from(3, 0, 0), to(0, 0, 5);
  float angle = 0;
  Vector3::Angle(from, to, angle);
  EXPECT_FLOAT_EQ(angle, 90.0f);
  EXPECT_TRUE(from.Equals(Vector3(1, 0, 0)));
  EXPECT_TRUE(to.Equals(Vector3(0, 0, 1)));
  Vector2 a(0, 2), b(0.000001f, 0);  // b is too short: becomes zero
  Vector2::Angle(a, b, angle);
  EXPECT_TRUE(b.Equals(Vector2::zero()));
  // With b reduced to zero the dot product is 0, whose arc cosine is 90 degrees. The value form of
  // Vector3 returns 0 for a zero operand instead, as checked below.
  EXPECT_FLOAT_EQ(angle, 90.0f);

  EXPECT_FLOAT_EQ(Vector3::Angle(Vector3(1, 0, 0), Vector3(0, 1, 0)), 90.0f);
  EXPECT_EQ(Vector3::Angle(Vector3::zero(), Vector3(0, 1, 0)), 0.0f);
  // Sign(0) is +1: parallel vectors give +0.
  float s = Vector3::SignedAngle(Vector3(1, 0, 0), Vector3(2, 0, 0), Vector3::up());
  // Compared by bits, because -0.0f == 0.0f would hide a wrong sign.
  EXPECT_EQ(BitsOf(s), 0u);
  // The cross product of x and z is (0, -1, 0). Its dot with up is -1, which makes the angle
  // negative.
  EXPECT_FLOAT_EQ(Vector3::SignedAngle(Vector3(1, 0, 0), Vector3(0, 0, 1), Vector3::up()), -90.0f);
  EXPECT_FLOAT_EQ(Vector2::SignedAngle(Vector2(1, 0), Vector2(0, 1)), 90.0f);
}

TEST(VectorOps, MoveTowardsProjectClampAndOrtho) {
  Vector3 cur(0, 0, 0), target(10, 0, 0);
  EXPECT_TRUE(Vector3::MoveTowards(cur, target, 3).Equals(Vector3(3, 0, 0)));
  EXPECT_TRUE(Vector3::MoveTowards(cur, target, 20).Equals(target));
  EXPECT_TRUE(Vector3::MoveTowards(cur, target, -2).Equals(Vector3(-2, 0, 0)));  // moves away
  // From the target itself there is no direction to move away in, so even a negative step returns
  // the target.
  EXPECT_TRUE(Vector3::MoveTowards(target, target, -2).Equals(target));
  // The normal's squared length is 1e-6, short enough to count as no direction: the result is zero
  // and not (0, 2, 0).
  EXPECT_TRUE(Vector3::Project(Vector3(1, 2, 3), Vector3(0, 0.001f, 0)).Equals(Vector3::zero()));
  Vector3 p;
  Vector3::Project(Vector3(1, 2, 3), Vector3::zero(), p);  // no guard: 0 / 0
  EXPECT_TRUE(std::isnan(p.x));
  EXPECT_TRUE(Vector3::ProjectOnPlane(Vector3(1, 2, 3), Vector3::up()).Equals(Vector3(1, 0, 3)));
  // The length is 5, so every component is scaled by 1/5.
  EXPECT_TRUE(Vector3::ClampMagnitude(Vector3(0, 3, 4), 1).Equals(Vector3(0, 0.6f, 0.8f)));
  EXPECT_TRUE(Vector3::Reflect(Vector3(1, -1, 0), Vector3::up()).Equals(Vector3(1, 1, 0)));
  // t is parallel to n, so nothing of it is left once the part along n is removed, and a
  // perpendicular has to be made up. b is already at right angles to both and is only scaled to
  // length 1.
  Vector3 n(0, 0, 2), t(0, 0, 5), b(7, 0, 0);
  Vector3::OrthoNormalize(n, t, b);
  EXPECT_TRUE(n.Equals(Vector3(0, 0, 1)));
  EXPECT_TRUE(t.Equals(Vector3(0, -1, 0)));  // orthoNormalVectorFast of (0, 0, 1)
  EXPECT_TRUE(b.Equals(Vector3(1, 0, 0)));
  Vector3 c;
  // The x range is inverted (min 2, max 1). The upper bound is applied first, 5 to 1, and the
  // lower bound then lifts it to 2.
  Vector3::Clamp(Vector3(5, 5, 5), Vector3(2, 0, 0), Vector3(1, 1, 1), c);  // min wins
  EXPECT_TRUE(c.Equals(Vector3(2, 1, 1)));
  EXPECT_TRUE(Vector3::Divide(Vector3(1, 2, 3), 0.0f).Equals(Vector3::positiveInfinity()));
  // Both dot products are 4, so the normal is scaled by 1 and needs no unit length.
  EXPECT_TRUE(Vector4::Project(Vector4(1, 2, 3, 4), Vector4(0, 2, 0, 0)).Equals(Vector4(0, 2, 0, 0)));
}

TEST(VectorOps, SmoothDampReachesGoalWithZeroVelocity) {
  Vector3 velocity(100, 0, 0);  // carries the step past the goal
  Vector3 out = Vector3::SmoothDamp(Vector3(0, 0, 0), Vector3(1, 0, 0), velocity, 1, Mathf::Infinity, 0.1f);
  EXPECT_TRUE(out.Equals(Vector3(1, 0, 0)));
  // The velocity is cleared along with the overshoot. Otherwise the next call would carry the
  // vector past the goal again.
  EXPECT_TRUE(velocity.Equals(Vector3::zero()));
  Vector2 v2;
  Vector2 o2 = Vector2::SmoothDamp(Vector2(0, 0), Vector2(10, 0), v2, 1, 2, 0.1f);
  EXPECT_GT(o2.x, 0);
  EXPECT_LE(o2.x, 0.2f + 1e-6f);  // maxSpeed * deltaTime bounds the first step
}

TEST(VectorOps, ShortSmoothDampTakesTheLastFrameDuration) {
  Engine::WorldConfig config;
  config.clock = std::make_shared<Engine::ManualEngineClock>(0.25);
  config.memoryPreferences = true;
  config.echoConsole = false;
  Engine::World world(config);
  world.RunFrames(2);
  // The calls below are compared with an explicit 0.25, so the test is pointless unless the world
  // reports that frame length.
  ASSERT_EQ(world.DeltaTime(), 0.25f);
  Vector3 v1, v2;
  Vector3 a = Vector3::SmoothDamp(Vector3(0, 0, 0), Vector3(4, 0, 0), v1, 1);
  Vector3 b = Vector3::SmoothDamp(Vector3(0, 0, 0), Vector3(4, 0, 0), v2, 1, Mathf::Infinity, 0.25f);
  EXPECT_TRUE(a.Equals(b));
  EXPECT_TRUE(v1.Equals(v2));
  Vector2 w1, w2;
  EXPECT_TRUE(Vector2::SmoothDamp(Vector2(0, 0), Vector2(4, 0), w1, 1, 2)
                  .Equals(Vector2::SmoothDamp(Vector2(0, 0), Vector2(4, 0), w2, 1, 2, 0.25f)));
}

TEST(VectorText, ToStringPatterns) {
  // Halves round away from zero: 1.25 gives 1.3 and -2.25 gives -2.3. A negative value that rounds
  // to zero loses its minus sign.
  EXPECT_EQ(Vector2(1.25f, -0.04f).ToString(), "(1.3, 0.0)");
  EXPECT_EQ(Vector3(0.05f, 1.45f, -2.25f).ToString(), "(0.1, 1.5, -2.3)");
  EXPECT_EQ(Vector4(1, 2, 3, 4).ToString("F2"), "(1.00, 2.00, 3.00, 4.00)");
  // The 7-digit cut: 0.34999999 shows as 0.3500000, so F1 rounds up.
  EXPECT_EQ(Vector3(0.35f, 0, 0).ToString(), "(0.4, 0.0, 0.0)");
  EXPECT_EQ(Vector3(kNaN, Mathf::Infinity, 0).ToString(), "(NaN, Infinity, 0.0)");
}

TEST(VectorIndexer, OutOfRangeMessages) {
  Vector3 v(1, 2, 3);
  v[2] = 9;
  EXPECT_EQ(v.z, 9);
  EXPECT_EQ(IndexErrorMessage([&] { (void)Vector2()[2]; }), "Invalid Vector2 index!");
  EXPECT_EQ(IndexErrorMessage([&] { (void)v[-1]; }), "Invalid Vector3 index!");
  EXPECT_EQ(IndexErrorMessage([&] { (void)Vector4()[4]; }), "Invalid Vector4 index!");
  // The const indexers read and fail the same way.
  const Vector2 c2(1, 2);
  const Vector3 c3(v);
  const Vector4 c4(1, 2, 3, 4);
  // c3 was copied after v[2] was set to 9, hence the 9 in the sum.
  EXPECT_EQ(c2[1] + c3[2] + c4[3], 2 + 9 + 4);
  EXPECT_EQ(IndexErrorMessage([&] { (void)c2[-1]; }), "Invalid Vector2 index!");
  EXPECT_EQ(IndexErrorMessage([&] { (void)c3[3]; }), "Invalid Vector3 index!");
  EXPECT_EQ(IndexErrorMessage([&] { (void)c4[4]; }), "Invalid Vector4 index!");
}

TEST(VectorConversion, EngineRoundTripKeepsEveryBit) {
  // The first pattern is a signalling NaN, the second a negative quiet NaN with a payload.
  // Arithmetic on the way could quiet the first, so the conversion has to be a plain copy.
  const float payload = Bits(0x7FA00123), negNaN = Bits(0xFFC00042);
  Engine::Vector3 e(payload, -0.0f, negNaN);
  Vector3 n = e;
  Engine::Vector3 back = n;
  EXPECT_EQ(BitsOf(back.x), 0x7FA00123u);
  EXPECT_EQ(BitsOf(back.y), 0x80000000u);
  EXPECT_EQ(BitsOf(back.z), 0xFFC00042u);
  Engine::Vector4 e4 = Vector4(payload, 1, 2, negNaN);
  EXPECT_EQ(BitsOf(Vector4(e4).w), 0xFFC00042u);
  Engine::Vector2 e2 = Vector2(payload, 3);
  EXPECT_EQ(BitsOf(Vector2(e2).x), 0x7FA00123u);
  // Framework conversions between sizes.
  Vector3 v3 = Vector2(1, 2);
  EXPECT_TRUE(v3.Equals(Vector3(1, 2, 0)));
  Vector2 v2 = Vector4(1, 2, 3, 4);
  EXPECT_TRUE(v2.Equals(Vector2(1, 2)));
  // Mixed operators keep the left operand's type.
  Engine::Vector3 sum = Engine::Vector3(1, 1, 1) + Vector3(1, 2, 3);
  EXPECT_EQ(sum.z, 4);
  Vector3 diff = Vector3(1, 2, 3) - Engine::Vector3(1, 1, 1);
  EXPECT_TRUE(diff.Equals(Vector3(0, 1, 2)));
}

TEST(VectorReferenceFamily, DoublePrecisionResults) {
  // Dot in double, rounded once: 1e8 + 1 - 1e8 cancels exactly.
  float d;
  // Floats near 1e8 are 8 apart, so adding 1 in single precision changes nothing and the sum ends
  // at 0. The value form below shows that loss.
  Vector3::Dot(Vector3(1e4f, 1, -1e4f), Vector3(1e4f, 1, 1e4f), d);
  EXPECT_EQ(d, 1.0f);
  EXPECT_NE(Vector3::Dot(Vector3(1e4f, 1, -1e4f), Vector3(1e4f, 1, 1e4f)), 1.0f);
  float dist;
  Vector2::Distance(Vector2(0, 0), Vector2(3, 4), dist);
  EXPECT_EQ(dist, 5.0f);
  EXPECT_EQ(Vector3(1, 2, 2).Length(), 3.0f);
  // With both tangents zero only the end point counts. Its weight at 0.5 is 3 * 0.25 - 2 * 0.125 =
  // 0.5.
  Vector3 h = Vector3::Hermite(Vector3(0, 0, 0), Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 0, 0), 0.5f);
  EXPECT_EQ(h.x, 0.5f);
  // The amount is clamped to 1 first. Unclamped, the cubic would give 3 * 4 - 2 * 8 = -4 and a
  // result of -8.
  EXPECT_EQ(Vector3::SmoothStep(Vector3(0, 0, 0), Vector3(2, 0, 0), 2.0f).x, 2.0f);
  Vector3 mn;
  Vector3::Min(Vector3(kNaN, 1, 0), Vector3(0, 2, 0), mn);  // strict: NaN < 0 is false
  EXPECT_EQ(mn.x, 0.0f);
  EXPECT_TRUE(std::isnan(Vector3::Min(Vector3(kNaN, 1, 0), Vector3(0, 2, 0)).x));  // b when a >= b
}

}  // namespace
}  // namespace Net
