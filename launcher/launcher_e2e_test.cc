// ctest-labels: concurrency
// The whole start-up against the test resource server: real clock, the
// libcurl layer, temporary server, writable and packaged folders with a
// fresh preferences file, the sample modules built by CMake and bundles
// signed with a key pair made for the run. Each test runs in its own
// process, so the modules load once per process.
#if BRENNICK_HAVE_TEST_SERVER
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "launcher/first_scene.h"
#include "launcher/local_assets_manager.h"
#include "launcher/main_entry.h"
#include "launcher/resource_manager.h"
#include "launcher/testdata/sample_resource_set.h"
#include "platform/crypto/digest.h"
#include "platform/crypto/hex.h"
#include "platform/engine/world.h"
#include "platform/hotupdate/hot_update_runtime.h"
#include "platform/testsupport/nginx_server.h"
#include "platform/testsupport/test_resource_server.h"

namespace {

namespace fs = std::filesystem;
using Engine::LogLevel;
using namespace std::chrono_literals;

// Logged compares whole texts, so this must equal the hand-over line character for character.
constexpr const char* kTookOver = "Sample.GameEntry: the game logic took over start-up";
// ExpectBundlesCurrent requires this bundle on disk even if its entry is not marked as first data.
constexpr const char* kHotfix = "game/download/hotfix.respack";

// Lower-case hex, the form the sample set's entries use; ExpectBundlesCurrent compares the two as
// plain strings.
std::string Md5Hex(const fs::path& p) { return Net::ToHexLower(Net::Md5OfFile(p)); }

// Gives each test its own folders, a freshly signed resource set and a server for it. The world is
// not built here, so that a test can first change the server's files or set faults, and can
// replace the world to imitate a restart on the same folders.
class LauncherE2E : public ::testing::Test {
 protected:
  LauncherE2E() {
    // The counter separates fixtures within a process, the process id separates processes.
    static int counter = 0;
    root_ =
        fs::temp_directory_path() / ("brennick_e2e_" + std::to_string(::getpid()) + "_" + std::to_string(++counter));
    fs::remove_all(root_);
    writable_ = root_ / "writable";
    packaged_ = root_ / "packaged";
    fs::create_directories(writable_);
    fs::create_directories(packaged_);
    set_ = Sample::BuildResourceSet(root_ / "set", BRENNICK_SAMPLE_GAME_MODULE, BRENNICK_SAMPLE_FIRSTPASS_MODULE,
                                    Net::Ed25519GenerateKeyPair(), 128 * 1024);
    server_ = std::make_unique<TestSupport::TestResourceServer>(set_.serverRoot);
  }
  ~LauncherE2E() override {
    // The world goes first, while the server it may still be downloading from is alive; the
    // folders go last, when neither uses them. The error_code overload keeps a failed removal from
    // throwing out of the destructor.
    world_.reset();
    if (server_) server_->Stop();
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  Main::LauncherSettingsFile Settings(int32_t httpRetry = 0, int32_t downloadRetry = 2) const {
    Main::LauncherSettingsFile s;
    // The three numbers in a row are equal, so the outcome does not depend on which of them the
    // launcher picks. The order of rows matters: QuitMidTransferLeavesTheWorkFileResumable
    // overwrites the flush size by its index, 4.
    s.Params->GradeParams = Net::Array<GradeParamData>{{"Http_Retry", httpRetry, httpRetry, httpRetry},
                                                       {"Http_RetryInterval", 0, 0, 0},
                                                       {"Download_Retry", downloadRetry, downloadRetry, downloadRetry},
                                                       {"Download_RoutineCount", 2, 2, 2},
                                                       {"Download_FlushSize", 4096, 4096, 4096}};
    s.SourceUrl = server_->Url("/");
    // Has to be the public half of the pair that signed this set's bundles, which is made anew for
    // every fixture.
    s.BundlePublicKey = set_.keys.PublicKey;
    return s;
  }

  // Tests that prepare a local list or version call this before they store them; Start then keeps
  // that world instead of building another.
  void MakeWorld() {
    Engine::WorldConfig c;
    c.writablePath = writable_.string();
    c.packagedPath = packaged_.string();
    c.echoConsole = false;
    world_ = std::make_unique<Engine::World>(c);
  }

  void Start(const Main::LauncherSettingsFile& s) {
    if (!world_) MakeWorld();
    scene_ = Main::BuildFirstScene(*world_, s);
  }

  // Pumps frames (paced lightly) until `done` holds or `seconds` of wall
  // time pass; records every text the form shows.
  bool Pump(const std::function<bool()>& done, double seconds = 30) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
      world_->PumpFrame();
      // A text is recorded only when it differs from the last one, so texts_ holds the sequence of
      // changes and not one entry per frame. The pointer is tested first because the form, and its
      // text with it, can disappear during start-up.
      if (scene_.text && (texts_.empty() || texts_.back() != scene_.text->GetText()) && !scene_.text->GetText().empty())
        texts_.push_back(scene_.text->GetText());
      // Tested after the frame, so at least one frame runs and its text is recorded before success
      // is reported. A condition that is always false turns Pump into a plain wait.
      if (done()) return true;
      std::this_thread::sleep_for(1ms);
    }
    return false;
  }
  bool Logged(std::string_view text, LogLevel level = LogLevel::Log) const {
    for (const auto& t : world_->GetConsole().Texts(level))
      if (t == text) return true;
    return false;
  }
  // Both parts are needed: the log line shows that the game module ran, the empty form handle that
  // the start-up screen has removed itself.
  bool TookOverAndFinished() const { return Logged(kTookOver) && !scene_.form; }
  std::vector<std::string> Errors() const { return world_->GetConsole().Texts(LogLevel::Error); }

