#include "components/wrappers/network_animator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "components/command.h"
#include "components/component_types.h"
#include "components/network_resources.h"
#include "components/network_scene_manager.h"
#include "components/network_time.h"
#include "components/testdata/scene_client.h"
#include "components/testdata/scene_world.h"
#include "components/wrappers/network_animation.h"
#include "runtime/logging/n_debug.h"
#include "runtime/threading/thread_manager.h"
#include "serialize/net_convert_fast2.h"

namespace BuildComponent {
namespace {

using Net::Component::Command;
using Net::Component::Testing::SceneClient;
using Net::Component::Testing::SceneWorld;
using Net::Serialize::NetConvertFast2;
using Net::Share::Operation;
using Bytes = std::vector<uint8_t>;

Bytes ToBytes(const Net::Array<uint8_t>& a) { return a.IsNull() ? Bytes{} : Bytes(a.begin(), a.end()); }
Net::Array<uint8_t> FromBytes(const Bytes& b) {
  Net::Array<uint8_t> a(static_cast<int32_t>(b.size()));
  for (size_t i = 0; i < b.size(); ++i) a[static_cast<int32_t>(i)] = b[i];
  return a;
}

Operation Received(int32_t member, const Net::Array<uint8_t>& buffer, int32_t uid) {
  Operation op(Command::BuildComponent);
  op.index2 = member;
  op.buffer = buffer;
  op.uid = uid;
  return op;
}

// A connected client (user 10000), a fresh shared timer ticked by hand, and
// one networked object carrying an Animator and its wrapper.
class WrapperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Net::Component::ComponentTypesModule();
    client = SceneClient::Connected(10000);
    // The first scene's load hooks start the timer thread; after them the
    // test stops it and ticks a fresh shared timer itself.
    s.world.PumpFrame();
    Net::ThreadManager::Stop();
    timer = std::make_shared<Net::TimerEvent>();
    Net::ThreadManager::Event(timer);
    net = s.AddObject("hero");
    animator = net->GetSceneObject()->AddComponent<Engine::Animator>();
    wrapper = net->GetSceneObject()->AddComponent<NetworkAnimator>();
    s.world.PumpFrame();
    client->TakeOperations();
  }

  std::vector<Operation> Sent() { return client->TakeOperations(Command::BuildComponent); }

  SceneWorld s;
  std::shared_ptr<Net::TimerEvent> timer;
  std::shared_ptr<SceneClient> client;
  Engine::Ref<Net::Component::NetworkObject> net;
  Engine::Ref<Engine::Animator> animator;
  Engine::Ref<NetworkAnimator> wrapper;
};

// The components' table follows the framework's 96 indices, in its order.
TEST_F(WrapperTest, BindTableIndicesFrom96) {
  const char* const enums[] = {"Engine.UpdateMode", "Engine.CullingMode", "Engine.IKGoal",
                               "Engine.IKHint",     "Engine.HumanBone",   "Engine.WrapMode",
                               "Engine.CullingType", "Engine.PlayMode",   "Engine.QueueMode"};
  std::vector<std::string> want;
  for (const char* e : enums) {
    want.push_back(e);
    want.push_back(std::string(e) + "[]");
    want.push_back(std::string("System.Collections.Generic.List`1[") + e + "]");
  }
  want.insert(want.end(), {"Engine.AnimatorController", "Engine.Avatar", "Engine.AnimationClip"});
  for (size_t i = 0; i < want.size(); ++i) {
    const Net::Type* t = NetConvertFast2::IndexToType(static_cast<uint16_t>(96 + i));
    ASSERT_NE(t, nullptr) << 96 + i;
    EXPECT_EQ(t->FullName(), want[i]) << 96 + i;
  }
  EXPECT_EQ(NetConvertFast2::IndexToType(static_cast<uint16_t>(96 + want.size())), nullptr);
  EXPECT_EQ(NetConvertFast2::TypeToIndex(Net::TypeOf<Engine::IKGoal>()), 102);
}

