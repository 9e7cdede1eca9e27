#include "platform/engine/animator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/errors.h"
#include "platform/engine/animation.h"
#include "platform/engine/engine_types.h"
#include "platform/reflection/registry.h"

namespace Engine {
namespace {

// Parameters by name and by id are separate maps; triggers are bools that
// ResetTrigger clears; unknown names read as defaults.
TEST(Animator, ParametersByNameAndByIdAreSeparate) {
  Animator a;
  a.SetFloat("speed", 2.5f);
  a.SetFloat(7, 1.5f, 0.1f, 0.02f);
  a.SetBool("grounded", true);
  a.SetInteger(3, -4);
  a.SetTrigger("jump");
  a.SetTrigger(9);
  a.ResetTrigger(9);
  EXPECT_EQ(a.GetFloat("speed"), 2.5f);
  EXPECT_EQ(a.GetFloat(7), 1.5f);
  EXPECT_EQ(a.GetFloat("other"), 0.0f);
  EXPECT_EQ(a.GetFloat(8), 0.0f);
  EXPECT_TRUE(a.GetBool("grounded"));
  EXPECT_FALSE(a.GetBool(1));
  EXPECT_EQ(a.GetInteger(3), -4);
  EXPECT_EQ(a.GetInteger("3"), 0);
  EXPECT_TRUE(a.GetBool("jump"));
  EXPECT_FALSE(a.GetBool(9));
  EXPECT_FALSE(a.IsParameterControlledByCurve("speed"));

  a.SetIKPosition(IKGoal::LeftHand, Vector3(1, 2, 3));
  a.SetIKRotationWeight(IKGoal::RightFoot, 0.25f);
  a.SetIKHintPositionWeight(IKHint::LeftKnee, 0.5f);
  EXPECT_EQ(a.GetIKPosition(IKGoal::LeftHand).y, 2.0f);
  EXPECT_EQ(a.GetIKPosition(IKGoal::RightHand).y, 0.0f);
  EXPECT_EQ(a.GetIKRotationWeight(IKGoal::RightFoot), 0.25f);
  EXPECT_EQ(a.GetIKRotation(IKGoal::RightFoot).w, 1.0f);
  EXPECT_EQ(a.GetIKHintPositionWeight(IKHint::LeftKnee), 0.5f);
}

// Every state-changing call is logged with exactly its own arguments, the
// overload telling itself apart by them; queries are not logged.
TEST(Animator, CallLogHoldsMemberAndArguments) {
  Animator a;
  a.SetFloat("f", 1.0f, 2.0f, 3.0f);
  a.SetFloat(4, 5.0f);
  a.SetBoneLocalRotation(HumanBone::Head, Quaternion(0, 0, 0, 1));
  a.SetLookAtWeight(0.5f, 1.0f);
  a.InterruptMatchTarget();
  a.CrossFade(11, 0.2f, 1);
  a.Play("run");
  a.Rebind();
  (void)a.GetFloat("f");
  (void)a.GetCurrentAnimatorStateInfo(0);
  const std::vector<AnimationCall> want = {
      {"SetFloat", {"f", 1.0f, 2.0f, 3.0f}},
      {"SetFloat", {4, 5.0f}},
      {"SetBoneLocalRotation", {HumanBone::Head, Quaternion(0, 0, 0, 1)}},
      {"SetLookAtWeight", {0.5f, 1.0f}},
      {"InterruptMatchTarget", {}},
      {"CrossFade", {11, 0.2f, 1}},
      {"Play", {"run"}},
      {"Rebind", {}},
  };
  EXPECT_EQ(a.CallLog(), want);
  // An int never equals a float of the same value; NaN equals NaN.
  EXPECT_FALSE(CallArg(1) == CallArg(1.0f));
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_TRUE(CallArg(nan) == CallArg(nan));
  EXPECT_TRUE(CallArg(Vector3(nan, 0, 0)) == CallArg(Vector3(nan, 0, 0)));
  EXPECT_FALSE(CallArg(Vector3(0, 0, 1)) == CallArg(Vector3(0, 0, 2)));
}

// Plays record the layer's current state; cross-fades also the state faded
// to and the transition; Rebind forgets them.
TEST(Animator, PlaysAndCrossFadesRecordTheState) {
  Animator a;
  EXPECT_EQ(a.GetCurrentAnimatorClipInfoCount(0), 0);
  a.Play("idle", 2, 0.5f);
  AnimatorStateInfo s = a.GetCurrentAnimatorStateInfo(2);
  EXPECT_EQ(s.name, "idle");
  EXPECT_EQ(s.normalizedTime, 0.5f);
  EXPECT_EQ(a.GetCurrentAnimatorClipInfoCount(2), 1);
  EXPECT_EQ(a.GetNextAnimatorClipInfoCount(2), 0);

  a.CrossFadeInFixedTime(42, 0.3f, 2);
  s = a.GetCurrentAnimatorStateInfo(2);
  EXPECT_EQ(s.name, "");
  EXPECT_EQ(s.nameHash, 42);
  EXPECT_EQ(a.GetNextAnimatorStateInfo(2).nameHash, 42);
  AnimatorTransitionInfo t = a.GetAnimatorTransitionInfo(2);
  EXPECT_EQ(t.duration, 0.3f);
  EXPECT_TRUE(t.fixedTime);
  a.PlayInFixedTime("walk", -1);  // -1: the first layer
  EXPECT_EQ(a.GetCurrentAnimatorStateInfo(0).name, "walk");

  a.Rebind();
  EXPECT_EQ(a.GetCurrentAnimatorClipInfoCount(0), 0);
  EXPECT_EQ(a.GetCurrentAnimatorClipInfoCount(2), 0);
}

TEST(Animator, SetUpQueries) {
  Animator a;
  EXPECT_THROW((void)a.GetParameter(0), Net::ArgumentOutOfRangeError);
  a.AddParameter({"speed", ParameterKind::Float});
  EXPECT_EQ(a.GetParameter(0).name, "speed");
  EXPECT_THROW((void)a.GetParameter(-1), Net::ArgumentOutOfRangeError);
  auto b = MakeRef<StateMachineBehaviour>("b");
  a.AddBehaviour(5, 1, b);
  ASSERT_EQ(a.GetBehaviours(5, 1).size(), 1u);
  EXPECT_TRUE(a.GetBehaviours(5, 1)[0] == b);
  EXPECT_TRUE(a.GetBehaviours(5, 0).empty());
  EXPECT_TRUE(a.GetBoneTransform(HumanBone::Hips).IsNull());
}

// Clips are named states; plays and fades mark theirs playing (the others
// stop), a blend adds its weight, Stop and RemoveClip act on the name.
TEST(Animation, ClipsAndStates) {
  Animation n;
  auto walk = MakeRef<AnimationClip>("walk");
  auto run = MakeRef<AnimationClip>("run");
  n.AddClip(walk, "walk");
  n.AddClip(run, "run");
  n.clip(walk);
  EXPECT_TRUE(n.GetClip("run") == run);
  EXPECT_TRUE(n.GetClip("fly").IsNull());

  n.Play();  // the default clip
  EXPECT_TRUE(n.GetEnumerator()[0].enabled);
  EXPECT_FALSE(n.GetEnumerator()[1].enabled);
  n.Blend("run", 0.25f);
  EXPECT_TRUE(n.GetEnumerator()[0].enabled);
  EXPECT_EQ(n.GetEnumerator()[1].weight, 0.25f);
  n.CrossFade("run", 0.5f);
  EXPECT_FALSE(n.GetEnumerator()[0].enabled);
  EXPECT_EQ(n.GetEnumerator()[1].weight, 1.0f);
  n.Stop("run");
  EXPECT_FALSE(n.GetEnumerator()[1].enabled);
  n.RemoveClip("walk");
  ASSERT_EQ(n.GetEnumerator().size(), 1u);
  EXPECT_EQ(n.GetEnumerator()[0].name, "run");
  n.Play(PlayMode::StopAll);
  n.CrossFadeQueued("run", 0.1f, QueueMode::Now);

  const std::vector<AnimationCall> want = {
      {"Play", {}},
      {"Blend", {"run", 0.25f}},
      {"CrossFade", {"run", 0.5f}},
      {"Stop", {"run"}},
      {"RemoveClip", {"walk"}},
      {"Play", {PlayMode::StopAll}},
      {"CrossFadeQueued", {"run", 0.1f, QueueMode::Now}},
  };
  EXPECT_EQ(n.CallLog(), want);
}

// Made by name, as a bundle template does, and copied through Clone with
// its values; the copy is a new object.
TEST(AnimationComponents, MadeByNameAndCloned) {
  EngineTypesModule();
  Net::Object made = Net::Registry::FindType("Engine.Animator")->CreateInstance();
  auto a = made.To<std::shared_ptr<Animator>>();
  ASSERT_NE(a, nullptr);
  a->speed(3.0f);
  a->avatar(MakeRef<Avatar>("body"));
  a->SetBool("b", true);
  auto copy = std::dynamic_pointer_cast<Animator>(a->Clone());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->speed(), 3.0f);
  EXPECT_TRUE(copy->avatar() == a->avatar());
  EXPECT_TRUE(copy->GetBool("b"));
  EXPECT_NE(copy->InstanceId(), a->InstanceId());

  auto n = Net::Registry::FindType("Engine.Animation")->CreateInstance().To<std::shared_ptr<Animation>>();
  ASSERT_NE(n, nullptr);
  n->wrapMode(WrapMode::PingPong);
  EXPECT_EQ(std::dynamic_pointer_cast<Animation>(n->Clone())->wrapMode(), WrapMode::PingPong);

  const Net::Type* e = Net::Registry::FindType("Engine.QueueMode");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->EnumUnderlyingType(), Net::TypeOf<int32_t>());
  EXPECT_TRUE(Net::Registry::FindType("Engine.AnimationClip")->IsAssignableTo(Net::TypeOf<Object>()));
}

}  // namespace
}  // namespace Engine
