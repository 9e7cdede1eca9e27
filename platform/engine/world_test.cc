#include "platform/engine/world.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/core/errors.h"

namespace Engine {
namespace {

using ::testing::ElementsAre;

std::vector<std::string> g_calls;

// Records every lifecycle call as "<object>.<call>".
class Rec : public Script {
 protected:
  void Add(const char* what) { g_calls.push_back(Name() + "." + what); }
  void OnCreate() override { Add("create"); }
  void OnEnable() override { Add("enable"); }
  void OnStart() override { Add("start"); }
  void OnUpdate() override { Add("update"); }
  void OnLateUpdate() override { Add("late"); }
  void OnDisable() override { Add("disable"); }
  void OnDestroy() override { Add("destroy"); }
  void OnQuit() override { Add("quit"); }
  void OnEditorChange() override { Add("editor"); }
};

WorldConfig Quiet() {
  WorldConfig c;
  c.clock = std::make_shared<ManualEngineClock>(0.25);
  c.memoryPreferences = true;
  c.echoConsole = false;
  return c;
}

class WorldTest : public ::testing::Test {
 protected:
  void SetUp() override { g_calls.clear(); }
  std::vector<std::string> Take() { return std::exchange(g_calls, {}); }
  std::vector<std::string> Errors() { return world.GetConsole().Texts(LogLevel::Error); }
  World world{Quiet()};
};

TEST_F(WorldTest, AddOnActiveObjectCreatesAtOnceAndStartsNextFrame) {
  auto a = world.CreateSceneObject("A");
  a->AddComponent<Rec>();
  EXPECT_THAT(Take(), ElementsAre("A.create", "A.enable"));
  world.PumpFrame();
  EXPECT_THAT(Take(), ElementsAre("A.start", "A.update", "A.late"));
  world.PumpFrame();
  EXPECT_THAT(Take(), ElementsAre("A.update", "A.late"));
}

TEST_F(WorldTest, InactiveObjectDefersCreationToFirstActivation) {
  auto a = world.CreateSceneObject("A");
  a->SetActive(false);
  auto r = a->AddComponent<Rec>();
  world.PumpFrame();
  EXPECT_TRUE(Take().empty());
  a->SetActive(true);
  EXPECT_THAT(Take(), ElementsAre("A.create", "A.enable"));
  world.PumpFrame();
  EXPECT_THAT(Take(), ElementsAre("A.start", "A.update", "A.late"));
  // Enable toggles: no second creation or start.
  r->Enabled(false);
  r->Enabled(false);
  world.PumpFrame();
  r->Enabled(true);
  world.PumpFrame();
  EXPECT_THAT(Take(), ElementsAre("A.disable", "A.enable", "A.update", "A.late"));
  // A disabled script on an inactive object is still created, not enabled.
  auto b = world.CreateSceneObject("B");
  b->SetActive(false);
  auto rb = b->AddComponent<Rec>();
  rb->Enabled(false);
  b->SetActive(true);
  EXPECT_THAT(Take(), ElementsAre("B.create"));
}

TEST_F(WorldTest, ParentDeactivationDisablesTheSubtree) {
  auto p = world.CreateSceneObject("P");
  auto c = world.CreateSceneObject("C", p->GetTransform());
  c->AddComponent<Rec>();
  world.PumpFrame();
  Take();
  p->SetActive(false);
  EXPECT_FALSE(c->IsActiveInTree());
  EXPECT_TRUE(c->IsActive());
  world.PumpFrame();
  p->SetActive(true);
  world.PumpFrame();
  EXPECT_THAT(Take(), ElementsAre("C.disable", "C.enable", "C.update", "C.late"));
}

TEST_F(WorldTest, DestroyRunsAtFrameEndChildrenFirst) {
  auto p = world.CreateSceneObject("P");
  p->AddComponent<Rec>();
  auto c = world.CreateSceneObject("C", p->GetTransform());
  auto rc = c->AddComponent<Rec>();
  world.PumpFrame();
  Take();
  world.Destroy(p);
  EXPECT_TRUE(static_cast<bool>(p));  // not before the frame's end
  world.PumpFrame();
  EXPECT_THAT(Take(), ElementsAre("P.update", "C.update", "P.late", "C.late", "C.disable", "C.destroy", "P.disable",
                                  "P.destroy"));
  EXPECT_FALSE(static_cast<bool>(p));
  EXPECT_FALSE(static_cast<bool>(rc));
  EXPECT_EQ(p->Name(), "P");  // still readable
  EXPECT_TRUE(rc->GetSceneObject().IsNull());
  EXPECT_EQ(rc->GetWorld(), nullptr);
  EXPECT_EQ(world.SceneObjects(true).size(), 0u);
  world.PumpFrame();
  EXPECT_TRUE(Take().empty());
}

TEST_F(WorldTest, DestroyingAComponentRemovesOnlyIt) {
  auto a = world.CreateSceneObject("A");
  auto r1 = a->AddComponent<Rec>();
  auto r2 = a->AddComponent<Rec>();
  world.PumpFrame();
  Take();
  world.Destroy(r1);
  world.PumpFrame();
  EXPECT_THAT(Take(), ElementsAre("A.update", "A.update", "A.late", "A.late", "A.disable", "A.destroy"));
  EXPECT_TRUE(static_cast<bool>(a));
  EXPECT_TRUE(static_cast<bool>(r2));
  EXPECT_EQ(a->GetComponents<Rec>().size(), 1u);
  EXPECT_THROW(world.Destroy(a->GetTransform()), Net::InvalidOperationError);
}

// Adds a Rec on "late" during its first update.
class Spawner : public Rec {
 protected:
  void OnUpdate() override {
    Rec::OnUpdate();
    if (!spawned_) {
      spawned_ = true;
      GetWorld()->CreateSceneObject("Late")->AddComponent<Rec>();
    }
  }
  bool spawned_ = false;
};

TEST_F(WorldTest, ComponentCreatedDuringAFrameStartsInTheNext) {
  world.CreateSceneObject("S")->AddComponent<Spawner>();
  world.PumpFrame();
  EXPECT_THAT(Take(),
              ElementsAre("S.create", "S.enable", "S.start", "S.update", "Late.create", "Late.enable", "S.late"));
  world.PumpFrame();
  EXPECT_THAT(Take(), ElementsAre("Late.start", "S.update", "Late.update", "S.late", "Late.late"));
}

TEST_F(WorldTest, SceneLoadKeepsKeptRootsAndQuitEndsEverything) {
  auto kept = world.CreateSceneObject("K");
  kept->AddComponent<Rec>();
  world.KeepAcrossLoads(kept);
  auto gone = world.CreateSceneObject("G");
  gone->AddComponent<Rec>();
  world.PumpFrame();
  Take();
  world.LoadScene([](World& w) { w.CreateSceneObject("N")->AddComponent<Rec>(); });
  EXPECT_THAT(Take(), ElementsAre("G.disable", "G.destroy", "N.create", "N.enable"));
  EXPECT_TRUE(static_cast<bool>(kept));
  EXPECT_FALSE(static_cast<bool>(gone));
  world.PumpFrame();
  EXPECT_THAT(Take(), ElementsAre("N.start", "K.update", "N.update", "K.late", "N.late"));
  EXPECT_FALSE(world.FindInScenes<Rec>().IsNull());
  world.Quit();
  EXPECT_THAT(Take(), ElementsAre("K.quit", "N.quit", "N.disable", "N.destroy", "K.disable", "K.destroy"));
  EXPECT_TRUE(world.HasQuit());
  EXPECT_FALSE(world.IsPlaying());
  EXPECT_FALSE(static_cast<bool>(kept));
  world.PumpFrame();
  EXPECT_TRUE(Take().empty());
}

TEST_F(WorldTest, QuitInsideAFrameHappensAtItsEnd) {
  struct Quitter : Rec {
    void OnUpdate() override {
      Rec::OnUpdate();
      GetWorld()->Quit();
    }
  };
  world.CreateSceneObject("Q")->AddComponent<Quitter>();
  world.PumpFrame();
  EXPECT_THAT(Take(),
              ElementsAre("Q.create", "Q.enable", "Q.start", "Q.update", "Q.late", "Q.quit", "Q.disable", "Q.destroy"));
  EXPECT_EQ(world.FrameCount(), 1);
}

TEST_F(WorldTest, RunUntilAndThePacedRunStopWhereTheyShould) {
  EXPECT_TRUE(world.RunUntil([this] { return world.FrameCount() == 3; }, 10));
  EXPECT_EQ(world.FrameCount(), 3);
  EXPECT_FALSE(world.RunUntil([] { return false; }, 4));
  EXPECT_EQ(world.FrameCount(), 7);
  struct QuitAfter : Script {
    void OnUpdate() override {
      if (++frames == 3) GetWorld()->Quit();
    }
    int frames = 0;
  };
  WorldConfig real;  // real clock
  real.memoryPreferences = true;
  real.echoConsole = false;
  World paced(real);
  paced.CreateSceneObject("q")->AddComponent<QuitAfter>();
  paced.RunPaced();
  EXPECT_EQ(paced.FrameCount(), 3);
  EXPECT_GE(paced.Time(), 0.0f);
}

TEST_F(WorldTest, EditorChangeReachesScripts) {
  auto r = world.CreateSceneObject("E")->AddComponent<Rec>();
  Take();
  world.EditorChange(r);
  EXPECT_THAT(Take(), ElementsAre("E.editor"));
  EXPECT_EQ(r->ToString(), "E (Engine.(anonymous namespace).Rec)");
}

// ---- frame loop ----

std::vector<std::string> g_loadCalls;

TEST_F(WorldTest, FramePhasesRunInTheFixedOrder) {
  struct Phased : Rec {
    void OnUpdate() override {
      Rec::OnUpdate();
      if (!done_) {
        done_ = true;
        GetWorld()->Destroy(
            GetWorld()->FindInScenes<Rec>(true)->GetSceneObject()->GetTransform()->GetChild(0)->GetSceneObject());
      }
    }
    bool done_ = false;
  };
  auto a = world.CreateSceneObject("A");
  a->AddComponent<Phased>();
  world.CreateSceneObject("D", a->GetTransform())->AddComponent<Rec>();
  struct Host : Component {};
  auto host = a->AddComponent<Host>();
  Take();
  FrameLoop loop = world.GetFrameLoop();
  ASSERT_TRUE(loop.InsertBefore(kPhaseStart, {"Test.Early", "early", [] { g_calls.push_back("early"); }}));
  loop.Append({"Test.Last", "last", [] { g_calls.push_back("appended"); }});
  loop.Append({"Test.Last2", "last2", [] { g_calls.push_back("appended2"); }});
  world.SetFrameLoop(loop);
  world.Post([this] { g_calls.push_back("posted t=" + std::to_string(world.Time())); });
  struct R {
    static Routine Run() {
      co_await NextFrame();
      g_calls.push_back("routine");
    }
  };
  world.StartRoutine(host, R::Run());
  world.PumpFrame();
  EXPECT_THAT(Take(), ElementsAre("posted t=0.250000", "early", "A.start", "D.start", "A.update", "D.update", "routine",
                                  "A.late", "D.late", "appended", "appended2", "D.disable", "D.destroy"));
  EXPECT_EQ(world.FrameCount(), 1);
  EXPECT_FLOAT_EQ(world.DeltaTime(), 0.25f);

  // Only the world's own phases, once each and in order, are required.
  FrameLoop bad = FrameLoop::Default();
  std::swap(bad.phases[3], bad.phases[4]);  // start after update
  EXPECT_THROW(world.SetFrameLoop(bad), Net::ArgumentError);
  FrameLoop missing = FrameLoop::Default();
  missing.phases.pop_back();
  EXPECT_THROW(world.SetFrameLoop(missing), Net::ArgumentError);
}

TEST(WorldLoadHooks, RunAroundTheFirstSceneOnly) {
  RegisterLoadHook(LoadTime::AfterFirstScene, "after", [](World&) { g_loadCalls.push_back("after"); });
  RegisterLoadHook(LoadTime::BeforeFirstScene, "before", [](World& w) {
    g_loadCalls.push_back("before");
    // The frame-loop runner of the timer appends itself here.
    FrameLoop l = w.GetFrameLoop();
    l.Append({"Runner", "runner", [] { g_loadCalls.push_back("runner"); }});
    w.SetFrameLoop(l);
  });
  World world(Quiet());
  world.LoadScene([](World&) { g_loadCalls.push_back("build"); });
  world.LoadScene([](World&) { g_loadCalls.push_back("build2"); });
  world.PumpFrame();
  EXPECT_THAT(g_loadCalls, ElementsAre("before", "build", "after", "build2", "runner"));
  // A world that never loads a scene runs them at its first frame.
  g_loadCalls.clear();
  World other(Quiet());
  other.PumpFrame();
  EXPECT_THAT(g_loadCalls, ElementsAre("before", "after", "runner"));
}

// Throws in the call named by `where`.
class Thrower : public Script {
 public:
  std::string where;

