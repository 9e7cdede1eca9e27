#include "launcher/main_entry.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "launcher/channel_config_entity.h"
#include "launcher/class_object_pool.h"
#include "launcher/download_manager.h"
#include "launcher/hotfix_manager.h"
#include "launcher/launcher_settings.h"
#include "launcher/launcher_settings_file.h"
#include "launcher/resource_manager.h"
#include "launcher/sys_data_mgr.h"
#include "platform/crypto/ed25519.h"
#include "platform/engine/world.h"

namespace {

using namespace Main;
using Engine::LogLevel;

Engine::WorldConfig Config(double step = 1.0) {
  Engine::WorldConfig c;
  c.clock = std::make_shared<Engine::ManualEngineClock>(step);
  c.memoryPreferences = true;
  c.echoConsole = false;
  c.writablePath = (std::filesystem::temp_directory_path() / "brennick_n_entry_w").string();
  c.packagedPath = (std::filesystem::temp_directory_path() / "brennick_n_entry_p").string();
  return c;
}

ParamsSettings Settings() {
  ParamsSettings p;
  p.GradeParams =
      Net::Array<GradeParamData>{{"Http_Retry", 1, 2, 3}, {"HTTP_RETRY", 7, 8, 9}, {"Http_RetryInterval", 4, 5, 6}};
  p.GeneralParams = Net::Array<GeneralParamData>{{"Alpha", 11}, {"alpha", 12}};
  return p;
}

TEST(ParamsSettings, GradeLookupsByColumnIgnoringCaseFirstMatchWins) {
  Engine::World world(Config());
  ParamsSettings p = Settings();
  struct Case {
    const char* key;
    DeviceGrade grade;
    int32_t want;
  } cases[] = {
      {"Http_Retry", DeviceGrade::Low, 1},          {"http_retry", DeviceGrade::Middle, 2},
      {"HTTP_retry", DeviceGrade::High, 3},         {"Http_Retry", static_cast<DeviceGrade>(7), 1},
      {"Http_RetryInterval", DeviceGrade::High, 6},
  };
  for (const auto& c : cases) EXPECT_EQ(p.GetGradeParamData(c.key, c.grade), c.want) << c.key;
  EXPECT_EQ(p.m_LenGradeParams, 3);
  EXPECT_EQ(p.GetGradeParamData("ALPHA"), 11);
  EXPECT_TRUE(world.GetConsole().Texts(LogLevel::Error).empty());
}

TEST(ParamsSettings, MissingKeyLogsAndGivesZero) {
  Engine::World world(Config());
  ParamsSettings empty;
  EXPECT_EQ(empty.GetGradeParamData("Http_Retry", DeviceGrade::High), 0);
  EXPECT_EQ(empty.m_LenGradeParams, 0);
  EXPECT_EQ(empty.GetGradeParamData("Nope"), 0);
  EXPECT_EQ(world.GetConsole().Texts(LogLevel::Error),
            (std::vector<std::string>{"wexleyLog==Framework==GetGradeParamData Fail key=Http_Retry",
                                      "wexleyLog==Framework==GetGradeParamData Fail key=Nope"}));
}

TEST(MainEntryLog, FormatsOnlyWithArguments) {
  Engine::World world(Config());
  MainEntry::Log(LogCategory::Resource, "a {0} b", 5);
  MainEntry::Log(LogCategory::Resource, "a {0} b");
  MainEntry::LogWarning(LogCategory::NetWork, std::string("w{0}{1}"), "x", true);
  MainEntry::LogError(LogCategory::Procedure, 42);
  EXPECT_EQ(world.GetConsole().Lines(),
            (std::vector<Engine::ConsoleLine>{{LogLevel::Log, "wexleyLog==Resource==a 5 b"},
                                              {LogLevel::Log, "wexleyLog==Resource==a {0} b"},
                                              {LogLevel::Warning, "wexleyLog==NetWork==wxTrue"},
                                              {LogLevel::Error, "wexleyLog==Procedure==42"}}));
}

// The base address is a folder: with or without its closing "/", the
// version folder follows a "/".
TEST(ChannelConfigEntity, RealSourceUrlJoinsTheBaseAsAFolder) {
  const std::pair<std::string, std::string> cases[] = {
      {"http://cdn.test/res/", "http://cdn.test/res/1.0.0/Android/"},
      {"http://cdn.test/res", "http://cdn.test/res/1.0.0/Android/"},
      {"http://cdn.test", "http://cdn.test/1.0.0/Android/"},
      {"http://cdn.test/", "http://cdn.test/1.0.0/Android/"},
  };
  for (const auto& [base, want] : cases) {
    ChannelConfigEntity c;
    c.SourceUrl = base;
    EXPECT_EQ(c.RealSourceUrl(), want) << base;
  }
}

TEST(ChannelConfigEntity, RealSourceUrlComputedOnce) {
  Net::ScopedSetting<std::string> url(LauncherSettings::SourceUrl, "http://127.0.0.1:9/res/");
  ChannelConfigEntity c;
  EXPECT_EQ(c.ChannelId, 146);
  EXPECT_EQ(c.SourceUrl, "http://127.0.0.1:9/res/");
  EXPECT_EQ(c.RealSourceUrl(), "http://127.0.0.1:9/res/1.0.0/Android/");
  c.SourceVersion = "2.0.0";
  c.SourceUrl = "http://other/";
  EXPECT_EQ(c.RealSourceUrl(), "http://127.0.0.1:9/res/1.0.0/Android/");
}

TEST(SysDataMgr, CurrServerTimeTruncatesUnscaledTime) {
  Engine::World world(Config(2.9));
  SysDataMgr data;
  data.CurrChannelConfig()->ServerTime = 1000;
  EXPECT_EQ(data.CurrServerTime(), 1000);
  world.PumpFrame();  // 2.9 s
  EXPECT_EQ(data.CurrServerTime(), 1002);
  data.CurrChannelConfig(nullptr);
  EXPECT_EQ(data.CurrServerTime(), 2);
}

// Managers that record the calls MainEntry makes.
std::vector<std::string>* g_calls = nullptr;
struct RecordingDownload : DownloadManager {
  void OnUpdate() override { g_calls->push_back("Download.OnUpdate"); }
  void Dispose() override { g_calls->push_back("Download.Dispose"); }
};

TEST(MainEntry, CreationStepsInOrder) {
  Engine::World world(Config());
  auto settings = std::make_shared<ParamsSettings>(Settings());
  settings->GradeParams = Net::Array<GradeParamData>{{"Http_Retry", 1, 2, 3},
                                                     {"Http_RetryInterval", 4, 5, 6},
                                                     {"Download_Retry", 0, 7, 0},
                                                     {"Download_RoutineCount", 0, 8, 0},
                                                     {"Download_FlushSize", 0, 9, 0}};
  LauncherSettingsFile file;
  file.Params = settings;
  file.Grade = DeviceGrade::Middle;
  auto entry = CreateMainEntry(world, file);
  ASSERT_TRUE(entry);
  EXPECT_EQ(MainEntry::Instance().get(), entry.Get());
  EXPECT_EQ(world.SleepTimeout(), Engine::kSleepNever);
  EXPECT_EQ(MainEntry::CurrDeviceGrade(), DeviceGrade::Middle);
  EXPECT_EQ(MainEntry::ParamsSettings(), settings);
  EXPECT_EQ(MainEntry::HttpRetry(), 2);
  EXPECT_EQ(MainEntry::HttpRetryInterval(), 5);
  EXPECT_EQ(MainEntry::Download()->Retry(), 7);
  EXPECT_EQ(MainEntry::Download()->RoutineCount(), 8);
  EXPECT_EQ(MainEntry::Download()->FlushSize(), 9);
  EXPECT_EQ(MainEntry::ResourceManager()->LocalFilePath(), world.WritablePath());
  ASSERT_NE(MainEntry::ClassObjectPool(), nullptr);
  ASSERT_NE(MainEntry::Data(), nullptr);
  ASSERT_NE(MainEntry::Hotfix(), nullptr);
  EXPECT_TRUE(world.GetConsole().Texts(LogLevel::Error).empty());

  // Per frame and at quit, through whatever manager is installed now.
  std::vector<std::string> calls;
  g_calls = &calls;
  MainEntry::Download(std::make_shared<RecordingDownload>());
  world.RunFrames(2);
  world.Quit();
  EXPECT_EQ(calls, (std::vector<std::string>{"Download.OnUpdate", "Download.OnUpdate", "Download.Dispose"}));
  g_calls = nullptr;
}

TEST(LauncherSettingsFile, ReadsMembersAndFeedsTheEntry) {
  auto keys = Net::Ed25519GenerateKeyPair();
  std::string json =
      R"({"WebAccountUrl":"http://a/","IsTest":true,"PostIsEncrypt":true,"PostContentType":"application/json",
    "GeneralParams":[{"Key":"G","Value":3}],
    "GradeParams":[{"Key":"Http_Retry","LowValue":1,"MiddleValue":2,"HighValue":3}],
    "DeviceGrade":"high","SourceUrl":"http://127.0.0.1:1234/","BundlePublicKey":")" +
      Net::Ed25519KeyToHex(keys.PublicKey) + R"("})";
  auto f = LauncherSettingsFile::FromJson(json);
  EXPECT_EQ(f.Params->WebAccountUrl, "http://a/");
  EXPECT_TRUE(f.Params->IsTest);
  EXPECT_TRUE(f.Params->PostIsEncrypt);
  EXPECT_EQ(f.Params->PostContentType, "application/json");
  EXPECT_EQ(f.Params->GeneralParams.size(), 1u);
  EXPECT_EQ(f.Grade, DeviceGrade::High);
  EXPECT_EQ(f.SourceUrl, "http://127.0.0.1:1234/");

  Net::ScopedSetting<std::string> keep(LauncherSettings::SourceUrl, LauncherSettings::SourceUrl.Get());
  Engine::World world(Config());
  CreateMainEntry(world, f);
  ASSERT_TRUE(world.BundlePublicKey().has_value());
  EXPECT_EQ(*world.BundlePublicKey(), keys.PublicKey);
  EXPECT_EQ(MainEntry::HttpRetry(), 3);
  EXPECT_EQ(MainEntry::Data()->CurrChannelConfig()->SourceUrl, "http://127.0.0.1:1234/");

  for (const char* bad : {"[]", R"({"IsTest":"yes"})", R"({"DeviceGrade":"Ultra"})", R"({"BundlePublicKey":"abcd"})",
                          R"({"GradeParams":{}})", "{"})
    EXPECT_THROW(LauncherSettingsFile::FromJson(bad), Net::FormatError) << bad;
  // No key: every bundle is refused.
  EXPECT_FALSE(LauncherSettingsFile::FromJson("{}").BundlePublicKey.has_value());
}

}  // namespace
