/*
 * Downloads from a local test server into a temporary folder, then checks the files, the requests
 * and the log. The fixture sets up an engine world, the server and the MainEntry services; Bundle
 * puts a file on the server and its entry in the remote list. Run and Frames drive everything by
 * alternating a world frame with the manager's poll. SetFault shapes the server's answers, and the
 * Range headers it received show whether a download resumed or started from the beginning.
 */
#include "launcher/download_manager.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <tuple>

#include "launcher/class_object_pool.h"
#include "launcher/main_entry.h"
#include "launcher/resource_manager.h"
#include "launcher/sys_data_mgr.h"
#include "platform/crypto/digest.h"
#include "platform/crypto/hex.h"
#include "platform/engine/world.h"
#include "platform/settings/setting.h"
#include "platform/testsupport/test_resource_server.h"

namespace {

using namespace Main;
namespace fs = std::filesystem;

// Exposes the remote list, so tests fill it directly.
struct TestResources : ResourceManager {
  void Remote(const ResPackInfoEntity& e) { m_CDNVersionDic.Set(e.ResPackName, e); }
};

// The same length and seed give the same bytes, so a test can rebuild a body, and different seeds
// give a body of equal length with other content.
std::string Bytes(size_t n, uint32_t seed) {
  std::string s(n, '\0');
  uint32_t x = seed * 2654435761u + 1;
  for (auto& c : s) {
    x = x * 1103515245u + 12345u;
    // Takes the top byte, because the low bits of such a generator repeat after very few steps.
    c = static_cast<char>(x >> 24);
  }
  return s;
}

// A missing file reads as empty text, so a comparison with a body fails instead of throwing.
std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const fs::path& p, std::string_view bytes) {
  fs::create_directories(p.parent_path());
  // The temporary stream closes at the end of this statement, so the bytes are in the file before
  // the caller goes on.
  std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

class DownloadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running side by side out of each other's folders.
    root_ = fs::temp_directory_path() / ("brennick_q1_dl_" + std::to_string(::getpid()));
    fs::remove_all(root_);
    // The folders mirror the address RealSourceUrl builds: the default version 1.0.0, then
    // Android.
    fs::create_directories(www_ = root_ / "www" / "1.0.0" / "Android");
    fs::create_directories(local_ = root_ / "w");
    Engine::WorldConfig c;
    // Engine time moves by 1/60 second a frame, so time limits are counted in frames and not in
    // real time.
    c.clock = std::make_shared<Engine::ManualEngineClock>(1.0 / 60.0);
    c.memoryPreferences = true;
    c.echoConsole = false;
    c.writablePath = local_.string();
    c.packagedPath = (root_ / "p").string();
    world_ = std::make_unique<Engine::World>(c);
    server_ = std::make_unique<TestSupport::TestResourceServer>(root_ / "www");
    MainEntry::ClassObjectPool(std::make_shared<ClassObjectPool>());
    auto data = std::make_shared<SysDataMgr>();
    // Must be set before the first download, because RealSourceUrl is computed on its first read
    // and then kept.
    data->CurrChannelConfig()->SourceUrl = server_->Url("/");
    MainEntry::Data(data);
    resources_ = std::make_shared<TestResources>();
    resources_->LocalFilePath(local_.string());
    MainEntry::ResourceManager(resources_);
    download_ = std::make_shared<DownloadManager>();
    // Set directly instead of through Init, so a test knows the values: no retry, two file
    // routines, and a flush size of 1048576 bytes, which no body here reaches.
    download_->Retry(0);
    download_->DownloadRoutineCount(2);
    download_->FlushSize(1 << 20);
    MainEntry::Download(download_);
  }
  void TearDown() override {
    // Goes first, while the world still exists, so that work files are closed and requests ended
    // before the server, the world and the folder go away.
    download_->Dispose();
    server_.reset();
    world_.reset();
    fs::remove_all(root_);
  }

  // A served bundle and its remote entry (MD5 in upper case).
  ResPackInfoEntity Bundle(const std::string& name, const std::string& bytes, bool serve = true) {
    // With serve false only the remote entry is made, and a test can put different bytes on the
    // server under the same name.
    if (serve) WriteFile(www_ / name, bytes);
    ResPackInfoEntity e{name, Net::ToHexUpper(Net::Md5(bytes)), bytes.size(), true, false};
    resources_->Remote(e);
    return e;
  }
  Engine::Preferences& Prefs() { return world_->GetPreferences(); }
  std::string Url(const std::string& name) { return server_->Url("/1.0.0/Android/" + name); }

  // Frames, each followed by the manager's poll, as MainEntry does.
  bool Run(const std::function<bool()>& done, int64_t frames = 3000000) {
    // The condition is checked before each frame and once more at the end, so one that already
    // holds costs no frame. The default of 3000000 frames is 50000 engine seconds, which stays
    // below the fixture's stall limit of 86400.
    for (int64_t i = 0; i < frames; ++i) {
      if (done()) return true;
      world_->PumpFrame();
      download_->OnUpdate();
    }
    return done();
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      world_->PumpFrame();
      download_->OnUpdate();
    }
  }
  std::vector<std::string> Errors() { return world_->GetConsole().Texts(Engine::LogLevel::Error); }
  // One element per request, in the server's order. An empty string is a request without a Range
  // header, which asks for the file from byte 0.
  std::vector<std::string> Ranges() {
    std::vector<std::string> out;
    for (const auto& r : server_->Requests()) out.push_back(r.Header("Range").value_or(""));
    return out;
  }
  // Requests reach the server and the failure shows in the log.
  bool RunUntilFailed() {
    // Searches the whole console, so an earlier failure ends the wait at once; a test that expects
    // several failures must clear the console in between.
    return Run([this] {
      for (const auto& e : Errors())
        if (e.find("下载失败") != std::string::npos) return true;
      return false;
    });
  }

  fs::path root_, www_, local_;
  std::unique_ptr<Engine::World> world_;
  std::unique_ptr<TestSupport::TestResourceServer> server_;
  std::shared_ptr<TestResources> resources_;
  std::shared_ptr<DownloadManager> download_;
  // Frame loops are tight: only the stall test lets the clock decide.
  Net::ScopedSetting<int32_t> stall_{LauncherSettings::DownloadStallSeconds, 86400};
};