 protected:
  void Maybe(const char* w) {
    if (where == w) throw Net::InvalidOperationError(std::string("boom in ") + w);
  }
  void OnCreate() override { Maybe("create"); }
  void OnEnable() override { Maybe("enable"); }
  void OnStart() override { Maybe("start"); }
  void OnUpdate() override { Maybe("update"); }
  void OnLateUpdate() override { Maybe("late"); }
  void OnDisable() override { Maybe("disable"); }
  void OnDestroy() override { Maybe("destroy"); }
};

struct Host : Component {};

Routine ThrowingRoutine() {
  co_await NextFrame();
  throw Net::InvalidOperationError("boom in routine");
}

TEST_F(WorldTest, AThrowingCallIsLoggedAndTheFrameGoesOn) {
  for (const char* where : {"create", "enable", "start", "update", "late", "disable", "destroy", "routine", "posted",
                            "phase", "condition"}) {
    SCOPED_TRACE(where);
    World w(Quiet());
    auto o = w.CreateSceneObject("T");
    auto host = o->AddComponent<Host>();
    std::string w_ = where;
    if (w_ == "routine") w.StartRoutine(host, ThrowingRoutine());
    if (w_ == "posted") w.Post([] { throw Net::InvalidOperationError("boom in posted"); });
    if (w_ == "phase") {
      auto l = w.GetFrameLoop();
      l.Append({"P", "p", [] { throw Net::InvalidOperationError("boom in phase"); }});
      w.SetFrameLoop(l);
    }
    if (w_ == "condition") {
      struct C {
        static Routine Run() {
          auto until = WaitUntil([]() -> bool { throw Net::InvalidOperationError("boom in condition"); });
          co_await until;
        }
      };
      w.StartRoutine(host, C::Run());
    }
    // The thrower is added after the frame-loop set-up so creation runs now.
    auto t = o->AddComponent<Thrower>();
    t->where = where;
    // Re-enable to reach the enable call after "where" is set.
    t->Enabled(false);
    t->Enabled(true);
    struct After : Script {
      int updates = 0;
      void OnUpdate() override { ++updates; }
    };
    auto after = w.CreateSceneObject("After")->AddComponent<After>();
    w.PumpFrame();
    w.PumpFrame();
    w.DestroyNow(o);
    if (w_ == "create") {
      // OnCreate ran before `where` was set; raise it on a fresh object.
      auto o2 = w.CreateSceneObject("T2");
      o2->SetActive(false);
      o2->AddComponent<Thrower>()->where = "create";
      o2->SetActive(true);
    }
    auto errors = w.GetConsole().Texts(LogLevel::Error);
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.front(), std::string("InvalidOperationError: boom in ") + where);
    EXPECT_EQ(after->updates, 2);
    EXPECT_EQ(w.FrameCount(), 2);
  }
}

// ---- lookups ----

struct Base : Script {};
struct D1 : Base {};
struct D2 : Base {};
struct D3 : Base {};
struct Other : Script {};

TEST_F(WorldTest, LookupsOnSelfParentsChildrenAndScenes) {
  auto root = world.CreateSceneObject("root");
  root->AddComponent<D1>();
  auto inactive = world.CreateSceneObject("inactive", root->GetTransform());
  inactive->AddComponent<D2>();
  inactive->SetActive(false);
  auto mid = world.CreateSceneObject("mid", root->GetTransform());
  auto leaf = world.CreateSceneObject("leaf", mid->GetTransform());
  auto d3 = leaf->AddComponent<D3>();
  leaf->AddComponent<D1>();

  // Self, by base class, attach order.
  EXPECT_EQ(leaf->GetComponent<Base>(), d3);
  EXPECT_EQ(leaf->GetComponents<Base>().size(), 2u);
  EXPECT_TRUE(leaf->GetComponent<Other>().IsNull());
  EXPECT_FALSE(leaf->GetComponent<Transform>().IsNull());
  // Parents: self first, then up; mid has no Base.
  EXPECT_EQ(leaf->FindInParents<Base>(), d3);
  EXPECT_EQ(mid->FindInParents<Base>(), root->GetComponent<Base>());
  EXPECT_EQ(d3->FindInParents<D1>(), leaf->GetComponent<D1>());
  // Children: depth-first pre-order, inactive only when asked.
  EXPECT_TRUE(root->FindInChildren<D2>().IsNull());
  EXPECT_FALSE(root->FindInChildren<D2>(true).IsNull());
  auto all = root->FindAllInChildren<Base>(true);
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(all[0]->GetSceneObject(), root);
  EXPECT_EQ(all[1]->GetSceneObject(), inactive);
  EXPECT_EQ(all[2], d3);
  EXPECT_EQ(root->FindAllInChildren<Base>().size(), 3u);
  EXPECT_TRUE(inactive->FindInParents<D2>().IsNull());
  EXPECT_FALSE(inactive->FindInParents<D2>(true).IsNull());

  // Scenes, kept roots included, templates never.
  auto tmpl = world.CreateTemplate("tmpl");
  tmpl->AddComponent<Other>();
  EXPECT_TRUE(world.FindInScenes<Other>(true).IsNull());
  auto kept = world.CreateSceneObject("kept");
  kept->AddComponent<Other>();
  world.KeepAcrossLoads(kept);
  EXPECT_EQ(world.FindInScenes<Other>(), kept->GetComponent<Other>());
  EXPECT_EQ(world.FindAllInScenes<Base>().size(), 3u);
  EXPECT_EQ(world.FindAllInScenes<Base>(true).size(), 4u);
  EXPECT_TRUE(world.FindInScenes<D2>().IsNull());
}

TEST_F(WorldTest, TemplatesAreNeverCalledOrFound) {
  auto tmpl = world.CreateTemplate("T");
  tmpl->AddComponent<Rec>();
  world.CreateSceneObject("child", tmpl->GetTransform())->AddComponent<Rec>();
  EXPECT_TRUE(tmpl->IsTemplate());
  EXPECT_FALSE(tmpl->IsActiveInTree());
  world.RunFrames(3);
  EXPECT_TRUE(Take().empty());
  EXPECT_TRUE(world.FindInScenes<Rec>(true).IsNull());
}

// ---- instantiate ----

class Linker : public Rec {
 public:
  Ref<Rec> inside;
  Ref<SceneObject> outside;
  Ref<SceneObject> self;
  int value = 0;
  void Remap(const CloneMap& map) override {
    inside = map.Map(inside);
    outside = map.Map(outside);
    self = map.Map(self);
  }
};

TEST_F(WorldTest, InstantiateClonesOwnComponentsAndRepointsReferences) {
  auto outside = world.CreateSceneObject("outside");
  auto tmpl = world.CreateTemplate("T");
  auto link = tmpl->AddComponent<Linker>();
  auto child = world.CreateSceneObject("child", tmpl->GetTransform());
  child->GetTransform()->LocalPosition({1, 2, 3});
  link->inside = child->AddComponent<Rec>();
  link->outside = outside;
  link->self = tmpl;
  link->value = 7;
  auto inactiveChild = world.CreateSceneObject("off", tmpl->GetTransform());
  inactiveChild->AddComponent<Rec>();
  inactiveChild->SetActive(false);
  Take();

  auto clone = world.Instantiate(tmpl);
  // Creation and enable of the active components ran before the return.
  EXPECT_THAT(Take(), ElementsAre("T.create", "T.enable", "child.create", "child.enable"));
  ASSERT_TRUE(static_cast<bool>(clone));
  EXPECT_FALSE(clone->IsTemplate());
  auto cl = clone->GetComponent<Linker>();
  EXPECT_NE(cl, link);
  EXPECT_NE(cl->InstanceId(), link->InstanceId());
  EXPECT_EQ(cl->value, 7);
  EXPECT_EQ(cl->self, clone);
  EXPECT_EQ(cl->outside, outside);
  ASSERT_EQ(clone->GetTransform()->ChildCount(), 2);
  auto cchild = clone->GetTransform()->GetChild(0)->GetSceneObject();
  EXPECT_EQ(cl->inside, cchild->GetComponent<Rec>());
  EXPECT_NE(cl->inside, link->inside);
  EXPECT_EQ(cchild->GetTransform()->LocalPosition().z, 3.0f);
  EXPECT_FALSE(clone->GetTransform()->GetChild(1)->GetSceneObject()->IsActive());
  world.PumpFrame();
  EXPECT_THAT(Take(), ElementsAre("T.start", "child.start", "T.update", "child.update", "T.late", "child.late"));
  // Under a parent.
  auto under = world.Instantiate(tmpl, outside->GetTransform());
  EXPECT_EQ(under->GetTransform()->Parent(), outside->GetTransform());
}

}  // namespace
}  // namespace Engine
