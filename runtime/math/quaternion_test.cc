/*
 * Checks the quaternion code against hand-worked rotations, covering handedness, multiplication
 * order, angle ranges, equality rules and degenerate input. Results that pass through trigonometry
 * are compared within a tolerance, while branches that return constants or copy bits are compared
 * exactly. Where a quaternion's sign does not matter, tests turn a vector with it and compare the
 * vector instead. The last test runs the same inputs through the engine's types and the
 * framework's.
 */
#include <bit>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "platform/core/errors.h"
#include "runtime/math/math_test_support.h"
#include "runtime/math/matrix4x4.h"
#include "runtime/math/quaternion.h"

namespace Net {
namespace {

using MathTest::ExpectNear;

// Compares component by component, so q and -q fail here although they are the same rotation.
void ExpectNear(const Quaternion& a, const Quaternion& b, float tol = 1e-5f) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
  EXPECT_NEAR(a.w, b.w, tol);
}

// The single-axis rows fix the direction of a positive turn; the two-axis rows give a different
// vector if the order is swapped.
TEST(QuaternionRotation, EulerHandednessAndOrder) {
  struct Case {
    Vector3 euler, v, expected;
  } cases[] = {
      {{90, 0, 0}, {0, 0, 1}, {0, -1, 0}},  // X
      {{0, 90, 0}, {0, 0, 1}, {1, 0, 0}},   // Y
      {{0, 0, 90}, {1, 0, 0}, {0, 1, 0}},   // Z
      {{90, 0, 90}, {1, 0, 0}, {0, 0, 1}},  // Z before X (X first would give (0, 1, 0))
      {{90, 90, 0}, {0, 1, 0}, {1, 0, 0}},  // X before Y (Y first would give (0, 0, 1))
  };
  for (const auto& c : cases) ExpectNear(Quaternion::Euler(c.euler) * c.v, c.expected);
  // q1 * q2 applies q2 first.
  Quaternion a = Quaternion::Euler(0, 90, 0), b = Quaternion::Euler(90, 0, 0);
  ExpectNear((a * b) * Vector3(0, 0, 1), a * (b * Vector3(0, 0, 1)));
  // b takes (0, 0, 1) to (0, -1, 0), which lies on the Y axis, so the turn by a leaves it alone.
  // The reverse order would end at (1, 0, 0).
  ExpectNear((a * b) * Vector3(0, 0, 1), Vector3(0, -1, 0));
  ExpectNear(Quaternion::Rotate(a, Vector3(0, 0, 1)), Vector3(1, 0, 0));
  ExpectNear(Quaternion::Multiply(a, b), a * b);
  // Yaw about Y, pitch about X, roll about Z (radians).
  ExpectNear(Quaternion::CreateFromYawPitchRoll(Mathf::PI / 2, 0, 0) * Vector3(0, 0, 1), Vector3(1, 0, 0));
  // The second argument is pitch, so this turns about X although the first argument of Euler would
  // do the same.
  ExpectNear(Quaternion(0, Mathf::PI / 2, 0) * Vector3(0, 0, 1), Vector3(0, -1, 0));
  ExpectNear(Quaternion::CreateFromAxisAngle(Vector3(0, 0, 1), Mathf::PI / 2) * Vector3(1, 0, 0), Vector3(0, 1, 0));
}

TEST(QuaternionRotation, EulerAnglesRangeAndGimbalBranches) {
  // The sine of -30 degrees makes m12 = 0.5, Asin returns -30 degrees, and the wrap adds a full
  // turn.
  ExpectNear(Quaternion::Euler(-30, 0, 0).eulerAngles(), Vector3(330, 0, 0), 1e-3f);
  Vector3 e = Quaternion::Euler(10, -20, -30).eulerAngles();
  ExpectNear(e, Vector3(10, 340, 330), 1e-3f);
  // Only the range is checked, because different angle triples can describe one rotation, above
  // all near X = -90.
  for (float x : {-170.0f, -90.0f, 0.0f, 45.0f, 179.0f}) {
    Vector3 a = Quaternion::Euler(x, x * 0.5f, -x).eulerAngles();
    for (int i = 0; i < 3; ++i) {
      EXPECT_GE(a[i], 0.0f);
      EXPECT_LE(a[i], 360.0f);
    }
  }
  // The quaternion is used as is: (1, 0, 0, 1) gives m12 = -2 (looking
  // straight down), (-1, 0, 0, 1) gives m12 = 2.
  Vector3 down = Quaternion(1, 0, 0, 1).eulerAngles();
  // This branch returns a constant, so exact equality holds as long as the expression multiplies
  // and divides in the same order as eulerAngles.
  EXPECT_EQ(down.x, 1.5707964f * 180.0f / 3.1415927f);
  EXPECT_EQ(down.y, 0.0f);
  EXPECT_EQ(down.z, 0.0f);
  Vector3 up = Quaternion(-1, 0, 0, 1).eulerAngles();
  EXPECT_EQ(up.x, (-1.5707964f + 6.2831855f) * 180.0f / 3.1415927f);
  Quaternion q;
  q.eulerAngles(Vector3(0, 90, 0));
  EXPECT_TRUE(q.Equals(Quaternion::Euler(0, 90, 0)));
  // The first value lies below the lower limit and gains a turn, the second lies above the upper
  // limit and loses one, and 10 is untouched.
  ExpectNear(Quaternion::Internal_MakePositive(Vector3(-0.006f, 359.995f, 10)), Vector3(359.994f, -0.005f, 10), 1e-3f);
}

TEST(QuaternionEquality, ExactFrameworkDotAgainstEngine) {
  Quaternion q = Quaternion::Euler(10, 20, 30);
  Quaternion last = q;
  // One float step is the smallest possible change; exact equality must see it, while the dot
  // comparison below must not.
  last.w = std::nextafter(q.w, 2.0f);
  EXPECT_FALSE(q == last);
  EXPECT_TRUE(q != last);
  Engine::Quaternion e = q;
  EXPECT_TRUE(q == e);
  EXPECT_TRUE(Engine::Quaternion(last) == q);  // dot above 0.999999
  EXPECT_FALSE(e == -q);                       // no absolute value
  EXPECT_TRUE(-q != e);
  // The threshold itself does not count as equal, since the comparison is strict.
  EXPECT_FALSE(Quaternion::IsEqualUsingDot(0.999999f));
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_TRUE(Quaternion(nan, 0, 0, 1) != Quaternion(nan, 0, 0, 1));
  EXPECT_TRUE(Quaternion(nan, 0, 0, 1).Equals(Quaternion(nan, 0, 0, 1)));
  EXPECT_TRUE(Quaternion(-0.0f, 0, 0, 1) == Quaternion::identity());
  // Equals treats the two zeros as the same key, so a hash that told them apart would break
  // lookups in hashed containers.
  EXPECT_EQ(Quaternion(-0.0f, 0, 0, 1).GetHashCode(), Quaternion::identity().GetHashCode());
  // Bits survive the engine type both ways.
  Quaternion payload(std::bit_cast<float>(0x7FA00001u), -0.0f, 1, 2);
  Quaternion back = Engine::Quaternion(payload);
  // The bits are compared as integers because NaN is unequal to itself and -0.0f equals 0.0f.
  EXPECT_EQ(std::bit_cast<uint32_t>(back.x), 0x7FA00001u);
  EXPECT_EQ(std::bit_cast<uint32_t>(back.y), 0x80000000u);
}

TEST(QuaternionOps, AngleFromToSlerpLerp) {
  Quaternion q = Quaternion::Euler(10, 20, 30);
  // Exactly 0, because a dot above 0.999999 returns before Acos is called.
  EXPECT_EQ(Quaternion::Angle(q, q), 0.0f);
  EXPECT_NEAR(Quaternion::Angle(Quaternion::identity(), Quaternion::Euler(0, 90, 0)), 90.0f, 1e-3f);
  float angle;
  Quaternion::Angle(Quaternion::identity(), Quaternion::Euler(0, 90, 0), angle);
  EXPECT_NEAR(angle, 90.0f, 1e-4f);

  // Opposite directions take the fallback axis Cross((1, 0, 0), (0, 0, 1)) = (0, -1, 0).
  Quaternion half = Quaternion::FromToRotation(Vector3(0, 0, 1), Vector3(0, 0, -1));
  EXPECT_NEAR(half.y, -1.0f, 1e-6f);
  EXPECT_NEAR(half.w, 0.0f, 1e-6f);
  ExpectNear(half * Vector3(0, 0, 1), Vector3(0, 0, -1));
  EXPECT_TRUE(Quaternion::FromToRotation(Vector3(0, 0, 1), Vector3(0, 0, 1)) == Quaternion::identity());
  // The length 3 has no effect, as both directions are normalised first. Their dot is 0, so this
  // takes the general branch.
  ExpectNear(Quaternion::FromToRotation(Vector3(1, 0, 0), Vector3(0, 3, 0)) * Vector3(1, 0, 0), Vector3(0, 1, 0));

  // The dot is 0.7071 and theta 45 degrees, so both weights are sin(22.5) / sin(45) = 0.5412 and y
  // becomes 0.3827, the sine of 22.5 degrees.
  ExpectNear(Quaternion::Slerp(Quaternion::identity(), Quaternion::Euler(0, 90, 0), 0.5f), Quaternion::Euler(0, 45, 0));
  ExpectNear(Quaternion::Slerp(Quaternion::identity(), Quaternion::Euler(0, 90, 0), 2.0f),
             Quaternion::Euler(0, 180, 0));       // amount not clamped
  ExpectNear(Quaternion::Slerp(q, -q, 0.5f), q);  // negative dot flips the second weight

  ExpectNear(Quaternion::Lerp(q, -q, 0.5f), q.normalized());
  EXPECT_TRUE(Quaternion::Lerp(Quaternion::zero(), Quaternion::zero(), 0.3f).Equals(Quaternion::zero()));
  // Starting from ones shows that the call really writes zero and does not leave the output as it
  // was.
  Quaternion r(1, 1, 1, 1);
  Quaternion::Lerp(Quaternion::zero(), Quaternion::zero(), 0.3f, r);
  EXPECT_TRUE(r.Equals(Quaternion::zero()));
  // Lerp and Slerp agree at the midpoint, where both weights are equal; at other amounts between 0
  // and 1 they would differ here.
  ExpectNear(Quaternion::Lerp(Quaternion::identity(), Quaternion::Euler(0, 90, 0), 0.5f), Quaternion::Euler(0, 45, 0));
}

TEST(QuaternionOps, NormaliseInverseAndUnguardedForms) {
  // The length 0.000001 is below the 0.00001 limit, so identity comes back and not a unit Z
  // quaternion.
  EXPECT_TRUE(Quaternion(0, 0, 0.000001f, 0).normalized().Equals(Quaternion::identity()));
  ExpectNear(Quaternion(0, 0, 0, 2).normalized(), Quaternion::identity());
  Quaternion r;
  Quaternion::Normalize(Quaternion::zero(), r);
  // The two-argument form multiplies 0 by an infinite factor, and this test pins the NaN that
  // results.
  EXPECT_TRUE(std::isnan(r.x));
  EXPECT_TRUE(std::isnan(Quaternion::Inverse(Quaternion::zero()).w));
  ExpectNear(Quaternion::Inverse(Quaternion(0, 0, 0, 2)), Quaternion(0, 0, 0, 0.5f));
  Quaternion q = Quaternion::Euler(10, 20, 30);
  ExpectNear(Quaternion::Inverse(q) * q, Quaternion::identity());
  EXPECT_TRUE(Quaternion::Conjugate(q).Equals(Quaternion(-q.x, -q.y, -q.z, q.w)));
  // 1 + 4 + 4 + 16 = 25, whose root is exact.
  EXPECT_EQ(Quaternion(1, 2, 2, 4).Length(), 5.0f);
  // The trace-only extraction of a matrix keeps its result; MatrixToQuaternion agrees.
  ExpectNear(Quaternion::MatrixToQuaternion(Quaternion::QuaternionToMatrix(q)), q);
  ExpectNear(Quaternion::CreateFromRotationMatrix(Matrix4x4::Rotate(q)), q);
  // The third column is the image of the Z axis, so these axes form a quarter turn about Y.
  Quaternion axes(Vector3(0, 0, -1), Vector3(0, 1, 0), Vector3(1, 0, 0));
  ExpectNear(axes * Vector3(0, 0, 1), Vector3(1, 0, 0));
}

TEST(QuaternionOps, LookRotation) {
  const Vector3 p(1, 2, 3);
  ExpectNear(Quaternion::LookRotation(p, p + Vector3(0, 0, 5), Vector3::up()), Quaternion::identity());
  ExpectNear(Quaternion::LookRotation(p, p + Vector3(4, 0, 0), Vector3::up()) * Vector3(0, 0, 1), Vector3(1, 0, 0));
  // A target straight behind is the half turn about up, not (0, 0, 0, 0).
  Quaternion behind = Quaternion::LookRotation(p, p + Vector3(0, 0, -2), Vector3::up());
  // Right, up and forward are (-1, 0, 0), (0, 1, 0) and (0, 0, -1). The trace is -1, so w is 0 and
  // the branch extraction supplies y = 1.
  EXPECT_TRUE(behind.Equals(Quaternion(0, 1, 0, 0))) << behind.ToString("F7");
  // At its own position the look matrix has no rotation part.
  EXPECT_TRUE(Quaternion::LookRotation(p, p, Vector3::up()).Equals(Quaternion(0, 0, 0, 0.5f)));
  Matrix4x4 m = Quaternion::CreateLookAt(p, p + Vector3(0, 0, 1), Vector3::up());
  EXPECT_EQ(m.m32, -3.0f);  // -Dot(f, position) in the bottom row
  EXPECT_EQ(m.m23, 0.0f);
}

TEST(QuaternionText, ToStringAndIndexer) {
  EXPECT_EQ(Quaternion::identity().ToString(), "(0.0, 0.0, 0.0, 1.0)");
  EXPECT_EQ(Quaternion(0.25f, -0.75f, 0, 1).ToString("F3"), "(0.250, -0.750, 0.000, 1.000)");
  Quaternion q;
  // A default quaternion is all zeros, so setting w alone makes it identity.
  q[3] = 1;
  EXPECT_TRUE(q.Equals(Quaternion::identity()));
  try {
    (void)q[4];
    // Reached only if the index was accepted without a throw.
    FAIL();
  } catch (const IndexOutOfRangeError& e) {
    EXPECT_EQ(e.Message(), "Invalid Quaternion index!");
  }
  const Quaternion constQ(1, 2, 3, 4);
  EXPECT_EQ(constQ[0] + constQ[3], 5.0f);
  EXPECT_THROW((void)constQ[-1], IndexOutOfRangeError);
}

TEST(QuaternionEngine, StandInMathAgreesWithFramework) {
  for (Vector3 e : {Vector3(90, 0, 90), Vector3(10, -20, 30), Vector3(-45, 170, 5)}) {
    Quaternion n = Quaternion::Euler(e);
    Quaternion s = Engine::Quaternion::Euler(e.x, e.y, e.z);
    // The check is per component, so both sides must agree on the sign of the quaternion as well
    // as on the rotation.
    ExpectNear(s, n, 1e-6f);
    Vector3 v(0.3f, -1, 2);
    ExpectNear(Engine::Quaternion(n) * Engine::Vector3(v), n * v, 1e-5f);
    Quaternion other = Quaternion::Euler(5, 6, 7);
    ExpectNear(Engine::Quaternion(n) * Engine::Quaternion(other), n * other, 1e-6f);
  }
}

}  // namespace
}  // namespace Net
