#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>

#include "platform/core/errors.h"
#include "platform/engine/world.h"

namespace Engine {
namespace {

WorldConfig Quiet() {
  WorldConfig c;
  c.clock = std::make_shared<ManualEngineClock>(0.25);
  c.memoryPreferences = true;
  c.echoConsole = false;
  return c;
}

void ExpectNear(Vector3 v, Vector3 want, float eps = 1e-5f) {
  EXPECT_NEAR(v.x, want.x, eps);
  EXPECT_NEAR(v.y, want.y, eps);
  EXPECT_NEAR(v.z, want.z, eps);
}

void ExpectSameRotation(Quaternion a, Quaternion b) { EXPECT_NEAR(std::fabs(Quaternion::Dot(a, b)), 1.0f, 1e-5f); }

TEST(EngineTransform, RootValuesAreStoredBitExact) {
  World world(Quiet());
  auto t = world.CreateSceneObject("root")->GetTransform();
  float nan = std::bit_cast<float>(0x7FC12345u);
  Vector3 p(0.1f, -0.0f, nan);
  Quaternion q(0.3f, 0.1f, 1e-38f, 0.9f);  // not normalised, kept as is
  t->Position(p);
  t->Rotation(q);
  Vector3 rp = t->Position();
  Quaternion rq = t->Rotation();
  EXPECT_EQ(std::memcmp(&rp, &p, sizeof p), 0);
  EXPECT_EQ(std::memcmp(&rq, &q, sizeof q), 0);
  Vector3 lp = t->LocalPosition();
  EXPECT_EQ(std::memcmp(&lp, &p, sizeof p), 0);
}

TEST(EngineTransform, WorldAndLocalRoundTripThroughAParentChain) {
  World world(Quiet());
  auto a = world.CreateSceneObject("a")->GetTransform();
  a->Position({10, 0, 0});
  a->Rotation(Quaternion::Euler(0, 90, 0));
  auto b = world.CreateSceneObject("b", a)->GetTransform();
  b->LocalPosition({0, 0, 1});
  b->LocalRotation(Quaternion::Euler(90, 0, 0));
  auto c = world.CreateSceneObject("c", b)->GetTransform();
  c->LocalPosition({0, 0, 2});
  // a turns forward to +X; b turns forward to -Y inside a.
  ExpectNear(b->Position(), {11, 0, 0});
  ExpectNear(c->Position(), {11, -2, 0});
  ExpectNear(c->Forward(), {0, -1, 0});
  ExpectNear(c->TransformDirection({0, 1, 0}),
             Quaternion::Euler(0, 90, 0) * (Quaternion::Euler(90, 0, 0) * Vector3(0, 1, 0)));
  // Setting world values gives local values that read back.
  c->Position({3, 4, 5});
  ExpectNear(c->Position(), {3, 4, 5}, 1e-4f);
  Quaternion want = Quaternion::Euler(10, 20, 30);
  c->Rotation(want);
  ExpectSameRotation(c->Rotation(), want);
  ExpectSameRotation(b->Rotation() * c->LocalRotation(), want);
  // Scale along the chain.
  a->LocalScale({2, 2, 2});
  ExpectNear(b->Position(), {12, 0, 0});
  ExpectNear(c->LossyScale(), {2, 2, 2});
}

TEST(EngineTransform, SetParentKeepsWorldOrLocalValues) {
  World world(Quiet());
  auto parent = world.CreateSceneObject("p")->GetTransform();
  parent->Position({5, 0, 0});
  parent->Rotation(Quaternion::Euler(0, 90, 0));
  auto t = world.CreateSceneObject("t")->GetTransform();
  t->Position({1, 2, 3});
  t->SetParent(parent);  // keeps the world position
  ExpectNear(t->Position(), {1, 2, 3}, 1e-4f);
  EXPECT_EQ(t->Parent(), parent);
  auto u = world.CreateSceneObject("u")->GetTransform();
  u->LocalPosition({0, 0, 1});
  u->SetParent(parent, false);  // keeps the local position
  ExpectNear(u->LocalPosition(), {0, 0, 1});
  ExpectNear(u->Position(), {6, 0, 0});
  // Back to a root keeping the world position.
  u->SetParent(nullptr);
  EXPECT_TRUE(u->Parent().IsNull());
  ExpectNear(u->LocalPosition(), {6, 0, 0}, 1e-4f);
  EXPECT_THROW(parent->SetParent(t), Net::ArgumentError);  // a cycle
  // Parent deactivated: a re-parented child follows its new parent.
  parent->GetSceneObject()->SetActive(false);
  EXPECT_FALSE(t->GetSceneObject()->IsActiveInTree());
  t->SetParent(nullptr);
  EXPECT_TRUE(t->GetSceneObject()->IsActiveInTree());
}

TEST(EngineTransform, SiblingOrder) {
  World world(Quiet());
  auto p = world.CreateSceneObject("p")->GetTransform();
  auto a = world.CreateSceneObject("a", p)->GetTransform();
  auto b = world.CreateSceneObject("b", p)->GetTransform();
  auto c = world.CreateSceneObject("c", p)->GetTransform();
  EXPECT_EQ(p->ChildCount(), 3);
  EXPECT_EQ(b->GetSiblingIndex(), 1);
  c->SetSiblingIndex(0);
  EXPECT_EQ(p->GetChild(0), c);
  EXPECT_EQ(p->GetChild(1), a);
  EXPECT_EQ(p->GetChild(2), b);
  a->SetSiblingIndex(99);  // clamped to the last place
  EXPECT_EQ(p->GetChild(2), a);
  EXPECT_THROW(p->GetChild(3), Net::ArgumentOutOfRangeError);
  EXPECT_THROW(p->GetChild(-1), Net::ArgumentOutOfRangeError);
  // Roots are ordered too.
  auto r2 = world.CreateSceneObject("r2")->GetTransform();
  EXPECT_EQ(r2->GetSiblingIndex(), 1);
  // A destroyed child leaves its parent's list; its parent link reads empty.
  world.DestroyNow(b->GetSceneObject());
  EXPECT_EQ(p->ChildCount(), 2);
  EXPECT_TRUE(b->Parent().IsNull());
  EXPECT_TRUE(b->GetSceneObject().IsNull());
}

TEST(EngineTransform, RotateInSelfAndWorldSpace) {
  World world(Quiet());
  auto t = world.CreateSceneObject("t")->GetTransform();
  t->Rotation(Quaternion::Euler(0, 90, 0));  // forward is +X
  auto s = world.CreateSceneObject("s")->GetTransform();
  s->Rotation(Quaternion::Euler(0, 90, 0));
  // About the local X axis (which is world -Z): forward +X turns to -Y.
  t->Rotate(90, 0, 0, Space::Self);
  ExpectNear(t->Forward(), {0, -1, 0});
  // About the world X axis: forward +X stays.
  s->Rotate(90, 0, 0, Space::World);
  ExpectNear(s->Forward(), {1, 0, 0});
  ExpectNear(s->TransformDirection({0, 1, 0}), {0, 0, 1});
}

}  // namespace
}  // namespace Engine
