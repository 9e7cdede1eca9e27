// ctest-labels: concurrency
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "platform/engine/world.h"
#include "runtime/config/config.h"
#include "runtime/threading/thread_manager.h"

namespace Net {
namespace {

namespace fs = std::filesystem;

// Four readers call the getters while the test thread drives the world until the load is reported.
// During the race a reader may see the capacity from before or after the file is applied, so 1024
// and 8192 both pass; after the load only 8192 does.
TEST(ConfigThreadsTest, GettersWhileTheLoadCompletes) {
  const fs::path root = fs::temp_directory_path() / ("brennick_cft_" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root);
  // The capacity differs from 1024, the other value the readers accept, so the last check can tell
  // a loaded file from one that was not applied.
  std::ofstream(root / "network.config", std::ios::binary) << "baseCapacity=8192\r\nmainThreadTick=true\r\n";
  Engine::WorldConfig cfg;
  cfg.packagedPath = cfg.writablePath = cfg.dataPath = root.string();
  cfg.memoryPreferences = true;
  cfg.echoConsole = false;
  cfg.clock = std::make_shared<Engine::ManualEngineClock>();
  Engine::World world(cfg);
  Config::ResetForTest();
  Config::Init();
  std::atomic<bool> stop{false};
  std::vector<std::thread> readers;
  for (int k = 0; k < 4; ++k)
    readers.emplace_back([&] {
      while (!stop.load()) {
        const int32_t c = Config::BaseCapacity();
        EXPECT_TRUE(c == 1024 || c == 8192);
        (void)Config::MainThreadTick();
        (void)Config::UseMemoryStream();
      }
    });
  ASSERT_TRUE(world.RunUntil([] { return Config::Loaded(); }, 50));
  // The flag has to be set before the joins, because each reader loops until it sees it.
  stop.store(true);
  for (auto& r : readers) r.join();
  EXPECT_EQ(Config::BaseCapacity(), 8192);
  ThreadManager::IsRuning(false);
  fs::remove_all(root);
}

}  // namespace
}  // namespace Net
