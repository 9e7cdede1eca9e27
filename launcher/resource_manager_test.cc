/*
 * Checks the binary version-list reader and the ordered ResPackMap on hand-built data, then drives
 * complete start-up checks against a local resource server. The VersionCheck fixture keeps the
 * remote, writable and packaged areas under one temporary root. A test fills these areas first and
 * then calls Run, which publishes the remote list, creates the launcher and pumps frames until
 * CheckVersionComplete or a timeout. Results are judged from the server's request log, the event
 * counters, and the files and list left on disk. Engine time comes from a manual clock that steps
 * 1/60 s a frame, so the tests of write timing count frames.
 */
#include "launcher/resource_manager.h"

#include <gtest/gtest.h>

#include "launcher/launcher_settings.h"
#include "launcher/mmo_memory_stream.h"
#include "launcher/version_list_writer.h"
#include "launcher/zlib_helper.h"
#include "platform/core/errors.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "launcher/launcher_settings_file.h"
#include "launcher/local_assets_manager.h"
#include "launcher/main_entry.h"
#include "platform/crypto/digest.h"
#include "platform/crypto/hex.h"
#include "platform/engine/world.h"
#if BRENNICK_HAVE_TEST_SERVER
#include "platform/testsupport/test_resource_server.h"
#endif

