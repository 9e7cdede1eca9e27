/*
 * Drives the transform components through a scene world and a connected client whose queued
 * operations the tests take out and inspect. Outgoing behaviour is tested by moving local objects,
 * running frames and counting or reading what was queued. Incoming behaviour is tested by feeding
 * operations from another user to the manager, which creates copies from registered templates, and
 * then looking at the copies' transforms. Frames last a sixtieth of a second, and the expected
 * counts rest on that. Taking operations also empties the queue, so many tests do it once
 * beforehand to drop start-up traffic.
 */
#include "components/network_transform.h"

#include <gtest/gtest.h>

#include <cmath>

#include "components/command.h"
#include "components/network_time.h"
#include "components/testdata/scene_client.h"
#include "components/testdata/scene_world.h"
#include "serialize/net_convert_fast2.h"

namespace Net::Component {
namespace {

using Share::Operation;
using Share::OperationList;
using Testing::SceneClient;
using Testing::SceneWorld;

void Feed(SceneWorld& s, Operation op) {
  s.manager->OperationSync(OperationList(Net::Array<Operation>{op}));
}

// The default rotation is the identity and not all zero, so copies apply it. index stays at its
// default unless a test sets it to choose another template.
Operation From(int32_t uid, int32_t identity, uint8_t mode, Net::Vector3 p, Net::Quaternion r = {0, 0, 0, 1}) {
  Operation o(Command::Transform, identity);
  o.cmd1 = mode;
  o.uid = uid;
  o.position = p;
  o.rotation = r;
  return o;
}

class TransformTest : public ::testing::Test {
 protected:
  // The client's user is 10000, so operations marked 10001 count as foreign. The template made
  // here is the first one registered, and copies are built from it when no index is given.
  void SetUp() override {
    client = SceneClient::Connected(10000);
    s.world.PumpFrame();
    auto t = s.AddTemplate("unit");
    t->AddComponent<NetworkTransform>();
  }
  // A local object with a transform component in `mode`, started.
  Engine::Ref<NetworkTransform> Local(SyncMode mode) {
    auto obj = s.AddObject("local");
    auto nt = obj->GetSceneObject()->AddComponent<NetworkTransform>();
    // Must be set before the frame runs, because OnNetworkObjectInit copies syncMode into currMode
    // and later changes to syncMode are not looked at.
    nt->syncMode = mode;
    s.world.PumpFrame();
    return nt;
  }
  // Gives a null reference when the identity is unknown, which lets a test assert that the copy
  // exists.
  Engine::Ref<NetworkTransform> Copy(int32_t identity) {
    Engine::Ref<NetworkObject> o;
    s.manager->identitys.TryGetValue(identity, o);
    return o ? o->GetComponent<NetworkTransform>() : Engine::Ref<NetworkTransform>();
  }
  // Drops what was queued earlier, so the count covers these frames alone, and leaves out commands
  // other than Transform.
  size_t Sent(int frames) {
    client->TakeOperations();
    s.world.RunFrames(frames);
    return client->TakeOperations(Command::Transform).size();
  }
  SceneWorld s;
  std::shared_ptr<SceneClient> client;
};

TEST_F(TransformTest, StillObjectSendsAtFirstCheckThenOncePerSecond) {
  auto obj = s.AddObject("local");
  auto nt = obj->GetSceneObject()->AddComponent<NetworkTransform>();
  nt->syncMode = SyncMode::Control;
  std::vector<float> sends;
  // 200 frames are about 3.3 seconds: one send at the start and three more, each roughly a second
  // after the one before.
  for (int i = 0; i < 200; ++i) {
    s.world.PumpFrame();
    if (!client->TakeOperations(Command::Transform).empty()) sends.push_back(s.world.Time());
  }
  ASSERT_EQ(sends.size(), 4u);
  EXPECT_NEAR(sends[0], 2.0f / 60, 1e-6f);  // the first frame after creation
  // The tolerance covers the gate: checks are two or three frames apart, so a send that is due can
  // come up to 0.05 s late.
  for (size_t i = 1; i < sends.size(); ++i) EXPECT_NEAR(sends[i] - sends[i - 1], 1.0f, 0.06f);
}

TEST_F(TransformTest, MovingObjectSendsAtMostThirtyTimesASecond) {
  auto nt = Local(SyncMode::Control);
  client->TakeOperations();
  size_t sent = 0;
  // The gate of 1/30 s equals two frames, but its comparison is strict, so rounding can push a
  // check to the third frame. 60 frames thus give between 60 / 3 = 20 and 60 / 2 = 30 sends.
  for (int i = 0; i < 60; ++i) {
    auto t = nt->GetTransform();
    t->Position(t->Position() + Engine::Vector3(0.1f, 0, 0));
    s.world.PumpFrame();
    sent += client->TakeOperations(Command::Transform).size();
  }
  EXPECT_LE(sent, 30u);
  EXPECT_GE(sent, 20u);
}

TEST_F(TransformTest, ScaleChangeSendsWithoutItsValueWhenScaleIsOff) {
  auto nt = Local(SyncMode::Control);
  s.world.RunFrames(3);
  client->TakeOperations();
  nt->GetTransform()->LocalScale({2, 2, 2});
  // Three frames are enough to reach one check, and far too few for the periodic resend to add a
  // second operation.
  s.world.RunFrames(3);
  auto ops = client->TakeOperations(Command::Transform);
  ASSERT_EQ(ops.size(), 1u);
  EXPECT_EQ(ops[0].direction, Net::Vector3());
  EXPECT_EQ(ops[0].cmd1, static_cast<uint8_t>(SyncMode::Control));
  EXPECT_EQ(ops[0].uid, 10000);
  EXPECT_EQ(ops[0].index1, nt->NetComponentID());
  EXPECT_EQ(ops[0].index2, 0);
}

TEST_F(TransformTest, SentOperationBytes) {
  Serialize::NetConvertFast2::Init();
  auto obj = s.AddObject("local");
  auto nt = obj->GetSceneObject()->AddComponent<NetworkTransform>();
  nt->syncMode = SyncMode::Control;
  // Moved before the first frame, so the first operation sent already carries this position.
  nt->GetTransform()->Position({2.0f, 0.5f, 0.0f});
  s.world.PumpFrame();
  auto ops = client->TakeOperations(Command::Transform);
  ASSERT_EQ(ops.size(), 1u);
  const Net::Array<uint8_t> bytes = Serialize::NetConvertFast2::SerializeObject(ops[0])->ToArray(true, false);
  std::string hex;
  for (uint8_t b : bytes) {
    static const char* digits = "0123456789ABCDEF";
    if (!hex.empty()) hex += ' ';
    // The high half comes first, so command 109 is written as 6D.
    hex += digits[b >> 4];
    hex += digits[b & 15];
  }
  // Bitmaps B3 01 (cmd, cmd1, position, rotation, identity; uid), cmd 109,
  // mode 1, position (2, 0.5, 0), the identity rotation, identity 15000 and
  // user 10000; component 0, template 0 and child 0 are absent.
  EXPECT_EQ(hex, "B3 01 6D 01 03 04 00 00 00 40 04 00 00 00 3F 08 04 00 00 80 3F 02 98 3A 02 10 27");
}

TEST_F(TransformTest, OwnEchoChangesNothing) {
  Feed(s, From(10001, 20000, 1, {1, 0, 0}));
  auto copy = Copy(20000);
  ASSERT_FALSE(copy.IsNull());
  // An unchanged sendTime shows that the echo was refused before the hold was set, which the
  // position alone would not prove.
  const float hold = copy->sendTime;
  Feed(s, From(10000, 20000, 1, {5, 0, 0}));
  EXPECT_EQ(copy->sendTime, hold);
  EXPECT_EQ(Net::Vector3(copy->GetTransform()->Position()), Net::Vector3(1, 0, 0));
}

TEST_F(TransformTest, CopiesGlideOrJumpBySenderMode) {
  struct Case {
    uint8_t mode;
    float lerpSpeed;
    float afterOneFrame;  // x after one frame towards 10 from 0
  };
  // Local senders make gliding copies. The factors 2.0 and -1.0 show the glide clamped to its
  // ends, at 10 and at 0, while a Control sender makes the copy jump and ignore lerpSpeed.
  const Case cases[] = {
      {static_cast<uint8_t>(SyncMode::Local), 0.3f, 3.0f},
      {static_cast<uint8_t>(SyncMode::Local), 2.0f, 10.0f},
      {static_cast<uint8_t>(SyncMode::Local), -1.0f, 0.0f},
      {static_cast<uint8_t>(SyncMode::Control), 0.3f, 10.0f},
  };
  int32_t id = 20000;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lerpSpeed);
    // A new identity gives each case a fresh copy, with no mode or position left from the case
    // before.
    ++id;
    Feed(s, From(10001, id, c.mode, {0, 0, 0}));
    auto copy = Copy(id);
    copy->lerpSpeed = c.lerpSpeed;
    s.world.PumpFrame();  // the copy starts
    Feed(s, From(10001, id, c.mode, {10, 0, 0}));
    s.world.PumpFrame();
    EXPECT_NEAR(copy->GetTransform()->Position().x, c.afterOneFrame, 1e-5f);
  }
}