TEST_F(DownloadTest, SingleDownloadLandsRecordsAndPools) {
  const std::string body = Bytes(300000, 1);
  auto entry = Bundle("dir/a.bundle", body);
  std::vector<std::string> done;
  std::vector<std::tuple<std::string, uint64_t, float>> progress;
  bool prefDuring = false;
  download_->BeginDownloadSingle(
      "dir/a.bundle",
      [&](const std::string& p, uint64_t n, float f) {
        progress.emplace_back(p, n, f);
        // The preference is gone once the download has finished, so it can only be observed from
        // inside the progress callback.
        prefDuring = prefDuring || Prefs().GetString("dir/a.bundle") == entry.MD5;
      },
      [&](const std::string& p) { done.push_back(p); });
  EXPECT_EQ(download_->SingleRoutineCount(), 1u);
  ASSERT_TRUE(Run([&] { return !done.empty(); }));
  // Gives a second completion or a late request the chance to show up before the checks below.
  Frames(3);
  EXPECT_EQ(done, std::vector<std::string>{"dir/a.bundle"});
  EXPECT_EQ(ReadFile(local_ / "dir/a.bundle"), body);
  EXPECT_FALSE(fs::exists(local_ / "dir/a.bundle.temp"));
  EXPECT_TRUE(prefDuring);
  EXPECT_FALSE(Prefs().HasKey("dir/a.bundle"));
  ASSERT_TRUE(resources_->LocalAssetsVersionDic());
  ASSERT_NE(resources_->LocalAssetsVersionDic()->Find("dir/a.bundle"), nullptr);
  EXPECT_EQ(*resources_->LocalAssetsVersionDic()->Find("dir/a.bundle"), entry);
  EXPECT_NE(ReadFile(local_ / "VersionFile.bytes").find("dir/a.bundle"), std::string::npos);
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(std::get<1>(progress.back()), body.size());
  EXPECT_FLOAT_EQ(std::get<2>(progress.back()), 1.0f);
  // The reported byte count may repeat from one call to the next but must not fall.
  for (size_t i = 1; i < progress.size(); ++i) EXPECT_GE(std::get<1>(progress[i]), std::get<1>(progress[i - 1]));
  EXPECT_EQ(Ranges(), std::vector<std::string>{""});
  EXPECT_EQ(download_->SingleRoutineCount(), 0u);
  // The finished routine left the manager's list and was returned to the pool.
  EXPECT_EQ(MainEntry::ClassObjectPool()->PooledCount<DownloadRoutine>(), 1u);
  EXPECT_TRUE(Errors().empty());
}

