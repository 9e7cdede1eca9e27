/*
 * Runs routines in a World on a manual clock and checks when each one resumes, when its frame is
 * destroyed and what a thrown exception leaves behind. The sample coroutines call Mark, which
 * appends "what@frame" to g_log, and the tests compare that log after running frames. Mark reads
 * g_world, so g_world has to point at the world being run before a routine starts. Routines that
 * loop forever are tracked by Sentinel, which counts destroyed coroutine frames.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

#include "platform/core/errors.h"
#include "platform/engine/world.h"

namespace Engine {
namespace {

using ::testing::ElementsAre;

WorldConfig Quiet() {
  WorldConfig c;
  // SecondsCountEngineTime tests waits that end exactly on a step, such as 0.25 at time 0.25, so
  // the summed times must carry no rounding error.
  c.clock = std::make_shared<ManualEngineClock>(0.25);  // exact in binary
  c.memoryPreferences = true;
  c.echoConsole = false;
  return c;
}

struct Host : Script {};

std::vector<std::string> g_log;
World* g_world = nullptr;

void Mark(const std::string& what) { g_log.push_back(what + "@" + std::to_string(g_world->FrameCount())); }

Routine Frames(int n) {
  Mark("begin");
  for (int i = 0; i < n; ++i) {
    co_await NextFrame();
    Mark("frame");
  }
}

Routine Seconds(float s) {
  Mark("begin");
  co_await WaitSeconds(s);
  Mark("seconds");
}

struct Flag {
  bool done = false;
  bool IsDone() const { return done; }
};

Routine UntilFlag(std::shared_ptr<Flag> flag) {
  auto wait = WaitDone(flag);
  co_await wait;
  Mark("done");
  auto pred = WaitUntil([flag] { return !flag->done; });
  co_await pred;
  Mark("cleared");
}

// Built in place as a coroutine local, so each routine that has begun adds exactly 1 when its
// frame goes.
struct Sentinel {
  std::shared_ptr<int> released;
  ~Sentinel() {
    if (released) ++*released;
  }
};

Routine Forever(std::shared_ptr<int> released) {
  Sentinel s{released};
  for (;;) co_await NextFrame();
}

class RoutineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_log.clear();
    g_world = &world;
    host = world.CreateSceneObject("h")->AddComponent<Host>();
  }
  void TearDown() override { g_world = nullptr; }
  World world{Quiet()};
  Ref<Host> host;
};

TEST_F(RoutineTest, NextFrameResumesInEachFollowingFrame) {
  world.StartRoutine(host, Frames(2));  // outside a frame: first resume in frame 0
  EXPECT_THAT(g_log, ElementsAre("begin@0"));
  world.RunFrames(4);
  // Frames(2) waits twice: frame 0 ends the first wait, frame 1 the second and with it the
  // routine, so frames 2 and 3 add nothing.
  EXPECT_THAT(g_log, ElementsAre("begin@0", "frame@0", "frame@1"));
  EXPECT_EQ(world.RoutineCount(), 0u);
}

// The routine step of frame 1 has to pass over a wait that began in frame 1 itself; otherwise the
// log would end with frame@1.
TEST_F(RoutineTest, StartedInsideAFrameResumesInTheNext) {
  struct Starter : Script {
    void OnUpdate() override {
      if (GetWorld()->FrameCount() == 1) GetWorld()->StartRoutine(RefOf<Component>(*this), Frames(1));
    }
  };
  world.CreateSceneObject("s")->AddComponent<Starter>();
  world.RunFrames(4);
  EXPECT_THAT(g_log, ElementsAre("begin@1", "frame@2"));
}

TEST_F(RoutineTest, SecondsCountEngineTime) {
  // Step 0.25 s: frame i runs at (i + 1) * 0.25.
  struct Case {
    float seconds;
    // The first frame time not below the wait decides: 0.3 is missed at 0.25 and met at 0.5, which
    // is frame 1. A wait of 0 still suspends, because await_ready returns false, and ends in frame
    // 0.
    const char* resumed;
  } cases[] = {{0.0f, "seconds@0"}, {0.25f, "seconds@0"}, {0.3f, "seconds@1"}, {1.0f, "seconds@3"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seconds);
    World w(Quiet());
    g_world = &w;
    g_log.clear();
    auto h = w.CreateSceneObject("h")->AddComponent<Host>();
    w.StartRoutine(h, Seconds(c.seconds));
    w.RunFrames(6);
    EXPECT_THAT(g_log, ElementsAre("begin@0", c.resumed));
  }
  g_world = &world;
  // Started after two frames (time 0.5): one second later is frame 5 (time 1.5).
  world.RunFrames(2);
  g_log.clear();
  world.StartRoutine(host, Seconds(1.0f));  // outside a frame at time 0.5
  world.RunFrames(5);
  EXPECT_THAT(g_log, ElementsAre("begin@2", "seconds@5"));
}

TEST_F(RoutineTest, ConditionsAreCheckedOncePerFrame) {
  auto flag = std::make_shared<Flag>();
  world.StartRoutine(host, UntilFlag(flag));
  world.RunFrames(3);
  EXPECT_TRUE(g_log.empty());
  flag->done = true;
  world.RunFrames(1);
  EXPECT_THAT(g_log, ElementsAre("done@3"));
  // Frames 4 and 5 see the flag still set, which keeps the second wait going; frame 6 is the first
  // to see it cleared.
  world.RunFrames(2);
  flag->done = false;
  world.RunFrames(1);
  EXPECT_THAT(g_log, ElementsAre("done@3", "cleared@6"));
}

TEST_F(RoutineTest, DestroyingTheHostDestroysTheFrame) {
  auto released = std::make_shared<int>(0);
  world.StartRoutine(host, Forever(released));
  world.RunFrames(2);
  EXPECT_EQ(*released, 0);
  world.Destroy(host);
  world.PumpFrame();
  EXPECT_EQ(*released, 1);
  EXPECT_EQ(world.RoutineCount(), 0u);
  // StopRoutine, StopAllRoutines and quit end them too.
  auto h2 = world.CreateSceneObject("h2")->AddComponent<Host>();
  RoutineId id = world.StartRoutine(h2, Forever(released));
  world.StartRoutine(h2, Forever(released));
  world.StopRoutine(id);
  EXPECT_EQ(*released, 2);
  world.StopAllRoutines(h2);
  EXPECT_EQ(*released, 3);
  world.StartRoutine(h2, Forever(released));
  world.Quit();
  EXPECT_EQ(*released, 4);
  // A destroyed host starts nothing; a null one is an error.
  EXPECT_EQ(world.StartRoutine(h2, Forever(released)), 0u);
  EXPECT_EQ(*released, 4);  // never ran, so nothing to release
  EXPECT_THROW(world.StartRoutine(nullptr, Forever(released)), Net::ArgumentNullError);
}

Routine StopsItself(Ref<Host> host, std::shared_ptr<int> released) {
  Sentinel s{released};
  co_await NextFrame();
  // This destroys the host of the routine that is running, yet the body goes on to its next
  // co_await and ends there.
  host->GetWorld()->DestroyNow(host->GetSceneObject());
  Mark("after-destroy");
  co_await NextFrame();
  Mark("never");
}

TEST_F(RoutineTest, ARoutineThatDestroysItsHostEndsAtItsNextWait) {
  auto released = std::make_shared<int>(0);
  world.StartRoutine(host, StopsItself(host, released));
  world.RunFrames(3);
  EXPECT_THAT(g_log, ElementsAre("after-destroy@0"));
  EXPECT_EQ(*released, 1);
  EXPECT_EQ(world.RoutineCount(), 0u);
}

Routine Throws() {
  co_await NextFrame();
  // The promise catches this in unhandled_exception and keeps it in error, so it does not leave
  // the resume call; the world reports it on the console.
  throw Net::FormatError("bad routine");
}

TEST_F(RoutineTest, AnExceptionEndsTheRoutineWithAnErrorLine) {
  world.StartRoutine(host, Throws());
  world.RunFrames(2);
  EXPECT_THAT(world.GetConsole().Texts(LogLevel::Error), ElementsAre("FormatError: bad routine"));
  EXPECT_EQ(world.RoutineCount(), 0u);
}

}  // namespace
}  // namespace Engine