TEST_F(TransformTest, SynchronizedAllCopyHoldsThenResendsOncePerSecond) {
  Feed(s, From(10001, 20000, static_cast<uint8_t>(SyncMode::SynchronizedAll), {1, 2, 3}));
  auto copy = Copy(20000);
  EXPECT_EQ(copy->currMode, SyncMode::SynchronizedAll);
  s.world.PumpFrame();
  // Sets sendTime half a second ahead, which is 30 frames: the first 29 stay silent, and the
  // following six pass that time and bring one send.
  Feed(s, From(10001, 20000, static_cast<uint8_t>(SyncMode::SynchronizedAll), {4, 5, 6}));
  EXPECT_EQ(Sent(29), 0u);  // held for 0.5 s
  EXPECT_EQ(Sent(6), 1u);
  EXPECT_EQ(Sent(60), 1u);
}

TEST_F(TransformTest, AllZeroRotationIsSkippedByGlideAndJump) {
  const Engine::Quaternion turned = Engine::Quaternion::Euler(0, 90, 0);
  auto tmpl = s.manager->registerObjects[0]->GetSceneObject();
  // Turned before any copy is made, so copies start with this rotation and a skipped all-zero
  // rotation leaves it visible.
  tmpl->GetTransform()->Rotation(turned);
  // A copy made by a 115 jumps to its zero position but keeps the rotation.
  Operation build(Command::BuildComponent, 20000);
  build.uid = 10001;
  Feed(s, build);
  auto copy = Copy(20000);
  EXPECT_TRUE(copy->GetTransform()->Rotation() == Net::Quaternion(turned));
  // A sender with rotation off: the glide keeps the rotation too.
  Feed(s, From(10001, 20001, 0, {1, 0, 0}, {0, 0, 0, 0}));
  auto glide = Copy(20001);
  s.world.RunFrames(3);
  EXPECT_TRUE(glide->GetTransform()->Rotation() == Net::Quaternion(turned));
  // The identity rotation is applied like any other.
  Feed(s, From(10001, 20001, 0, {1, 0, 0}, {0, 0, 0, 1}));
  // The glide only approaches its target, leaving 0.7 of the gap each frame, so it takes many
  // frames until the comparison below holds.
  s.world.RunFrames(200);
  EXPECT_TRUE(glide->GetTransform()->Rotation() == Net::Quaternion(0, 0, 0, 1));
}

