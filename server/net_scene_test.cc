/*
 * Drives scenes through a test server with a hand-moved clock and checks what players receive,
 * which hooks ran and what was logged. Most tests join players, who start in the main scene, move
 * them or queue operations, call SceneTick and then decode the batches each player got. The hook
 * log and the batch records are emptied as they are read, so each check sees just what happened
 * since the previous read. Two small codecs, one that throws and one that returns fixed bytes,
 * show how encoder failures and encoder choice affect a tick.
 */
#include "server/net_scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "net/protocol/adapter_interfaces.h"
#include "net/testdata/log_lines.h"
#include "platform/core/errors.h"
#include "platform/reflection/registry.h"
#include "serialize/net_cmd.h"
#include "server/testdata/scene_fixture.h"

namespace Net::Testing {
namespace {

using Net::Server::NetSceneBase;
using Net::Share::NetCmd;
using Net::Share::Operation;
using Net::Share::OperationList;
using ::testing::Test;

// Counts matching lines rather than occurrences: a line that holds the text twice still adds one.
int Count(const LogLines& log, const std::string& part) {
  auto lines = log.Lines();
  return static_cast<int>(
      std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; }));
}

// Members are destroyed in reverse order, so the server, declared last, goes first, while the
// clock it points to and the logs still exist.
class SceneTest : public Test {
 protected:
  void SetUp() override { server.Start(9000); }
  std::shared_ptr<GameScene> Main() { return server[server.MainSceneName]; }
  std::shared_ptr<GameScene> Named(const std::string& name) {
    auto s = std::make_shared<GameScene>();
    // Set before the scene is registered, so no hook call is missed. The main scene gets no log
    // here, which is why its own hooks are absent from the expected lists. The name must be new:
    // CreateScene returns null for a taken one.
    s->hooks = &hooks;
    return server.CreateScene(name, s);
  }
  // Outlive the server, whose Close runs the scenes' hooks.
  HookLog hooks;
  LogLines log;
  ManualTickClock clock{1000};
  SceneServer server{&clock};
};

// With Split at 500, 1200 operations leave as 500, then 500 of the remaining 700, then 200. The
// identities run from 0 to 1199 across the packets, which proves that nothing is lost, repeated or
// reordered at a packet edge.
TEST_F(SceneTest, ATickSplitsTheBatchIntoPacketsOfOneFrameThatEveryPlayerGetsAsTheSameBytes) {
  auto a = server.Join(1), b = server.Join(2), c = server.Join(3);
  auto main = Main();
  ASSERT_EQ(main->Count(), 3);
  std::vector<Operation> ops;
  for (int32_t i = 0; i < 1200; ++i) ops.push_back(Op(7, i));
  // The sender's own operations come back to it.
  server.OnOperationSync(a, OperationList(Net::Array<Operation>::FromVector(ops)));
  // Read before the tick, because the tick raises the number once for the whole batch and not once
  // per packet.
  const uint32_t frame = main->frame;
  server.SceneTick();
  std::vector<Net::Share::RPCModel> got[3] = {Batches(*a), Batches(*b), Batches(*c)};
  for (auto& g : got) {
    ASSERT_EQ(g.size(), 3u);
    int32_t next = 0;
    for (size_t k = 0; k < 3; ++k) {
      EXPECT_FALSE(g[k].kernel);
      OperationList list = Decode(g[k]);
      EXPECT_EQ(list.frame, frame + 1);
      ASSERT_EQ(list.operations.Length(), k < 2 ? 500 : 200);
      for (int32_t j = 0; j < list.operations.Length(); ++j) EXPECT_EQ(list.operations[j].identity, next++);
    }
  }
  // One encoding per packet, shared by every player's record.
  for (size_t k = 0; k < 3; ++k) {
    // Comparing addresses instead of contents shows that the players share one buffer; equal
    // copies would fail here.
    EXPECT_EQ(got[0][k].buffer.data(), got[1][k].buffer.data());
    EXPECT_EQ(got[0][k].buffer.data(), got[2][k].buffer.data());
  }
  // Nothing waiting: nothing sent and the frame stays.
  server.SceneTick();
  EXPECT_TRUE(Batches(*a).empty());
  // Update returns on an empty list before it touches the frame, so the next real batch gets frame
  // + 2 with no gap.
  EXPECT_EQ(main->frame, frame + 1);
  main->AddOperation(Op(8, 1));
  server.SceneTick();
  auto next = Batches(*b);
  ASSERT_EQ(next.size(), 1u);
  EXPECT_EQ(Decode(next[0]).frame, frame + 2);
}

