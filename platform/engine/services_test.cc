/*
 * Runs the engine's services against a real World: preferences, console, web requests, input,
 * application values and UI components. Most tests make a TempDir, let Config point a world's
 * folders below it, act, and call PumpFrame where a result is due in a frame. The TempDir is
 * declared before the World in these tests, so the world is destroyed first and the folder goes
 * last. The process console, the default folders and the web transport outlive a single test, so a
 * test that relies on them sets, clears or resets them itself.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/core/errors.h"
#include "platform/engine/ui.h"
#include "platform/engine/world.h"

namespace Engine {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;

// Owns a folder for the length of a scope. Pass it by reference, because a copy holds the same
// path and its destructor would remove the folder early.
class TempDir {
 public:
  TempDir() {
    // The object's address is part of the name, so two instances alive at once in one process
    // never share a folder.
    path_ = fs::temp_directory_path() /
            ("engine_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
             std::to_string(reinterpret_cast<uintptr_t>(this)));
    fs::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    // A file system failure lands in ec instead of being thrown; an exception leaving a destructor
    // would terminate the process.
    fs::remove_all(path_, ec);
  }
  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
};

// Takes only path strings from dir and creates none of the three subfolders, so the result does
// not keep the folder alive. The manual clock keeps real time out of the tests.
WorldConfig Config(const TempDir& dir) {
  WorldConfig c;
  c.clock = std::make_shared<ManualEngineClock>(0.25);
  c.writablePath = (dir.Path() / "writable").string();
  c.packagedPath = (dir.Path() / "packaged").string();
  c.dataPath = (dir.Path() / "data").string();
  c.echoConsole = false;
  return c;
}

// An output stream does not create folders, so the parents come first. The temporary stream closes
// at the end of its statement, so the text is on file when this returns.
void WriteFile(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

// ---- preferences ----

TEST(EnginePreferences, TypedValuesPersistAcrossWorlds) {
  TempDir dir;
  std::string file;
  {
    // The inner scope destroys this world before the second one starts, so the later reads can
    // only be served from the file.
    World world(Config(dir));
    auto& p = world.GetPreferences();
    file = p.Path();
    EXPECT_EQ(file, (dir.Path() / "writable" / "preferences.json").string());
    p.SetString("game/download/hotfix.respack", "a1b2");
    p.SetInt("count", -7);
    p.SetFloat("ratio", 0.1f);
    p.SetString("中文/键", "值");
    // Each change leaves a complete, valid file behind.
    auto doc = nlohmann::json::parse(std::ifstream(file));
    EXPECT_EQ(doc["values"].size(), 4u);
    p.DeleteKey("count");
    doc = nlohmann::json::parse(std::ifstream(file));
    EXPECT_EQ(doc["values"].size(), 3u);
  }
  World world(Config(dir));
  auto& p = world.GetPreferences();
  EXPECT_EQ(p.GetString("game/download/hotfix.respack"), "a1b2");
  EXPECT_EQ(p.GetString("中文/键"), "值");
  // An exact comparison: 0.1f has no exact decimal or binary form, so the file must keep enough
  // digits to restore the same float.
  EXPECT_EQ(p.GetFloat("ratio"), 0.1f);
  EXPECT_FALSE(p.HasKey("count"));
  EXPECT_EQ(p.GetInt("count", 3), 3);
  // Read as another type: the default.
  EXPECT_EQ(p.GetInt("ratio", 9), 9);
  EXPECT_EQ(p.GetString("ratio", "d"), "d");
  EXPECT_EQ(p.GetFloat("game/download/hotfix.respack", 2.5f), 2.5f);
  EXPECT_TRUE(p.HasKey("ratio"));
  EXPECT_TRUE(world.GetConsole().Lines().empty());
}

TEST(EnginePreferences, ADamagedFileReadsAsEmptyWithOneErrorLine) {
  for (const char* text :
       {"{not json", "[]", "{\"values\": {\"k\": {\"int\": 99999999999}}}", "{\"values\": {\"k\": {\"what\": 1}}}"}) {
    SCOPED_TRACE(text);
    // Each text gets its own folder, so one case cannot repair the file for the next. The four
    // cases are broken syntax, a root that is not an object, a number beyond 32 bits (the largest
    // int is 2147483647) and an unknown type tag.
    TempDir dir;
    WriteFile(dir.Path() / "writable" / "preferences.json", text);
    World world(Config(dir));
    auto& p = world.GetPreferences();
    EXPECT_FALSE(p.HasKey("k"));
    EXPECT_EQ(world.GetConsole().Texts(LogLevel::Error).size(), 1u);
    // The next change writes a valid file again.
    p.SetInt("k", 1);
    // The first world is still alive here, so the value must have reached the file during SetInt
    // and not at shutdown.
    World again(Config(dir));
    EXPECT_EQ(again.GetPreferences().GetInt("k"), 1);
  }
}

// ---- console ----

TEST(EngineConsole, CapturesLevelsInOrderWithAndWithoutAWorld) {
  ProcessConsole().EchoToStderr(false);
  // The final check compares the whole list, so lines left by earlier tests in this process have
  // to go first.
  ProcessConsole().Clear();
  Log("before");
  {
    // The temporary folder is removed as soon as this declaration is complete; the world runs on
    // with its path strings only.
    World world(Config(TempDir()));
    Log("a");
    LogWarning("b");
    LogError("c");
    // While a world lives, its own console takes the lines. The process console therefore ends up
    // with just "before" and "after".
    EXPECT_THAT(world.GetConsole().Lines(),
                ElementsAre(ConsoleLine{LogLevel::Log, "a"}, ConsoleLine{LogLevel::Warning, "b"},
                            ConsoleLine{LogLevel::Error, "c"}));
  }
  LogError("after");
  EXPECT_THAT(ProcessConsole().Lines(),
              ElementsAre(ConsoleLine{LogLevel::Log, "before"}, ConsoleLine{LogLevel::Error, "after"}));
  // Plain functions: bindable by identity.
  void (*fn)(std::string_view) = &LogWarning;
  EXPECT_EQ(fn, &LogWarning);
}

// ---- local web requests ----

TEST(EngineWebRequest, LocalFilesCompleteInTheNextFrame) {
  TempDir dir;
  // The name holds a space and a percent sign, which FileUri must turn into %20 and %25. An
  // unescaped percent would itself read as the start of an escape.
  fs::path file = dir.Path() / "packaged" / "with space%.bytes";
  WriteFile(file, "payload");
  World world(Config(dir));
  std::string uri = Application::FileUri(file.string());
  EXPECT_NE(uri.find("with%20space%25.bytes"), std::string::npos);
  for (const std::string& url : {uri, file.string()}) {
    SCOPED_TRACE(url);
    auto r = WebRequest::Get(url);
    r->Send();
    // Send only starts the request; even a local file stays pending until the next frame, so
    // callers see the same order of events as with a remote address.
    EXPECT_FALSE(r->IsDone());
    world.PumpFrame();
    ASSERT_TRUE(r->IsDone());
    EXPECT_EQ(r->Result(), WebResult::Success);
    EXPECT_EQ(r->ResponseCode(), 200);
    EXPECT_EQ(r->Text(), "payload");
    EXPECT_EQ(r->DownloadedBytes(), 7u);
    EXPECT_EQ(r->GetResponseHeader("content-length"), "7");
    // A request is good for one Send, even after it has succeeded.
    EXPECT_THROW(r->Send(), Net::InvalidOperationError);
  }
  auto missing = WebRequest::Get(Application::FileUri((dir.Path() / "nope").string()));
  missing->Send();
  world.PumpFrame();
  EXPECT_EQ(missing->Result(), WebResult::ConnectionError);
  EXPECT_FALSE(missing->Error().empty());
  EXPECT_TRUE(missing->Data().empty());
  // Malformed escapes, relative file URIs and a directory fail as well.
  for (const char* bad : {"file:///tmp/%zz", "file://relative/path", "file:///tmp/%00x"}) {
    // In turn: %zz has no hex digits, the second address lacks the third slash that starts an
    // absolute path, and %00 would put a NUL byte into the path.
    auto r = WebRequest::Get(bad);
    r->Send();
    world.PumpFrame();
    EXPECT_EQ(r->Result(), WebResult::ConnectionError) << bad;
  }
  auto folder = WebRequest::Get(dir.Path().string());
  folder->Send();
  world.PumpFrame();
  EXPECT_EQ(folder->Result(), WebResult::ConnectionError);
  // Disposed before the frame: never completes as a success.
  auto disposed = WebRequest::Get(file.string());
  disposed->Send();
  disposed->Dispose();
  world.PumpFrame();
  EXPECT_NE(disposed->Result(), WebResult::Success);
}

TEST(EngineWebRequest, WithoutAWorldLocalFilesCompleteAtOnce) {
  TempDir dir;
  WriteFile(dir.Path() / "f.txt", "x");
  auto r = WebRequest::Get((dir.Path() / "f.txt").string());
  // With no world there is no frame to wait for, so the result must be there when Send returns.
  r->Send();
  EXPECT_EQ(r->Result(), WebResult::Success);
  auto m = WebRequest::Get((dir.Path() / "missing.txt").string());
  m->Send();
  EXPECT_EQ(m->Result(), WebResult::ConnectionError);
  // Remote addresses need the web transport.
  auto remote = WebRequest::Get("http://127.0.0.1:1/x");
  // Counts on no transport being registered; the transport test clears its own as its last step.
  remote->Send();
  EXPECT_EQ(remote->Result(), WebResult::ConnectionError);
}

// Holds requests from Begin until the next Pump, then answers each with the body "ok" and code
// 200. A test can thus look at pending and pumps on either side of a frame.
class FakeTransport : public WebTransport {
 public:
  void Begin(std::shared_ptr<WebRequest> r) override { pending.push_back(std::move(r)); }
  void Pump() override {
    ++pumps;
    for (auto& r : pending) {
      // The body goes in before Complete, so whoever sees the request done can already read all of
      // it.
      r->AppendData(std::vector<uint8_t>{'o', 'k'});
      r->Complete(WebResult::Success, 200, {});
    }
    // Drops the shared references too; a request left here would be completed again in the next
    // frame.
    pending.clear();
  }
  std::vector<std::shared_ptr<WebRequest>> pending;
  int pumps = 0;
};

TEST(EngineWebRequest, TheTransportIsPumpedInTheEarlyStep) {
  TempDir dir;
  auto t = std::make_shared<FakeTransport>();
  SetWebTransport(t);
  World world(Config(dir));
  auto r = WebRequest::Post("http://example.invalid/api", {'a'});
  r->SetRequestHeader("Content-Type", "application/json");
  r->Send();
  // Send hands the request to Begin at once, without waiting for a frame.
  EXPECT_EQ(t->pending.size(), 1u);
  struct Reader : Script {
    std::shared_ptr<WebRequest> request;
    bool sawDone = false;
    // Samples the state during the update step. If the pump came after the updates, one frame
    // would leave sawDone false.
    void OnUpdate() override { sawDone = request->IsDone(); }
  };
  auto reader = world.CreateSceneObject("r")->AddComponent<Reader>();
  reader->request = r;
  world.PumpFrame();
  EXPECT_TRUE(reader->sawDone);  // completed before the updates
  EXPECT_EQ(r->Text(), "ok");
  EXPECT_EQ(t->pumps, 1);
  SetWebTransport(nullptr);
}

// ---- input, application, UI ----

TEST(EngineInput, SettersDriveAxesAndKeys) {
  Input in;
  struct Case {
    const char* axis;
    float value;
  } cases[] = {{"Mouse X", 1.5f}, {"Mouse Y", -2.0f}, {"Mouse ScrollWheel", 0.25f}};
  for (const auto& c : cases) {
    // The values are read back unchanged: 1.5 and -2 show that an axis is not limited to the range
    // -1 to 1.
    in.SetAxis(c.axis, c.value);
    EXPECT_EQ(in.GetAxis(c.axis), c.value);
  }
  // An unknown axis reads as zero, yet setting it throws.
  EXPECT_EQ(in.GetAxis("Horizontal"), 0.0f);
  EXPECT_THROW(in.SetAxis("Horizontal", 1), Net::ArgumentError);
  EXPECT_FALSE(in.GetKey(324));
  in.SetKey(324, true);
  EXPECT_TRUE(in.GetKey(324));
  // The "no key" code can never be held down; setting it is accepted and ignored.
  in.SetKey(kKeyNone, true);
  EXPECT_FALSE(in.GetKey(kKeyNone));
  in.SetKey(324, false);
  EXPECT_FALSE(in.GetKey(324));
}

TEST(EngineApplication, FoldersAndDeviceComeFromTheRunningWorld) {
  // These defaults answer while no world is running. A world's own folders hide them for its
  // lifetime, and they show again after it ends.
  Application::SetDefaultFolders("/w", "/p", "/d");
  EXPECT_EQ(Application::WritablePath(), "/w");
  TempDir dir;
  {
    WorldConfig c = Config(dir);
    c.deviceIdentifier = "id-1";
    c.deviceModel = "Model";
    World world(c);
    EXPECT_EQ(Application::WritablePath(), c.writablePath);
    EXPECT_EQ(Application::PackagedPath(), c.packagedPath);
    EXPECT_EQ(Application::DataPath(), c.dataPath);
    EXPECT_EQ(Application::DeviceIdentifier(), "id-1");
    EXPECT_EQ(Application::DeviceModel(), "Model");
    EXPECT_EQ(world.SleepTimeout(), kSleepSystem);
    world.SleepTimeout(kSleepNever);
    EXPECT_EQ(world.SleepTimeout(), kSleepNever);
    world.RunInBackground(true);
    EXPECT_TRUE(world.RunInBackground());
    EXPECT_TRUE(world.IsPlaying());
  }
  EXPECT_EQ(Application::PackagedPath(), "/p");
  // Slashes stay as they are; the third one after the scheme is the path's own first character.
  EXPECT_EQ(Application::FileUri("/a b/c"), "file:///a%20b/c");
}

TEST(EngineUi, StandInsHoldTheirValuesAndClone) {
  TempDir dir;
  World world(Config(dir));
  auto tmpl = world.CreateTemplate("form");
  tmpl->AddComponent<Text>()->SetText("正在下载3/4");
  tmpl->AddComponent<Scrollbar>()->Size(0.75f);
  auto sprite = MakeRef<Sprite>("icon");
  tmpl->AddComponent<Image>()->SetSprite(sprite);
  world.GetResources().Register("ui/icon", sprite);
  // Shares the letters "ui" but lies outside that folder, so LoadAll("ui") must match whole path
  // parts and return one asset.
  world.GetResources().Register("uix", MakeRef<Sprite>("other"));
  auto copy = world.Instantiate(tmpl);
  EXPECT_EQ(copy->GetComponent<Text>()->GetText(), "正在下载3/4");
  EXPECT_EQ(copy->GetComponent<Scrollbar>()->Size(), 0.75f);
  // The clone refers to the same sprite as the template; the asset itself is not duplicated.
  EXPECT_EQ(copy->GetComponent<Image>()->GetSprite(), sprite);
  EXPECT_EQ(world.GetResources().LoadAll("ui").size(), 1u);
  EXPECT_EQ(world.GetResources().LoadAll("").size(), 2u);
}

}  // namespace
}  // namespace Engine
