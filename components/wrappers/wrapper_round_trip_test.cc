/*
 * Checks that calls made on a wrapper arrive at another object's engine component as the same
 * calls made directly. A test builds a sender and a copy, drops what setup queued, and runs one
 * set of calls on the sending wrapper and on a bare engine component. Deliver then moves the
 * queued operations through the list encoding into the scene manager, and the copy's call log and
 * properties are compared with the bare component's. The last test instead reads the member
 * numbers straight from the queue and feeds operations to the wrapper's handler by hand.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "components/command.h"
#include "components/component_types.h"
#include "components/network_scene_manager.h"
#include "components/testdata/scene_client.h"
#include "components/testdata/scene_world.h"
#include "components/wrappers/network_animation.h"
#include "components/wrappers/network_animator.h"
#include "runtime/buffers/segment_guard.h"
#include "runtime/threading/thread_manager.h"
#include "serialize/net_convert_fast2.h"

namespace BuildComponent {
namespace {

using Net::Component::Command;
using Net::Component::Testing::SceneClient;
using Net::Component::Testing::SceneWorld;
using Net::Serialize::NetConvertFast2;
using Net::Share::Operation;
using Net::Share::OperationList;

// Two objects in one world stand for one object in two processes: the
// sender (user 10000) and a copy whose operations arrive from user 10001.
class RoundTrip : public ::testing::Test {
 protected:
  void SetUp() override {
    Net::Component::ComponentTypesModule();
    client = SceneClient::Connected(10000);
    // After the first scene's load hooks, which start the timer thread.
    s.world.PumpFrame();
    // Stopping has to follow the pumped frame, because a stop before it would be undone when the
    // load hooks start the thread. The manager then gets a new TimerEvent in place of the one used
    // so far.
    Net::ThreadManager::Stop();
    Net::ThreadManager::Event(std::make_shared<Net::TimerEvent>());
  }

  // Creates one networked object and hands both components back through the reference parameters.
  // The engine component is added first, so it is already on the object when the wrapper is added.
  template <typename Wrapped, typename Wrapper>
  void Make(const std::string& name, int32_t identity, Engine::Ref<Wrapped>& engine, Engine::Ref<Wrapper>& wrapper) {
    auto net = s.AddObject(name, identity);
    engine = net->GetSceneObject()->template AddComponent<Wrapped>();
    wrapper = net->GetSceneObject()->template AddComponent<Wrapper>();
  }

  // Everything the sender queued, through the real OperationList encoding,
  // addressed to the copy and delivered as if another user had sent it.
  void Deliver(int32_t copyIdentity) {
    // Taking the operations also empties the queue, so a later check of the queue sees only what
    // came after this point. An empty result fails here rather than letting a test compare two
    // untouched components.
    std::vector<Operation> ops = client->TakeOperations(Command::BuildComponent);
    ASSERT_FALSE(ops.empty());
    // The operations carry the sender's identity, 21 or 31 in the tests. Without this change they
    // would be addressed to the sender's own object and the copy would stay as it was.
    for (Operation& op : ops) op.identity = copyIdentity;
    OperationList list(7, Net::Array<Operation>::FromVector(ops));
    Net::System::SegmentGuard encoded(NetConvertFast2::SerializeObject(list));
    ASSERT_GT(encoded->Count(), 0);
    Net::Array<uint8_t> bytes = encoded->ToArray();
    auto in = Net::System::UnpooledSegment(bytes, 0, bytes.Length());
    OperationList back = NetConvertFast2::DeserializeObject<OperationList>(in, false);
    // A failed ASSERT returns from Deliver at once. All of them stand before the UID is switched,
    // so none can leave the client with the other user's ID.
    ASSERT_EQ(back.operations.Length(), static_cast<int32_t>(ops.size()));
    // The client differs from the user it queued the operations as only while they are delivered.
    // Restoring 10000 afterwards keeps later sends under the sender's ID.
    client->UID(10001);
    s.manager->OperationSync(back);
    client->UID(10000);
  }

  // Members are destroyed in reverse order, so the fixture lets go of the client before the world
  // is torn down.
  SceneWorld s;
  std::shared_ptr<SceneClient> client;
};

// Every member of the animator: the copy's call log and properties match
// the same calls made on an animator directly.
TEST_F(RoundTrip, EveryAnimatorMember) {
  Engine::Ref<Engine::Animator> sent, copy;
  Engine::Ref<NetworkAnimator> w, wc;
  Make("sender", 21, sent, w);
  Make("copy", 22, copy, wc);
  s.world.PumpFrame();
  // Drops everything queued while the objects were created and the frame ran, so that Deliver
  // carries only the calls below.
  client->TakeOperations();

  Engine::Animator want;
  auto ctrl = Engine::MakeRef<Engine::AnimatorController>("c");
  // The generic lambda is instantiated once for the wrapper and once for the bare animator, so
  // overloads are resolved separately for each type. A wrapper overload with different leading
  // arguments would fail to compile or show up as a different log.
  auto both = [&](auto&& f) {
    f(*w);
    f(want);
  };
  using Engine::IKGoal;
  using Engine::IKHint;
  using Engine::Quaternion;
  using Engine::Vector3;
  // Covers the 18 properties and 49 of the 51 method rows, in table order for the properties.
  // Repeated values still go out, because each overload has its own number and cached arguments:
  // SetFloat("f", 1.0f) is row 20 and SetFloat(1, 1.0f) is row 28.
  both([&](auto& t) {
    t.rootPosition(Vector3(1, 2, 3));
    t.rootRotation(Quaternion(0, 1, 0, 0));
    t.applyRootMotion(true);
    t.updateMode(Engine::UpdateMode::Unscaled);
    t.bodyPosition(Vector3(0, 0, 4));
    t.bodyRotation(Quaternion(0, 0, 1, 0));
    t.stabilizeFeet(true);
    t.feetPivotActive(0.5f);
    t.speed(1.5f);
    t.cullingMode(Engine::CullingMode::CullAll);
    t.playbackTime(2.0f);
    t.recorderStartTime(3.0f);
    t.recorderStopTime(4.0f);
    t.runtimeAnimatorController(nullptr);
    t.avatar(nullptr);
    t.layersAffectMassCenter(true);
    t.logWarnings(false);
    t.fireEvents(false);
    t.SetFloat("f", 1.0f);
    t.SetFloat("f", 1.0f, 2.0f, 3.0f);
    t.SetFloat(1, 1.0f);
    t.SetFloat(1, 1.0f, 2.0f, 3.0f);
    t.SetBool("b", true);
    t.SetBool(2, true);
    t.SetInteger("i", 5);
    t.SetInteger(3, 6);
    t.SetTrigger("t");
    t.SetTrigger(4);
    t.ResetTrigger("r");
    t.ResetTrigger(5);
    t.SetIKPosition(IKGoal::LeftFoot, Vector3(1, 0, 0));
    t.SetIKRotation(IKGoal::RightFoot, Quaternion(1, 0, 0, 0));
    t.SetIKPositionWeight(IKGoal::LeftHand, 0.25f);
    t.SetIKRotationWeight(IKGoal::RightHand, 0.75f);
    t.SetIKHintPosition(IKHint::LeftElbow, Vector3(0, 1, 0));
    t.SetIKHintPositionWeight(IKHint::RightKnee, 0.5f);
    t.SetLookAtPosition(Vector3(0, 0, 1));
    t.SetLookAtWeight(0.1f);
    t.SetLookAtWeight(0.1f, 0.2f);
    t.SetLookAtWeight(0.1f, 0.2f, 0.3f);
    t.SetLookAtWeight(0.1f, 0.2f, 0.3f, 0.4f);
    t.SetLookAtWeight(0.1f, 0.2f, 0.3f, 0.4f, 0.5f);
    t.SetBoneLocalRotation(Engine::HumanBone::RightFoot, Quaternion(0, 0, 0, 1));
    t.CrossFadeInFixedTime("a", 0.1f);
    t.CrossFadeInFixedTime("a", 0.1f, 1);
    t.CrossFadeInFixedTime("a", 0.1f, 1, 0.2f);
    t.CrossFadeInFixedTime("a", 0.1f, 1, 0.2f, 0.3f);
    t.CrossFadeInFixedTime(9, 0.1f, 1, 0.2f);
    t.CrossFadeInFixedTime(9, 0.1f, 1);
    t.CrossFadeInFixedTime(9, 0.1f);
    t.CrossFade("b", 0.1f, 1, 0.2f);
    t.CrossFade("b", 0.1f, 1);
    t.CrossFade("b", 0.1f);
    t.CrossFade("b", 0.1f, 1, 0.2f, 0.3f);
    t.CrossFade(8, 0.1f, 1, 0.2f);
    t.CrossFade(8, 0.1f, 1);
    t.CrossFade(8, 0.1f);
    t.PlayInFixedTime("c", 1);
    t.PlayInFixedTime("c");
    t.PlayInFixedTime("c", 1, 0.5f);
    t.PlayInFixedTime(7, 1);
    t.PlayInFixedTime(7);
    t.Play("d", 1);
    t.Play("d");
    t.Play("d", 1, 0.5f);
    t.Play(6, 1);
    t.Play(6);
  });
  // Methods without arguments have nothing to compare with a cache and are sent only with always.
  // The engine's own methods take no such option, so these two pairs cannot go through both.
  w->InterruptMatchTarget({.always = true});
  want.InterruptMatchTarget();
  w->Rebind({.always = true});
  want.Rebind();
  w->runtimeAnimatorController(ctrl);  // unlisted: arrives as null
  Deliver(22);

  EXPECT_EQ(copy->CallLog(), want.CallLog());
  // The wrapper queues method calls without making them on its own animator, so the sender's log
  // has to stay empty.
  EXPECT_TRUE(sent->CallLog().empty());
  EXPECT_EQ(copy->rootPosition().z, 3.0f);
  EXPECT_EQ(copy->rootRotation().y, 1.0f);
  EXPECT_TRUE(copy->applyRootMotion());
  EXPECT_EQ(copy->updateMode(), Engine::UpdateMode::Unscaled);
  EXPECT_EQ(copy->bodyPosition().z, 4.0f);
  EXPECT_EQ(copy->bodyRotation().z, 1.0f);
  EXPECT_TRUE(copy->stabilizeFeet());
  EXPECT_EQ(copy->feetPivotActive(), 0.5f);
  EXPECT_EQ(copy->speed(), 1.5f);
  EXPECT_EQ(copy->cullingMode(), Engine::CullingMode::CullAll);
  EXPECT_EQ(copy->playbackTime(), 2.0f);
  EXPECT_EQ(copy->recorderStartTime(), 3.0f);
  EXPECT_EQ(copy->recorderStopTime(), 4.0f);
  EXPECT_TRUE(copy->runtimeAnimatorController().IsNull());
  EXPECT_TRUE(copy->layersAffectMassCenter());
  EXPECT_FALSE(copy->logWarnings());
  EXPECT_FALSE(copy->fireEvents());
  EXPECT_EQ(copy->GetFloat("f"), 1.0f);
  EXPECT_EQ(copy->GetInteger(3), 6);
  // Nothing was sent back.
  EXPECT_TRUE(client->TakeOperations(Command::BuildComponent).empty());
}

TEST_F(RoundTrip, EveryAnimationMember) {
  Engine::Ref<Engine::Animation> sent, copy;
  Engine::Ref<NetworkAnimation> w, wc;
  Make("sender", 31, sent, w);
  Make("copy", 32, copy, wc);
  // The loop runs over copies of the two references, which still point to the same components. The
  // sender, the copy and the bare animation need the same clips for calls by name to act alike.
  for (auto& a : {sent, copy}) {
    a->AddClip(Engine::MakeRef<Engine::AnimationClip>("walk"), "walk");
    a->AddClip(Engine::MakeRef<Engine::AnimationClip>("run"), "run");
  }
  s.world.PumpFrame();
  client->TakeOperations();

  Engine::Animation want;
  want.AddClip(Engine::MakeRef<Engine::AnimationClip>("walk"), "walk");
  want.AddClip(Engine::MakeRef<Engine::AnimationClip>("run"), "run");
  auto both = [&](auto&& f) {
    f(*w);
    f(want);
  };
  both([&](auto& t) {
    t.playAutomatically(false);
    t.wrapMode(Engine::WrapMode::PingPong);
    t.animatePhysics(true);
    t.cullingType(Engine::CullingType::ByRenderers);
    t.Stop("walk");
    t.Rewind("walk");
    t.Play(Engine::PlayMode::StopAll);
    t.Play("run");
    t.CrossFade("walk");
    t.CrossFade("run", 0.3f);
    t.Blend("walk");
    t.Blend("run", 0.5f);
    t.CrossFadeQueued("walk");
    t.CrossFadeQueued("walk", 0.2f);
    t.CrossFadeQueued("walk", 0.2f, Engine::QueueMode::Now);
    t.PlayQueued("run");
    t.PlayQueued("run", Engine::QueueMode::Now);
    // Comes last in the list because the calls above still name "walk".
    t.RemoveClip("walk");
  });
  w->Play({.always = true});
  want.Play();
  Deliver(32);

  EXPECT_EQ(copy->CallLog(), want.CallLog());
  EXPECT_TRUE(sent->CallLog().empty());
  EXPECT_FALSE(copy->playAutomatically());
  EXPECT_EQ(copy->wrapMode(), Engine::WrapMode::PingPong);
  EXPECT_TRUE(copy->animatePhysics());
  EXPECT_EQ(copy->cullingType(), Engine::CullingType::ByRenderers);
  // Shows that RemoveClip changed the clip list and not just the log. The size is asserted first
  // because the next line reads element 0.
  ASSERT_EQ(copy->GetEnumerator().size(), 1u);
  EXPECT_EQ(copy->GetEnumerator()[0].name, "run");
}

// The three Play members of the animation have their own numbers and
// slots: each compares only with its own cache, and RemoveClip takes the
// last slots (39, 40).
TEST_F(RoundTrip, AnimationPlayFormsAndLastSlot) {
  Engine::Ref<Engine::Animation> a, unused;
  Engine::Ref<NetworkAnimation> w, unusedW;
  Make("a", 41, a, w);
  s.world.PumpFrame();
  client->TakeOperations();
  // Returns the queued member numbers and empties the queue, so each expectation covers only the
  // calls since the previous one.
  auto members = [&] {
    std::vector<int32_t> out;
    for (const Operation& op : client->TakeOperations(Command::BuildComponent)) out.push_back(op.index2);
    return out;
  };
  w->Play(Engine::PlayMode::StopSameLayer);
  w->Play("x");
  w->Play();  // no arguments: needs always
  w->Play(Engine::PlayMode::StopSameLayer);
  w->Play("x");
  // The first two calls go out as 11 and 13. The bare Play is dropped, and the last two equal the
  // values cached in slots 12 and 14, so they add nothing. With one cache shared by the forms, the
  // repeats would have been sent again.
  EXPECT_EQ(members(), (std::vector<int32_t>{11, 13}));
  EXPECT_TRUE(SameSlot(w->Field(12), ToCache(Engine::PlayMode::StopSameLayer)));
  EXPECT_TRUE(SameSlot(w->Field(14), ToCache(std::string("x"))));
  w->Play({.always = true});
  EXPECT_EQ(members(), (std::vector<int32_t>{10}));

  w->RemoveClip("gone");
  EXPECT_EQ(members(), (std::vector<int32_t>{39}));
  EXPECT_TRUE(SameSlot(w->Field(40), ToCache(std::string("gone"))));
  Net::Share::RPCModel m;
  m.pars = Net::Array<Net::Object>(1);
  m.pars[0] = Net::Object::Box(std::string("other"));
  Operation op(Command::BuildComponent);
  op.index2 = 39;
  op.buffer = NetConvertFast2::SerializeModel(m);
  // A received call runs on the engine component and also stores its argument, so slot 40 moves
  // from "gone" to "other". The log holds one entry because the earlier sends never reached this
  // component.
  w->OnNetworkOperationHandler(op);
  ASSERT_EQ(a->CallLog().size(), 1u);
  EXPECT_EQ(a->CallLog()[0], (Engine::AnimationCall{"RemoveClip", {"other"}}));
  EXPECT_TRUE(SameSlot(w->Field(40), ToCache(std::string("other"))));
  // The buffer is still the valid one from the call above, so only the number can stop these two
  // operations. Neither starts a row: 40 is RemoveClip's argument, and 41 equals kSize, the first
  // index past the cache.
  op.index2 = 40;  // an argument number
  w->OnNetworkOperationHandler(op);
  op.index2 = 41;  // beyond the table
  w->OnNetworkOperationHandler(op);
  EXPECT_EQ(a->CallLog().size(), 1u);
}

}  // namespace
}  // namespace BuildComponent
