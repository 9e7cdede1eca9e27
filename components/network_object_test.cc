/*
 * Drives the scene layer through a test world and a test client, with time moved by hand. Tests
 * connect a user, pump frames so that start and destroy hooks run, feed operations to the manager
 * as if received, and read back the client's outgoing ones with TakeOperations. SceneTest starts
 * without a client, so the unconnected cases can be tested; CopyTest connects and adds templates
 * for remote copies. Identities follow the block arithmetic: user 10000 owns 15000 to 19999, so
 * 20000 belongs to someone else.
 */
#include "components/network_object.h"

#include <gtest/gtest.h>

#include "components/command.h"
#include "components/component_types.h"
#include "components/network_behaviour.h"
#include "components/network_scene_manager.h"
#include "components/testdata/scene_client.h"
#include "components/testdata/scene_world.h"
#include "platform/core/errors.h"
#include "platform/reflection/registry.h"
#include "net/rpc/rpc_mark.h"
#include "net/rpc/sync_var.h"

namespace Net::Component {
namespace {

using Engine::LogLevel;
using Share::Operation;
using Share::OperationList;
using Testing::SceneClient;
using Testing::SceneWorld;

// Repeated from network_object.cc, where the text sits in an unnamed namespace and cannot be
// reached; both have to change together.
constexpr const char* kExhausted = "网络标识已用完! 如果有需要请加大网络标识数量NetworkObject.Init(10000);";

// Records what the scene layer calls on it.
class Probe : public NetworkBehaviour {
 public:
  // One line per hook call in the order of arrival, so a test can compare the whole sequence.
  std::vector<std::string> calls;
  bool throwOnHandler = false;
  void OnNetworkObjectInit(int32_t identity) override { calls.push_back("init " + std::to_string(identity)); }
  void OnNetworkObjectCreate(const Operation& opt) override {
    calls.push_back("create " + std::to_string(opt.identity));
  }
  void OnNetworkOperationHandler(const Operation& opt) override {
    if (throwOnHandler) throw InvalidOperationError("hook failed");
    calls.push_back("op " + std::to_string(opt.cmd) + " " + std::to_string(opt.index3));
  }
};

Operation Op(uint8_t cmd, int32_t identity, int32_t index = 0, int32_t index1 = 0) {
  Operation o(cmd, identity);
  o.index = index;
  o.index1 = index1;
  return o;
}

// Puts the operations into one list and hands it to the manager directly; nothing goes through the
// client.
void Feed(SceneWorld& s, std::vector<Operation> ops) {
  s.manager->OperationSync(OperationList(Net::Array<Operation>::FromSpan(std::span<const Operation>(ops))));
}

class SceneTest : public ::testing::Test {
 protected:
  // Connects user `uid` and runs the manager's first frame (which reserves
  // the block).
  void Connect(int32_t uid = 10000) {
    client = SceneClient::Connected(uid);
    s.world.PumpFrame();
  }
  SceneWorld s;
  std::shared_ptr<SceneClient> client;
};

TEST_F(SceneTest, IdentitiesCountThroughTheBlockAndReuseReleasedOnes) {
  Connect();
  // (10000 - 9999) x 5000 + 10000 = 15000, and the end is exclusive: 19999 is the last identity.
  ASSERT_EQ(NetworkObject::IDENTITY(), 15000);
  ASSERT_EQ(NetworkObject::IDENTITY_MAX(), 20000);
  auto a = s.AddObject("a");
  auto b = s.AddObject("b");
  s.world.PumpFrame();
  EXPECT_EQ(a->Identity(), 15000);
  EXPECT_EQ(b->Identity(), 15001);
  EXPECT_TRUE(s.manager->identitys.ContainsKey(15000));

  client->TakeOperations();
  s.world.Destroy(a->GetSceneObject());
  s.world.PumpFrame();
  auto destroyed = client->TakeOperations(Command::Destroy);
  ASSERT_EQ(destroyed.size(), 1u);
  EXPECT_EQ(destroyed[0].identity, 15000);
  // Still in the table for its second, then released to the pool.
  EXPECT_TRUE(s.manager->identitys.ContainsKey(15000));
  // OnDestroy sets the release one second ahead; 61 frames go past that moment.
  s.world.RunFrames(61);
  EXPECT_FALSE(s.manager->identitys.ContainsKey(15000));
  auto c = s.AddObject("c");
  s.world.PumpFrame();
  EXPECT_EQ(c->Identity(), 15000);
}

TEST_F(SceneTest, ExhaustedBlockLogsAndDestroysTheObject) {
  Connect();
  // Replaces the block of the first frame with one of two identities, 10002 and 10003, so the
  // third object finds the counter at its end.
  NetworkObject::Init(2);
  auto a = s.AddObject("a");
  auto b = s.AddObject("b");
  auto c = s.AddObject("c");
  s.world.RunFrames(2);
  EXPECT_EQ(a->Identity(), 10002);  // (10000 - 9999) x 2 + 10000
  EXPECT_EQ(b->Identity(), a->Identity() + 1);
  EXPECT_EQ(s.Count(LogLevel::Error, kExhausted), 1);
  EXPECT_TRUE(c->IsDestroyed());
}

TEST_F(SceneTest, UserBlockPastTheTopHandsOutNothingWhilePresetsWork) {
  // (500000 - 9999) x 5000 + 10000 passes 2^31 - 1.
  Connect(500000);
  EXPECT_TRUE(NetworkObject::IsInitIdentity());
  // 490001 x 5000 + 10000 = 2450015000 is above 2147483647, so Init leaves both ends at 0.
  EXPECT_GE(NetworkObject::IDENTITY(), NetworkObject::IDENTITY_MAX());
  auto counted = s.AddObject("counted");
  auto preset = s.AddObject("preset", 7);
  s.world.RunFrames(2);
  EXPECT_EQ(s.Count(LogLevel::Error, kExhausted), 1);
  EXPECT_TRUE(counted->IsDestroyed());
  EXPECT_EQ(preset->Identity(), 7);
  // The exit range of another user is computed in 64 bits too.
  EXPECT_EQ(NetworkObject::GetUserIdOffset(500000), int64_t{490001} * 5000 + 10000);
}

TEST_F(SceneTest, PresetIdentityRegistersBeforeTheConnectionAndNeverPools) {
  // No block is reserved yet, but a positive preset passes the check that destroys other objects.
  auto preset = s.AddObject("preset", 7);
  s.world.PumpFrame();
  s.world.PumpFrame();
  EXPECT_EQ(preset->Identity(), 7);
  EXPECT_TRUE(s.manager->identitys.ContainsKey(7));
  Connect();
  client->TakeOperations();
  s.world.Destroy(preset->GetSceneObject());
  // One frame to destroy the object and 61 to pass its second.
  s.world.RunFrames(62);
  EXPECT_FALSE(s.manager->identitys.ContainsKey(7));
  EXPECT_TRUE(NetworkObject::IDENTITY_POOL().empty());
  EXPECT_TRUE(client->TakeOperations(Command::Destroy).empty());
}

// The counter is still -1 and the object has no preset, so Init logs and destroys it.
TEST_F(SceneTest, LocalObjectWithoutIdentityBeforeTheBlockIsDestroyed) {
  auto a = s.AddObject("a");
  s.world.RunFrames(2);
  EXPECT_EQ(s.Count(LogLevel::Error, "网络标识未初始化，请调用NetworkObject.Init(5000);初始化"), 1);
  EXPECT_TRUE(a->IsDestroyed());
}

TEST_F(SceneTest, SecondLiveHolderOfAnIdentityWinsAndTheFirstIsDestroyedQuietly) {
  Connect();
  auto first = s.AddObject("first", 7);
  s.world.PumpFrame();
  client->TakeOperations();
  auto second = s.AddObject("second", 7);
  s.world.RunFrames(2);
  EXPECT_EQ(s.Count(LogLevel::Log, "uid:7发生了两次实例化! 本地的实例化和网络同步下来的identity冲突"), 1);
  EXPECT_TRUE(first->IsDestroyed());
  EXPECT_EQ(first->Identity(), -1);
  EXPECT_FALSE(second->IsDestroyed());
  Engine::Ref<NetworkObject> held;
  ASSERT_TRUE(s.manager->identitys.TryGetValue(7, held));
  EXPECT_TRUE(held == second);
  // Longer than the one-second delay, so a release queued by mistake would have shown by now.
  s.world.RunFrames(70);
  EXPECT_TRUE(s.manager->identitys.ContainsKey(7));  // the quiet destruction released nothing
}

TEST_F(SceneTest, ConnectionTimesOutOnTheDrivenTick) {
  s.world.PumpFrame();
  // One tick short of the limit, then exactly on it: the timeout counts from the first frame and
  // fires at 10000.
  s.tick.Advance(9999);
  s.world.PumpFrame();
  EXPECT_EQ(s.Count(LogLevel::Log, "连接超时!"), 0);
  s.tick.Advance(1);
  s.world.PumpFrame();
  EXPECT_EQ(s.Count(LogLevel::Log, "连接超时!"), 1);
  // A client that connects afterwards is not picked up.
  client = SceneClient::Connected(10000);
  s.world.RunFrames(2);
  EXPECT_FALSE(NetworkObject::IsInitIdentity());
}

TEST_F(SceneTest, IdentityActionsWaitForTheBlock) {
  int runs = 0;
  s.world.PumpFrame();
  s.manager->WaitNetworkIdentityInit([&] {
    EXPECT_EQ(NetworkObject::IDENTITY(), 15000);
    ++runs;
  });
  // Neither a throwing action nor a null one may disturb the frames that follow or the action
  // queued before them.
  s.manager->WaitNetworkIdentityInit([] { throw InvalidOperationError("game action failed"); });
  s.manager->WaitNetworkIdentityInit(nullptr);
  EXPECT_EQ(runs, 0);
  Connect();
  s.world.RunFrames(3);
  EXPECT_EQ(runs, 1);
  s.manager->WaitNetworkIdentityInit([&] { ++runs; });
  EXPECT_EQ(runs, 2);
}

class CopyTest : public SceneTest {
 protected:
  void SetUp() override {
    Connect();
    for (int i = 0; i < 3; ++i) templates.push_back(s.AddTemplate("template" + std::to_string(i)));
    // Just template 2 carries a Probe, so finding one on a copy shows that index 2 was used.
    templates[2]->AddComponent<Probe>();
  }
  Engine::Ref<NetworkObject> Held(int32_t identity) {
    Engine::Ref<NetworkObject> o;
    s.manager->identitys.TryGetValue(identity, o);
    return o;
  }
  std::vector<Engine::Ref<Engine::SceneObject>> templates;
};

TEST_F(CopyTest, ReceivedTransformMakesOneRemoteCopyOfItsTemplate) {
  // 20000 lies outside this user's block and is not in the table, so the manager has to build a
  // copy.
  Feed(s, {Op(Command::Transform, 20000, 2)});
  auto copy = Held(20000);
  ASSERT_FALSE(copy.IsNull());
  EXPECT_FALSE(copy->IsLocal());
  EXPECT_EQ(copy->Identity(), 20000);
  EXPECT_EQ(copy->registerObjectIndex, 2);
  auto probe = copy->GetComponent<Probe>();
  ASSERT_FALSE(probe.IsNull());
  // The operation that builds the copy is also delivered to it, after the create hook.
  EXPECT_EQ(probe->calls, (std::vector<std::string>{"create 20000", "op 109 0"}));
  Operation second = Op(Command::Transform, 20000, 2);
  second.index3 = 5;
  Feed(s, {second});
  EXPECT_TRUE(Held(20000) == copy);
  EXPECT_EQ(probe->calls.back(), "op 109 5");
  EXPECT_EQ(s.LiveObjects(), 1);
}

TEST_F(CopyTest, DestroyedCopyDropsLateOperationsForItsSecond) {
  Feed(s, {Op(Command::Transform, 20000, 2)});
  auto copy = Held(20000);
  Feed(s, {Op(Command::Destroy, 20000)});
  s.world.PumpFrame();
  EXPECT_TRUE(copy->IsDestroyed());
  Feed(s, {Op(Command::Transform, 20000, 2)});
  // The dead copy's entry stays for its second, and the late operation meets it instead of
  // building a new copy.
  EXPECT_TRUE(Held(20000) == copy);
  EXPECT_EQ(s.LiveObjects(), 0);
  s.world.RunFrames(61);
  Feed(s, {Op(Command::Transform, 20000, 2)});
  auto again = Held(20000);
  ASSERT_TRUE(static_cast<bool>(again));
  EXPECT_FALSE(again == copy);
  // A copy's destruction gives nothing back to this user's pool.
  EXPECT_TRUE(NetworkObject::IDENTITY_POOL().empty());
}

class ExitProbe : public NetworkSceneManager {
 public:
  std::vector<int32_t> exits;
  void OnOtherExit(const Engine::Ref<NetworkObject>& o) override { exits.push_back(o->Identity()); }
};

TEST_F(SceneTest, LeavingUserTakesItsBlockWithIt) {
  // A manager subclass replaces the default one.
  s.world.DestroyNow(s.manager->GetSceneObject());
  // By now the default manager is gone; beside a live one this would be destroyed as a duplicate.
  auto m = s.world.CreateSceneObject("manager")->AddComponent<ExitProbe>();
  m->tickClock = &s.tick;
  s.manager = m;
  s.AddTemplate("t");
  Connect();
  // User 10001 is represented by its player object 10001 and both ends of its block, (10001 -
  // 9999) x 5000 + 10000 = 20000 to 24999; 25000 is the first identity of user 10002.
  Feed(s, {Op(Command::Transform, 10001), Op(Command::Transform, 20000), Op(Command::Transform, 24999),
           Op(Command::Transform, 25000)});
  Feed(s, {Op(Command::OnPlayerExit, 10001)});
  s.world.PumpFrame();
  // The hook hears of the player's own object, not of the objects in its block.
  EXPECT_EQ(m->exits, std::vector<int32_t>{10001});
  auto alive = [&](int32_t id) {
    Engine::Ref<NetworkObject> o;
    // A destroyed object may keep its entry for a while, so presence alone does not count as
    // alive.
    return s.manager->identitys.TryGetValue(id, o) && static_cast<bool>(o);
  };
  EXPECT_FALSE(alive(10001));
  EXPECT_FALSE(alive(20000));
  EXPECT_FALSE(alive(24999));
  EXPECT_TRUE(alive(25000));
}

TEST_F(CopyTest, BadOperationsAreDroppedAloneAndTheRestApplied) {
  Feed(s, {Op(Command::Transform, 20000, 2)});
  auto copy = Held(20000);
  auto probe = copy->GetComponent<Probe>();
  auto local = s.AddObject("local");
  s.world.PumpFrame();
  struct Case {
    const char* fault;
    Operation op;
  };
  const Case cases[] = {
      {"negative template index", Op(Command::Transform, 30000, -1)},
      {"component number past the slots", Op(Command::Transform, 20000, 2, 5)},
      {"negative component number", Op(Command::BuildComponent, 20000, 2, -1)},
      {"unknown variable id", Op(Command::SyncVarGet, local->Identity(), 0, 99)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    probe->calls.clear();
    Operation good = Op(Command::Transform, 20000, 2);
    good.index3 = 1;
    // The faulty operation goes first in the same list, so the good one proves that the rest was
    // still handled.
    Feed(s, {c.op, good});
    EXPECT_EQ(probe->calls, std::vector<std::string>{"op 109 1"});
    // The copy and the local object; a faulty operation must not leave a half-made one behind.
    EXPECT_EQ(s.LiveObjects(), 2);
  }
  // A game hook that throws loses only its own operation.
  probe->throwOnHandler = true;
  // 20000 throws in the hook; 21000 comes later in the list and must still be built.
  Feed(s, {Op(Command::Transform, 20000, 2), Op(Command::Transform, 21000, 2)});
  EXPECT_TRUE(static_cast<bool>(Held(21000)));
  EXPECT_FALSE(s.Texts(LogLevel::Warning).empty());
}

TEST_F(SceneTest, ComponentNumbersInBothOrders) {
  Connect();
  auto obj = s.AddObject("obj");
  auto automatic = obj->GetSceneObject()->AddComponent<Probe>();
  auto preset = obj->GetSceneObject()->AddComponent<Probe>();
  preset->netComponentID = 3;
  // Numbers are taken at start, in this frame, so the preset written above is in time.
  s.world.PumpFrame();
  // The automatic one gets 0 and the preset 3 stretches the list to four, leaving 1 and 2 empty.
  ASSERT_EQ(obj->networkBehaviours.size(), 4u);
  EXPECT_TRUE(obj->networkBehaviours[0] == automatic);
  EXPECT_TRUE(obj->networkBehaviours[1].IsNull());
  EXPECT_TRUE(obj->networkBehaviours[3] == preset);

  auto other = s.AddObject("other");
  auto preset2 = other->GetSceneObject()->AddComponent<Probe>();
  preset2->netComponentID = 3;
  auto automatic2 = other->GetSceneObject()->AddComponent<Probe>();
  s.world.PumpFrame();
  // Here the preset came first, so the list already has four slots and the next number is 4.
  EXPECT_EQ(automatic2->NetComponentID(), 4);
}

TEST_F(SceneTest, ComponentNumberErrors) {
  Connect();
  auto obj = s.AddObject("obj");
  s.world.PumpFrame();
  auto bad = obj->GetSceneObject()->AddComponent<Probe>();
  bad->netComponentID = -2;
  EXPECT_THROW(bad->Init(Operation()), IndexOutOfRangeError);
  EXPECT_TRUE(obj->networkBehaviours.empty());
  EXPECT_EQ(obj->syncVarInfos.Count(), 0);

  auto a = obj->GetSceneObject()->AddComponent<Probe>();
  auto b = obj->GetSceneObject()->AddComponent<Probe>();
  a->netComponentID = b->netComponentID = 1;
  a->Init(Operation());
  // Slot 1 is taken by the first component, so the second collides. Written as try and catch
  // because the message is checked too, with the component's ToString in it.
  try {
    b->Init(Operation());
    FAIL() << "no conflict raised";
  } catch (const GeneralError& e) {
    EXPECT_EQ(e.Message(), "索引有冲突!打开预制体设置obj (" + b->TypeName() + ")组件的NetComponentID值为唯一ID!");
  }
  EXPECT_THROW(a->NetComponentID(11), GeneralError);
  auto lonely = s.world.CreateSceneObject("lonely")->AddComponent<Probe>();
  EXPECT_THROW(lonely->Init(Operation()), NullReferenceError);
}

TEST_F(SceneTest, EditorChangeMakesSureOfANetworkObject) {
  auto lone = s.world.CreateSceneObject("lone")->AddComponent<Probe>();
  s.world.EditorChange(lone);
  EXPECT_FALSE(lone->GetComponent<NetworkObject>().IsNull());
  auto parent = s.AddObject("parent");
  parent->GetSceneObject()->SetActive(false);
  auto child = s.world.CreateSceneObject("child", parent->GetTransform())->AddComponent<Probe>();
  s.world.EditorChange(child);
  EXPECT_TRUE(child->GetComponent<NetworkObject>().IsNull());  // the inactive parent's serves
  s.world.EditorChange(lone);
  EXPECT_EQ(lone->GetComponents<NetworkObject>().size(), 1u);
}

TEST_F(SceneTest, ElevenComponentsAtMost) {
  Connect();
  auto obj = s.AddObject("obj");
  // Init is called directly, giving the numbers 0 to 10; the twelfth would get 11, and the setter
  // refuses it before the list grows.
  for (int i = 0; i < 11; ++i) obj->GetSceneObject()->AddComponent<Probe>()->Init(Operation());
  auto twelfth = obj->GetSceneObject()->AddComponent<Probe>();
  EXPECT_THROW(twelfth->Init(Operation()), GeneralError);
  EXPECT_EQ(obj->networkBehaviours.size(), 11u);
}

// No Connect here: numbering succeeds, and AddSyncVar then fails for want of a client instance.
TEST_F(SceneTest, InitWithoutClientInstanceIsANullReference) {
  auto obj = s.AddObject("obj", 7);
  auto probe = obj->GetSceneObject()->AddComponent<Probe>();
  EXPECT_THROW(probe->Init(Operation()), NullReferenceError);
}

// A game component with one RPC method.
class RpcProbe : public NetworkBehaviour {
 public:
  int hits = 0;
  void Hit() { ++hits; }
};

TEST_F(SceneTest, DestroyedComponentLeavesTheClientsRpcTables) {
  Connect();
  // Static, so that the type is registered once per process however often the test body runs.
  static const Net::Module& game = Net::Registry::LoadModule("Game", [](ModuleBuilder& m) {
    m.Type<RpcProbe>("Game.RpcProbe").Base<NetworkBehaviour>().Method("Hit", &RpcProbe::Hit, Share::RPC{});
  });
  (void)game;
  auto obj = s.AddObject("obj");
  auto probe = obj->GetSceneObject()->AddComponent<RpcProbe>();
  const int32_t before = client->RpcTargetHash().Count();
  s.world.PumpFrame();
  EXPECT_EQ(client->RpcTargetHash().Count(), before + 1);
  s.world.DestroyNow(probe);
  EXPECT_EQ(client->RpcTargetHash().Count(), before);
}

// A game component with three synchronized fields (no preset ids: the
// object numbers them).
class Stats : public NetworkBehaviour {
 public:
  Share::SyncField<int32_t> hp, mp, xp;
};

void RegisterStats() {
  // Two tests call this; the static makes the second call do nothing.
  static const Net::Module& game = Net::Registry::LoadModule("Game.Stats", [](ModuleBuilder& m) {
    m.Type<Stats>("Game.Stats")
        .Base<NetworkBehaviour>()
        .Field("hp", &Stats::hp, Share::SyncVar{})
        .Field("mp", &Stats::mp, Share::SyncVar{})
        .Field("xp", &Stats::xp, Share::SyncVar{});
  });
  (void)game;
}

TEST_F(SceneTest, SynchronizedVariablesAreNumberedByComponent) {
  Connect();
  RegisterStats();
  auto obj = s.AddObject("obj");
  auto stats = obj->GetSceneObject()->AddComponent<Stats>();
  stats->netComponentID = 2;
  s.world.PumpFrame();
  EXPECT_EQ(stats->SyncVarID(), 3);
  // 2 x 50 = 100, so the three fields take 100, 101 and 102.
  EXPECT_TRUE(obj->syncVarInfos.ContainsKey(100));
  EXPECT_TRUE(obj->syncVarInfos.ContainsKey(102));
}

TEST_F(CopyTest, ChangedVariablesTravelToTheCopy) {
  RegisterStats();
  templates[1]->AddComponent<Stats>();
  auto owner = s.AddObject("owner");
  owner->registerObjectIndex = 1;
  auto mine = owner->GetSceneObject()->AddComponent<Stats>();
  s.world.PumpFrame();
  client->TakeOperations();

  // A copy asks its owner for every variable it registers.
  Operation create = Op(Command::BuildComponent, 20000, 1);
  Feed(s, {create});
  auto asks = client->TakeOperations(Command::SyncVarGet);
  ASSERT_EQ(asks.size(), 3u) << testing::PrintToString(s.Texts(LogLevel::Error));
  EXPECT_EQ(asks[0].identity, 20000);
  // Component number 0 gives the ids 0, 1 and 2.
  EXPECT_EQ(asks[2].index1, 2);

  mine->hp = 42;
  std::vector<Operation> changes;
  // The check need not fall in the very next frame, so up to four are pumped, and the loop ends at
  // the first change.
  for (int i = 0; i < 4 && changes.empty(); ++i) {
    s.world.PumpFrame();
    changes = client->TakeOperations(Command::SyncVarNetObj);
  }
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].identity, owner->Identity());
  EXPECT_EQ(changes[0].uid, 10000);

