// The hot-update loader on its own: the signed bundle loader's refusals and
// the packaged fallback. (The whole chain runs in launcher_e2e_test.)
#include "launcher/hotfix_manager.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "launcher/testdata/sample_resource_set.h"
#include "platform/core/errors.h"
#include "platform/engine/resource_bundle.h"
#include "platform/engine/world.h"
#include "platform/hotupdate/hot_update_runtime.h"

namespace {

namespace fs = std::filesystem;
using namespace Main;

struct Loader : HotfixManager {
  using HotfixManager::LoadHotfix;
};

class HotfixLoad : public ::testing::Test {
 protected:
  HotfixLoad() {
    root_ = fs::temp_directory_path() / ("brennick_hotfix_" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "w");
    fs::create_directories(root_ / "p");
  }
  ~HotfixLoad() override {
    world_.reset();
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  void Make(std::optional<Net::Ed25519Key> key) {
    Engine::WorldConfig c;
    c.clock = std::make_shared<Engine::ManualEngineClock>(1.0 / 60);
    c.memoryPreferences = true;
    c.echoConsole = false;
    c.writablePath = (root_ / "w").string();
    c.packagedPath = (root_ / "p").string();
    c.bundlePublicKey = key;
    world_ = std::make_unique<Engine::World>(c);
  }
  Sample::ResourceSet Set(const Net::Ed25519KeyPair& keys) {
    Sample::ResourceSet set;
    set.work = root_ / "set";
    set.serverRoot = root_ / "set/server";
    set.listFolder = set.serverRoot;
    set.keys = keys;
    fs::create_directories(set.listFolder);
    set.AddHotfixBundle(BRENNICK_SAMPLE_GAME_MODULE, BRENNICK_SAMPLE_FIRSTPASS_MODULE, false);
    return set;
  }
  void Place(const Sample::ResourceSet& set, const fs::path& folder) {
    fs::create_directories((folder / HotfixManager::kHotfixPath).parent_path());
    fs::copy_file(set.File(HotfixManager::kHotfixPath), folder / HotfixManager::kHotfixPath);
  }
  fs::path root_;
  std::unique_ptr<Engine::World> world_;
};

TEST_F(HotfixLoad, WronglySignedOrUnsignedBundleLoadsNoModule) {
  auto signer = Net::Ed25519GenerateKeyPair();
  auto other = Net::Ed25519GenerateKeyPair();
  auto set = Set(signer);
  Make(other.PublicKey);
  Place(set, root_ / "w");
  Loader loader;
  EXPECT_THROW(loader.LoadHotfix(std::string(HotfixManager::kHotfixPath)), Net::InvalidOperationError);
  // No signature at all.
  std::ofstream(root_ / "w" / HotfixManager::kHotfixPath, std::ios::trunc) << "not a bundle";
  EXPECT_THROW(loader.LoadHotfix(std::string(HotfixManager::kHotfixPath)), Net::InvalidOperationError);
  EXPECT_TRUE(HotUpdate::HotUpdateRuntime::Record().empty());
  EXPECT_TRUE(HotUpdate::HotUpdateRuntime::LoadedModules().empty());
  EXPECT_FALSE(HotfixManager::hotfixAb());
  EXPECT_FALSE(world_->GetConsole().Texts(Engine::LogLevel::Error).empty());
}

TEST_F(HotfixLoad, PackagedCopyLoadsWhenTheWritableOneIsMissing) {
  auto keys = Net::Ed25519GenerateKeyPair();
  auto set = Set(keys);
  Make(keys.PublicKey);
  Place(set, root_ / "p");
  Loader loader;
  loader.LoadHotfix(std::string(HotfixManager::kHotfixPath));
  ASSERT_TRUE(HotfixManager::hotfixAb());
  EXPECT_EQ(HotfixManager::hotfixAb()->Path(), (root_ / "p" / HotfixManager::kHotfixPath).string());
  EXPECT_EQ(HotUpdate::HotUpdateRuntime::LoadedModules(),
            (std::vector<std::string>{"Assembly-Tolvar.dll", "Assembly-Tolvar-firstpass.dll"}));
  world_->PumpFrame();
  bool tookOver = false;
  for (const auto& t : world_->GetConsole().Texts(Engine::LogLevel::Log))
    tookOver |= t == "Sample.GameEntry: the game logic took over start-up";
  EXPECT_TRUE(tookOver);
}

}  // namespace