TEST_F(DownloadTest, UnknownOrHostileNamesAreRefused) {
  Bundle("ok.bundle", "x");
  for (std::string name : {"missing.bundle", "../escape.bundle", "/abs.bundle", "a/../../b"}) {
    ResPackInfoEntity e{name, "00", 1, true, false};
    // The other three names do get a remote entry, so their refusal must come from the path itself
    // and not from a failed lookup.
    if (name != "missing.bundle") resources_->Remote(e);
    world_->GetConsole().Clear();
    bool completed = false;
    download_->BeginDownloadSingle(name, nullptr, [&](const std::string&) { completed = true; });
    // Checked before any frame runs: the refusal is logged inside the call.
    EXPECT_EQ(Errors(), std::vector<std::string>{"wexleyLog==Resource==无效资源包=>" + name});
    EXPECT_EQ(download_->SingleRoutineCount(), 0u);
    Frames(5);
    EXPECT_FALSE(completed);
  }
  // A multi-download of such names only completes at once, with no routine left.
  int completions = 0;
  std::vector<std::tuple<int32_t, int32_t, uint64_t, uint64_t>> progress;
  download_->BeginDownloadMulit(
      {"missing.bundle", "../escape.bundle"},
      [&](int32_t a, int32_t b, uint64_t c, uint64_t d) { progress.emplace_back(a, b, c, d); }, [&] { ++completions; });
  // No frame has run yet, so the completion was called before BeginDownloadMulit returned.
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(download_->MulitRoutineCount(), 0u);
  download_->BeginDownloadMulit({}, nullptr, [&] { ++completions; });
  EXPECT_EQ(completions, 2);
  EXPECT_TRUE(progress.empty());
  EXPECT_TRUE(server_->Requests().empty());
  // The writable folder is root_/w, so a path starting with ../ would have put its work file here.
  EXPECT_FALSE(fs::exists(root_ / "escape.bundle.temp"));
}

TEST_F(DownloadTest, CutBodyResumesFromTheWorkFileLength) {
  const std::string body = Bytes(200000, 2);
  Bundle("c.bundle", body);
  server_->SetFault("/1.0.0/Android/c.bundle", TestSupport::FaultPlan::Cut(70000));
  // Every answer is cut after 70000 body bytes: two resumes finish it.
  download_->Retry(2);
  int done = 0;
  download_->BeginDownloadSingle("c.bundle", nullptr, [&](const std::string&) { ++done; });
  ASSERT_TRUE(Run([&] { return done == 1; }));
  // Each Range starts at the length already on disk. The 200000 bytes arrive as 70000, 70000 and
  // 60000, and the last part is short enough to escape the cut.
  EXPECT_EQ(Ranges(), (std::vector<std::string>{"", "bytes=70000-", "bytes=140000-"}));
  EXPECT_EQ(ReadFile(local_ / "c.bundle"), body);
  bool retryLogged = false;
  for (const auto& l : world_->GetConsole().Lines())
    retryLogged = retryLogged || l.text == "wexleyLog==Resource==下载文件URL " + Url("c.bundle") +
                                               " 出错, 正在进行重试, 当前重试次数1";
  EXPECT_TRUE(retryLogged);
}