// A tick over a scene without players returns before it looks at the operations, so they stay and
// the frame remains 0. The first batch after a player enters is therefore frame 1 and holds both
// operations in the order they were added.
TEST_F(SceneTest, OperationsWaitInAnEmptySceneForThePlayerWhoEnters) {
  auto room = Named("room");
  room->AddOperation(Op(3, 30));
  room->AddOperation(Op(3, 31));
  server.SceneTick();
  EXPECT_EQ(room->frame, 0u);
  EXPECT_EQ(room->OperationCount(), 2);
  auto p = server.Join(1);
  server.SwitchScene(p, "room");
  server.SceneTick();
  auto got = Batches(*p);
  ASSERT_EQ(got.size(), 1u);
  OperationList list = Decode(got[0]);
  EXPECT_EQ(list.frame, 1u);
  ASSERT_EQ(list.operations.Length(), 2);
  EXPECT_EQ(list.operations[1].identity, 31);
}

TEST_F(SceneTest, ReceivedListsGoToThePlayersHookElseItsSceneAndAreLostOutsideAnyScene) {
  auto p = server.Join(1);
  auto main = Main();
  int taken = 0;
  // Returning true claims the list, so nothing reaches the scene; the counter also shows that the
  // hook ran once.
  p->onSync = [&](const OperationList&) { return ++taken > 0; };
  server.OnOperationSync(p, OperationList(Net::Array<Operation>{Op(1, 1)}));
  EXPECT_EQ(taken, 1);
  EXPECT_EQ(main->OperationCount(), 0);
  p->onSync = nullptr;
  server.OnOperationSync(p, OperationList(Net::Array<Operation>{Op(1, 2)}));
  EXPECT_EQ(main->OperationCount(), 1);
  server.ExitScene(p, false, nullptr);
  EXPECT_EQ(p->Scene(), nullptr);
  // The player has no scene now, so the list is dropped and the main scene's count stays at the 1
  // left by the previous step.
  server.OnOperationSync(p, OperationList(Net::Array<Operation>{Op(1, 3)}));
  EXPECT_EQ(main->OperationCount(), 1);
}

TEST_F(SceneTest, HooksRunOncePerMoveInOrder) {
  auto room = Named("room");
  auto p = server.Join(1);
  // Attached after Join, so entering the main scene is not in the log.
  p->hooks = &hooks;
  server.SwitchScene(p, "room");
  EXPECT_EQ(hooks.Take(), (std::vector<std::string>{"player.OnExit", "scene.OnEnter", "player.OnEnter"}));
  // AddPlayerInternal compares the player's SceneHash with the scene's own hash and returns before
  // any hook.
  room->AddPlayer(p);
  EXPECT_TRUE(hooks.Take().empty()) << "already in the scene";
  std::shared_ptr<GameScene> old;
  EXPECT_EQ(server.SwitchScene(p, "room", old), room);
  EXPECT_EQ(old, room);
  EXPECT_TRUE(hooks.Take().empty()) << "the current scene by name";
  // Unlike the form by name, passing the scene object makes the player leave and enter again, so
  // the full set of exit and enter hooks runs.
  EXPECT_EQ(server.SwitchScene(p, room), room);
  EXPECT_EQ(hooks.Take(), (std::vector<std::string>{"scene.OnBeginExit", "scene.OnExit", "player.OnExit",
                                                    "scene.OnEnter", "player.OnEnter"}));
  EXPECT_EQ(p->SceneName, "room");
  EXPECT_EQ(p->SceneHash.load(), room->hash);
  // An unknown name yields null and leaves the player where it was.
  EXPECT_EQ(server.SwitchScene(p, "nowhere"), nullptr);
  EXPECT_EQ(p->Scene(), room.get());
}