  // The demo's options for a run against `url` on this test's folders
  // (every write flushed, so a kill leaves exactly what was received).
  std::vector<std::string> DemoArgs(const std::string& url) const {
    return {"--source-url",
            url,
            "--public-key",
            Net::Ed25519KeyToHex(set_.keys.PublicKey),
            "--writable",
            writable_.string(),
            "--packaged",
            packaged_.string(),
            "--flush-size",
            "0",
            "--quiet",
            "--time-limit",
            "60"};
  }

  // The version and platform folders are fixed here, so tests can name a bundle by its list name
  // alone when they set faults or count requests.
  std::string UrlPath(std::string_view bundle) const { return "/1.0.0/Android/" + std::string(bundle); }
  std::vector<TestSupport::RecordedRequest> RequestsFor(std::string_view bundle) const {
    std::vector<TestSupport::RecordedRequest> out;
    // Filtering keeps the server's own order, so index 0 is the first attempt for the bundle and
    // index 1 its first retry.
    for (auto& r : server_->Requests())
      if (r.path == UrlPath(bundle)) out.push_back(r);
    return out;
  }
  // Copies the server's bundle into the writable folder.
  void Install(const std::string& bundle) {
    fs::create_directories((writable_ / bundle).parent_path());
    fs::copy_file(set_.File(bundle), writable_ / bundle, fs::copy_options::overwrite_existing);
  }
  void ExpectBundlesCurrent() {
    // A bundle finished within the list's save period is written at the
    // latest when the app quits; write it as the quit would.
    if (auto rm = Main::MainEntry::ResourceManager()) rm->FlushVersionFile();
    for (const auto& [name, e] : set_.map) {
      // Bundles outside the first install need not be on disk, so only their list entries are
      // checked, further down.
      if (!e.IsFirstData && name != kHotfix) continue;
      ASSERT_TRUE(fs::exists(writable_ / name)) << name;
      EXPECT_EQ(Md5Hex(writable_ / name), e.MD5) << name;
      // A finished download must leave no work file, since a later start would take one as
      // something to resume.
      EXPECT_FALSE(fs::exists(writable_ / (name + ".temp"))) << name;
    }
    std::string version;
    auto list = Main::LocalAssetsManager::GetResPackVersionList(version);
    ASSERT_TRUE(list);
    EXPECT_EQ(version, set_.listVersion);
    for (const auto& [name, e] : set_.map) {
      const auto* got = list->Find(name);
      ASSERT_NE(got, nullptr) << name;
      // Compared without regard to case, unlike the file digests above:
      // UpdateDeletesStaleAndDownloadsChanged stores one local digest in upper case.
      EXPECT_TRUE(Main::Md5Equals(got->MD5, e.MD5)) << name;
    }
  }