// A work file left by an earlier run, with or without its preference.
TEST_F(DownloadTest, WorkFileFromAnEarlierRun) {
  const std::string body = Bytes(50000, 3);
  struct Case {
    const char* name;
    size_t workLength;
    std::string pref;  // "" : none
    bool corrupt;      // work file bytes differ from the bundle
    // The Range headers expected, in order. An empty list means no request at all, while a single
    // empty string means one request from byte 0.
    std::vector<std::string> ranges;
  };
  const std::string upper = Net::ToHexUpper(Net::Md5(body)), lower = Net::ToHexLower(Net::Md5(body));
  const Case cases[] = {
      {"resume.bundle", 12345, lower, false, {"bytes=12345-"}},  // MD5 compared ignoring case
      {"nopref.bundle", 12345, "", false, {""}},
      {"otherpref.bundle", 12345, "0123456789abcdef0123456789abcdef", false, {""}},
      {"complete.bundle", 50000, upper, false, {}},      // finishes without a request
      {"completebad.bundle", 50000, upper, true, {""}},  // right length, wrong bytes
      {"toolong.bundle", 50001, upper, true, {""}},
  };
  for (const auto& c : cases) {
    server_->ClearRequests();
    Bundle(c.name, body);
    // Corrupt bytes come from another seed but have the length asked for. The 50001-byte case
    // needs this, since substr could return no more than the 50000 bytes of the body.
    std::string work = c.corrupt ? Bytes(c.workLength, 99) : body.substr(0, c.workLength);
    WriteFile(local_ / (std::string(c.name) + ".temp"), work);
    WriteFile(local_ / c.name, "old final file");
    // The nopref and otherpref work files hold correct bytes and still start from 0: a work file
    // is resumed only when the stored MD5 matches the remote entry's.
    if (!c.pref.empty()) Prefs().SetString(c.name, c.pref);
    bool prefSet = false;
    int done = 0;
    download_->BeginDownloadSingle(
        c.name, [&](const std::string&, uint64_t, float) { prefSet = prefSet || Prefs().HasKey(c.name); },
        [&](const std::string&) { ++done; });
    // No frame has run yet, so the old file is removed by the start of the download and not by its
    // end.
    EXPECT_FALSE(fs::exists(local_ / c.name)) << c.name;  // the old final file goes at once
    ASSERT_TRUE(Run([&] { return done == 1; })) << c.name;
    EXPECT_EQ(Ranges(), c.ranges) << c.name;
    EXPECT_EQ(ReadFile(local_ / c.name), body) << c.name;
    EXPECT_FALSE(Prefs().HasKey(c.name)) << c.name;
    EXPECT_NE(resources_->LocalAssetsVersionDic()->Find(c.name), nullptr) << c.name;
    // The case that makes no request is left out, as nothing is asserted about its progress calls.
    if (!c.ranges.empty()) {
      EXPECT_TRUE(prefSet) << c.name;
    }
  }
  EXPECT_TRUE(Errors().empty());
}

TEST_F(DownloadTest, RetriesFollowTheRetryCount) {
  struct Case {
    // failures is the number of requests answered with status 500 before the server serves the
    // file normally.
    int32_t retry, failures;
    bool completes;
  } cases[] = {{0, 1, false}, {2, 2, true}, {2, 3, false}};
  int index = 0;
  for (const auto& c : cases) {
    // A fresh name for each case keeps work files and preferences of one case out of the next.
    const std::string name = "r" + std::to_string(index++) + ".bundle";
    Bundle(name, Bytes(20000, 4));
    server_->ClearRequests();
    world_->GetConsole().Clear();
    server_->SetFault("/1.0.0/Android/" + name, TestSupport::FaultPlan::Status(500, c.failures));
    download_->Retry(c.retry);
    int done = 0;
    download_->BeginDownloadSingle(name, nullptr, [&](const std::string&) { ++done; });
    if (c.completes) {
      ASSERT_TRUE(Run([&] { return done == 1; })) << name;
    } else {
      ASSERT_TRUE(RunUntilFailed()) << name;
      Frames(5);
      EXPECT_EQ(done, 0) << name;
      // The list holds the final failure alone, so the retries before it are not logged as errors.
      EXPECT_EQ(Errors(), std::vector<std::string>{"wexleyLog==Resource==下载失败, URL " + Url(name) +
                                                   " Error= HTTP/1.1 500 Internal Server Error"});
      // The error page never reaches the work file.
      EXPECT_EQ(fs::file_size(local_ / (name + ".temp")), 0u) << name;
      EXPECT_FALSE(fs::exists(local_ / name));
      EXPECT_TRUE(!resources_->LocalAssetsVersionDic() || !resources_->LocalAssetsVersionDic()->ContainsKey(name));
    }
    // One first try plus a retry for each failure, up to the retry count: the cases give 0 + 1 =
    // 1, 2 + 1 = 3 and 2 + 1 = 3 requests.
    EXPECT_EQ(server_->Requests().size(), static_cast<size_t>(std::min(c.retry, c.failures) + 1)) << name;
    server_->ClearFaults();
    // Drops what the case left in the manager, so the next one starts with empty lists.
    download_->Dispose();
  }
}

