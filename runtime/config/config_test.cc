#include "runtime/config/config.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/errors.h"
#include "platform/engine/world.h"
#include "runtime/config/config_settings.h"
#include "runtime/config/stage_synchronization_context.h"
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

TEST(ConfigParseTest, Table) {
  struct Case {
    std::vector<std::string> rows;
    bool useMemoryStream;
    int32_t baseCapacity;
    bool mainThreadTick;
    bool stops;
  };
  const Case cases[] = {
      {{"BaseCapacity = 4096 # initial buffer", "mainThreadTick=TRUE"}, true, 4096, true, false},
      {{"#only a comment", "baseCapacity=10"}, true, 1024, false, true},
      {{"useMemoryStream=yes"}, true, 1024, false, false},
      {{"  USEMEMORYSTREAM  =  False  ", "", "other=1"}, false, 1024, false, false},
      {{"mainThreadTick=true", "baseCapacity=12x", "useMemoryStream=false"}, true, 1024, true, true},
      {{"basecapacity=5=6"}, true, 5, false, false},
      {{"baseCapacity=0"}, true, 1024, false, true},
      {{"baseCapacity=-5"}, true, 1024, false, true},
      {{"baseCapacity=67108864"}, true, 67108864, false, false},
      {{"baseCapacity=67108865"}, true, 1024, false, true},
      {{"baseCapacity=2147483648"}, true, 1024, false, true},
      {{"   "}, true, 1024, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rows[0]);
    Config::ResetForTest(true);
    if (c.stops)
      EXPECT_THROW(Config::Init(std::span<const std::string>(c.rows)), FormatError);
    else
      EXPECT_NO_THROW(Config::Init(std::span<const std::string>(c.rows)));
    EXPECT_EQ(Config::UseMemoryStream(), c.useMemoryStream);
    EXPECT_EQ(Config::BaseCapacity(), c.baseCapacity);
    EXPECT_EQ(Config::MainThreadTick(), c.mainThreadTick);
  }
}

TEST(ConfigParseTest, SplitRowsAcceptsLfAndCrLf) {
  EXPECT_EQ(Config::SplitRows("a\r\nb\nc"), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(Config::SplitRows("a\r\n"), (std::vector<std::string>{"a", ""}));
  EXPECT_EQ(Config::SplitRows("a\rb"), (std::vector<std::string>{"a\rb"}));
}

class ConfigWorldTest : public ::testing::Test {
 protected:
  fs::path root;
  std::vector<std::string> errors;
  LogHandler onError{[this](std::string_view l) { errors.emplace_back(l); }};
  std::unique_ptr<Engine::World> world;

  void SetUp() override {
    root = fs::temp_directory_path() / ("brennick_config_" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "packaged");
    Config::ResetForTest();
    NDebug::LogErrorHandle().Add(onError);
  }
  void MakeWorld() {
    Engine::WorldConfig cfg;
    cfg.writablePath = (root / "writable").string();
    cfg.packagedPath = (root / "packaged").string();
    cfg.dataPath = (root / "data").string();
    cfg.memoryPreferences = true;
    cfg.echoConsole = false;
    cfg.clock = std::make_shared<Engine::ManualEngineClock>();
    world = std::make_unique<Engine::World>(cfg);
  }
  void TearDown() override {
    ThreadManager::IsRuning(false);
    ThreadManager::Stop();
    NDebug::LogErrorHandle().Remove(onError);
    world.reset();
    fs::remove_all(root);
  }
  fs::path File() const { return root / "packaged" / "network.config"; }
};

TEST_F(ConfigWorldTest, MissingFileKeepsDefaultsLogsAndSaves) {
  MakeWorld();
  EXPECT_EQ(Config::BaseCapacity(), 1024);  // starts the load
  EXPECT_FALSE(Config::Loaded());
  ASSERT_TRUE(world->RunUntil([] { return Config::Loaded(); }, 20));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("][Error] 初始化配置错误:"), std::string::npos);
  EXPECT_NE(errors[0].find(File().string()), std::string::npos);
  EXPECT_EQ(ReadFile(File()),
            "useMemoryStream=True#使用运行内存作为缓冲区? 否则使用文件流作为缓冲区\r\n"
            "baseCapacity=1024#当客户端连接时分配的初始缓冲区大小\r\n"
            "mainThreadTick=False#在主线程处理所有网络功能? 否则会在多线程进行\r\n");
  EXPECT_TRUE(Config::UseMemoryStream());
  EXPECT_FALSE(Config::MainThreadTick());
}