// Covers the creation forms in one table. The rows run in order and build on each other: the first
// registers "a", which the later rows then find taken, and the last moves the player into a new
// scene. Of the failing forms, just the empty name without a player logs an error.
TEST_F(SceneTest, CreateSceneFormsWithEmptyAndTakenNames) {
  auto p = server.Join(1);
  struct Case {
    const char* what;
    std::function<std::shared_ptr<GameScene>()> create;
    bool made;
    int errors;
  };
  auto first = std::make_shared<GameScene>();
  const std::vector<Case> cases = {
      {"by name", [&] { return server.CreateScene("a"); }, true, 0},
      {"taken name", [&] { return server.CreateScene("a"); }, false, 0},
      {"empty name", [&] { return server.CreateScene(""); }, false, 1},
      {"object, taken", [&] { return server.CreateScene("a", std::make_shared<GameScene>()); }, false, 0},
      {"player, empty name", [&] { return server.CreateScene(p, ""); }, false, 0},
      {"player, taken name", [&] { return server.CreateScene(p, "a"); }, false, 0},
      {"player and object", [&] { return server.CreateScene(p, "b", first); }, true, 0},
  };
  auto a = std::shared_ptr<GameScene>();
  for (const auto& c : cases) {
    // Cleared for each row, so an error logged by one form is not counted against the next.
    log.Clear();
    auto before = p->Scene();
    auto made = c.create();
    EXPECT_EQ(made != nullptr, c.made) << c.what;
    EXPECT_EQ(Count(log, "创建的场景必须给名称,场景名称必须是唯一的!"), c.errors) << c.what;
    if (!c.made) {
      EXPECT_EQ(p->Scene(), before) << c.what << ": the player stays";
    }
    if (std::string(c.what) == "by name") a = made;
  }
  EXPECT_EQ(server["a"], a) << "the first stays registered";
  EXPECT_EQ(p->Scene(), first.get());
  // Registered scenes have both encoders.
  EXPECT_TRUE(first->onSerializeOpt && first->onSerializeRpc);
  // Constructors: with a capacity, with a player.
  GameScene sized(4);
  EXPECT_EQ(sized.Capacity(), 4);
  auto q = std::make_shared<GamePlayer>();
  // The scene lives on the stack with no shared pointer owning it. It is destroyed before q, and
  // its destructor clears the link that q still has to it.
  GameScene holding(q, 2);
  EXPECT_EQ(holding.Count(), 1);
  EXPECT_EQ(q->Scene(), &holding);
}

TEST_F(SceneTest, RemoveSceneMovesEveryPlayerToTheMainSceneOrToNone) {
  for (bool toMain : {true, false}) {
    auto room = Named("room");
    std::vector<std::shared_ptr<GamePlayer>> players;
    for (uint16_t i = 0; i < 4; ++i) {
      // The second round adds 10, giving 110 to 113 after 100 to 103, because the first round's
      // players are still joined and now sit in the main scene.
      players.push_back(server.Join(static_cast<uint16_t>(100 + i + (toMain ? 0 : 10))));
      server.SwitchScene(players.back(), room);
    }
    std::shared_ptr<GameScene> given;
    // Throws away the entries logged while the players came in.
    hooks.Take();
    EXPECT_TRUE(server.RemoveScene("room", toMain, [&](const std::shared_ptr<GameScene>& s) { given = s; }));
    EXPECT_EQ(given, room);
    EXPECT_FALSE(server.IsHasScene("room"));
    EXPECT_EQ(room->Count(), 0);
    // OnRemove comes after every exit hook, because RemoveScene empties the scene before it calls
    // the hook.
    EXPECT_EQ(hooks.Take().back(), "scene.OnRemove");
    for (auto& p : players) {
      if (toMain) {
        EXPECT_EQ(p->Scene(), Main().get());
      } else {
        EXPECT_EQ(p->Scene(), nullptr);
        // Unlink writes -1, a value that no scene has as its hash.
        EXPECT_EQ(p->SceneHash.load(), -1);
        EXPECT_EQ(p->SceneName, "");
      }
    }
    EXPECT_FALSE(server.RemoveScene("room", toMain, nullptr));
  }
}