// Unchanged values send nothing and leave the engine alone; a change sets
// the engine and queues one operation with the sender's uid and the value
// in its bind's bytes.
TEST_F(WrapperTest, SetterSendsOnlyChangesWithTheBindBytes) {
  wrapper->speed(1.0f);  // the creation snapshot holds 1
  wrapper->avatar(nullptr);
  wrapper->updateMode(Engine::UpdateMode::Normal);
  EXPECT_TRUE(Sent().empty());

  struct Case {
    const char* what;
    std::function<void()> set;
    int32_t member;
    Bytes buffer;
  };
  const Case cases[] = {
      {"float 2", [&] { wrapper->speed(2.0f); }, 9, {0x04, 0x00, 0x00, 0x00, 0x40}},
      {"enumeration 1", [&] { wrapper->updateMode(Engine::UpdateMode::Physics); }, 4, {0x01, 0x01}},
      {"enumeration 0 again", [&] { wrapper->updateMode(Engine::UpdateMode::Normal); }, 4, {0x00}},
      {"bool", [&] { wrapper->applyRootMotion(true); }, 3, {0x01}},
      {"vector", [&] { wrapper->rootPosition(Engine::Vector3(1, 0, 0)); }, 1,
       {0x01, 0x04, 0x00, 0x00, 0x80, 0x3F}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.set();
    auto ops = Sent();
    ASSERT_EQ(ops.size(), 1u);
    const Operation& op = ops[0];
    EXPECT_EQ(op.cmd, 115);
    EXPECT_EQ(op.identity, net->Identity());
    EXPECT_EQ(op.index, net->registerObjectIndex);
    EXPECT_EQ(op.index1, wrapper->NetComponentID());
    EXPECT_EQ(op.index2, c.member);
    EXPECT_EQ(op.uid, 10000);
    EXPECT_EQ(ToBytes(op.buffer), c.buffer);
    c.set();
    EXPECT_TRUE(Sent().empty()) << "the same value again";
  }
  EXPECT_EQ(animator->speed(), 2.0f);
  EXPECT_EQ(animator->updateMode(), Engine::UpdateMode::Normal);
  // NaN is cached as NaN: set once, never again.
  wrapper->playbackTime(std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(Sent().size(), 1u);
  wrapper->playbackTime(std::numeric_limits<float>::quiet_NaN());
  EXPECT_TRUE(Sent().empty());
}

// A null asset while the cache holds null sends nothing; an asset that no
// NetworkResources lists goes out as null, with a warning.
TEST_F(WrapperTest, AssetWithoutResourcesTravelsAsNull) {
  wrapper->runtimeAnimatorController(nullptr);
  EXPECT_TRUE(Sent().empty());
  auto controller = Engine::MakeRef<Engine::AnimatorController>("ctrl");
  wrapper->runtimeAnimatorController(controller);
  EXPECT_TRUE(animator->runtimeAnimatorController() == controller);
  auto ops = Sent();
  ASSERT_EQ(ops.size(), 1u);
  EXPECT_EQ(ops[0].index2, 14);
  EXPECT_EQ(ToBytes(ops[0].buffer), Bytes{0x00});
  wrapper->runtimeAnimatorController(nullptr);
  ops = Sent();
  ASSERT_EQ(ops.size(), 1u);
  EXPECT_EQ(ToBytes(ops[0].buffer), Bytes{0x00});
}

// With NetworkResources: a listed asset travels as 01 and its record ID; an
// unlisted one as null, an unknown ID or an asset of another type reads as
// null, each with a warning.
TEST_F(WrapperTest, AssetsTravelAsTheirResourceIds) {
  std::vector<std::string> warnings;
  Net::NDebug::LogWarningHandle().Add([&](std::string_view t) { warnings.emplace_back(t); });
  auto clip = Engine::MakeRef<Engine::AnimationClip>("clip");
  auto controller = Engine::MakeRef<Engine::AnimatorController>("ctrl");
  auto avatar = Engine::MakeRef<Engine::Avatar>("body");
  s.world.GetResources().Register("a/clip", clip);
  s.world.GetResources().Register("a/ctrl", controller);
  s.world.GetResources().Register("a/body", avatar);
  auto resources = s.world.CreateSceneObject("res")->AddComponent<Net::Component::NetworkResources>();
  std::shared_ptr<Net::Component::ObjectRecord> record;
  ASSERT_TRUE(resources->TryGetValue(controller, record));
  const auto id = static_cast<uint8_t>(record->ID);

  wrapper->runtimeAnimatorController(controller);
  auto ops = Sent();
  ASSERT_EQ(ops.size(), 1u);
  EXPECT_EQ(ToBytes(ops[0].buffer), (Bytes{0x01, 0x01, id}));
  EXPECT_TRUE(warnings.empty());
  wrapper->avatar(Engine::MakeRef<Engine::Avatar>("unlisted"));
  ops = Sent();
  ASSERT_EQ(ops.size(), 1u);
  EXPECT_EQ(ToBytes(ops[0].buffer), Bytes{0x00});
  EXPECT_EQ(warnings.size(), 1u);

  // Received from another user.
  ASSERT_TRUE(resources->TryGetValue(avatar, record));
  wrapper->OnNetworkOperationHandler(Received(15, FromBytes({0x01, 0x01, static_cast<uint8_t>(record->ID)}), 10001));
  EXPECT_TRUE(animator->avatar() == avatar);
  wrapper->OnNetworkOperationHandler(Received(15, FromBytes({0x01, 0x01, 0x63}), 10001));  // ID 99
  EXPECT_TRUE(animator->avatar().IsNull());
  EXPECT_EQ(warnings.size(), 2u);
  ASSERT_TRUE(resources->TryGetValue(clip, record));
  wrapper->avatar(avatar);
  Sent();
  wrapper->OnNetworkOperationHandler(Received(15, FromBytes({0x01, 0x01, static_cast<uint8_t>(record->ID)}), 10001));
  EXPECT_TRUE(animator->avatar().IsNull()) << "a clip is no avatar";
  EXPECT_EQ(warnings.size(), 3u);
  EXPECT_TRUE(Sent().empty());
}

// Unchanged arguments send nothing unless `always`; a call without
// arguments needs `always`; the local engine is never called by a send.
TEST_F(WrapperTest, MethodSendsHeadByteThenTypedArguments) {
  wrapper->SetFloat("a", 1.5f);
  auto ops = Sent();
  ASSERT_EQ(ops.size(), 1u);
  EXPECT_EQ(ops[0].index2, 20);
  EXPECT_EQ(ops[0].uid, 0);
  // head 0; string (36) "a"; float (24) 1.5.
  EXPECT_EQ(ToBytes(ops[0].buffer), (Bytes{0x00, 0x01, 36, 0x02, 0x01, 0x00, 'a', 0x01, 24, 0x04, 0x00, 0x00, 0xC0, 0x3F}));
  EXPECT_TRUE(SameSlot(wrapper->Field(21), ToCache(std::string("a"))));
  wrapper->SetFloat("a", 1.5f);
  EXPECT_TRUE(Sent().empty());
  wrapper->SetFloat("a", 1.5f, {.always = true});
  EXPECT_EQ(Sent().size(), 1u);
  wrapper->SetFloat(7, 1.5f);  // the id form has its own slots
  ops = Sent();
  ASSERT_EQ(ops.size(), 1u);
  EXPECT_EQ(ops[0].index2, 28);

  wrapper->SetTrigger("jump");
  wrapper->SetTrigger("jump");
  EXPECT_EQ(Sent().size(), 1u);
  wrapper->SetTrigger("jump", {.always = true});
  wrapper->SetTrigger("jump", {.always = true});
  EXPECT_EQ(Sent().size(), 2u);

  wrapper->Rebind();
  EXPECT_TRUE(Sent().empty());
  wrapper->Rebind({.always = true});
  ops = Sent();
  ASSERT_EQ(ops.size(), 1u);
  EXPECT_EQ(ops[0].index2, 188);
  EXPECT_EQ(ToBytes(ops[0].buffer), Bytes{0x00});

  // An enumeration argument: its index (IKGoal 102), then its value.
  wrapper->SetIKPositionWeight(Engine::IKGoal::LeftHand, 0.0f);
  ops = Sent();
  ASSERT_EQ(ops.size(), 1u);
  EXPECT_EQ(ToBytes(ops[0].buffer), (Bytes{0x00, 0x01, 102, 0x01, 0x02, 0x01, 24, 0x00}));
  // Two floats pick the two-float overload, not the trailing options.
  wrapper->SetLookAtWeight(0.5f, 1);
  ops = Sent();
  ASSERT_EQ(ops.size(), 1u);
  EXPECT_EQ(ops[0].index2, 78);

  EXPECT_TRUE(animator->CallLog().empty());
}

// Properties: the own echo is ignored, another user's value is cached and
// applied without a send. Methods run on every copy whatever the uid, and
// their arguments become the cache.
TEST_F(WrapperTest, ReceiveAppliesByMemberNumber) {
  wrapper->speed(3.0f);
  ASSERT_EQ(Sent().size(), 1u);
  wrapper->OnNetworkOperationHandler(Received(9, FromBytes({0x04, 0x00, 0x00, 0x80, 0x40}), 10000));
  EXPECT_EQ(animator->speed(), 3.0f);
  wrapper->OnNetworkOperationHandler(Received(9, FromBytes({0x04, 0x00, 0x00, 0x80, 0x40}), 10001));
  EXPECT_EQ(animator->speed(), 4.0f);
  EXPECT_TRUE(SameSlot(wrapper->Field(9), ToCache(4.0f)));
  EXPECT_TRUE(Sent().empty());
  wrapper->speed(4.0f);
  EXPECT_TRUE(Sent().empty()) << "the received value is the cache";

  // Member 23 with its four arguments in order, from the own user.
  Net::Share::RPCModel model;
  model.pars = Net::Array<Net::Object>(4);
  model.pars[0] = Net::Object::Box(std::string("blend"));
  model.pars[1] = Net::Object::Box(0.5f);
  model.pars[2] = Net::Object::Box(0.1f);
  model.pars[3] = Net::Object::Box(0.02f);
  wrapper->OnNetworkOperationHandler(Received(23, NetConvertFast2::SerializeModel(model), 10000));
  ASSERT_EQ(animator->CallLog().size(), 1u);
  EXPECT_EQ(animator->CallLog()[0], (Engine::AnimationCall{"SetFloat", {"blend", 0.5f, 0.1f, 0.02f}}));
  wrapper->SetFloat("blend", 0.5f, 0.1f, 0.02f);
  EXPECT_TRUE(Sent().empty());
  wrapper->SetFloat("blend", 0.5f, 0.1f, 0.02f, {.always = true});
  EXPECT_EQ(Sent().size(), 1u);

  // Argument-less members ignore the buffer.
  wrapper->OnNetworkOperationHandler(Received(188, {}, 0));
  EXPECT_EQ(animator->CallLog().back().member, "Rebind");
}

// Numbers outside the table's members and buffers that do not decode into
// the member's value or arguments change nothing and are logged; the engine
// is never called with partial arguments.
TEST_F(WrapperTest, IgnoredNumbersAndMalformedBuffersChangeNothing) {
  auto sf = [](std::vector<Net::Object> pars) {
    Net::Share::RPCModel m;
    m.pars = Net::Array<Net::Object>::FromVector(std::move(pars));
    return NetConvertFast2::SerializeModel(m);
  };
  struct Case {
    const char* what;
    int32_t member;
    Net::Array<uint8_t> buffer;
  };
  const Case cases[] = {
      {"member 0", 0, FromBytes({0x01})},
      {"member 19", 19, FromBytes({0x01})},
      {"an argument number", 21, sf({Net::Object::Box(std::string("x")), Net::Object::Box(1.0f)})},
      {"beyond the table", 189, FromBytes({0x00})},
      {"negative", -1, FromBytes({0x00})},
      {"property, empty buffer", 9, FromBytes({})},
      {"property, null buffer", 9, Net::Array<uint8_t>()},
      {"property, cut value", 9, FromBytes({0x04, 0x00})},
      {"asset, bad flag", 14, FromBytes({0x07})},
      {"method, one argument short", 20, sf({Net::Object::Box(std::string("x"))})},
      {"method, one argument more", 20,
       sf({Net::Object::Box(std::string("x")), Net::Object::Box(1.0f), Net::Object::Box(1.0f)})},
      {"method, int for a float", 20, sf({Net::Object::Box(std::string("x")), Net::Object::Box(int32_t{1})})},
      {"method, null string", 48, sf({Net::Object()})},
      {"method, unknown type index", 48, FromBytes({0x00, 0x02, 0xFF, 0xFF})},
      {"method, no buffer", 48, Net::Array<uint8_t>()},
  };
  const float speed = animator->speed();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    wrapper->OnNetworkOperationHandler(Received(c.member, c.buffer, 10001));
    EXPECT_TRUE(animator->CallLog().empty());
    EXPECT_EQ(animator->speed(), speed);
    EXPECT_TRUE(Sent().empty());
  }
  EXPECT_FALSE(wrapper->Field(21).has_value());
  EXPECT_FALSE(wrapper->Field(49).has_value());
  // The next good operation still applies.
  wrapper->OnNetworkOperationHandler(Received(48, sf({Net::Object::Box(std::string("go"))}), 10001));
  ASSERT_EQ(animator->CallLog().size(), 1u);
  EXPECT_EQ(animator->CallLog()[0], (Engine::AnimationCall{"SetTrigger", {"go"}}));
}

// Play("A", always, 3 repeats every 0.5 s) sends four; a later call with
// repeats cancels those not run yet; one with the defaults leaves them.
TEST_F(WrapperTest, RepeatsOnTheSharedTimer) {
  auto names = [&] {
    std::vector<std::string> out;
    for (const Operation& op : Sent()) {
      auto seg = Net::System::UnpooledSegment(op.buffer, 0, op.buffer.Length());
      out.push_back(NetConvertFast2::DeserializeModel(seg, false).pars[0].To<std::string>());
    }
    return out;
  };
  using V = std::vector<std::string>;
  wrapper->Play("A", {.always = true, .executeNumber = 3, .time = 0.5f});
  EXPECT_EQ(names(), V{"A"});
  timer->UpdateEvent(499);
  EXPECT_EQ(names(), V{});
  timer->UpdateEvent(1);
  EXPECT_EQ(names(), V{"A"});
  timer->UpdateEvent(200);  // 0.7 s
  wrapper->Play("B", {.executeNumber = 2, .time = 1.0f});
  EXPECT_EQ(names(), V{"B"});
  timer->UpdateEvent(300);   // 1.0 s: A's repeat is gone
  timer->UpdateEvent(500);   // 1.5 s
  EXPECT_EQ(names(), V{});
  timer->UpdateEvent(200);   // 1.7 s
  EXPECT_EQ(names(), V{"B"});
  timer->UpdateEvent(1000);  // 2.7 s
  EXPECT_EQ(names(), V{"B"});
  timer->UpdateEvent(5000);
  EXPECT_EQ(names(), V{});
  EXPECT_TRUE(SameSlot(wrapper->Field(178), ToCache(std::string("B"))));

  // Defaults leave running repeats alone.
  wrapper->Play("A", {.always = true, .executeNumber = 3, .time = 0.5f});
  timer->UpdateEvent(700);
  wrapper->Play("B");
  EXPECT_EQ(names(), (V{"A", "A", "B"}));
  for (int i = 0; i < 10; ++i) timer->UpdateEvent(100);  // to 1.7 s
  EXPECT_EQ(names(), (V{"A", "A"}));
  EXPECT_TRUE(animator->CallLog().empty());
}

TEST_F(WrapperTest, RebindRepeatsAndDestructionCancels) {
  wrapper->Rebind({.always = true, .executeNumber = 2, .time = 0.1f});
  timer->UpdateEvent(100);
  timer->UpdateEvent(100);
  timer->UpdateEvent(100);
  auto ops = Sent();
  ASSERT_EQ(ops.size(), 3u);
  for (const Operation& op : ops) EXPECT_EQ(op.index2, 188);

  wrapper->Play(5, {.always = true, .executeNumber = 10, .time = 0.1f});
  timer->UpdateEvent(100);
  EXPECT_EQ(Sent().size(), 2u);
  s.world.Destroy(net->GetSceneObject());
  s.world.PumpFrame();
  client->TakeOperations();
  timer->UpdateEvent(100);
  timer->UpdateEvent(100);
  EXPECT_TRUE(Sent().empty());
}

// The check is off by default; on, it sends each changed property once, in
// send-clock frames only.
TEST_F(WrapperTest, AutomaticCheckSendsChangesInSendClockFrames) {
  animator->speed(5.0f);  // the engine changes it by itself
  s.world.RunFrames(4);
  EXPECT_TRUE(Sent().empty());

  wrapper->autoCheck = true;
  animator->bodyPosition(Engine::Vector3(0, 1, 0));
  int sendFrames = 0;
  std::vector<Operation> all;
  for (int i = 0; i < 6; ++i) {
    const bool sendFrame = Net::Component::NetworkTime::CanSent();  // set by the frame before
    s.world.PumpFrame();
    auto ops = Sent();
    if (!sendFrame) {
      EXPECT_TRUE(ops.empty()) << "frame " << i;
    }
    if (!ops.empty()) ++sendFrames;
    all.insert(all.end(), ops.begin(), ops.end());
  }
  EXPECT_EQ(sendFrames, 1);
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].index2, 5);
  EXPECT_EQ(all[1].index2, 9);
}