  // The same buffer from another user, for the copy.
  Operation remote = changes[0];
  // Readdressed to the copy and given another uid; with uid 10000 SyncVarHandler would drop it as
  // the user's own.
  remote.identity = 20000;
  remote.uid = 10001;
  remote.index = 1;
  Feed(s, {remote});
  auto copy = Held(20000)->GetComponent<Stats>();
  EXPECT_EQ(copy->hp.Get(), 42);
  // The own echo changes nothing.
  mine->hp = 43;
  // This buffer still carries 42: were it applied, hp would fall back from 43.
  Feed(s, {changes[0]});
  EXPECT_EQ(mine->hp.Get(), 43);
}

TEST_F(SceneTest, QuitAnnouncesNothing) {
  Connect();
  // Both objects are local with block identities, so an ordinary destruction would announce each
  // of them.
  s.AddObject("a");
  s.AddObject("b");
  s.world.PumpFrame();
  client->TakeOperations();
  s.world.Quit();
  EXPECT_TRUE(client->TakeOperations(Command::Destroy).empty());
}

TEST_F(SceneTest, ReleasesDueInOneFrameAllHappenInIt) {
  Connect();
  auto a = s.AddObject("a");
  auto b = s.AddObject("b");
  s.world.PumpFrame();
  s.world.Destroy(a->GetSceneObject());
  s.world.Destroy(b->GetSceneObject());
  s.world.PumpFrame();
  ASSERT_EQ(s.manager->waitDestroyList.size(), 2u);
  s.world.RunFrames(61);
  EXPECT_TRUE(s.manager->waitDestroyList.empty());
  // The order of destruction is kept, so 15000 is handed out first.
  EXPECT_EQ(NetworkObject::IDENTITY_POOL(), (std::deque<int32_t>{15000, 15001}));
}

TEST_F(SceneTest, DuplicateManagerLeavesTheLiveOneAlone) {
  Connect();
  auto a = s.AddObject("a");
  s.world.PumpFrame();
  auto dup = s.world.CreateSceneObject("dup")->AddComponent<NetworkSceneManager>();
  s.world.RunFrames(2);
  EXPECT_TRUE(dup->IsDestroyed());
  // The duplicate's destruction must not release the block or the instance.
  EXPECT_TRUE(NetworkObject::IsInitIdentity());
  EXPECT_TRUE(NetworkSceneManager::Instance() == s.manager);
}

}  // namespace
}  // namespace Net::Component