TEST_F(DownloadTest, WrongBodyIsRetriedFreshAndNeverRecorded) {
  // The remote entry describes other bytes than the server has.
  auto entry = Bundle("wrong.bundle", Bytes(30000, 5), false);
  // Same length as the entry states but from another seed, so the size cannot reveal the
  // difference and only the MD5 can.
  WriteFile(www_ / "wrong.bundle", Bytes(30000, 6));
  download_->Retry(1);
  int done = 0;
  download_->BeginDownloadSingle("wrong.bundle", nullptr, [&](const std::string&) { ++done; });
  ASSERT_TRUE(RunUntilFailed());
  // The second request has no Range either: a complete body with the wrong MD5 is thrown away, not
  // resumed.
  EXPECT_EQ(Ranges(), (std::vector<std::string>{"", ""}));
  EXPECT_EQ(done, 0);
  EXPECT_FALSE(fs::exists(local_ / "wrong.bundle"));
  EXPECT_FALSE(fs::exists(local_ / "wrong.bundle.temp"));
  EXPECT_FALSE(Prefs().HasKey("wrong.bundle"));
  // The local version list was not even created, so the failed bundle left no record.
  EXPECT_EQ(resources_->LocalAssetsVersionDic(), std::nullopt);
}

TEST_F(DownloadTest, RangeRefusedOrIgnored) {
  // 416: the work file already holds what the server has; the retry starts
  // fresh (and here the body is short of the entry, so it fails for good).
  const std::string full = Bytes(1500, 7);
  Bundle("short.bundle", full, false);
  // The server has only the first 1000 of the 1500 bytes the entry describes, and the work file
  // holds the same 1000. A resume therefore asks for bytes from 1000 on, just past the end of the
  // served file.
  WriteFile(www_ / "short.bundle", full.substr(0, 1000));
  WriteFile(local_ / "short.bundle.temp", full.substr(0, 1000));
  // The stored MD5 matches the entry's, which is what makes the download resume instead of
  // starting over.
  Prefs().SetString("short.bundle", Net::ToHexLower(Net::Md5(full)));
  download_->Retry(1);
  download_->BeginDownloadSingle("short.bundle");
  ASSERT_TRUE(RunUntilFailed());
  EXPECT_EQ(Ranges(), (std::vector<std::string>{"bytes=1000-", ""}));
  EXPECT_FALSE(fs::exists(local_ / "short.bundle.temp"));
  EXPECT_FALSE(Prefs().HasKey("short.bundle"));

  // A server that answers the range with the whole file: written from the start.
  server_->ClearRequests();
  const std::string body = Bytes(40000, 8);
  Bundle("whole.bundle", body);
  server_->SetFault("/1.0.0/Android/whole.bundle", TestSupport::FaultPlan::IgnoreRange());
  WriteFile(local_ / "whole.bundle.temp", body.substr(0, 9000));
  Prefs().SetString("whole.bundle", Net::ToHexUpper(Net::Md5(body)));
  int done = 0;
  download_->BeginDownloadSingle("whole.bundle", nullptr, [&](const std::string&) { ++done; });
  ASSERT_TRUE(Run([&] { return done == 1; }));
  // One request is enough. The full answer overwrites the 9000 bytes already there; appending it
  // would have given a file of 49000 bytes.
  EXPECT_EQ(Ranges(), std::vector<std::string>{"bytes=9000-"});
  EXPECT_EQ(ReadFile(local_ / "whole.bundle"), body);
}

