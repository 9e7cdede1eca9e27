#include "platform/hotupdate/hot_update_runtime.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/core/errors.h"
#include "platform/crypto/ed25519.h"
#include "platform/engine/resource_bundle.h"
#include "platform/engine/world.h"
#include "platform/reflection/registry.h"

namespace {

using namespace HotUpdate;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
namespace fs = std::filesystem;

std::vector<uint8_t> ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

Engine::WorldConfig Quiet(std::string writable = {}) {
  Engine::WorldConfig c;
  c.writablePath = std::move(writable);
  c.memoryPreferences = true;
  c.echoConsole = false;
  return c;
}

std::vector<uint8_t> FixtureBytes() { return ReadFile(BRENNICK_FIXTURE_MODULE); }

// A 64-byte ELF header of a shared object for this machine.
std::vector<uint8_t> Header(uint8_t cls = 2, uint8_t data = 1, uint16_t type = 3, uint16_t machine = HostElfMachine()) {
  std::vector<uint8_t> h(64, 0);
  h[0] = 0x7F, h[1] = 'E', h[2] = 'L', h[3] = 'F', h[4] = cls, h[5] = data, h[6] = 1;
  h[16] = static_cast<uint8_t>(type), h[17] = static_cast<uint8_t>(type >> 8);
  h[18] = static_cast<uint8_t>(machine), h[19] = static_cast<uint8_t>(machine >> 8);
  return h;
}

TEST(HotUpdateElf, HeaderChecks) {
  uint16_t other = HostElfMachine() == 62 ? 183 : 62;
  std::vector<uint8_t> shortHeader = Header();
  shortHeader.resize(40);
  struct Case {
    std::vector<uint8_t> bytes;
    ElfCheck expected;
  } cases[] = {
      {Header(), ElfCheck::Ok},
      {{}, ElfCheck::TooShort},
      {{'M', 'Z', 0, 0, 0, 0}, ElfCheck::NotElf},
      {shortHeader, ElfCheck::TooShort},
      {Header(1), ElfCheck::Not64Bit},
      {Header(2, 2), ElfCheck::NotLittleEndian},
      {Header(2, 1, 2), ElfCheck::NotSharedObject},  // an executable
      {Header(2, 1, 3, other), ElfCheck::WrongMachine},
  };
  for (const auto& c : cases) EXPECT_EQ(CheckElfHeader(c.bytes), c.expected) << ElfCheckText(c.expected);
  // The fixture built by this build passes.
  EXPECT_EQ(CheckElfHeader(FixtureBytes()), ElfCheck::Ok);
}

TEST(HotUpdateRuntime, SupplementsAndModulesAreRecordedInCallOrder) {
  Engine::World world(Quiet());
  std::vector<uint8_t> meta = {1, 2, 3};
  EXPECT_EQ(HotUpdateRuntime::RegisterMetadataSupplement("Base.dll", meta, MetadataMode::SuperSet), 0);
  EXPECT_NE(HotUpdateRuntime::RegisterMetadataSupplement("Empty.dll", {}, MetadataMode::SuperSet), 0);

  std::vector<uint8_t> blob = {'n', 'o', 't', ' ', 'e', 'l', 'f'};
  try {
    HotUpdateRuntime::LoadModule(blob, "Blob.dll");
    ADD_FAILURE() << "a non-ELF blob loaded";
  } catch (const Net::FormatError& e) {
    EXPECT_THAT(e.Message(), HasSubstr("Blob.dll"));
    EXPECT_THAT(e.Message(), HasSubstr("not an ELF file"));
  }
  std::vector<uint8_t> wrong = FixtureBytes();
  uint16_t other = HostElfMachine() == 62 ? 183 : 62;
  wrong[18] = static_cast<uint8_t>(other), wrong[19] = static_cast<uint8_t>(other >> 8);
  EXPECT_THROW(HotUpdateRuntime::LoadModule(wrong, "Wrong.dll"), Net::FormatError);
  // A well-formed header over garbage passes the check but does not open.
  std::vector<uint8_t> truncated = Header();
  EXPECT_THROW(HotUpdateRuntime::LoadModule(truncated, "Truncated.dll"), Net::DllNotFoundError);

  EXPECT_EQ(Net::Registry::FindType("Fixture.Spinner"), nullptr);
  std::vector<uint8_t> fixture = FixtureBytes();
  HotUpdateRuntime::LoadModule(fixture, "Fixture.dll");
  ASSERT_NE(Net::Registry::FindType("Fixture.Spinner"), nullptr);
  // The module joined the registry's ordered list of code modules.
  ASSERT_NE(Net::Registry::FindModule("Fixture.dll"), nullptr);
  EXPECT_EQ(Net::Registry::Modules().back(), Net::Registry::FindModule("Fixture.dll"));
  EXPECT_THAT(world.GetConsole().Texts(Engine::LogLevel::Log), ElementsAre("Fixture module entered as Fixture.dll"));

  EXPECT_THAT(HotUpdateRuntime::Record(),
              ElementsAre(RecordEntry{RecordKind::MetadataSupplement, "Base.dll", 3, 0},
                          RecordEntry{RecordKind::MetadataSupplement, "Empty.dll", 0, kSupplementEmpty},
                          RecordEntry{RecordKind::Module, "Blob.dll", 7, kModuleRefusedImage},
                          RecordEntry{RecordKind::Module, "Wrong.dll", fixture.size(), kModuleRefusedImage},
                          RecordEntry{RecordKind::Module, "Truncated.dll", 64, kModuleOpenFailed},
                          RecordEntry{RecordKind::Module, "Fixture.dll", fixture.size(), 0}));
  EXPECT_THAT(HotUpdateRuntime::LoadedModules(), ElementsAre("Fixture.dll"));
}

TEST(HotUpdateRuntime, WithoutMemoryFilesAPrivateFileIsUsedAndRemoved) {
  fs::path dir = fs::temp_directory_path() / ("brennick-hotupdate-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  Engine::World world(Quiet(dir.string()));
  hotupdate_testing::ForceFileFallback(true);
  HotUpdateRuntime::LoadModule(FixtureBytes(), "FixtureFromFile.dll");
  hotupdate_testing::ForceFileFallback(false);
  EXPECT_NE(Net::Registry::FindModule("FixtureFromFile.dll"), nullptr);
  // Nothing is left in the writable area.
  EXPECT_TRUE(fs::is_empty(dir));
  fs::remove_all(dir);
}

TEST(HotUpdateRuntime, AModuleFromABundleProvidesATemplateComponent) {
  fs::path dir = fs::temp_directory_path() / ("brennick-hotupdate-bundle-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  auto keys = Net::Ed25519GenerateKeyPair();
  Engine::BundleWriter w;
  w.AddDataAsset("Fixture.dll.bytes", FixtureBytes(), Engine::BundleCodec::Zlib);
  w.AddTemplate("gameentry.tmpl",
                R"({"name":"GameEntry","components":[{"type":"Fixture.Spinner","fields":{"speed":5}}]})");
  w.WriteFile(dir / "hotfix.respack", keys.PrivateKey);

  Engine::WorldConfig c = Quiet(dir.string());
  c.clock = std::make_shared<Engine::ManualEngineClock>(0.1);
  c.bundlePublicKey = keys.PublicKey;
  Engine::World world(c);
  auto bundle = Engine::ResourceBundle::LoadFromFile((dir / "hotfix.respack").string());
  ASSERT_TRUE(bundle);
  auto bytes = bundle->LoadDataAsset("Fixture.dll.bytes");
  ASSERT_TRUE(bytes);
  HotUpdateRuntime::LoadModule(*bytes, "Fixture.dll");
  auto tmpl = bundle->LoadTemplate("gameentry.tmpl");
  ASSERT_TRUE(tmpl);
  auto entry = world.Instantiate(tmpl);
  world.RunFrames(2);
  world.DestroyNow(entry);
  EXPECT_THAT(
      world.GetConsole().Texts(Engine::LogLevel::Log),
      ElementsAre("Fixture module entered as Fixture.dll", "Fixture.Spinner created speed=5", "Fixture.Spinner started",
                  "Fixture.Spinner updated", "Fixture.Spinner updated", "Fixture.Spinner destroyed"));
  EXPECT_TRUE(world.GetConsole().Texts(Engine::LogLevel::Error).empty());
  fs::remove_all(dir);
}

}  // namespace