TEST_F(TransformTest, DestroyingAControlObjectAnnouncesIt) {
  auto nt = Local(SyncMode::Control);
  // Read while the object still exists; the destroyed one can no longer be asked.
  const int32_t identity = nt->NetObj()->Identity();
  client->TakeOperations();
  s.world.Destroy(nt->GetSceneObject());
  s.world.PumpFrame();
  auto destroyed = client->TakeOperations(Command::Destroy);
  ASSERT_EQ(destroyed.size(), 2u);  // the object's and the transform's
  EXPECT_EQ(destroyed[1].identity, identity);
}

class MultiTest : public TransformTest {
 protected:
  // An object (or template) with a multi transform over two children.
  static Engine::Ref<NetworkTransformMulti> Build(Engine::Ref<Engine::SceneObject> root, Engine::World& world) {
    // The children keep the default mode Control, so received values make them jump, and their
    // number stays -1 until the component starts.
    auto multi = root->AddComponent<NetworkTransformMulti>();
    for (int i = 0; i < 2; ++i) {
      auto child = world.CreateSceneObject("child" + std::to_string(i), root->GetTransform());
      ChildTransform c;
      c.transform = child->GetTransform();
      multi->childs.push_back(c);
    }
    return multi;
  }
};

TEST_F(MultiTest, ChildrenAreNumberedRoutedAndSilentWhileUnchanged) {
  auto tmpl = s.world.CreateTemplate("multi");
  auto net = tmpl->AddComponent<NetworkObject>();
  // Matches the place in registerObjects: SetUp's template is at 0, so the one added next is at 1.
  net->registerObjectIndex = 1;
  s.manager->registerObjects.push_back(net);
  auto tmplMulti = Build(tmpl, s.world);
  // The template's children stay where they are whatever the copy does.
  Feed(s, From(10001, 20000, 1, {0, 0, 0}));
  Operation make = From(10001, 20000, 1, {0, 0, 0});
  make.index = 1;
  Feed(s, make);
  Engine::Ref<NetworkObject> o;
  ASSERT_TRUE(s.manager->identitys.TryGetValue(20000, o));
  // A new identity together with index 1 makes the manager build this copy from the multi
  // template.
  Operation first = From(10001, 30000, 1, {0, 0, 0});
  first.index = 1;
  Feed(s, first);
  ASSERT_TRUE(s.manager->identitys.TryGetValue(30000, o));
  auto copy = o->GetComponent<NetworkTransformMulti>();
  // OnStart numbers the children in this frame.
  s.world.PumpFrame();
  EXPECT_EQ(copy->childs[0].identity, 1);
  EXPECT_EQ(copy->childs[1].identity, 2);

  Operation second = From(10001, 30000, 1, {7, 0, 0});
  second.index = 1;
  second.index2 = 2;
  Feed(s, second);
  EXPECT_EQ(Net::Vector3(copy->childs[1].transform->LocalPosition()), Net::Vector3(7, 0, 0));
  EXPECT_EQ(Net::Vector3(copy->childs[0].transform->LocalPosition()), Net::Vector3(0, 0, 0));
  // Stays at 0 only because Remap pointed the copy's children at its own transforms; otherwise the
  // move would land on the template.
  EXPECT_EQ(Net::Vector3(tmplMulti->childs[1].transform->LocalPosition()), Net::Vector3(0, 0, 0));
  // index2 is left at 0, so this goes to the root; the child's local position must not change with
  // it.
  Operation root = From(10001, 30000, 1, {3, 0, 0});
  root.index = 1;
  Feed(s, root);
  EXPECT_EQ(Net::Vector3(copy->GetTransform()->Position()), Net::Vector3(3, 0, 0));
  EXPECT_EQ(Net::Vector3(copy->childs[1].transform->LocalPosition()), Net::Vector3(7, 0, 0));

  // A child past the list is dropped alone.
  Operation bad = From(10001, 30000, 1, {9, 9, 9});
  bad.index = 1;
  bad.index2 = 3;
  Feed(s, bad);
  EXPECT_EQ(Net::Vector3(copy->GetTransform()->Position()), Net::Vector3(3, 0, 0));
}

