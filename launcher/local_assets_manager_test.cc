#include "launcher/local_assets_manager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "launcher/io_util.h"
#include "launcher/json_helper.h"
#include "launcher/launcher_settings_file.h"
#include "launcher/main_entry.h"
#include "launcher/shipped_files_manager.h"
#include "platform/core/errors.h"
#include "platform/engine/world.h"
#include "platform/files/files.h"

namespace {

using namespace Main;
namespace fs = std::filesystem;

class LocalAssets : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("brennick_n_local_" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "w");
    fs::create_directories(root_ / "p");
    Engine::WorldConfig c;
    c.clock = std::make_shared<Engine::ManualEngineClock>(1.0);
    c.memoryPreferences = true;
    c.echoConsole = false;
    c.writablePath = (root_ / "w").string();
    c.packagedPath = (root_ / "p").string();
    world_ = std::make_unique<Engine::World>(c);
  }
  void TearDown() override {
    world_.reset();
    fs::remove_all(root_);
  }
  std::vector<std::string> Errors() { return world_->GetConsole().Texts(Engine::LogLevel::Error); }

  fs::path root_;
  std::unique_ptr<Engine::World> world_;
};

ResPackMap TwoEntries() {
  ResPackMap m;
  m.Set("game/b.respack", {"game/b.respack", "B0", 20, false, true});
  m.Set("game/a.respack", {"game/a.respack", "A0", 10, true, false});
  return m;
}

TEST_F(LocalAssets, WritableListRoundTripThroughItsFile) {
  EXPECT_EQ(LocalAssetsManager::LocalVersionFilePath(), (root_ / "w").string() + "/VersionFile.bytes");
  EXPECT_FALSE(LocalAssetsManager::GetVersionFileExists());
  std::string version = "x";
  EXPECT_FALSE(LocalAssetsManager::GetResPackVersionList(version).has_value());
  EXPECT_EQ(version, "");

  LocalAssetsManager::SaveVersionFile(TwoEntries());
  LocalAssetsManager::SetResourceVersion("1.0.7");
  ASSERT_TRUE(LocalAssetsManager::GetVersionFileExists());

  auto bytes = IOUtil::GetFileBuffer(LocalAssetsManager::LocalVersionFilePath());
  ASSERT_GE(bytes.size(), 3u);
  EXPECT_NE(bytes[0], 0xEF);  // no byte-order mark
  auto json = JsonHelper::Parse(IOUtil::GetFileText(LocalAssetsManager::LocalVersionFilePath()));
  ASSERT_TRUE(json.is_object());
  std::vector<std::string> names, members;
  for (auto it = json.begin(); it != json.end(); ++it) names.push_back(it.key());
  EXPECT_EQ(names, (std::vector<std::string>{"game/b.respack", "game/a.respack"}));
  for (auto it = json["game/a.respack"].begin(); it != json["game/a.respack"].end(); ++it) members.push_back(it.key());
  EXPECT_EQ(members, (std::vector<std::string>{"ResPackName", "MD5", "Size", "IsFirstData", "IsEncrypt"}));
  EXPECT_EQ(json["game/a.respack"]["Size"], 10);
  EXPECT_EQ(json["game/a.respack"]["IsFirstData"], true);

  auto back = LocalAssetsManager::GetResPackVersionList(version);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, TwoEntries());
  EXPECT_EQ(version, "1.0.7");
}

TEST_F(LocalAssets, FailedWriteKeepsTheOldFile) {
  LocalAssetsManager::SaveVersionFile(TwoEntries());
  const std::string before = IOUtil::GetFileText(LocalAssetsManager::LocalVersionFilePath());
  Net::files_testing::SetBeforeRenameHook([](const fs::path&) { throw Net::IOError("disk full"); });
  EXPECT_THROW(LocalAssetsManager::SaveVersionFile(ResPackMap()), Net::IOError);
  Net::files_testing::SetBeforeRenameHook(nullptr);
  EXPECT_EQ(IOUtil::GetFileText(LocalAssetsManager::LocalVersionFilePath()), before);
}

