// ctest-labels: concurrency
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/core/errors.h"
#include "platform/engine/world.h"

namespace Engine {
namespace {

// Sets no folders, so these tests need no temporary directory.
WorldConfig Quiet() {
  WorldConfig c;
  c.clock = std::make_shared<ManualEngineClock>(0.25);
  c.memoryPreferences = true;
  c.echoConsole = false;
  return c;
}

// Order is promised only among the posts of one thread; how the threads mix is left open. Because
// each thread alternates between two entry points, its order must hold across both of them.
TEST(EngineSyncContext, PostFromManyThreadsRunsOnTheEngineThreadInOrder) {
  World world(Quiet());
  constexpr int kThreads = 4, kEach = 200;
  std::vector<std::vector<int>> seen(kThreads);  // engine thread only
  std::atomic<int> wrongThread{0};
  std::atomic<int> ready{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      ready.fetch_add(1);
      for (int i = 0; i < kEach; ++i) {
        // Half through the world, half through the process-wide context.
        auto fn = [&, t, i] {
          // t and i are captured by value, since the function runs after the loop step that made
          // it has ended.
          if (!world.IsMainThread()) wrongThread.fetch_add(1);
          seen[t].push_back(i);
        };
        if (i % 2)
          world.Post(fn);
        else
          MainThreadContext::Post(fn);
      }
    });
  }
  int64_t frames = 0;
  // Needs no lock: the posted functions change seen inside PumpFrame, on the same thread that
  // counts here.
  auto total = [&] {
    size_t n = 0;
    for (auto& s : seen) n += s.size();
    return n;
  };
  // The target is 4 * 200 = 800 calls. The frame limit turns a lost call into a failed check
  // instead of an endless loop.
  while (total() < size_t{kThreads} * kEach && frames < 1000000) {
    world.PumpFrame();
    ++frames;
  }
  for (auto& th : threads) th.join();
  // One more frame after the join would expose a function that runs twice, as the total must be
  // exactly 800.
  world.PumpFrame();
  EXPECT_EQ(total(), size_t{kThreads} * kEach);
  EXPECT_EQ(wrongThread.load(), 0);
  for (auto& s : seen)
    for (int i = 0; i < static_cast<int>(s.size()); ++i) ASSERT_EQ(s[static_cast<size_t>(i)], i);
}

TEST(EngineSyncContext, SendReturnsTheEngineThreadsResult) {
  World world(Quiet());
  std::thread::id engine = std::this_thread::get_id();
  EXPECT_TRUE(world.IsMainThread());
  // Queueing here would make the engine thread wait for a frame that only it can run.
  EXPECT_EQ(world.Send([] { return 5; }), 5);  // inline on the engine thread
  std::atomic<bool> finished{false};
  std::thread::id ranOn;
  int result = 0;
  bool threw = false;
  bool offMain = true;
  std::thread caller([&] {
    offMain = !MainThreadContext::IsMainThread();
    result = MainThreadContext::Send([&] {
      // ranOn, result and the flags are plain variables; the engine thread reads them only after
      // the join.
      ranOn = std::this_thread::get_id();
      return world.FrameCount() + 40;
    });
    try {
      // The exception is thrown on the engine thread and must surface in the thread that called
      // Send.
      world.Send([]() -> int { throw Net::FormatError("no"); });
    } catch (const Net::FormatError&) {
      threw = true;
    }
    finished = true;
  });
  while (!finished.load()) world.PumpFrame();
  // Joining before the pump loop would deadlock, as the caller's Send waits for a frame.
  caller.join();
  EXPECT_TRUE(offMain);
  EXPECT_EQ(ranOn, engine);
  EXPECT_GE(result, 40);
  EXPECT_TRUE(threw);
}

TEST(EngineSyncContext, SendEndsWhenTheWorldQuits) {
  World world(Quiet());
  std::atomic<bool> ran{false};
  std::atomic<int> refused{0};
  std::vector<std::thread> callers;
  for (int i = 0; i < 3; ++i)
    callers.emplace_back([&] {
      try {
        world.Send([&] { ran = true; });
      } catch (const Net::InvalidOperationError&) {
        refused.fetch_add(1);
      }
    });
  // No frame runs: every call waits until the quit ends it (or meets the
  // quit before posting).
  world.Quit();
  // Returns without any frame having run, so Quit itself must release the waiting calls and drop
  // their functions.
  for (auto& c : callers) c.join();
  EXPECT_EQ(refused.load(), 3);
  EXPECT_FALSE(ran.load());
}

TEST(EngineSyncContext, SendEndsWhenTheWorldIsDestroyed) {
  auto world = std::make_unique<World>(Quiet());
  std::atomic<bool> refused{false};
  std::thread caller([&] {
    try {
      // Goes through the static context and not the world pointer, which may already be gone. Both
      // outcomes are valid, so the test only demands that the call ends.
      MainThreadContext::Send([] {});
    } catch (const Net::InvalidOperationError&) {
      refused = true;
    }
  });
  world.reset();
  caller.join();
  // Either it met the ending world, or ran inline once no world was left.
  SUCCEED();
}

TEST(EngineSyncContext, ConsoleLinesFromThreadsArriveWhole) {
  World world(Quiet());
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([t] {
      for (int i = 0; i < 100; ++i) LogWarning("thread " + std::to_string(t) + " line " + std::to_string(i));
    });
  for (auto& th : threads) th.join();
  auto lines = world.GetConsole().Lines();
  // 4 threads with 100 lines each; a lost or split line would change the count.
  ASSERT_EQ(lines.size(), 400u);
  for (const auto& l : lines) {
    EXPECT_EQ(l.level, LogLevel::Warning);
    EXPECT_EQ(l.text.rfind("thread ", 0), 0u);
  }
}

TEST(EngineSyncContext, PostWithoutAWorldRunsInTheNextWorld) {
  int ran = 0;
  // The posting thread is finished before any world exists, so the queued function must outlive
  // it.
  std::thread([&] { MainThreadContext::Post([&] { ++ran; }); }).join();
  // Without a world no thread counts as the main one, not even the test's own.
  EXPECT_FALSE(MainThreadContext::IsMainThread());
  MainThreadContext::Send([&] { ++ran; });  // no world: inline
  // Only the Send has run; the earlier post still waits for a world's first frame.
  EXPECT_EQ(ran, 1);
  World world(Quiet());
  world.PumpFrame();
  EXPECT_EQ(ran, 2);
}

}  // namespace
}  // namespace Engine
