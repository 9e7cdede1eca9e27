// ctest-labels: concurrency
#include "runtime/threading/thread_manager.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/engine/world.h"
#include "runtime/config/config.h"
#include "runtime/logging/n_debug.h"

namespace Net {
namespace {

namespace fs = std::filesystem;

// OS threads of this process named "EventThread".
int EventThreads() {
  int n = 0;
  // Linux lists one directory per thread here, and its comm file holds the thread's name. Names
  // are cut at 15 characters, which "EventThread" does not reach.
  for (const auto& task : fs::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    std::getline(comm, name);
    if (name == "EventThread") ++n;
  }
  return n;
}

// Waits (without a timed assertion) for a flag set by another thread.
struct Signal {
  std::mutex mu;
  std::condition_variable cv;
  bool set = false;
  void Set() {
    std::lock_guard<std::mutex> g(mu);
    set = true;
    // Notified under the lock, so the waiter cannot return and destroy the condition variable
    // before notify_all is done.
    cv.notify_all();
  }
  bool Wait() {
    std::unique_lock<std::mutex> g(mu);
    // The predicate covers a Set that came before the wait. False means that 30 seconds passed, so
    // a hang becomes a failed assertion.
    return cv.wait_for(g, std::chrono::seconds(30), [&] { return set; });
  }
};

class ThreadManagerTest : public ::testing::Test {
 protected:
  void SetUp() override { Config::ResetForTest(true); }
  // The thread and the IsRuning flag are process-wide and would carry over into the next test.
  void TearDown() override {
    ThreadManager::Stop();
    ThreadManager::IsRuning(false);
  }
};

TEST_F(ThreadManagerTest, StartTwiceLeavesOneEventThread) {
  EXPECT_FALSE(ThreadManager::IsRuning());
  EXPECT_EQ(EventThreads(), 0);
  ThreadManager::Init();
  ThreadManager::Start();
  ThreadManager::Start();
  EXPECT_TRUE(ThreadManager::IsRuning());
  EXPECT_NE(ThreadManager::MainThread(), std::thread::id());
  Signal ran;
  std::thread::id where;
  // The callback returns nothing, which selects the one-shot overload. `where` is written before
  // Set and read after Wait, so the signal's mutex orders the two accesses.
  ThreadManager::Invoke([&] {
    where = std::this_thread::get_id();
    ran.Set();
  });
  ASSERT_TRUE(ran.Wait());
  EXPECT_EQ(where, ThreadManager::MainThread());
  EXPECT_EQ(EventThreads(), 1);  // named by now: it ran a step
  ThreadManager::Stop();
  // Stop has joined the thread, so it is gone from the process and not merely told to end.
  EXPECT_EQ(EventThreads(), 0);
  EXPECT_EQ(ThreadManager::MainThread(), std::thread::id());
}

TEST_F(ThreadManagerTest, StopAndStartFromATimerCallback) {
  std::vector<std::string> warnings;
  std::mutex mu;
  NDebug::LogWarningHandle().Add([&](std::string_view l) {
    std::lock_guard<std::mutex> g(mu);
    warnings.emplace_back(l);
  });
  ThreadManager::Init();
  ThreadManager::Start();
  const auto first = ThreadManager::MainThread();
  Signal restarted;
  ThreadManager::Invoke([&] {
    ThreadManager::Start();  // stops this thread (no self-join) and starts the next
    restarted.Set();
  });
  ASSERT_TRUE(restarted.Wait());
  Signal ran;
  std::thread::id where;
  ThreadManager::Invoke([&] {
    where = std::this_thread::get_id();
    ran.Set();
  });
  ASSERT_TRUE(ran.Wait());
  EXPECT_NE(where, first);
  EXPECT_EQ(where, ThreadManager::MainThread());
  EXPECT_EQ(EventThreads(), 1);  // the replaced one was joined before the first step
  Signal stopped;
  ThreadManager::Invoke([&] {
    ThreadManager::Stop();
    stopped.Set();
  });
  ASSERT_TRUE(stopped.Wait());
  // Stop on the timer thread gives up the handle at once, so the id is already empty although that
  // thread may still be finishing its step.
  EXPECT_EQ(ThreadManager::MainThread(), std::thread::id());
  // There is no current thread to stop here. The new one takes over the parked handle and joins it
  // before stepping.
  ThreadManager::Start();
  Signal again;
  ThreadManager::Invoke([&] { again.Set(); });
  ASSERT_TRUE(again.Wait());
  EXPECT_EQ(EventThreads(), 1);
  ThreadManager::Stop();
  // The handler captures local variables and must be gone before they are.
  NDebug::LogWarningHandle().Clear();
  std::lock_guard<std::mutex> g(mu);
  // One warning each for the Start inside the callback, the Stop inside the callback and the last
  // Stop. The two other Start calls found no thread to stop.
  ASSERT_EQ(warnings.size(), 3u);
  EXPECT_NE(warnings[0].find("][Warning] 事件线程:"), std::string::npos);
}

TEST_F(ThreadManagerTest, InvokeAndEventSystemForms) {
  // With a clock that stands still, timer time moves only through the steps made below, which
  // makes the counts exact.
  ManualTickClock tick(0);
  ManualExecutor pool;
  auto timer = std::make_shared<TimerEvent>(tick, &pool);
  ThreadManager::Event(timer);
  EXPECT_EQ(EventManager().Event(), timer);
  int once = 0, named = 0, seconds = 0, ms = 0, es = 0, esObj = 0, esFn = 0;
  ThreadManager::Invoke([&] { ++once; });
  // Runs on every pass until it returns false, which is at the third call.
  ThreadManager::Invoke("n", [&] { return ++named < 3; });
  ThreadManager::Invoke(0.01f, [&] { return ++seconds > 0; });
  ThreadManager::Invoke("m", 5, [&] { return ++ms > 0; });
  const int32_t fnId = ThreadManager::Invoke([] { return true; });
  EXPECT_EQ(timer->GetEvent(fnId)->ToString(), "");
  EventSystem::AddEvent(1500, [&] { ++es; });
  EventSystem::AddEvent(
      20, [&](const Object&) { ++esObj; }, Object());
  const int32_t rep = EventSystem::AddEvent(
      100, [&](const Object&) { return ++esFn > 0; }, Object());
  ThreadManager::Run(1);  // one paced step: clock 1
  EXPECT_EQ(once, 1);
  EXPECT_EQ(named, 1);
  // The 10 ms function comes due just now, and the named one ended after its runs at 1, 2 and 3.
  for (int i = 0; i < 9; ++i) timer->UpdateEvent(1);  // clock 10
  EXPECT_EQ(seconds, 1);
  EXPECT_EQ(ms, 2);  // at 5 and 10
  EXPECT_EQ(named, 3);
  for (int i = 0; i < 1489; ++i) timer->UpdateEvent(1);  // 1499
  EXPECT_EQ(es, 0);
  // Runs at 100, 200 and so on up to 1400 make 14. The fifteenth falls on 1500, together with the
  // one-shot action.
  EXPECT_EQ(esFn, 14);
  timer->UpdateEvent(1);
  EXPECT_EQ(es, 1);
  EXPECT_EQ(esObj, 1);
  EXPECT_EQ(esFn, 15);
  EventSystem::RemoveEvent(rep);
  // Ten more periods would have passed by now, so an unchanged count proves the removal.
  for (int i = 0; i < 1000; ++i) timer->UpdateEvent(1);
  EXPECT_EQ(esFn, 15);
  EXPECT_EQ(once, 1);
}

TEST_F(ThreadManagerTest, SystemManagerUpdatesInOrder) {
  struct M final : ISystemManager {
    explicit M(std::vector<int>& o, int i) : out(o), id(i) {}
    void Update() override { out.push_back(id); }
    std::vector<int>& out;
    int id;
  };
  std::vector<int> order;
  auto a = std::make_shared<M>(order, 1), b = std::make_shared<M>(order, 2), c = std::make_shared<M>(order, 3);
  SystemManager sm;
  sm.AddManager(a);
  sm.AddManager(b);
  sm.AddManager(c);
  sm.Run();
  sm.RemoveManager(a);  // the last takes its place
  sm.Run();
  // The first run gives 1, 2, 3. Removing the first moves the third into its slot, so the second
  // run gives 3, 2.
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 3, 2}));
}