TEST_F(SceneTest, AMissingMainSceneReachesTheCallerAsKeyNotFound) {
  auto p = server.Join(1);
  Named("room");
  server.SwitchScene(p, "room");
  // No scene has this name, so any step that needs the main scene now fails its lookup.
  server.MainSceneName = "gone";
  EXPECT_THROW(server.RemoveScenePlayer(p, true, nullptr), Net::KeyNotFoundError);
  EXPECT_EQ(p->Scene(), nullptr) << "taken out before the lookup";
  server.SwitchScene(p, "room");
  EXPECT_THROW(server.RemoveScene("room", true, nullptr), Net::KeyNotFoundError);
  // The scene is already unregistered when the lookup throws, so the failure does not bring it
  // back.
  EXPECT_FALSE(server.IsHasScene("room"));
}

// IsFull compares with >=, so an empty scene of capacity 0 is full (0 >= 0), while the main scene
// has room at 999 and is full at 1000.
TEST_F(SceneTest, IsFullAtCapacityZeroAndAtTheMainScenesThousandth) {
  GameScene empty;
  EXPECT_TRUE(empty.IsFull()) << "capacity 0";
  auto main = Main();
  EXPECT_EQ(main->Capacity(), 1000);
  std::vector<std::shared_ptr<GamePlayer>> many;
  for (int i = 0; i < 999; ++i) {
    many.push_back(std::make_shared<GamePlayer>());
    main->AddPlayer(many.back());
  }
  EXPECT_FALSE(main->IsFull());
  many.push_back(std::make_shared<GamePlayer>());
  main->AddPlayer(many.back());
  EXPECT_TRUE(main->IsFull());
  EXPECT_EQ(main->ToString(), "MainScene:1000/1000 opts:0");
  main->RemoveAll();
}

// The clock starts at 1000 and the loop ticks at 1000, 1100, 1200, 1300 and 1400, ending at 1500.
// The tick at 2000 closes the second and is counted in it, which makes 6. The next ticks come at
// 2350, 2700 and 3050, and the last of them closes a second of 3.
TEST_F(SceneTest, FpsCountsTheTicksOfThePreviousWholeSecond) {
  auto main = Main();
  for (int i = 0; i < 5; ++i) {
    server.SceneTick();
    clock.Advance(100);
  }
  EXPECT_EQ(main->FPS(), 0) << "first second";
  clock.Advance(500);  // 1000 ms after the first pass
  server.SceneTick();
  EXPECT_EQ(main->FPS(), 6);
  for (int i = 0; i < 3; ++i) {
    clock.Advance(350);
    server.SceneTick();
  }
  EXPECT_EQ(main->FPS(), 3);
}

TEST_F(SceneTest, ThrowingHooksAreLoggedAndTheTickOrMoveCompletes) {
  auto a = server.Join(1), b = server.Join(2);
  // Update catches this for each player separately, so the loop goes on and the batch is still
  // sent.
  a->onUpdate = [] { throw Net::InvalidOperationError("update failed"); };
  Main()->AddOperation(Op(1, 1));
  server.SceneTick();
  EXPECT_EQ(Count(log, "场景更新异常:"), 1);
  EXPECT_EQ(Count(log, "update failed"), 1);
  EXPECT_EQ(Batches(*b).size(), 1u) << "the scene still sent its batch";
  auto room = Named("room");
  // OnEnter runs after the player is linked and listed but before SceneHash is stored. The throw
  // is caught in between, so the hash check below proves that the move ran to its end.
  room->onEnter = [](const std::shared_ptr<GamePlayer>&) { throw Net::InvalidOperationError("enter failed"); };
  server.SwitchScene(b, "room");
  EXPECT_EQ(Count(log, "enter failed"), 1);
  EXPECT_EQ(b->Scene(), room.get());
  EXPECT_EQ(b->SceneHash.load(), room->hash);
  EXPECT_EQ(room->Count(), 1);
  EXPECT_EQ(Main()->Count(), 1);
}