TEST_F(LocalAssets, DamagedWritableListIsLoggedAndTreatedAsMissing) {
  for (const char* text :
       {"{ not json", "[1,2]", R"({"a":{"Size":-1}})", R"({"a":{"MD5":5}})", R"({"a":{"Size":1e300}})"}) {
    world_->GetConsole().Clear();
    IOUtil::CreateTextFile(LocalAssetsManager::LocalVersionFilePath(), text);
    std::string version;
    EXPECT_FALSE(LocalAssetsManager::GetResPackVersionList(version).has_value()) << text;
    ASSERT_EQ(Errors().size(), 1u) << text;
    EXPECT_EQ(Errors()[0].rfind("wexleyLog==Resource==", 0), 0u);
  }
  // An empty file is a missing list, not an error.
  world_->GetConsole().Clear();
  IOUtil::CreateTextFile(LocalAssetsManager::LocalVersionFilePath(), "");
  std::string version;
  EXPECT_FALSE(LocalAssetsManager::GetResPackVersionList(version).has_value());
  EXPECT_TRUE(Errors().empty());
}

TEST_F(LocalAssets, BundleFilesAndRefusedNames) {
  fs::create_directories(root_ / "w" / "game");
  std::ofstream(root_ / "w" / "game" / "a.respack", std::ios::binary) << "abc";
  std::ofstream(root_ / "secret.txt") << "outside";
  EXPECT_TRUE(LocalAssetsManager::CheckFileExists("game/a.respack"));
  EXPECT_EQ(LocalAssetsManager::GetFileBuffer("game/a.respack").size(), 3u);
  EXPECT_FALSE(LocalAssetsManager::CheckFileExists("game/none.respack"));
  EXPECT_TRUE(LocalAssetsManager::GetFileBuffer("game/none.respack").IsNull());
  EXPECT_TRUE(Errors().empty());

  for (const char* bad : {"../secret.txt", "/etc/passwd", "game/../../secret.txt", "game\\a.respack", ""}) {
    world_->GetConsole().Clear();
    EXPECT_FALSE(LocalAssetsManager::CheckFileExists(bad)) << bad;
    EXPECT_TRUE(LocalAssetsManager::GetFileBuffer(bad).IsNull()) << bad;
    EXPECT_EQ(Errors(), (std::vector<std::string>(2, std::string("wexleyLog==Resource==无效资源包=>") + bad))) << bad;
  }
}

// The packaged list is read as a routine on MainEntry::Instance.
TEST_F(LocalAssets, PackagedReadUnderTheResPackName) {
  std::ofstream(root_ / "p" / "VersionFile.bytesResPack", std::ios::binary) << "list";
  auto entry = CreateMainEntry(*world_, LauncherSettingsFile{});
  ASSERT_EQ(MainEntry::Instance().get(), entry.Get());

  int calls = 0;
  Net::Array<uint8_t> got;
  ShippedFilesManager::ReadResPackAsync("VersionFile.bytes", [&](Net::Array<uint8_t> b) {
    ++calls;
    got = b;
  });
  EXPECT_EQ(calls, 0);
  world_->RunUntil([&] { return calls > 0; }, 5);
  ASSERT_EQ(calls, 1);
  ASSERT_FALSE(got.IsNull());
  EXPECT_EQ(std::string(got.begin(), got.end()), "list");

  calls = 0;
  got = Net::Array<uint8_t>::Empty();
  ShippedFilesManager::ReadResPackAsync("Missing.bytes", [&](Net::Array<uint8_t> b) {
    ++calls;
    got = b;
  });
  world_->RunUntil([&] { return calls > 0; }, 5);
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(got.IsNull());

  // Ended early with its host: the request goes with the routine frame.
  calls = 0;
  ShippedFilesManager::ReadResPackAsync("VersionFile.bytes", [&](Net::Array<uint8_t>) { ++calls; });
  EXPECT_EQ(world_->RoutineCount(), 1u);
  world_->DestroyNow(entry->GetSceneObject());
  EXPECT_EQ(world_->RoutineCount(), 0u);
  world_->RunFrames(3);
  EXPECT_EQ(calls, 0);
  MainEntry::Instance(nullptr);
}

}  // namespace