TEST_F(ThreadManagerTest, FrameLoopModeStepsOncePerFrame) {
  // The process id keeps test processes running in parallel out of each other's directory.
  const fs::path root = fs::temp_directory_path() / ("brennick_tm_" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root);
  Engine::WorldConfig cfg;
  cfg.packagedPath = root.string();
  cfg.writablePath = root.string();
  cfg.dataPath = root.string();
  cfg.memoryPreferences = true;
  cfg.echoConsole = false;
  cfg.clock = std::make_shared<Engine::ManualEngineClock>();
  Engine::World world(cfg);
  // Set before the first frame, because the load hook reads it there to choose between thread and
  // frame loop.
  Config::MainThreadTick(true);
  ManualTickClock tick(0);
  ManualExecutor pool;
  auto timer = std::make_shared<TimerEvent>(tick, &pool);
  ThreadManager::Event(timer);
  int periodic = 0;
  timer->AddEvent("p", 100, [&] { return ++periodic > 0; });
  world.PumpFrame();  // load hooks: the runner is appended
  const auto loop = world.GetFrameLoop();
  EXPECT_EQ(loop.phases.back().type, PlayerLoopRunner::kPhaseType);
  EXPECT_FALSE(ThreadManager::IsRuning());
  EXPECT_EQ(EventThreads(), 0);
  const uint64_t afterFirst = timer->time.load();
  EXPECT_EQ(afterFirst, 1u);
  // 60 frames a second: 1 ms per frame, the rest of the second in one pass.
  uint64_t frames = 1;
  // Ticks run 17, 34 and so on up to 986, which is 58 frames after the first, so the timer stands
  // at 59 when the loop ends.
  while (tick.NowMs() + 17 < 1000) {
    tick.Advance(17);
    world.PumpFrame();
    ++frames;
    EXPECT_EQ(timer->time.load(), frames);
  }
  tick.Set(1000);
  world.PumpFrame();
  // The window closes at tick 1000, and the missing 1000 - 59 = 941 ms are added in a single pass.
  EXPECT_EQ(timer->time.load(), 1000u);
  // Ten periods of 100 ms went by, but a pass runs an event at most once and missed periods are
  // not made up.
  EXPECT_EQ(periodic, 1);
  fs::remove_all(root);
}

}  // namespace
}  // namespace Net