// A server whose batch encoder fails for one scene's operations.
class FailingEncoder : public SceneServer {
 public:
  using SceneServer::SceneServer;
  // The first operation's cmd of 99 picks out the scene that must fail; other lists go to the
  // normal encoder. The length is tested first so that an empty list is not indexed.
  Net::Array<uint8_t> OnSerializeOpt(const OperationList& list) override {
    if (list.operations.Length() > 0 && list.operations[0].cmd == 99)
      throw Net::InvalidOperationError("encoder failed");
    return SceneServer::OnSerializeOpt(list);
  }
};

TEST(SceneEncoderTest, AThrowingEncoderKeepsItsScenesOperationsWhileTheOtherScenesFinish) {
  ManualTickClock clock;
  FailingEncoder server(&clock);
  server.Start(9000);
  LogLines log;
  auto a = server.Join(1), b = server.Join(2);
  server.CreateScene(b, "other");
  server[server.MainSceneName]->AddOperation(Op(99, 1));
  server["other"]->AddOperation(Op(5, 1));
  server.SceneTick();
  EXPECT_EQ(Count(log, "场景更新异常:"), 1);
  EXPECT_EQ(Count(log, "encoder failed"), 1);
  // Encode threw before the send and before RemoveRange, so the operation is still waiting and
  // player a received nothing.
  EXPECT_EQ(server[server.MainSceneName]->OperationCount(), 1);
  EXPECT_TRUE(Batches(*a).empty());
  EXPECT_EQ(Batches(*b).size(), 1u);
}

// Close takes the players out but keeps the main scene object, so a pointer held from before still
// names the main scene after the next Start, and new players land in it.
TEST_F(SceneTest, TheMainSceneOutlivesCloseEmptiedAndStaysMainAfterStart) {
  auto p = server.Join(1);
  p->hooks = &hooks;
  auto main = Main();
  server.Close();
  EXPECT_EQ(main->Count(), 0);
  EXPECT_EQ(p->Scene(), nullptr);
  EXPECT_EQ(hooks.Take(), std::vector<std::string>{"player.OnExit"});
  server.Start(9000);
  EXPECT_EQ(Main(), main);
  auto q = server.Join(2);
  EXPECT_EQ(q->Scene(), main.get());
}

TEST_F(SceneTest, MovesRemovalsAndRemoveSceneFromHooksAreDoneOnceTheHookReturns) {
  auto room = Named("room");
  auto hall = Named("hall");
  auto p = server.Join(1);
  bool seenInHook = false;
  room->onEnter = [&](const std::shared_ptr<GamePlayer>& who) {
    EXPECT_EQ(server.SwitchScene(who, "hall"), hall) << "gives the scene it will enter";
    // The player is linked to the room before OnEnter is called, and the switch to the hall is
    // queued because this thread holds the room's monitor.
    seenInHook = who->Scene() == room.get();
  };
  server.SwitchScene(p, "room");
  EXPECT_TRUE(seenInHook) << "the move waited for the hook";
  // The queue ran when the outer switch released its last monitor, so both moves are complete by
  // the time that call returns.
  EXPECT_EQ(p->Scene(), hall.get());
  // Left in place, the hook would send q and p on to the hall as soon as they entered the room
  // again.
  room->onEnter = nullptr;

  // From a tick: the removal of the scene and of a player.
  auto q = server.Join(2);
  server.SwitchScene(q, "room");
  server.SwitchScene(p, "room");
  bool stillThere = false;
  // Runs inside the room's tick, with its monitor held. Both removals are accepted at once but
  // take effect later, in call order: the room first, then the client.
  q->onUpdate = [&] {
    EXPECT_TRUE(server.RemoveScene("room", true, nullptr));
    server.RemoveClient(p);
    stillThere = server.IsHasScene("room") && p->Scene() == room.get();
  };
  server.SceneTick();
  EXPECT_TRUE(stillThere);
  EXPECT_FALSE(server.IsHasScene("room"));
  EXPECT_EQ(q->Scene(), Main().get());
  EXPECT_TRUE(p->isDispose.load());
  EXPECT_EQ(p->Scene(), nullptr);
}