TEST_F(MultiTest, ChangedChildSendsItsNumberAndUnchangedOnesStaySilent) {
  auto obj = s.AddObject("local");
  auto multi = Build(obj->GetSceneObject(), s.world);
  multi->syncMode = SyncMode::Control;
  s.world.RunFrames(3);
  client->TakeOperations();
  // The second child has number 2. A move of 0.001 already counts as a change.
  multi->childs[1].transform->LocalPosition({0.001f, 0, 0});
  s.world.RunFrames(3);
  std::vector<Operation> children;
  // The root keeps sending on its own timer, so its operations are filtered out.
  for (const auto& op : client->TakeOperations(Command::Transform))
    if (op.index2 != 0) children.push_back(op);
  ASSERT_EQ(children.size(), 1u);
  EXPECT_EQ(children[0].index2, 2);
  EXPECT_EQ(children[0].cmd1, static_cast<uint8_t>(SyncMode::Control));
  EXPECT_NEAR(children[0].position.x, 0.001f, 1e-7f);
  // Three seconds bring several periodic sends of the root, but none of a child.
  s.world.RunFrames(180);
  for (const auto& op : client->TakeOperations(Command::Transform)) EXPECT_EQ(op.index2, 0);
}

}  // namespace
}  // namespace Net::Component
