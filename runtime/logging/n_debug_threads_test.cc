// ctest-labels: concurrency
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/engine/world.h"
#include "runtime/config/config.h"
#include "runtime/logging/console_debug.h"
#include "runtime/logging/n_debug.h"
#include "runtime/threading/thread_manager.h"

namespace Net {
namespace {

namespace fs = std::filesystem;

// The count is atomic because handlers run on the logging threads, several of which can be in Take
// at once.
struct Counter {
  void Take(std::string_view) { n.fetch_add(1, std::memory_order_relaxed); }
  std::atomic<int> n{0};
};

TEST(NDebugThreadsTest, BindingWhileEightThreadsLog) {
  ThreadManager::IsRuning(true);  // keep the engine console out of it
  std::atomic<bool> stop{false};
  std::vector<std::thread> loggers;
  for (int t = 0; t < 8; ++t)
    loggers.emplace_back([&, t] {
      // Each thread logs at least 200 times even if stop is set before it gets going.
      for (int i = 0; !stop.load() || i < 200; ++i) {
        if (i % 3 == 0)
          NDebug::Log(i);
        else if (i % 3 == 1)
          NDebug::LogWarning("w");
        else
          NDebug::LogError(std::string("e") + std::to_string(t));
        // Bounds the work of a fast thread when the binding loop is slow.
        if (i > 100000) break;
      }
    });
  // The counters live until after the join, since a logger may still be calling a handler taken
  // from the list just before its removal.
  Counter counters[4];
  for (int round = 0; round < 200; ++round) {
    Counter& c = counters[round % 4];
    NDebug::BindLogAll(LogHandler(&c, &Counter::Take));
    // Each bind replaces the sink of the round before while loggers may be writing to it. The
    // single RemoveDebug at the end can only bring the Output count to 0 if every replaced sink
    // was unsubscribed.
    NDebug::BindDebug(std::make_shared<ConsoleDebug>(true, std::make_shared<GridConsole>()));
    NDebug::RemoveLogAll(LogHandler(&c, &Counter::Take));
  }
  stop.store(true);
  for (auto& t : loggers) t.join();
  NDebug::RemoveDebug();
  EXPECT_EQ(NDebug::LogHandle().Count(), 0u);
  EXPECT_EQ(NDebug::Output().Count(), 0u);
  ThreadManager::IsRuning(false);
}

TEST(NDebugThreadsTest, ConsoleDebugFromSeveralThreads) {
  auto grid = std::make_shared<GridConsole>();
  ConsoleDebug d(true, grid);
  const DateTime t(2026, 1, 1, 0, 0, 0);
  std::vector<std::thread> threads;
  for (int k = 0; k < 4; ++k)
    threads.emplace_back([&, k] {
      // i % 10 + k runs from 0 to 12 over the four threads, so at most 39 rows arise. That stays
      // far below the size at which the table is cleared, which would lose counts.
      for (int i = 0; i < 300; ++i) d.Output(t, static_cast<LogType>(i % 3), "m" + std::to_string(i % 10 + k));
    });
  for (auto& th : threads) th.join();
  // 13 distinct texts at three levels at most: one row each, counts add up.
  int total = 0;
  for (const auto& kv : d.dic) total += kv.value->count;
  // Four threads with 300 calls each; a lost update would make the sum smaller.
  EXPECT_EQ(total, 1200);
  EXPECT_EQ(d.CursorTop(), d.dic.Count());
}

TEST(NDebugThreadsTest, FileModeSwitchesWhileThreadsLogAndRenew) {
  // The process id keeps test runs that overlap out of each other's folder.
  const fs::path root = fs::temp_directory_path() / ("brennick_ndt_" + std::to_string(::getpid()));
  fs::remove_all(root);
  Engine::Application::SetDefaultFolders(root.string(), root.string(), root.string());
  Config::ResetForTest(true);
  ThreadManager::IsRuning(true);
  // This clock is never advanced here; the renewal is driven by a thread of its own below.
  ManualTickClock tick(0);
  ManualExecutor pool;
  auto timer = std::make_shared<TimerEvent>(tick, &pool);
  ThreadManager::Event(timer);
  std::atomic<bool> stop{false};
  std::vector<std::thread> threads;
  for (int k = 0; k < 4; ++k)
    threads.emplace_back([&] {
      while (!stop.load()) {
        NDebug::Log("l");
        NDebug::LogError("e");
      }
    });
  threads.emplace_back([&] {  // the renewal, as the timer thread would run it
    while (!stop.load()) NDebug::CreateLogFile();
  });
  // None appears twice in the cycle, so files are closed and reopened throughout the 60 rounds.
  const WriteLogMode modes[] = {WriteLogMode::All, WriteLogMode::Error,        WriteLogMode::None,
                                WriteLogMode::Log, WriteLogMode::WarnAndError, WriteLogMode::None};
  for (int round = 0; round < 60; ++round) NDebug::WriteFileMode(modes[round % 6]);
  stop.store(true);
  for (auto& th : threads) th.join();
  // The last round already chose None (59 % 6 = 5), but the threads were still running then.
  // Setting it again after the join lets the path be checked with nothing racing.
  NDebug::WriteFileMode(WriteLogMode::None);
  EXPECT_EQ(NDebug::LogFilePath(), "");
  ThreadManager::IsRuning(false);
  fs::remove_all(root);
}

}  // namespace
}  // namespace Net