// Every codec bound to fixed bytes, to see which encoder ran.
class MarkedCodec : public Net::Adapter::ISerializeAdapter {
 public:
  bool IsEncrypt() const override { return false; }
  void IsEncrypt(bool) override {}
  int32_t Password() const override { return 0; }
  void Password(int32_t) override {}
  // The two marks differ so that the bytes tell which encoder ran: 0xCD for an RPC operation, 0xAB
  // for a batch.
  Net::Array<uint8_t> OnSerializeRpc(const Net::Share::RPCModel&) override { return Net::Array<uint8_t>{0xCD}; }
  Net::Share::FuncData OnDeserializeRpc(const Net::Array<uint8_t>&, int32_t, int32_t) override { return {}; }
  Net::Array<uint8_t> OnSerializeOpt(const OperationList&) override { return Net::Array<uint8_t>{0xAB}; }
  OperationList OnDeserializeOpt(const Net::Array<uint8_t>&, int32_t, int32_t) override { return {}; }
};

TEST_F(SceneTest, ASerializeAdapterInstalledLaterChangesBatchesButNotTheRpcOperationEncoder) {
  // A function-local static registers the type once per process, even when the test is repeated.
  static const bool once = [] {
    Net::Registry::LoadModule("SceneTest", [](Net::ModuleBuilder& m) { m.Type<MarkedCodec>("SceneTest.MarkedCodec"); });
    return true;
  }();
  (void)once;
  auto p = server.Join(1);
  auto main = Main();
  // The main scene is already registered here, so it holds the RPC encoder it was given before the
  // adapter came.
  server.AddAdapter(std::make_shared<MarkedCodec>());
  main->AddOperation("Hit", Net::Array<Net::Object>{Net::Object::Box(int32_t{3})});
  server.SceneTick();
  auto got = Batches(*p);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_TRUE(Net::ContentEquals(got[0].buffer, Net::Array<uint8_t>{0xAB}));
  // The operation itself was encoded by the default RPC codec kept at registration.
  main->AddOperation("Hit", Net::Array<Net::Object>{Net::Object::Box(int32_t{3})});
  // The earlier operation left the list with its batch, so index 0 is the one just added; no tick
  // follows that would take it away.
  EXPECT_FALSE(Net::ContentEquals(main->operations[0].buffer, Net::Array<uint8_t>{0xCD}));
  EXPECT_EQ(main->operations[0].cmd, 1);
  // A scene registered now takes the adapter's RPC encoder.
  auto late = Named("late");
  late->AddOperation("Hit", Net::Array<Net::Object>{});
  EXPECT_TRUE(Net::ContentEquals(late->operations[0].buffer, Net::Array<uint8_t>{0xCD}));
  // Identify replies name the adapter.
  const Net::Array<uint8_t> identify = server.IdentifyPayload(*p);
  const std::string text(identify.begin(), identify.end());
  EXPECT_NE(text.find("SceneTest.MarkedCodec"), std::string::npos);
}

TEST(SceneIdentityTest, IdentityNumbersAreDistinctAndNeverZeroOrMinusOne) {
  std::vector<int32_t> seen;
  for (int i = 0; i < 100; ++i) {
    // Each scene is gone before the next is made, so the test also shows that a number is not
    // handed out again once its scene dies.
    GameScene s;
    EXPECT_NE(s.hash, 0);
    EXPECT_NE(s.hash, -1);
    seen.push_back(s.hash);
  }
  // Sorting puts equal numbers side by side, where adjacent_find detects them.
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end());
}

}  // namespace
}  // namespace Net::Testing