  fs::path root_, writable_, packaged_;
  Sample::ResourceSet set_;
  std::unique_ptr<TestSupport::TestResourceServer> server_;
  std::unique_ptr<Engine::World> world_;
  Main::FirstScene scene_;
  std::vector<std::string> texts_;
};

TEST_F(LauncherE2E, FirstInstallDownloadsLoadsModulesAndHandsOver) {
  // A 0-byte first-install bundle comes through too.
  std::ofstream(set_.File("game/empty.respack"), std::ios::binary);
  // The digest is the MD5 of empty input, which matches the 0-byte file just created.
  set_.map.Set("game/empty.respack",
               {"game/empty.respack", "d41d8cd98f00b204e9800998ecf8427e", 0, /*IsFirstData=*/true, false});
  // The server hands out the list as a file, so the added entry reaches the launcher only if the
  // file is rewritten before start-up fetches it.
  set_.WriteVersionFile();
  Start(Settings());
  // Every launcher callback runs on the engine thread, never on the web
  // layer's transfer thread.
  const auto engineThread = std::this_thread::get_id();
  std::vector<std::thread::id> callbackThreads;
  auto rm = Main::MainEntry::ResourceManager();
  // Both handlers are added before the first Pump, so no frame has yet run in which a call could
  // be missed.
  rm->CheckVersionDownloadUpdate.Add(
      [&](std::shared_ptr<BaseParams>) { callbackThreads.push_back(std::this_thread::get_id()); });
  rm->CheckVersionDownloadComplete.Add([&] { callbackThreads.push_back(std::this_thread::get_id()); });
  // An error also ends the wait, so a failed start-up is reported at once and not after the full
  // 30 seconds.
  ASSERT_TRUE(Pump([&] { return TookOverAndFinished() || !Errors().empty(); })) << "start-up did not finish";
  // The streamed part is evaluated only when the check fails, so front() is not called on an empty
  // vector.
  EXPECT_TRUE(Errors().empty()) << Errors().front();
  ExpectBundlesCurrent();
  for (const auto& [name, e] : set_.map) EXPECT_EQ(RequestsFor(name).size(), 1u) << name;
  EXPECT_EQ(fs::file_size(writable_ / "game/empty.respack"), 0u);
  ASSERT_FALSE(callbackThreads.empty());
  for (const auto& id : callbackThreads) EXPECT_EQ(id, engineThread);
  EXPECT_NE(world_->WebTransferThreadId(), engineThread);

  // Download progress counted the four first-install bundles, then the
  // preload texts, and the form removed itself.
  ASSERT_FALSE(texts_.empty());
  // rfind with position 0 can match only at the start, which makes this a prefix test.
  EXPECT_EQ(texts_.front().rfind("正在下载", 0), 0u) << texts_.front();
  EXPECT_NE(std::find(texts_.begin(), texts_.end(), "正在下载5/5"), texts_.end());
  EXPECT_EQ(texts_.back(), "正在加载资源100%");
  EXPECT_FALSE(world_->FindInScenes<Main::FormCheckVersion>(true));

  // The five supplements before either module; the game module first.
  std::vector<std::string> order;
  for (const auto& r : HotUpdate::HotUpdateRuntime::Record()) order.push_back(r.name);
  // The first five names are the supplements and the last two the modules, which is why both
  // Assembly-Tolvar names occur twice.
  EXPECT_EQ(order, (std::vector<std::string>{"Brennick.Platform.dll", "Brennick.Engine.dll", "Brennick.Launcher.dll",
                                             "Assembly-Tolvar-firstpass.dll", "Assembly-Tolvar.dll",
                                             "Assembly-Tolvar.dll", "Assembly-Tolvar-firstpass.dll"}));
  EXPECT_TRUE(Logged("wexleyLog==Resource==资源有更新, 重新下载, url==game/download/hotfix.respack"));
  EXPECT_TRUE(Logged("wexleyLog==Resource==Assembly-Tolvar.dll加载完毕"));
}