TEST_F(WrapperTest, CloneKeepsAutoCheckOnly) {
  wrapper->autoCheck = true;
  wrapper->Play("A", {.always = true, .executeNumber = 3, .time = 0.5f});
  auto copy = std::dynamic_pointer_cast<NetworkAnimator>(wrapper->Clone());
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(copy->autoCheck);
  EXPECT_EQ(copy->eventsId[174], 0);
  EXPECT_FALSE(copy->fields[175].has_value());
  EXPECT_TRUE(copy->self.IsNull());
  EXPECT_EQ(copy->TypeName(), "BuildComponent.NetworkAnimator");
}

// Without the wrapped component: an error at creation, then nothing.
TEST(WrapperAlone, WithoutTheWrappedComponentNothingHappens) {
  Net::Component::ComponentTypesModule();
  std::vector<std::string> errors;
  Net::NDebug::LogErrorHandle().Add([&](std::string_view t) { errors.emplace_back(t); });
  SceneWorld s;
  auto client = SceneClient::Connected(10000);
  s.world.PumpFrame();
  auto net = s.AddObject("bare");
  auto w = net->GetSceneObject()->AddComponent<NetworkAnimation>();
  s.world.PumpFrame();
  client->TakeOperations();
  w->wrapMode(Engine::WrapMode::Loop);
  w->Play({.always = true});
  w->OnNetworkOperationHandler(Received(10, {}, 1));
  w->autoCheck = true;
  w->OnPropertyAutoCheck();
  EXPECT_TRUE(client->TakeOperations().empty());
  EXPECT_EQ(w->wrapMode(), Engine::WrapMode::Default);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("Engine.Animation"), std::string::npos);
}

// Without a client the setter applies locally and sends nothing; the method
// path does nothing.
TEST(WrapperAlone, WithoutAClientTheSetterAppliesLocally) {
  Net::Component::ComponentTypesModule();
  SceneWorld s;
  auto net = s.AddObject("offline", 7);  // a preset identity needs no client
  auto a = net->GetSceneObject()->AddComponent<Engine::Animator>();
  auto w = net->GetSceneObject()->AddComponent<NetworkAnimator>();
  s.world.PumpFrame();
  ASSERT_FALSE(w->self.IsNull());
  w->speed(2.0f);
  EXPECT_EQ(a->speed(), 2.0f);
  w->SetTrigger("x", {.always = true, .executeNumber = 2, .time = 0.1f});
  EXPECT_EQ(w->eventsId[48], 0);
  EXPECT_FALSE(w->Field(49).has_value());
}

}  // namespace
}  // namespace BuildComponent
