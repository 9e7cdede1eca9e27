/*
 * Checks that a message logged through NDebug reaches the right receivers with the right text, and
 * that ConsoleDebug lays out, colours and collapses its rows on an in-memory grid. Handlers,
 * limits, the bound sink and the clock are static state shared by the whole process, so the NDebug
 * fixture installs a manual clock before each test and undoes its changes afterwards. The
 * ConsoleDebug tests bypass NDebug and pass the time in directly, so they need no clock.
 */
#include "runtime/logging/n_debug.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/errors.h"
#include "platform/engine/console.h"
#include "platform/threading/exception_sink.h"
#include "runtime/logging/console_debug.h"
#include "runtime/math/math_log.h"

namespace Net {
namespace {

// A plain function has no object to record into, so FreeHandler writes through this pointer and
// drops the line while it is null. A test that points it at a local vector must reset it before
// the vector goes away.
std::vector<std::string>* g_free = nullptr;
void FreeHandler(std::string_view line) {
  if (g_free) g_free->emplace_back(line);
}

// Bound by address and member function, so a second handler built from the same pair counts as
// equal and can be used to remove the first.
struct Recorder {
  void Take(std::string_view line) { lines.emplace_back(line); }
  std::vector<std::string> lines;
};

struct Structured final : IDebug {
  void Output(DateTime time, LogType log, std::string_view msg) override {
    entries.push_back(time.ToString("yyyy-MM-dd HH:mm:ss") + "|" + LogTypeName(log) + "|" + std::string(msg));
  }
  std::vector<std::string> entries;
};

class NDebugTest : public ::testing::Test {
 protected:
  // 2026-03-04 05:06:07 UTC, local UTC+8.
  ManualWallClock clock{DateTime(2026, 3, 4, 5, 6, 7).Ticks(), 8 * 3600 * kTicksPerSecond};
  // The timer thread is reported as running, which keeps log lines off the engine console; tests
  // that want console output switch this back.
  void SetUp() override {
    NDebug::SetWallClock(&clock);
    ThreadManager::IsRuning(true);
    Engine::ProcessConsole().Clear();
  }
  // Handlers may point at locals of the finished test, so every list has to be emptied before
  // anything logs again.
  void TearDown() override {
    NDebug::LogHandle().Clear();
    NDebug::LogWarningHandle().Clear();
    NDebug::LogErrorHandle().Clear();
    NDebug::RemoveDebug();
    NDebug::Output().Clear();
    NDebug::LogMax(10000);
    NDebug::LogWarningMax(10000);
    NDebug::LogErrorMax(10000);
    ThreadManager::IsRuning(false);
    // The clock is a member of the fixture and dies with it, so the static pointer must be taken
    // back here.
    NDebug::SetWallClock(nullptr);
  }
};

TEST_F(NDebugTest, HandlerLinesPerLevelWithLocalTime) {
  Recorder r;
  NDebug::BindLogAll(LogHandler(&r, &Recorder::Take));
  NDebug::Log("plain");
  NDebug::LogWarning(42);
  NDebug::LogError(std::string("bad"));
  // 05:06:07 UTC plus the 8 hour offset gives 13:06:07.
  EXPECT_EQ(r.lines, (std::vector<std::string>{"[2026-03-04 13:06:07][Log] plain", "[2026-03-04 13:06:07][Warning] 42",
                                               "[2026-03-04 13:06:07][Error] bad"}));
  // 61 seconds carry into the minute, from 13:06:07 to 13:07:08, so time text kept from the
  // earlier second would be noticed.
  clock.Advance(kTicksPerSecond * 61);
  NDebug::Log(1.5);
  EXPECT_EQ(r.lines.back(), "[2026-03-04 13:07:08][Log] 1.5");
  // The same function on the same target removes it.
  NDebug::RemoveLogAll(LogHandler(&r, &Recorder::Take));
  NDebug::Log("gone");
  EXPECT_EQ(r.lines.size(), 4u);
}

TEST_F(NDebugTest, SeparateHandlersAndRemovalByIdentity) {
  std::vector<std::string> freeLines;
  g_free = &freeLines;
  Recorder warn;
  // A null handler is skipped by LogEvent::Add, so the error level stays without a receiver.
  NDebug::BindLogAll(&FreeHandler, LogHandler(&warn, &Recorder::Take), nullptr);
  NDebug::Log("a");
  NDebug::LogWarning("b");
  NDebug::LogError("c");  // no error handler
  EXPECT_EQ(freeLines.size(), 1u);
  EXPECT_EQ(warn.lines.size(), 1u);
  NDebug::RemoveLogAll(&FreeHandler, nullptr, nullptr);
  // A failed removal must leave the handler count at 0. If it fell to -1, the next Add would only
  // bring it back to 0 and HasHandlers would hide the new handler.
  NDebug::RemoveLogAll(&FreeHandler);  // not bound any more: nothing
  NDebug::Log("d");
  EXPECT_EQ(freeLines.size(), 1u);
  g_free = nullptr;
}

TEST_F(NDebugTest, LimitZeroSilencesOnlyItsLevel) {
  Recorder r;
  auto s = std::make_shared<Structured>();
  NDebug::BindLogAll(LogHandler(&r, &Recorder::Take));
  NDebug::BindDebug(s);
  // Opens the engine console as well, so the limit is checked against text handlers, structured
  // sink and console together.
  ThreadManager::IsRuning(false);
  NDebug::LogMax(0);
  NDebug::Log("dropped");
  NDebug::LogWarning("w");
  NDebug::LogError("e");
  EXPECT_EQ(r.lines.size(), 2u);
  EXPECT_EQ(s->entries.size(), 2u);
  EXPECT_EQ(Engine::ProcessConsole().Lines().size(), 2u);
  // The test is 0 >= limit, so a negative limit silences a level just as 0 does.
  NDebug::LogWarningMax(-1);
  NDebug::LogWarning("w2");
  EXPECT_EQ(r.lines.size(), 2u);
}

TEST_F(NDebugTest, StructuredSinkIsReplacedAndRemoved) {
  auto first = std::make_shared<Structured>();
  auto second = std::make_shared<Structured>();
  NDebug::BindDebug(first);
  NDebug::BindDebug(second);
  NDebug::LogWarning("w");
  EXPECT_TRUE(first->entries.empty());
  EXPECT_EQ(second->entries, std::vector<std::string>{"2026-03-04 13:06:07|Warning|w"});
  EXPECT_EQ(NDebug::Debug(), second);
  // One subscription after two binds shows that the second BindDebug unsubscribed the first sink.
  EXPECT_EQ(NDebug::Output().Count(), 1u);
  NDebug::RemoveDebug();
  NDebug::Log("x");
  EXPECT_EQ(second->entries.size(), 1u);
  EXPECT_EQ(NDebug::Debug(), nullptr);
  // Setting Debug directly only stores it.
  NDebug::Debug(first);
  NDebug::Log("y");
  EXPECT_TRUE(first->entries.empty());
}

TEST_F(NDebugTest, EngineConsoleOnlyWhileTimerThreadIsNotRunning) {
  NDebug::Log("hidden");
  EXPECT_TRUE(Engine::ProcessConsole().Lines().empty());
  ThreadManager::IsRuning(false);
  NDebug::Log("l");
  NDebug::LogWarning("w");
  NDebug::LogError("e");
  // The console gets the bare message with the level as a separate value, without the time and
  // level prefix of the text handlers.
  EXPECT_EQ(Engine::ProcessConsole().Lines(),
            (std::vector<Engine::ConsoleLine>{
                {Engine::LogLevel::Log, "l"}, {Engine::LogLevel::Warning, "w"}, {Engine::LogLevel::Error, "e"}}));
}

TEST_F(NDebugTest, HandlerExceptionReachesTheCaller) {
  NDebug::LogErrorHandle().Add([](std::string_view) { throw InvalidOperationError("handler"); });
  EXPECT_THROW(NDebug::LogError("x"), InvalidOperationError);
  // The throwing handler sits on the error level alone, so the other levels are unaffected.
  EXPECT_NO_THROW(NDebug::Log("y"));
}

TEST_F(NDebugTest, PlatformSeamsReachTheErrorLevel) {
  Recorder r;
  NDebug::LogErrorHandle().Add(LogHandler(&r, &Recorder::Take));
  ReportThreadException("Worker", std::string("GeneralError: oops"));
  MathLogError("算术溢出:OverflowError: x");
  ASSERT_EQ(r.lines.size(), 2u);
  EXPECT_EQ(r.lines[0], "[2026-03-04 13:06:07][Error] [Worker] GeneralError: oops");
  EXPECT_EQ(r.lines[1], "[2026-03-04 13:06:07][Error] 算术溢出:OverflowError: x");
}

// ---- ConsoleDebug on the test grid ----

class ConsoleDebugTest : public ::testing::Test {
 protected:
  std::shared_ptr<GridConsole> grid = std::make_shared<GridConsole>();
  DateTime t{2026, 1, 2, 3, 4, 5};
};

TEST_F(ConsoleDebugTest, PlainLinesWithColouredLevel) {
  ConsoleDebug d(false, grid);
  d.Output(t, LogType::Log, "hello");
  d.Output(t, LogType::Warning, "hello");
  d.Output(t, LogType::Error, "bad");
  // A value outside the enum prints its number and takes the same colour as an error, 12.
  d.Output(t, static_cast<LogType>(7), "odd");
  EXPECT_EQ(grid->Row(0), "[2026-01-02 03:04:05][Log] hello");
  EXPECT_EQ(grid->Row(1), "[2026-01-02 03:04:05][Warning] hello");
  EXPECT_EQ(grid->Row(2), "[2026-01-02 03:04:05][Error] bad");
  // The bracketed time fills columns 0 to 20 and the next "[" is column 21. "Log" then covers 22
  // to 24, which puts its closing bracket at level + 3.
  const int32_t level = 22;  // column of the level name
  EXPECT_EQ(grid->ColorAt(level, 0), 10);
  EXPECT_EQ(grid->ColorAt(level, 1), 14);
  EXPECT_EQ(grid->ColorAt(level, 2), 12);
  EXPECT_EQ(grid->ColorAt(level, 3), 12);
  EXPECT_EQ(grid->ColorAt(0, 0), -1);
  EXPECT_EQ(grid->ColorAt(level + 3, 0), -1);  // "]" after the reset
  EXPECT_EQ(grid->CursorTop(), 4);
}

TEST_F(ConsoleDebugTest, CollapseCountsRepeatsOnOneRow) {
  ConsoleDebug d(true, grid);
  // Rows are told apart by level and text, not by time: three calls at seconds 05, 06 and 07 share
  // a row that shows the latest time and the count 3.
  for (int i = 0; i < 3; ++i) d.Output(t.AddSeconds(i), LogType::Warning, "same");
  d.Output(t, LogType::Log, "same");
  EXPECT_EQ(grid->Row(0), "[2026-01-02 03:04:07][Warning] (3) same");
  EXPECT_EQ(grid->Row(1), "[2026-01-02 03:04:05][Log] same");
  EXPECT_EQ(d.CursorTop(), 2);
  d.Output(t, LogType::Warning, "same");  // back to row 0; the end stays
  EXPECT_EQ(grid->Row(0), "[2026-01-02 03:04:05][Warning] (4) same");
  EXPECT_EQ(d.CursorTop(), 2);
  EXPECT_EQ(d.dic.Count(), 2);
}

TEST_F(ConsoleDebugTest, ClearsOnceTheTableIsFull) {
  ConsoleDebug d(true, grid);
  // The 1001st distinct message still fits without clearing. The check comes before the next
  // write, so the 1002nd clears the grid and the table first and then lands on row 0.
  for (int i = 0; i < 1001; ++i) d.Output(t, LogType::Log, "m" + std::to_string(i));
  EXPECT_EQ(grid->Clears(), 0);
  EXPECT_EQ(d.CursorTop(), 1001);
  d.Output(t, LogType::Error, "next");
  EXPECT_EQ(grid->Clears(), 1);
  EXPECT_EQ(grid->Row(0), "[2026-01-02 03:04:05][Error] next");
  EXPECT_EQ(d.CursorTop(), 1);
  EXPECT_EQ(d.dic.Count(), 1);
}

TEST(LogEntityTest, ToStringForm) {
  LogEntity e;
  e.time = DateTime(2026, 12, 31, 23, 59, 58);
  e.log = LogType::Error;
  e.msg = "m";
  EXPECT_EQ(e.ToString(), "[2026-12-31 23:59:58][Error] m");
}

}  // namespace
}  // namespace Net