TEST_F(LauncherE2E, UpToDateDownloadsNothingAndLoadsAtOnce) {
  MakeWorld();
  // Up to date means three things agree with the server: the files, the saved list and the saved
  // version. Each is put in place before Start.
  for (const auto& [name, e] : set_.map) Install(name);
  Main::LocalAssetsManager::SaveVersionFile(set_.map);
  Main::LocalAssetsManager::SetResourceVersion(set_.listVersion);
  Start(Settings());
  ASSERT_TRUE(Pump([&] { return TookOverAndFinished() || !Errors().empty(); }));
  EXPECT_TRUE(Errors().empty());
  auto requests = server_->Requests();
  // The one request is for the version list; a second would mean a bundle was fetched without
  // need.
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].path, "/1.0.0/Android/VersionFile.bytes");
  EXPECT_TRUE(Logged("wexleyLog==Resource==可写区版本号和CDN版本号一致 进入预加载流程"));
  EXPECT_TRUE(Logged("wexleyLog==Resource==资源没变化, 不用重新下载, url==game/download/hotfix.respack"));
  // No download text, only the preload ones.
  for (const auto& t : texts_) EXPECT_EQ(t.rfind("正在加载资源", 0), 0u) << t;
}

TEST_F(LauncherE2E, UpdateDeletesStaleAndDownloadsChanged) {
  MakeWorld();
  // The local list covers the cases of the comparison: an entry the server lacks, one with another
  // digest, two that match, and town and music, which are left out and so count as new.
  Main::ResPackMap local;
  for (const char* n : {"game/ui/common.respack", "game/config/tables.respack"}) Install(n);
  Install(kHotfix);
  // Gone from the remote list: deleted, and its entry leaves the list.
  fs::create_directories(writable_ / "game/old");
  std::ofstream(writable_ / "game/old/removed.respack") << "old";
  local.Set("game/old/removed.respack", {"game/old/removed.respack", "00", 3, true, false});
  // Changed: downloaded again.
  std::ofstream(writable_ / "game/ui/common.respack", std::ios::trunc) << "stale";
  local.Set("game/ui/common.respack", {"game/ui/common.respack", "ffff", 5, true, false});
  // The same MD5 in upper case: unchanged.
  auto tables = *set_.map.Find("game/config/tables.respack");
  // Decoding and encoding again changes only the letter case, so the entry still stands for the
  // same digest.
  tables.MD5 = Net::ToHexUpper(Net::FromHex(tables.MD5));
  local.Set(tables.ResPackName, tables);
  local.Set(kHotfix, *set_.map.Find(kHotfix));
  Main::LocalAssetsManager::SaveVersionFile(local);
  // Must differ from the set's list version: with equal versions start-up goes straight to
  // preloading, as the test above shows, and compares no entries.
  Main::LocalAssetsManager::SetResourceVersion("1.0.0");

  Start(Settings());
  ASSERT_TRUE(Pump([&] { return TookOverAndFinished() || !Errors().empty(); }));
  EXPECT_TRUE(Errors().empty());
  EXPECT_FALSE(fs::exists(writable_ / "game/old/removed.respack"));
  EXPECT_EQ(RequestsFor("game/ui/common.respack").size(), 1u);
  EXPECT_EQ(RequestsFor("game/maps/town.respack").size(), 1u);
  EXPECT_EQ(RequestsFor("game/audio/music.respack").size(), 1u);
  EXPECT_TRUE(RequestsFor("game/config/tables.respack").empty());
  EXPECT_TRUE(RequestsFor(kHotfix).empty());
  ExpectBundlesCurrent();
  std::string version;
  auto list = Main::LocalAssetsManager::GetResPackVersionList(version);
  ASSERT_TRUE(list);
  EXPECT_FALSE(list->ContainsKey("game/old/removed.respack"));
  // Equal counts rule out surplus entries, which the lookups in ExpectBundlesCurrent would not
  // notice.
  EXPECT_EQ(list->Count(), set_.map.Count());
}