namespace {

using namespace Main;

// Callers pass the same name here as the map key. With the defaults an entry is neither
// first-install nor encrypted, so tests name a flag just where it matters.
ResPackInfoEntity Entry(std::string name, std::string md5, uint64_t size, bool first = false, bool enc = false) {
  return ResPackInfoEntity{std::move(name), std::move(md5), size, first, enc};
}

// Wraps hand-built plain bytes in valid zlib data, so that a test reaches the record reader and
// does not stop at inflation.
std::vector<uint8_t> Pack(const std::vector<uint8_t>& plain) { return ZlibHelper::CompressBytes(plain, 6); }

TEST(VersionList, RoundTripKeepsOrderAndFields) {
  ResPackMap map;
  // A size of 2^40 does not fit in 32 bits, so narrowing it anywhere on the way out or back would
  // break the comparison below.
  map.Set("game/download/hotfix.respack", Entry("game/download/hotfix.respack", "abc", 1ull << 40, true, false));
  // The spaces around the MD5 text must survive: trimming applies to the version and not to the
  // fields of an entry.
  map.Set("a.respack", Entry("a.respack", " md5 ", 0, false, true));
  map.Set("中文/包.respack", Entry("中文/包.respack", "", 7, true, true));
  std::string version = "old";
  auto got = ResourceManager::GetResPackVersionList(VersionListWriter::Write("  1.2.3 \t", map), version);
  EXPECT_EQ(version, "1.2.3");
  EXPECT_EQ(got, map);  // names and MD5 texts keep their spaces
}

TEST(VersionList, CountsFlagsAndDuplicates) {
  std::string version = "kept";
  // Count 0 and below: empty, version unchanged.
  for (int32_t count : {0, -5}) {
    // The stream ends right after the count, so the call passes just because nothing is read
    // beyond it; trying to read a version here would hit the end of the data.
    MMO_MemoryStream ms;
    ms.WriteInt(count);
    EXPECT_TRUE(ResourceManager::GetResPackVersionList(Pack(ms.ToArray()), version).Empty());
    EXPECT_EQ(version, "kept");
  }
  // Count 1: a version and no entries.
  {
    MMO_MemoryStream ms;
    // The count includes the version itself, so 1 means no entries and a list of n entries stores
    // n + 1.
    ms.WriteInt(1);
    ms.WriteUTF8String("v1");
    EXPECT_TRUE(ResourceManager::GetResPackVersionList(Pack(ms.ToArray()), version).Empty());
    EXPECT_EQ(version, "v1");
  }
  // A flag byte of 2 is false; a name given twice keeps its first place and
  // its later record.
  MMO_MemoryStream ms;
  // 4 stands for the version plus the three records written by the loop, although the repeated "x"
  // leaves two entries in the map.
  ms.WriteInt(4);
  ms.WriteUTF8String("v2");
  for (auto [name, size, flag] : {std::tuple{"x", 1, 2}, std::tuple{"y", 2, 1}, std::tuple{"x", 3, 1}}) {
    ms.WriteUTF8String(name);
    ms.WriteUTF8String("m");
    ms.WriteULong(static_cast<uint64_t>(size));
    // The first flag byte is IsFirstData and the second IsEncrypt. A byte of 1 reads as true and 2
    // as false, so a plain nonzero test in the reader would fail here.
    ms.WriteByte(static_cast<uint8_t>(flag));
    ms.WriteByte(2);
  }
  auto map = ResourceManager::GetResPackVersionList(Pack(ms.ToArray()), version);
  ASSERT_EQ(map.Count(), 2u);
  EXPECT_EQ(map.begin()->first, "x");
  // The second "x" record replaces the whole first one: size 3 instead of 1, and a first flag of 1
  // instead of 2. Its place ahead of "y" stays that of the first.
  EXPECT_EQ(map.Find("x")->Size, 3u);
  EXPECT_TRUE(map.Find("x")->IsFirstData);
  EXPECT_FALSE(map.Find("x")->IsEncrypt);
  EXPECT_EQ(map.Find("y")->Size, 2u);
}

TEST(VersionList, MalformedListsAreErrorsWithNothingKept) {
  ResPackMap map;
  map.Set("a.respack", Entry("a.respack", "0123", 5, true));
  map.Set("b.respack", Entry("b.respack", "4567", 6));
  // The uncompressed form is needed because the cases below edit single bytes at known offsets and
  // compress afterwards.
  const std::vector<uint8_t> plain = VersionListWriter::WritePlain("1.0", map);
  // Offsets: count 0-3, version 4-8, "a.respack" 9-19, md5 20-25, size 26-33,
  // flags 34-35, then the second record.
  std::vector<std::pair<std::string, std::vector<uint8_t>>> cases;
  // The cuts fall inside each kind of field: the count (2), a string's length (5, 10, 21), its
  // text (7, 15), the size (30), before and between the flags (34, 35), and one byte short of the
  // whole list. Each piece is compressed again, so inflation succeeds and the record reader has to
  // notice the shortage.
  for (size_t cut : {2u, 5u, 7u, 10u, 15u, 21u, 30u, 34u, 35u, static_cast<unsigned>(plain.size() - 1)})
    cases.emplace_back("cut at " + std::to_string(cut), Pack(std::vector<uint8_t>(plain.begin(), plain.begin() + cut)));
  {
    auto big = plain;
    // The count is little-endian, so these four bytes make 0x7FFFFFFF, the largest int32. It stays
    // positive and so does not take the path for a count of 0 or less.
    big[0] = 0xFF;
    big[1] = 0xFF;
    big[2] = 0xFF;
    big[3] = 0x7F;  // a count far beyond the data
    cases.emplace_back("count beyond data", Pack(big));
    auto more = plain;
    // The true count is 3, the version plus two entries; with 4 the reader looks for another
    // record exactly where the data ends.
    more[0] = 4;  // one record more than there is
    cases.emplace_back("count one too many", Pack(more));
    auto longName = plain;
    // Byte 9 belongs to the two-byte length before "a.respack". With 0xFF in it the length is at
    // least 255, while the whole plain list has 63 bytes.
    longName[9] = 0xFF;  // a name length past the end
    cases.emplace_back("string past end", Pack(longName));
  }
  auto packed = Pack(plain);
  auto badZlib = packed;
  badZlib[packed.size() / 2] ^= 0x55;
  cases.emplace_back("bad zlib", badZlib);
  // A zlib stream ends with a four-byte checksum, so dropping three bytes leaves the compressed
  // data whole but its end unverified; this must fail as well.
  cases.emplace_back("cut zlib", std::vector<uint8_t>(packed.begin(), packed.end() - 3));
  cases.emplace_back("not zlib", std::vector<uint8_t>{1, 2, 3, 4, 5});
  // No bytes at all is an error, unlike a well-formed list whose count is 0.
  cases.emplace_back("empty", std::vector<uint8_t>{});

  for (const auto& [what, bytes] : cases) {
    std::string version = "kept";
    EXPECT_THROW(ResourceManager::GetResPackVersionList(bytes, version), Net::FormatError) << what;
    // In cases such as "cut at 10" the version text is complete and readable before the error
    // comes, so the reader must hold it back until the last record is read.
    EXPECT_EQ(version, "kept") << what;
  }

  // Past the inflate cap.
  Net::ScopedSetting<uint64_t> cap(LauncherSettings::VersionListInflateCap, plain.size() - 1);
  // The cap now stands one byte below the 63 bytes this list inflates to. The packed bytes are the
  // intact ones, so the cap alone causes the error.
  std::string version = "kept";
  EXPECT_THROW(ResourceManager::GetResPackVersionList(packed, version), Net::FormatError);
  EXPECT_EQ(version, "kept");
}

TEST(ResPackMap, RemoveKeepsOrderAndIndex) {
  ResPackMap m;
  for (const char* n : {"a", "b", "c", "d"}) m.Set(n, Entry(n, "", 0));
  // Removing from the middle moves "c" and "d" one place forward, so lookups by name must follow
  // the move.
  EXPECT_TRUE(m.Remove("b"));
  EXPECT_FALSE(m.Remove("b"));
  // "c" was at position 2 and is now at 1. A lookup that kept the old position would overwrite
  // "d", which the last two checks would show.
  m.Set("c", Entry("c", "new", 1));
  std::vector<std::string> names;
  for (const auto& [n, e] : m) names.push_back(n);
  EXPECT_EQ(names, (std::vector<std::string>{"a", "c", "d"}));
  EXPECT_EQ(m.Find("c")->MD5, "new");
  EXPECT_EQ(m.Find("d")->ResPackName, "d");
}

// ---- the version check through the test resource server ----
#if BRENNICK_HAVE_TEST_SERVER

namespace fs = std::filesystem;

// Lower-case hex, as recorded in the remote list; the update-plan test sets an upper-case text
// against it.
std::string Md5Of(std::string_view text) { return Net::ToHexLower(Net::Md5(text)); }

// One run of the check: remote files and list on the server, an optional
// writable list and packaged list; CheckVersionComplete ends the run.
class VersionCheck : public ::testing::Test {
 protected:
  VersionCheck() {
    // The process id and this counter together give each fixture its own directory, also when
    // several test processes run at once.
    static int counter = 0;
    root_ = fs::temp_directory_path() / ("brennick_vc_" + std::to_string(::getpid()) + "_" + std::to_string(++counter));
    fs::remove_all(root_);
    fs::create_directories(Remote());
    fs::create_directories(root_ / "w");
    fs::create_directories(root_ / "p");
    server_ = std::make_unique<TestSupport::TestResourceServer>(root_ / "srv");
    Engine::WorldConfig c;
    // Engine time moves by frames and not by the wall clock, so the periods between list writes do
    // not depend on the machine's speed.
    c.clock = std::make_shared<Engine::ManualEngineClock>(1.0 / 60);
    c.writablePath = (root_ / "w").string();
    c.packagedPath = (root_ / "p").string();
    c.echoConsole = false;
    world_ = std::make_unique<Engine::World>(c);
  }
  ~VersionCheck() override {
    // The world goes first, while its server and directories still exist; the files are removed
    // last.
    world_.reset();
    server_->Stop();
    // The error_code overload keeps a failed clean-up from throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  // The server's root followed by version and platform directories. BundleRequests strips the same
  // "/1.0.0/Android/" from request paths, so the two must change together.
  fs::path Remote() const { return root_ / "srv/1.0.0/Android"; }
  // A remote bundle of `text`, recorded in `remote_`.
  void RemoteFile(const std::string& name, const std::string& text, bool first) {
    fs::create_directories((Remote() / name).parent_path());
    std::ofstream(Remote() / name, std::ios::binary) << text;
    // Just the map in memory changes here; Run writes it to the server, so remote files have to be
    // added before Run.
    remote_.Set(name, Entry(name, Md5Of(text), text.size(), first));
  }
  // Places a file without listing it. Tests use this to make the files on disk and the writable
  // list disagree.
  void WritableFile(const std::string& name, const std::string& text) {
    fs::create_directories((root_ / "w" / name).parent_path());
    std::ofstream(root_ / "w" / name, std::ios::binary) << text;
  }
  bool WritableExists(const std::string& name) const { return fs::exists(root_ / "w" / name); }
  // In the packaged area the list's file name carries the extra suffix "ResPack"; without it the
  // check would run as if no packaged list existed.
  void Packaged(const ResPackMap& map, std::string_view version) {
    auto bytes = VersionListWriter::Write(version, map);
    std::ofstream(root_ / "p/VersionFile.bytesResPack", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  // With no version given, just the list is saved and the writable version stays empty, which
  // differs from the remote one and so leads to the full comparison.
  void Writable(const ResPackMap& map, std::optional<std::string> version) {
    LocalAssetsManager::SaveVersionFile(map);
    if (version) LocalAssetsManager::SetResourceVersion(*version);
  }

  // Runs the check to CheckVersionComplete (bounded in time).
  bool Run() {
    auto bytes = VersionListWriter::Write(remoteVersion_, remote_);
    std::ofstream(Remote() / "VersionFile.bytes", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    LauncherSettingsFile s;
    s.Params->GradeParams = Net::Array<GradeParamData>{{"Http_Retry", 0, 0, 0},
                                                       {"Http_RetryInterval", 0, 0, 0},
                                                       {"Download_Retry", 0, 0, 0},
                                                       {"Download_RoutineCount", 2, 2, 2},
                                                       {"Download_FlushSize", 0, 0, 0}};
    s.SourceUrl = server_->Url("/");
    CreateMainEntry(*world_, s);
    rm_ = MainEntry::ResourceManager();
    // The handlers are attached before the first PumpFrame, so events raised while frames run are
    // counted from the start.
    rm_->CheckVersionComplete = [this] { ++completes_; };
    rm_->CheckVersionBeginDownload.Add([this] { ++begins_; });
    rm_->CheckVersionDownloadUpdate.Add([this](std::shared_ptr<BaseParams> p) {
      // Copies the values, because the bag is shared and may change after the event; last_ thus
      // holds the state of the latest update.
      last_ = *p;
      ++updates_;
    });
    rm_->CheckVersionDownloadComplete.Add([this] { ++downloadCompletes_; });
    // The limit uses the real clock: the manual engine clock moves with each frame, however long
    // the server takes to answer.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (completes_ == 0 && std::chrono::steady_clock::now() < end) {
      world_->PumpFrame();
      // Gives the server real time to reply, so that the loop does not race through engine time
      // while a request is pending.
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    // Fails on a timeout (0) and also when the completion callback is raised more than once before
    // the loop ends.
    return completes_ == 1;
  }
  std::vector<std::string> BundleRequests() const {
    std::vector<std::string> out;
    for (const auto& r : server_->Requests())
      if (r.path != "/1.0.0/Android/VersionFile.bytes")
        out.push_back(r.path.substr(std::string("/1.0.0/Android/").size()));
    // Downloads may overlap, so arrival order is not fixed and callers compare sorted names.
    // Repeats are kept, so a bundle fetched twice fails the comparison.
    std::sort(out.begin(), out.end());
    return out;
  }
  // Reads the list and version back from storage and not from rm_, so the tests see what the next
  // start would find.
  std::optional<ResPackMap> WritableList(std::string& version) const {
    return LocalAssetsManager::GetResPackVersionList(version);
  }

  fs::path root_;
  std::unique_ptr<TestSupport::TestResourceServer> server_;
  std::unique_ptr<Engine::World> world_;
  std::shared_ptr<ResourceManager> rm_;
  ResPackMap remote_;
  std::string remoteVersion_ = "2";
  int completes_ = 0, begins_ = 0, updates_ = 0, downloadCompletes_ = 0;
  BaseParams last_;
};

TEST_F(VersionCheck, EqualVersionsCompleteAtOnce) {
  RemoteFile("a", "aaa", true);
  RemoteFile("b", "bbb", false);
  ResPackMap local;
  // The MD5 is wrong on purpose: equal versions end the check before any entry is compared, so
  // neither this nor the dropped "gone" has an effect.
  local.Set("a", Entry("a", "stale", 3, true));
  local.Set("gone", Entry("gone", "x", 1));
  WritableFile("gone", "x");
  Writable(local, "2");
  ASSERT_TRUE(Run());
  EXPECT_EQ(begins_ + updates_ + downloadCompletes_, 0);
  EXPECT_TRUE(BundleRequests().empty());
  EXPECT_TRUE(WritableExists("gone"));
  EXPECT_FALSE(rm_->CheckVersionChangeSingle("a"));  // stale MD5
  EXPECT_FALSE(rm_->CheckVersionChangeSingle("b"));  // not listed locally
  EXPECT_FALSE(rm_->CheckVersionChangeSingle("nope"));
  EXPECT_EQ(rm_->CDNVersion(), "2");
}

TEST_F(VersionCheck, UpdatePlanDeletesDownloadsAndUsesPackagedCopies) {
  RemoteFile("changed", "new", false);
  RemoteFile("case", "same", false);
  RemoteFile("served", "packaged", false);
  RemoteFile("first", "first", true);
  RemoteFile("firstPackaged", "fp", true);
  ResPackMap local, shipped;
  local.Set("changed", Entry("changed", "old", 3));
  // Same digest as the remote entry but in upper case; a case-sensitive comparison would download
  // it again.
  local.Set("case", Entry("case", Net::ToHexUpper(Net::Md5(std::string_view("same"))), 4));
  local.Set("served", Entry("served", "old", 3));
  local.Set("gone", Entry("gone", "x", 1));
  // Relative to the writable directory this name leads to root_/outside, where a file is placed
  // below to show that the deletion is refused.
  local.Set("../outside", Entry("../outside", "x", 1));
  // "case" gets the content "old" although its listed MD5 is that of "same". It is still not
  // requested, so the plan goes by the list and does not hash files.
  for (const char* n : {"changed", "case", "served", "gone"}) WritableFile(n, "old");
  std::ofstream(root_ / "outside") << "keep";
  shipped.Set("served", *remote_.Find("served"));
  shipped.Set("firstPackaged", *remote_.Find("firstPackaged"));
  Packaged(shipped, "1");
  Writable(local, std::nullopt);  // empty writable version: the full comparison runs
  ASSERT_TRUE(Run());
  // "changed" has a new MD5 and "first" is a first-install entry found nowhere locally. "served"
  // and "firstPackaged" match their packaged entries and need no request.
  EXPECT_EQ(BundleRequests(), (std::vector<std::string>{"changed", "first"}));
  EXPECT_FALSE(WritableExists("gone"));
  EXPECT_FALSE(WritableExists("served"));  // the packaged copy serves
  EXPECT_TRUE(WritableExists("case"));
  EXPECT_TRUE(fs::exists(root_ / "outside"));  // a refused name is never deleted
  bool refusedLogged = false;
  for (const auto& t : world_->GetConsole().Texts(Engine::LogLevel::Error))
    refusedLogged |= t == "wexleyLog==Resource==无效资源包=>../outside";
  EXPECT_TRUE(refusedLogged);
  std::string version;
  auto list = WritableList(version);
  ASSERT_TRUE(list);
  EXPECT_EQ(version, "2");
  EXPECT_FALSE(list->ContainsKey("gone"));
  EXPECT_FALSE(list->ContainsKey("served"));
  EXPECT_EQ(list->Find("changed")->MD5, Md5Of("new"));
  EXPECT_TRUE(list->ContainsKey("first"));
  // Its writable entry was removed with the file, so the comparison falls back to the packaged
  // entry, which equals the remote one.
  EXPECT_TRUE(rm_->CheckVersionChangeSingle("served"));  // the packaged entry counts
  EXPECT_TRUE(rm_->CheckVersionChangeSingle("case"));
  EXPECT_EQ(begins_, 1);
  EXPECT_EQ(downloadCompletes_, 1);
  // The bag after the last file.
  EXPECT_EQ(last_.IntParam1, 2);
  EXPECT_EQ(last_.IntParam2, 2);
  // Bytes, not files: "new" has 3 and "first" has 5. The done and total values agree once the last
  // file is in.
  EXPECT_EQ(last_.ULongParam1, 8u);
  EXPECT_EQ(last_.ULongParam2, 8u);
}

TEST_F(VersionCheck, FirstInstallWithAndWithoutPackagedList) {
  // Without a packaged list: every first-install entry, in remote order.
  RemoteFile("x/one", "1111", true);
  RemoteFile("x/two", "22", true);
  // Not a first-install entry, so it is neither fetched nor listed, and the written list ends with
  // two entries out of three remote ones.
  RemoteFile("x/later", "3", false);
  ASSERT_TRUE(Run());
  EXPECT_EQ(BundleRequests(), (std::vector<std::string>{"x/one", "x/two"}));
  // Unlike the sorted request log, this list also proves the order, that of the remote list.
  EXPECT_EQ(rm_->NeedDownloadList(), (std::vector<std::string>{"x/one", "x/two"}));
  EXPECT_EQ(begins_, 1);
  EXPECT_EQ(last_.IntParam1, 2);
  // "1111" and "22" make 6 bytes; "x/later" does not count towards the total.
  EXPECT_EQ(last_.ULongParam2, 6u);
  std::string version;
  auto list = WritableList(version);
  ASSERT_TRUE(list);
  EXPECT_EQ(list->Count(), 2u);
  EXPECT_EQ(version, "2");
}

TEST_F(VersionCheck, FirstInstallFromPackagedList) {
  RemoteFile("p/same", "same", true);
  RemoteFile("p/new", "new", true);
  ResPackMap shipped;
  // Copies the remote entry, so the MD5 texts match and the packaged copy is current.
  shipped.Set("p/same", *remote_.Find("p/same"));
  shipped.Set("p/old", Entry("p/old", "o", 1, true));
  Packaged(shipped, "1");
  ASSERT_TRUE(Run());
  // The writable list starts as the packaged one; "p/old" is gone from the
  // remote list and leaves it, "p/new" is downloaded.
  EXPECT_EQ(BundleRequests(), (std::vector<std::string>{"p/new"}));
  std::string version;
  auto list = WritableList(version);
  ASSERT_TRUE(list);
  EXPECT_EQ(version, "2");
  EXPECT_TRUE(list->ContainsKey("p/same"));
  EXPECT_FALSE(list->ContainsKey("p/old"));
}

TEST_F(VersionCheck, NoFirstInstallEntriesBeginsTwiceAndCompletes) {
  RemoteFile("late", "l", false);
  ASSERT_TRUE(Run());
  // The begin event comes twice in one check even though nothing is fetched, so a listener must
  // cope with a repeat.
  EXPECT_EQ(begins_, 2);
  EXPECT_TRUE(BundleRequests().empty());
  EXPECT_EQ(rm_->LocalAssetsVersion(), "2");
}

TEST_F(VersionCheck, VersionOnlyRemoteListDeletesEveryWritableBundle) {
  ResPackMap local;
  // No remote file is added, so Run publishes a list with a version and no entries, and each local
  // bundle counts as stale. "b/c" covers a bundle in a subdirectory.
  for (const char* n : {"a", "b/c"}) {
    local.Set(n, Entry(n, "m", 1));
    WritableFile(n, "m");
  }
  Writable(local, "1");
  ASSERT_TRUE(Run());
  EXPECT_FALSE(WritableExists("a"));
  EXPECT_FALSE(WritableExists("b/c"));
  std::string version;
  auto list = WritableList(version);
  // The emptied list must still exist as a file: an empty map is a result, while no value would
  // mean no list.
  ASSERT_TRUE(list);
  EXPECT_TRUE(list->Empty());
}

#endif

}  // namespace

namespace {

// Writes of the writable list while many bundles finish: at most one per
// Launcher.ListSaveSeconds of engine time (the manual clock steps 1/60 s a
// frame), the last one before "ResourceVersion", and the list complete.
TEST_F(VersionCheck, ListWritesCoalesceAndPrecedeTheVersion) {
  Net::ScopedSetting<double> period(LauncherSettings::ListSaveSeconds, 0.25);
  // Sizes run from 100 to 159 bytes, so no two bundles share content or MD5.
  for (int i = 0; i < 60; ++i) RemoteFile("b" + std::to_string(i), std::string(100 + i, 'x'), true);
  const int64_t firstFrame = world_->FrameCount();
  ASSERT_TRUE(Run());
  const double seconds = static_cast<double>(world_->FrameCount() - firstFrame) / 60.0;
  EXPECT_GE(rm_->VersionFileWrites(), 1u);
  // For example, 30 frames are 0.5 s, which allows 0.5 / 0.25 + 2 = 4 writes. The extra 2 leave
  // room for a write at the start and for the final flush, which does not wait for the period.
  EXPECT_LE(rm_->VersionFileWrites(), static_cast<uint64_t>(seconds / 0.25) + 2) << seconds << " s";
  EXPECT_FALSE(rm_->VersionFileDirty());
  std::string version;
  auto list = WritableList(version);
  ASSERT_TRUE(list);
  EXPECT_EQ(version, "2");
  EXPECT_EQ(list->Count(), 60u);
}

TEST_F(VersionCheck, ListWritesAtMostOncePerPeriodUnderManyCompletions) {
  Net::ScopedSetting<double> period(LauncherSettings::ListSaveSeconds, 1.0);
  RemoteFile("a", "aaa", true);
  // An empty list with an older version sends Run through the comparison, which downloads "a"; the
  // list then holds one entry before the burst below.
  Writable({}, "1");
  ASSERT_TRUE(Run());
  const uint64_t before = rm_->VersionFileWrites();
  // Many completions inside one period: one write at once at most, the rest
  // wait for the period; a frame past it writes them together.
  for (int i = 0; i < 50; ++i) rm_->SaveVersion(Entry("x" + std::to_string(i), "00", 1));
  // Once a write has happened, the last write is 0 s old and no frame runs in this loop, so the
  // remaining entries have to wait.
  EXPECT_LE(rm_->VersionFileWrites(), before + 1);
  EXPECT_TRUE(rm_->VersionFileDirty());
  const uint64_t inPeriod = rm_->VersionFileWrites();
  for (int f = 0; f < 30; ++f) world_->PumpFrame();  // half a period
  EXPECT_EQ(rm_->VersionFileWrites(), inPeriod);
  // 30 + 40 frames are about 1.17 s, past the 1 s period, so SaveVersionIfDue writes the waiting
  // entries together, once.
  for (int f = 0; f < 40; ++f) world_->PumpFrame();
  EXPECT_EQ(rm_->VersionFileWrites(), inPeriod + 1);
  EXPECT_FALSE(rm_->VersionFileDirty());
  std::string version;
  // "a" from the run and the 50 entries recorded by hand.
  EXPECT_EQ(WritableList(version)->Count(), 51u);
}

// What a crash leaves. Before a pending write: bundles in place that the
// list lacks, the old version; the next start fetches those again (and
// checks their MD5), nothing else. Between the list write and the version:
// a complete list with the old version; the next start fetches nothing.
TEST_F(VersionCheck, ACrashAtEitherPointLeavesAConsistentPair) {
  RemoteFile("a", "aaa", true);
  RemoteFile("b", "bbb", true);
  RemoteFile("c", "ccc", true);
  // Writes "aaa", "bbb" and "ccc", the exact remote contents, so all three bundles are already
  // correct on disk.
  for (const char* n : {"a", "b", "c"}) WritableFile(n, std::string(3, n[0]));
  ResPackMap recorded;
  recorded.Set("a", *remote_.Find("a"));
  Writable(recorded, "1");
  ASSERT_TRUE(Run());
  // "b" and "c" are fetched again despite their correct files, because the list lacks them; a file
  // without an entry does not count as present.
  EXPECT_EQ(BundleRequests(), (std::vector<std::string>{"b", "c"}));
  std::string version;
  EXPECT_EQ(WritableList(version)->Count(), 3u);
  EXPECT_EQ(version, "2");
}

TEST_F(VersionCheck, ACrashAfterTheListWriteFetchesNothing) {
  RemoteFile("a", "aaa", true);
  RemoteFile("b", "bbb", true);
  for (const char* n : {"a", "b"}) WritableFile(n, std::string(3, n[0]));
  // The whole remote map is saved under the old version, the state between the list write and the
  // version write. The comparison runs, finds each entry current and just moves the version to
  // "2".
  Writable(remote_, "1");
  ASSERT_TRUE(Run());
  EXPECT_TRUE(BundleRequests().empty());
  std::string version;
  EXPECT_EQ(WritableList(version)->Count(), 2u);
  EXPECT_EQ(version, "2");
}

// A bundle the plan drops takes its unfinished work file and that file's
// preference with it.
TEST_F(VersionCheck, ADroppedBundleTakesItsWorkFileAndPreference) {
  RemoteFile("kept", "k", false);
  ResPackMap local;
  // Identical to the remote entry, so the plan leaves this bundle alone and the clean-up can be
  // seen to touch just "gone".
  local.Set("kept", *remote_.Find("kept"));
  local.Set("gone", Entry("gone", "00", 5));
  WritableFile("kept", "k");
  WritableFile("gone", "old");
  WritableFile("gone.temp", "ol");
  // The preference is keyed by the bundle's own name, without ".temp". Left behind, it would
  // outlive the work file it belongs to.
  world_->GetPreferences().SetString("gone", "00");
  Writable(local, "1");
  ASSERT_TRUE(Run());
  EXPECT_FALSE(WritableExists("gone"));
  EXPECT_FALSE(WritableExists("gone.temp"));
  EXPECT_FALSE(world_->GetPreferences().HasKey("gone"));
  EXPECT_TRUE(WritableExists("kept"));
}

}  // namespace