TEST_F(DownloadTest, MultiDownloadSpreadsOverRoutinesWithBoundedProgress) {
  std::vector<std::string> names;
  std::vector<std::string> bodies;
  uint64_t total = 0;
  for (int i = 0; i < 5; ++i) {
    names.push_back("m/" + std::to_string(i) + ".bundle");
    // The sizes are 60000, 67000, 74000, 81000 and 88000, so total becomes 370000, and no two
    // files can be mistaken for each other.
    bodies.push_back(Bytes(60000 + i * 7000, 10 + i));
    Bundle(names.back(), bodies.back());
    total += bodies.back().size();
  }
  auto list = names;
  // Placed in the middle of the list, to show that an unknown name is passed over and is not
  // counted among the files needed.
  list.insert(list.begin() + 2, "unknown.bundle");
  // First run: the first two bundles stall, so both routines are held busy.
  for (int i = 0; i < 2; ++i) server_->SetFault("/1.0.0/Android/" + names[i], TestSupport::FaultPlan::Stall(10000));
  uint64_t bytes = 0;
  int completions = 0;
  download_->BeginDownloadMulit(
      list, [&](int32_t, int32_t, uint64_t c, uint64_t) { bytes = c; }, [&] { ++completions; });
  EXPECT_EQ(download_->MulitRoutineCount(), 1u);
  // Each stalled answer stops after 10000 bytes, so 20000 is reached only when both routines are
  // stuck.
  ASSERT_TRUE(Run([&] { return bytes == 20000; }));
  Frames(20);
  // Three bundles are still waiting, but with a routine count of 2 the extra frames must not start
  // a third request.
  EXPECT_EQ(server_->Requests().size(), 2u);
  EXPECT_EQ(server_->ActiveRequests(), 2);
  EXPECT_EQ(server_->PeakActiveRequests(), 2);
  // Both file routines are still at work, so neither is in the pool.
  EXPECT_EQ(MainEntry::ClassObjectPool()->PooledCount<DownloadRoutine>(), 0u);
  download_->Dispose();
  EXPECT_EQ(download_->MulitRoutineCount(), 0u);
  EXPECT_EQ(completions, 0);

  // Next start: the two resume, each routine takes the next path when done.
  server_->ClearFaults();
  server_->ClearRequests();
  world_->GetConsole().Clear();
  std::vector<std::tuple<int32_t, int32_t, uint64_t, uint64_t>> progress;
  // Compared with the final number of progress calls, this shows that none came after the
  // completion.
  size_t progressAtCompletion = 0;
  download_->BeginDownloadMulit(
      list, [&](int32_t a, int32_t b, uint64_t c, uint64_t d) { progress.emplace_back(a, b, c, d); },
      [&] {
        ++completions;
        progressAtCompletion = progress.size();
      });
  ASSERT_TRUE(Run([&] { return completions == 1; }));
  Frames(3);
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(download_->MulitRoutineCount(), 0u);
  // Two routines did the work and went back to the pool.
  EXPECT_EQ(MainEntry::ClassObjectPool()->PooledCount<DownloadRoutine>(), 2u);
  EXPECT_EQ(MainEntry::ClassObjectPool()->PooledCount<DownloadMulitRoutine>(), 1u);
  std::vector<std::string> ranges = Ranges();
  // One request for each known bundle; the unknown name never reaches the server.
  ASSERT_EQ(ranges.size(), 5u);
  // The two stalled bundles come first in the list, so the first two requests pick them up at the
  // 10000 bytes that Dispose left on disk.
  EXPECT_EQ(std::vector<std::string>(ranges.begin(), ranges.begin() + 2),
            (std::vector<std::string>{"bytes=10000-", "bytes=10000-"}));
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progressAtCompletion, progress.size());
  EXPECT_EQ(progress.back(), std::make_tuple(5, 5, total, total));
  int32_t lastDone = 0;
  for (const auto& [a, b, c, d] : progress) {
    EXPECT_EQ(b, 5);
    EXPECT_EQ(d, total);
    EXPECT_LE(c, total);
    EXPECT_GE(a, lastDone);
    // The files-done count rises by at most one between calls, so no finished file goes
    // unreported.
    EXPECT_LE(a, lastDone + 1);
    lastDone = a;
  }
  for (int i = 0; i < 5; ++i) EXPECT_EQ(ReadFile(local_ / names[i]), bodies[i]) << i;
  // The console was cleared before the second start, so this is the one line logged by that start.
  EXPECT_EQ(Errors(), std::vector<std::string>{"wexleyLog==Resource==无效资源包=>unknown.bundle"});
}