TEST_F(LauncherE2E, ResumeWithinARunAfterACutBody) {
  const std::string music = "game/audio/music.respack";
  // The body ends after 50000 bytes, so the next attempt has to ask for the rest from offset
  // 50000.
  server_->SetFault(UrlPath(music), TestSupport::FaultPlan::Cut(50000));
  Start(Settings());
  ASSERT_TRUE(Pump([&] { return TookOverAndFinished() || !Errors().empty(); }));
  EXPECT_TRUE(Errors().empty());
  auto reqs = RequestsFor(music);
  ASSERT_GE(reqs.size(), 2u);
  EXPECT_FALSE(reqs[0].Header("Range"));
  EXPECT_EQ(reqs[1].Header("Range").value_or(""), "bytes=50000-");
  // A third request comes only if the second answer is cut as well; by then 2 x 50000 bytes are on
  // disk and the range must start at 100000.
  if (reqs.size() > 2) {
    EXPECT_EQ(reqs[2].Header("Range").value_or(""), "bytes=100000-");
  }
  EXPECT_EQ(Md5Hex(writable_ / music), set_.map.Find(music)->MD5);
  ExpectBundlesCurrent();
}

// Quitting mid-transfer aborts the transfer, joins the transfer thread and
// leaves the work file and its preference for the next start, which
// resumes after the last byte written.
TEST_F(LauncherE2E, QuitMidTransferLeavesTheWorkFileResumable) {
  const std::string music = "game/audio/music.respack";
  constexpr uint64_t kStall = 40000;
  server_->SetFault(UrlPath(music), TestSupport::FaultPlan::Stall(kStall));
  auto s = Settings();
  // Row 4 is the flush size. With 0 each piece goes to the file as it arrives; with 4096 the last
  // part of the 40000 bytes could stay in memory and the wait below would not see the exact
  // length.
  s.Params->GradeParams[4] = {"Download_FlushSize", 0, 0, 0};
  Start(s);
  const fs::path work = writable_ / (music + ".temp");
  std::error_code ec;
  ASSERT_TRUE(Pump([&] { return fs::exists(work, ec) && fs::file_size(work, ec) == kStall; }));
  world_->Quit();
  // A default-constructed id stands for no thread, so this shows that the transfer thread is gone.
  EXPECT_EQ(world_->WebTransferThreadId(), std::thread::id());
  EXPECT_EQ(world_->ActiveWebRequests(), 0u);
  // The length must not change during the quit: a shorter file would lose received data, a longer
  // one would hold bytes the server did not send.
  EXPECT_EQ(fs::file_size(work, ec), kStall);
  world_.reset();

  server_->ClearFaults();
  // Forgetting the first run's requests makes index 0 below the first request of the restarted
  // launcher.
  server_->ClearRequests();
  MakeWorld();
  // The preference is stored under the bundle's list name and has to survive the first world's
  // end, as the file does.
  EXPECT_TRUE(world_->GetPreferences().HasKey(music));
  Start(Settings());
  ASSERT_TRUE(Pump([&] { return TookOverAndFinished() || !Errors().empty(); }));
  EXPECT_TRUE(Errors().empty());
  auto reqs = RequestsFor(music);
  ASSERT_EQ(reqs.size(), 1u);
  EXPECT_EQ(reqs[0].Header("Range").value_or(""), "bytes=" + std::to_string(kStall) + "-");
  ExpectBundlesCurrent();
}

