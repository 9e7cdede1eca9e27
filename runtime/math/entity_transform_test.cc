#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "runtime/math/entity_transform.h"
#include "runtime/math/math_test_support.h"

namespace Net::Component {
namespace {

using MathTest::ExpectNear;

TEST(EntityTransform, NewTransformIsTheIdentity) {
  EntityTransform t;
  EXPECT_TRUE(t.position().Equals(Vector3::zero()));
  EXPECT_TRUE(t.rotation().Equals(Quaternion::identity()));
  EXPECT_TRUE(t.forward().Equals(Vector3(0, 0, 1)));
  Engine::Vector3 s = t.localScale();
  EXPECT_EQ(s.x, 1.0f);
  EXPECT_EQ(s.z, 1.0f);
  EXPECT_TRUE(t.matrix.isIdentity());
  NTransform n(Vector3(1, 2, 3), Quaternion::Euler(0, 90, 0));
  EXPECT_TRUE(n.position().Equals(Vector3(1, 2, 3)));
  EXPECT_TRUE(n.matrix.GetRow(3).Equals(Vector4(0, 0, 0, 1)));
  ExpectNear(n.forward(), Vector3(1, 0, 0));
}

TEST(EntityTransform, TranslateInBothSpaces) {
  EntityTransform t(Vector3(1, 0, 0), Quaternion::Euler(0, 90, 0));
  t.Translate(Vector3(0, 0, 1));
  ExpectNear(t.position(), Vector3(2, 0, 0));
  t.Translate(Vector3(0, 0, 1), Engine::Space::World);
  ExpectNear(t.position(), Vector3(2, 0, 1));
  t.Translate(0, 2, 0);
  ExpectNear(t.position(), Vector3(2, 2, 1));
}

TEST(EntityTransform, RotateInBothSpaces) {
  EntityTransform t;
  t.Rotate(Vector3(0, 90, 0));
  t.Rotate(0, 90, 0);
  ExpectNear(t.forward(), Vector3(0, 0, -1));

  Quaternion r = Quaternion::Euler(90, 0, 0), q = Quaternion::Euler(0, 90, 0);
  EntityTransform self(Vector3(4, 5, 6), r), world(Vector3(4, 5, 6), r);
  self.Rotate(Vector3(0, 90, 0), Engine::Space::Self);
  world.Rotate(0, 90, 0, Engine::Space::World);
  ExpectNear(self.forward(), (r * q) * Vector3(0, 0, 1));   // current * q
  ExpectNear(world.forward(), (q * r) * Vector3(0, 0, 1));  // q * current
  ExpectNear(self.forward(), Vector3(1, 0, 0));
  ExpectNear(world.up(), Vector3(1, 0, 0));
  EXPECT_TRUE(self.position().Equals(Vector3(4, 5, 6)));
  EXPECT_TRUE(world.position().Equals(Vector3(4, 5, 6)));
}

TEST(EntityTransform, HalfTurnReadsBackAndLookAtFacesTargetBehind) {
  EntityTransform t;
  t.rotation(Quaternion::Euler(0, 180, 0));
  Quaternion back = t.rotation();
  EXPECT_NEAR(std::fabs(back.y), 1.0f, 1e-6f);
  ExpectNear(back * Vector3(0, 0, 1), Vector3(0, 0, -1));

  EntityTransform look(Vector3(1, 2, 3), Quaternion::identity());
  look.LookAt(Vector3(1, 2, 2));  // straight behind: a half turn about up
  ExpectNear(look.forward(), Vector3(0, 0, -1));
  ExpectNear(look.up(), Vector3(0, 1, 0));
  EXPECT_TRUE(look.rotation().Equals(Quaternion(0, 1, 0, 0)));
  look.LookAt(Vector3(6, 2, 3));
  ExpectNear(look.forward(), Vector3(1, 0, 0));
  look.LookAt(Vector3(1, 2, 3));  // at its own position: the rotation resets
  ExpectNear(look.forward(), Vector3(0, 0, 1));
  EXPECT_TRUE(look.rotation().Equals(Quaternion::identity()));
  EXPECT_TRUE(look.position().Equals(Vector3(1, 2, 3)));
}

TEST(EntityTransform, MatrixReadsAndWrites) {
  EntityTransform t;
  t.matrix.m03 = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(t.position().x, 0.0f);
  // A quaternion of length 2 scales the block; localScale reports the rows.
  t.rotation(Quaternion(0, 1.41421356f, 0, 1.41421356f));
  Engine::Vector3 s = t.localScale();
  EXPECT_NEAR(s.x, 5.0f, 1e-5f);
  EXPECT_NEAR(s.y, 1.0f, 1e-5f);
  EXPECT_NEAR(s.z, 5.0f, 1e-5f);
  EntityTransform e;
  e.eulerAngles(Vector3(0, 90, 0));
  ExpectNear(e.eulerAngles(), Vector3(0, 90, 0), 1e-3f);
  Engine::Quaternion lr = e.localRotation();
  EXPECT_NEAR(lr.y, 0.70710677f, 1e-6f);
  e.back(Vector3(0, 0, 1));
  EXPECT_TRUE(e.forward().Equals(Vector3(0, 0, -1)));
}

}  // namespace
}  // namespace Net::Component