TEST_F(DownloadTest, DisposeMidDownloadKeepsTheWorkFileForTheNextStart) {
  // Runs once with a flush after each write and once with a flush size the 3000 received bytes
  // never reach.
  for (int32_t flush : {0, 1 << 20}) {
    const std::string name = "d" + std::to_string(flush) + ".bundle";
    const std::string body = Bytes(50000, 20);
    Bundle(name, body);
    server_->ClearRequests();
    server_->SetFault("/1.0.0/Android/" + name, TestSupport::FaultPlan::Stall(3000));
    download_->FlushSize(flush);
    uint64_t received = 0;
    download_->BeginDownloadSingle(name, [&](const std::string&, uint64_t n, float) { received = n; });
    ASSERT_TRUE(Run([&] { return received == 3000; }));
    const fs::path work = local_ / (name + ".temp");
    // Flushed after every write with 0; still in the stream's buffer otherwise.
    EXPECT_EQ(fs::file_size(work), flush == 0 ? 3000u : 0u) << flush;
    download_->Dispose();
    EXPECT_EQ(download_->SingleRoutineCount(), 0u);
    EXPECT_EQ(world_->ActiveWebRequests(), 0u);
    // Both flush sizes end with the same file, because closing it writes out whatever was still
    // buffered.
    EXPECT_EQ(fs::file_size(work), 3000u) << flush;
    // The next start resumes.
    server_->ClearFaults();
    int done = 0;
    download_->BeginDownloadSingle(name, nullptr, [&](const std::string&) { ++done; });
    ASSERT_TRUE(Run([&] { return done == 1; }));
    // Requests were cleared before the first start only, so both starts appear: one from byte 0,
    // then one from byte 3000.
    EXPECT_EQ(Ranges(), (std::vector<std::string>{"", "bytes=3000-"}));
    EXPECT_EQ(ReadFile(local_ / name), body);
  }
}

TEST_F(DownloadTest, StalledDownloadFailsAfterTheStallTime) {
  Bundle("s.bundle", Bytes(20000, 30));
  server_->SetFault("/1.0.0/Android/s.bundle", TestSupport::FaultPlan::Stall(1000));
  uint64_t received = 0;
  download_->BeginDownloadSingle("s.bundle", [&](const std::string&, uint64_t n, float) { received = n; });
  // The fixture's long stall limit still applies here, so this wait cannot itself end in a stall
  // failure.
  ASSERT_TRUE(Run([&] { return received == 1000; }));
  // From the last byte: 2 engine seconds are 120 frames of the manual clock.
  Net::ScopedSetting<int32_t> stall(LauncherSettings::DownloadStallSeconds, 2);
  // 110 frames are about 1.8 engine seconds, still short of the limit, so no failure may be logged
  // yet.
  Frames(110);
  EXPECT_TRUE(Errors().empty());
  // Retry is 0 from SetUp, so the first stall is final and is logged as the failure.
  ASSERT_TRUE(RunUntilFailed());
  EXPECT_EQ(Errors(), std::vector<std::string>{"wexleyLog==Resource==下载失败, URL " + Url("s.bundle") +
                                               " Error= No data received for 2 seconds."});
  // The server would keep the stalled answer open, so the request has to be ended on this side.
  EXPECT_EQ(world_->ActiveWebRequests(), 0u);
  // The work file and its preference stay for a later resume.
  EXPECT_EQ(fs::file_size(local_ / "s.bundle.temp"), 1000u);
  EXPECT_TRUE(Prefs().HasKey("s.bundle"));
}

}  // namespace