TEST_F(LauncherE2E, RemoteListMissingStopsWithUITipLogOut) {
  // The server is already running but start-up has not begun, so the first request for the list
  // finds nothing.
  fs::remove(set_.listFolder / "VersionFile.bytes");
  Start(Settings());
  ASSERT_TRUE(Pump([&] { return Logged("UITipLogOut", LogLevel::Error); }));
  // A little longer: nothing follows.
  Pump([] { return false; }, 0.3);
  EXPECT_FALSE(Logged("wexleyLog==Resource==OnInitCDNResPackInfo"));
  // The default settings allow no HTTP retry, so the failed request must remain the only one.
  EXPECT_EQ(server_->Requests().size(), 1u);
  EXPECT_TRUE(texts_.empty());
  EXPECT_TRUE(scene_.form);
}

TEST_F(LauncherE2E, StalledRemoteListTimesOutWithUITipLogOut) {
  // Ten bytes arrive and then nothing more, while the connection stays open, so only a time-out
  // can end the request.
  server_->SetFault("/1.0.0/Android/VersionFile.bytes", TestSupport::FaultPlan::Stall(10));
  Start(Settings(/*httpRetry=*/0));
  const auto begin = std::chrono::steady_clock::now();
  ASSERT_TRUE(Pump([&] { return Logged("UITipLogOut", LogLevel::Error); }, 30));
  // The routine's time-out ended the one try (no retries set).
  EXPECT_GE(std::chrono::steady_clock::now() - begin, 4s);
  EXPECT_EQ(server_->Requests().size(), 1u);
  EXPECT_FALSE(Logged("wexleyLog==Resource==OnInitCDNResPackInfo"));
}

#ifdef BRENNICK_DEMO_PATH
// Starts the demo (behind the cross-build emulator when there is one).
pid_t StartDemo(const std::vector<std::string>& args) {
  std::vector<std::string> argv;
  std::string emulator = BRENNICK_EMULATOR;
  // Splits the emulator command at each bar and drops empty pieces. For a||b the pieces are a (0
  // to 1), an empty one at 2, and b (3 to 4); b then becomes 5, past the size of 4, and the loop
  // ends.
  for (size_t b = 0; !emulator.empty() && b <= emulator.size();) {
    size_t e = emulator.find('|', b);
    if (e == std::string::npos) e = emulator.size();
    if (e > b) argv.push_back(emulator.substr(b, e - b));
    b = e + 1;
  }
  argv.push_back(BRENNICK_DEMO_PATH);
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> c;
  // These pointers refer to the strings in argv, so argv must not change from here on. The closing
  // null is required by execvp.
  for (auto& a : argv) c.push_back(a.data());
  c.push_back(nullptr);
  // The argument list is complete before the fork, because in a process with several threads the
  // child must not allocate: another thread may have held the heap's lock at that moment.
  pid_t pid = ::fork();
  if (pid == 0) {
    ::execvp(c[0], c.data());
    ::_exit(127);
  }
  return pid;
}

// Waits for the child by its id; -1 past the deadline.
int WaitExit(pid_t pid, double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    int status = 0;
    // WNOHANG makes this a poll, so the deadline is kept. A child ended by a signal counts as 128,
    // hence only a normal exit with code 0 satisfies the callers.
    if (::waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    std::this_thread::sleep_for(20ms);
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  // The child has been killed and reaped by now, so a run past its deadline leaves no process
  // behind.
  return -1;
}

TEST_F(LauncherE2E, ResumeAfterAKill) {
  const std::string music = "game/audio/music.respack";
  constexpr uint64_t kStall = 60000;
  server_->SetFault(UrlPath(music), TestSupport::FaultPlan::Stall(kStall));
  // The launcher runs in a process of its own, so that SIGKILL ends it without destructors or a
  // final save while this test and its server live on.
  const std::vector<std::string> args = DemoArgs(server_->Url("/"));
  pid_t pid = StartDemo(args);
  ASSERT_GT(pid, 0);
  const fs::path work = writable_ / (music + ".temp");
  const auto end = std::chrono::steady_clock::now() + 60s;
  std::error_code ec;
  // Waits for the exact length: a kill before all 60000 bytes are written would make the expected
  // range below wrong.
  while (std::chrono::steady_clock::now() < end && !(fs::exists(work, ec) && fs::file_size(work, ec) == kStall))
    std::this_thread::sleep_for(20ms);
  ASSERT_EQ(fs::file_size(work, ec), kStall) << "the stalled bundle never reached its work file";
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);

  server_->ClearFaults();
  server_->ClearRequests();
  // The same arguments give the second run the same folders and server, so the work file is all it
  // needs to continue from byte 60000.
  pid = StartDemo(args);
  ASSERT_GT(pid, 0);
  EXPECT_EQ(WaitExit(pid, 90), 0);
  auto reqs = RequestsFor(music);
  ASSERT_FALSE(reqs.empty());
  EXPECT_EQ(reqs[0].Header("Range").value_or(""), "bytes=" + std::to_string(kStall) + "-");
  // The demo's state ended with its process; a world on the same folders lets ExpectBundlesCurrent
  // read the list it left on disk.
  MakeWorld();
  ExpectBundlesCurrent();
}