TEST_F(ConfigWorldTest, FileWithLfLinesIsReadAfterFrames) {
  std::ofstream(File(), std::ios::binary) << "baseCapacity = 4096 #x\nmainThreadTick=TRUE\n";
  MakeWorld();
  EXPECT_FALSE(Config::MainThreadTick());  // the default until the load completes
  ASSERT_TRUE(world->RunUntil([] { return Config::Loaded(); }, 20));
  EXPECT_EQ(Config::BaseCapacity(), 4096);
  EXPECT_TRUE(Config::MainThreadTick());
  EXPECT_TRUE(errors.empty());
}

TEST_F(ConfigWorldTest, StoppedParseIsLogged) {
  std::ofstream(File(), std::ios::binary) << "#comment only\r\nbaseCapacity=4096\r\n";
  MakeWorld();
  Config::Init();
  ASSERT_TRUE(world->RunUntil([] { return Config::Loaded(); }, 20));
  EXPECT_EQ(Config::BaseCapacity(), 1024);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("FormatError"), std::string::npos);
}

TEST_F(ConfigWorldTest, SetterSaveRules) {
  MakeWorld();
  Config::ResetForTest(true);
  Config::BaseCapacity(1024);  // unchanged: no file
  Config::MainThreadTick(false);
  EXPECT_FALSE(fs::exists(File()));
  Config::UseMemoryStream(true);  // written also when unchanged
  EXPECT_TRUE(fs::exists(File()));
  fs::remove(File());
  Config::BaseCapacity(2048);
  EXPECT_NE(ReadFile(File()).find("baseCapacity=2048#"), std::string::npos);
  EXPECT_THROW(Config::BaseCapacity(0), ArgumentOutOfRangeError);
  EXPECT_THROW(Config::BaseCapacity(ConfigSettings::BaseCapacityMax.Get() + 1), ArgumentOutOfRangeError);
  EXPECT_EQ(Config::BaseCapacity(), 2048);
}

TEST_F(ConfigWorldTest, GetOnAndOffTheEngineThread) {
  MakeWorld();
  EXPECT_EQ(StageSynchronizationContext::MainThreadId(), std::this_thread::get_id());
  EXPECT_EQ(StageSynchronizationContext::Get([] { return 7; }), 7);  // at once
  std::atomic<bool> done{false};
  std::string path;
  std::string failed = "unset";
  std::thread other([&] {
    path = Config::ConfigPath();
    failed = StageSynchronizationContext::Get([]() -> std::string { throw InvalidOperationError("x"); });
    done.store(true);
  });
  int64_t frames = 0;
  while (!done.load()) {
    world->PumpFrame();
    ++frames;
  }
  other.join();
  EXPECT_GE(frames, 1);
  EXPECT_EQ(path, (root / "packaged").string());
  EXPECT_EQ(failed, "");
  // The engine's guard logged the function's exception.
  bool logged = false;
  for (const auto& line : world->GetConsole().Lines())
    logged = logged || line.text.find("InvalidOperationError: x") != std::string::npos;
  EXPECT_TRUE(logged);
}

TEST(StageContextTest, DefaultContextWithoutWorld) {
  // No world: posts go to the pool, sends run inline.
  EXPECT_EQ(StageSynchronizationContext::MainThreadId(), std::this_thread::get_id());
  int sent = 0;
  StageSynchronizationContext::Send([&](const Object&) { ++sent; }, Object());
  EXPECT_EQ(sent, 1);
  std::atomic<bool> done{false};
  std::thread other([&] {
    EXPECT_EQ(StageSynchronizationContext::Get([] { return 3; }), 3);
    done.store(true);
  });
  other.join();
  EXPECT_TRUE(done.load());
}

}  // namespace
}  // namespace Net
