/*
 * Drives NDebug's file logging on a hand-moved clock and timer, and checks which dated file is
 * open, what lands in it and when it is renewed. The fixture points the engine folders at a
 * temporary tree, and the log files appear below its p folder. NDebug and ThreadManager keep
 * global state, so TearDown switches file mode off while the timer is still in place and only then
 * lets go of the clock.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/engine/world.h"
#include "runtime/config/config.h"
#include "runtime/logging/n_debug.h"
#include "runtime/threading/thread_manager.h"

namespace Net {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class FileModeTest : public ::testing::Test {
 protected:
  // 2026-03-04 23:59:30 local, UTC+8.
  ManualWallClock clock{DateTime(2026, 3, 4, 15, 59, 30).Ticks(), 8 * 3600 * kTicksPerSecond};
  ManualTickClock tick{0};
  ManualExecutor pool;
  std::shared_ptr<TimerEvent> timer = std::make_shared<TimerEvent>(tick, &pool);
  fs::path root;
  std::vector<std::string> errors;
  // Captures this, so TearDown has to remove it before the fixture goes away.
  LogHandler onError{[this](std::string_view l) { errors.emplace_back(l); }};

  void SetUp() override {
    root = fs::temp_directory_path() / ("brennick_filemode_" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root);
    Engine::Application::SetDefaultFolders((root / "w").string(), (root / "p").string(), (root / "d").string());
    Config::ResetForTest(true);
    NDebug::SetWallClock(&clock);
    ThreadManager::Event(timer);
    ThreadManager::IsRuning(true);
    NDebug::LogErrorHandle().Add(onError);
  }
  void TearDown() override {
    NDebug::WriteFileMode(WriteLogMode::None);
    NDebug::LogErrorHandle().Remove(onError);
    NDebug::SetWallClock(nullptr);
    ThreadManager::IsRuning(false);
    fs::remove_all(root);
  }
  // Advances the wall clock and the timer together.
  void Pass(int64_t seconds) {
    // The wall clock goes first: the renewal fired by the timer reads it to name the new file and
    // to compute the next wait.
    clock.Advance(seconds * kTicksPerSecond);
    timer->UpdateEvent(static_cast<uint32_t>(seconds * 1000));
  }
};

TEST_F(FileModeTest, OpensDatedFileAndRenewsAtMidnight) {
  EXPECT_FLOAT_EQ(NDebug::GetResetTime(), 30.0f);
  NDebug::WriteFileMode(WriteLogMode::All);
  const fs::path first = root / "p" / "Log" / "2026" / "03" / "20260304235930.txt";
  EXPECT_EQ(NDebug::LogFilePath(), first.string());
  auto e = timer->GetEvent(NDebug::WriteFileModeID());
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->ToString(), "CreateLogFile");
  // Due after 30 s, the time left from 23:59:30 to midnight; at 29 s the old file must still be in
  // use.
  EXPECT_EQ(e->time.load(), 30000u);
  NDebug::Log("before");
  Pass(29);
  EXPECT_EQ(NDebug::LogFilePath(), first.string());
  Pass(1);  // 00:00:00
  const fs::path second = root / "p" / "Log" / "2026" / "03" / "20260305000000.txt";
  EXPECT_EQ(NDebug::LogFilePath(), second.string());
  // The first wait was 30 s; the renewal sets a full day, 24 * 3600 * 1000 ms, counted from the
  // moment it fired.
  EXPECT_EQ(e->timeMax.load(), 86400000u);
  EXPECT_EQ(e->time.load(), 30000u + 86400000u);
  NDebug::LogWarning("after");
  EXPECT_EQ(ReadFile(first), "[2026-03-04 23:59:30][Log] before\n");
  EXPECT_EQ(ReadFile(second), "[2026-03-05 00:00:00][Warning] after\n");
  EXPECT_TRUE(errors.empty());
}

TEST_F(FileModeTest, ContentsPerMode) {
  struct Case {
    WriteLogMode mode;
    const char* expected;
  };
  const Case cases[] = {
      {WriteLogMode::Log, "L"},   {WriteLogMode::Warn, "W"},          {WriteLogMode::Error, "E"},
      {WriteLogMode::All, "LWE"}, {WriteLogMode::WarnAndError, "WE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    // Files open in append mode, so two cases within one second would share a file and mix their
    // lines.
    clock.Advance(kTicksPerSecond);  // a new file name
    NDebug::WriteFileMode(c.mode);
    const std::string path = NDebug::LogFilePath();
    NDebug::Log("L");
    NDebug::LogWarning("W");
    NDebug::LogError("E");
    NDebug::WriteFileMode(WriteLogMode::None);
    std::string levels;
    std::istringstream lines(ReadFile(path));
    // Messages are one letter long, so a line's last character tells which level wrote it.
    for (std::string line; std::getline(lines, line);) levels += line.back();
    EXPECT_EQ(levels, c.expected);
  }
  EXPECT_EQ(timer->Count(), 5);  // removed events leave on the next pass
  timer->UpdateEvent(0);
  EXPECT_EQ(timer->Count(), 0);
}

TEST_F(FileModeTest, SwitchesKeepOrCloseTheFile) {
  NDebug::WriteFileMode(WriteLogMode::Log);
  const std::string path = NDebug::LogFilePath();
  const int32_t id = NDebug::WriteFileModeID();
  // Five seconds on, a reopened file would be named 20260304235935.txt; an unchanged path shows
  // that the file was kept.
  clock.Advance(5 * kTicksPerSecond);
  NDebug::WriteFileMode(WriteLogMode::Error);
  EXPECT_EQ(NDebug::LogFilePath(), path);
  EXPECT_EQ(NDebug::WriteFileModeID(), id);
  EXPECT_EQ(NDebug::WriteFileMode(), WriteLogMode::Error);
  NDebug::WriteFileMode(WriteLogMode::None);
  EXPECT_EQ(NDebug::LogFilePath(), "");
  EXPECT_EQ(NDebug::WriteFileModeID(), 0);
  // Removal only marks the event; it can still be found until the next timer pass.
  EXPECT_TRUE(timer->GetEvent(id)->isRemove.load());
  NDebug::LogError("not written");
  EXPECT_EQ(ReadFile(path), "");
}

TEST_F(FileModeTest, FailureIsLoggedAndRetriedNextMidnight) {
  fs::create_directories(root / "p");
  // With a plain file named Log in the way, creating the folders below it fails.
  std::ofstream(root / "p" / "Log") << "a file where the folder belongs";
  NDebug::WriteFileMode(WriteLogMode::All);
  EXPECT_EQ(NDebug::LogFilePath(), "");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("IOError"), std::string::npos);
  // The mode is kept although no file opened, so a later renewal can start writing.
  EXPECT_EQ(NDebug::WriteFileMode(), WriteLogMode::All);
  NDebug::WriteFileMode(WriteLogMode::Warn);  // still no file: no second renewal event
  EXPECT_EQ(timer->Count(), 1);
  fs::remove(root / "p" / "Log");
  Pass(30);
  EXPECT_EQ(NDebug::LogFilePath(), (root / "p" / "Log" / "2026" / "03" / "20260305000000.txt").string());
  // Two failures, one from each mode switch; the renewal at midnight succeeds and adds none.
  EXPECT_EQ(errors.size(), 2u);
}

}  // namespace
}  // namespace Net