// Against a stock nginx (when installed): a first install through the demo
// that is killed (SIGKILL) in the middle of a bundle, then resumed by a
// second run, which asks for the rest with "Range: bytes={work file
// length}-" and completes.
TEST_F(LauncherE2E, AgainstNginxFirstInstallAndResumeAfterAKill) {
  if (!TestSupport::NginxServer::Available())
    GTEST_SKIP() << "nginx is not installed (" << TestSupport::NginxServer::kPath
                 << "): install nginx-light (.ci/packages) to run this case";
  const std::string bundle = "game/ui/common.respack";  // the first in remote order
  const uint64_t size = set_.map.Find(bundle)->Size;
  const fs::path work = writable_ / (bundle + ".temp");
  uint64_t killedAt = 0;
  {
    // Slow enough to catch the bundle in the middle.
    TestSupport::NginxServer slow(root_ / "nginx-slow", set_.serverRoot, {.limitRate = "32k", .accessLog = false});
    ASSERT_TRUE(slow.Running()) << "see " << slow.ErrorLog();
    pid_t pid = StartDemo(DemoArgs(slow.Url()));
    ASSERT_GT(pid, 0);
    const auto end = std::chrono::steady_clock::now() + 60s;
    std::error_code ec;
    // At 32k a second, 16384 bytes take about half a second, so the 20 ms polls can catch the
    // bundle between this mark and its end.
    while (std::chrono::steady_clock::now() < end && !(fs::exists(work, ec) && fs::file_size(work, ec) >= 16384))
      std::this_thread::sleep_for(20ms);
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    // Read after the child has been reaped, so the file can no longer grow and the length is the
    // one the second run finds.
    killedAt = fs::file_size(work, ec);
    ASSERT_GE(killedAt, 16384u) << "the bundle never reached its work file";
    // A bundle that was already complete would leave nothing to resume.
    ASSERT_LT(killedAt, size);
  }
  // The slow server ended with its block. This one uses a folder of its own, has no rate limit and
  // writes the access log that the check below reads.
  TestSupport::NginxServer nginx(root_ / "nginx", set_.serverRoot, {.limitRate = "", .accessLog = true});
  ASSERT_TRUE(nginx.Running()) << "see " << nginx.ErrorLog();
  pid_t pid = StartDemo(DemoArgs(nginx.Url()));
  ASSERT_GT(pid, 0);
  EXPECT_EQ(WaitExit(pid, 90), 0);
  // Stopped before the log is read, so no entry can still be added.
  nginx.Stop();
  // For a kill at 20480 bytes the line ends in "bytes=20480-" 206. Status 206 shows that the
  // server sent only the requested rest, where 200 would mean the whole bundle.
  const std::string want = "/1.0.0/Android/" + bundle + " \"bytes=" + std::to_string(killedAt) + "-\" 206";
  const auto log = nginx.AccessLog();
  EXPECT_NE(std::find(log.begin(), log.end(), want), log.end()) << want;
  MakeWorld();
  ExpectBundlesCurrent();
}
#endif

}  // namespace
#endif
