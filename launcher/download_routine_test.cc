// ctest-labels: concurrency
#include "launcher/download_routine.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "launcher/class_object_pool.h"
#include "launcher/download_manager.h"
#include "launcher/main_entry.h"
#include "launcher/resource_manager.h"
#include "launcher/sys_data_mgr.h"
#include "platform/crypto/digest.h"
#include "platform/crypto/hex.h"
#include "platform/engine/world.h"

namespace {

using namespace Main;
namespace fs = std::filesystem;

struct TestResources : ResourceManager {
  void Remote(const ResPackInfoEntity& e) { m_CDNVersionDic.Set(e.ResPackName, e); }
};

// Keeps the requests; the test answers them between frames.
class HeldTransport : public Engine::WebTransport {
 public:
  void Begin(std::shared_ptr<Engine::WebRequest> request) override { requests.push_back(std::move(request)); }
  void Pump() override {}
  std::vector<std::shared_ptr<Engine::WebRequest>> requests;
};

void Append(Engine::WebRequest& r, std::string_view bytes) {
  r.AppendData(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class DownloadRoutineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("brennick_q1_dr_" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_);
    Engine::WorldConfig c;
    c.clock = std::make_shared<Engine::ManualEngineClock>(1.0 / 60.0);
    c.memoryPreferences = true;
    c.echoConsole = false;
    c.writablePath = root_.string();
    c.packagedPath = root_.string();
    world_ = std::make_unique<Engine::World>(c);
    Engine::SetWebTransport(transport_);
    MainEntry::ClassObjectPool(std::make_shared<ClassObjectPool>());
    auto data = std::make_shared<SysDataMgr>();
    data->CurrChannelConfig()->SourceUrl = "http://cdn.test/";
    MainEntry::Data(data);
    resources_ = std::make_shared<TestResources>();
    resources_->LocalFilePath(root_.string());
    MainEntry::ResourceManager(resources_);
    download_ = std::make_shared<DownloadManager>();
    download_->Retry(1);
    download_->DownloadRoutineCount(1);
    MainEntry::Download(download_);
  }
  void TearDown() override {
    download_->Dispose();
    Engine::SetWebTransport(nullptr);
    world_.reset();
    fs::remove_all(root_);
  }
  ResPackInfoEntity Entry(const std::string& name, std::string_view body) {
    ResPackInfoEntity e{name, Net::ToHexLower(Net::Md5(body)), body.size(), false, false};
    resources_->Remote(e);
    return e;
  }
  void Frame() {
    world_->PumpFrame();
    download_->OnUpdate();
  }
  Engine::WebRequest& Last() { return *transport_->requests.back(); }

  fs::path root_;
  std::unique_ptr<Engine::World> world_;
  std::shared_ptr<HeldTransport> transport_ = std::make_shared<HeldTransport>();
  std::shared_ptr<TestResources> resources_;
  std::shared_ptr<DownloadManager> download_;
};

TEST_F(DownloadRoutineTest, WithoutAUsableContentLengthBytesAreStillReported) {
  const std::optional<std::string> headers[] = {std::nullopt, "12abc", "-5", "", "5"};
  for (const auto& header : headers) {
    transport_->requests.clear();
    Entry("a.bundle", "hello");
    std::vector<std::pair<uint64_t, float>> progress;
    int done = 0;
    download_->BeginDownloadSingle(
        "a.bundle", [&](const std::string&, uint64_t n, float f) { progress.emplace_back(n, f); },
        [&](const std::string&) { ++done; });
    ASSERT_EQ(transport_->requests.size(), 1u);
    EXPECT_EQ(Last().Url(), "http://cdn.test/1.0.0/Android/a.bundle");
    Last().SetResponseCode(200);
    if (header) Last().SetResponseHeader("Content-Length", *header);
    Append(Last(), "hel");
    Frame();
    Append(Last(), "lo");
    Last().Complete(Engine::WebResult::Success, 200, "");
    Frame();
    ASSERT_EQ(done, 1);
    const float f = header == "5" ? 1.0f : 0.0f;
    const float first = header == "5" ? 0.6f : 0.0f;
    EXPECT_EQ(progress, (std::vector<std::pair<uint64_t, float>>{{3, first}, {5, f}})) << header.value_or("none");
    EXPECT_EQ(ReadFile(root_ / "a.bundle"), "hello");
  }
}

TEST_F(DownloadRoutineTest, ErrorBodyNeverReachesTheWorkFile) {
  Entry("e.bundle", "payload");
  int done = 0;
  download_->BeginDownloadSingle("e.bundle", nullptr, [&](const std::string&) { ++done; });
  // A 404 page that arrives over two frames.
  Last().SetResponseCode(404);
  Append(Last(), "Not ");
  Frame();
  Append(Last(), "Found");
  Frame();
  EXPECT_EQ(fs::file_size(root_ / "e.bundle.temp"), 0u);
  Last().Complete(Engine::WebResult::ProtocolError, 404, "HTTP/1.1 404 Not Found");
  Frame();
  // The retry resumes from the empty work file.
  ASSERT_EQ(transport_->requests.size(), 2u);
  ASSERT_EQ(Last().RequestHeaders().size(), 1u);
  EXPECT_EQ(Last().RequestHeaders()[0], (std::pair<std::string, std::string>{"Range", "bytes=0-"}));
  Last().SetResponseCode(206);
  Append(Last(), "payload");
  Last().Complete(Engine::WebResult::Success, 206, "");
  Frame();
  EXPECT_EQ(done, 1);
  EXPECT_EQ(ReadFile(root_ / "e.bundle"), "payload");
}

TEST_F(DownloadRoutineTest, CompletionMayRestartTheSameRoutine) {
  auto a = Entry("a.bundle", "first");
  auto b = Entry("b.bundle", "second");
  auto routine = MainEntry::ClassObjectPool()->Dequeue<DownloadRoutine>();
  std::vector<std::string> done;
  routine->BeginDownload("a.bundle", a, nullptr, [&](const std::string& path, std::shared_ptr<DownloadRoutine> r) {
    done.push_back(path);
    r->BeginDownload("b.bundle", b, nullptr, [&](const std::string& p, std::shared_ptr<DownloadRoutine> r2) {
      done.push_back(p);
      MainEntry::ClassObjectPool()->Enqueue(std::move(r2));
    });
  });
  for (std::string_view body : {"first", "second"}) {
    Last().SetResponseCode(200);
    Append(Last(), body);
    Last().Complete(Engine::WebResult::Success, 200, "");
    world_->PumpFrame();
    routine->OnUpdate();
  }
  EXPECT_EQ(done, (std::vector<std::string>{"a.bundle", "b.bundle"}));
  EXPECT_EQ(ReadFile(root_ / "a.bundle"), "first");
  EXPECT_EQ(ReadFile(root_ / "b.bundle"), "second");
  EXPECT_FALSE(routine->IsDownloading());
  EXPECT_EQ(MainEntry::ClassObjectPool()->Dequeue<DownloadRoutine>(), routine);
}

// A body that arrives in many small pieces over many frames is streamed to
// the work file: the exact bytes, checked by the incremental MD5, with no
// copy of the body kept in the request.
TEST_F(DownloadRoutineTest, ManySmallPiecesOverManyFramesGiveTheExactFile) {
  std::string body;
  for (int i = 0; i < 50000; ++i) body.push_back(static_cast<char>('a' + (i * 31 + i / 97) % 26));
  Entry("big.bundle", body);
  download_->FlushSize(4096);
  int done = 0;
  download_->BeginDownloadSingle("big.bundle", nullptr, [&](const std::string&) { ++done; });
  ASSERT_TRUE(Last().StreamsResponse());
  Last().SetResponseCode(200);
  for (size_t at = 0; at < body.size(); at += 997) {
    Append(Last(), std::string_view(body).substr(at, 997));
    Frame();
    EXPECT_TRUE(Last().Data().empty());
  }
  Last().Complete(Engine::WebResult::Success, 200, "");
  Frame();
  ASSERT_EQ(done, 1);
  EXPECT_EQ(ReadFile(root_ / "big.bundle"), body);
}

// A resume seeds the MD5 from the bytes already in the work file: a right
// prefix completes, a wrong one is caught before the rename (the work file
// goes and the retry starts afresh). A 200 answer to the range rewrites the
// file from 0 and the digest with it; a 416 deletes the work file and the
// retry starts afresh.
TEST_F(DownloadRoutineTest, ResumedDigestCoversTheWorkFileAndRestartsWithIt) {
  struct Case {
    std::string name;
    std::string prefix;  // in the work file, with a matching preference
    int status;          // of the answer to the range request
    std::string answer;  // its body
    bool firstTryLands;  // the first try gives the right file
  };
  const std::string body = "0123456789abcdef";
  const std::vector<Case> cases = {
      {"right prefix", "012345", 206, "6789abcdef", true},
      {"wrong prefix", "XXXXXX", 206, "6789abcdef", false},
      {"200 rewrites", "XXXXXX", 200, body, true},
      {"416 restarts", "XXXXXX", 416, "", false},
  };
  for (const auto& c : cases) {
    transport_->requests.clear();
    const std::string name = "r" + std::to_string(&c - cases.data()) + ".bundle";
    auto e = Entry(name, body);
    std::ofstream(root_ / (name + ".temp"), std::ios::binary) << c.prefix;
    world_->GetPreferences().SetString(name, e.MD5);
    int done = 0;
    download_->BeginDownloadSingle(name, nullptr, [&](const std::string&) { ++done; });
    ASSERT_EQ(transport_->requests.size(), 1u) << c.name;
    EXPECT_EQ(Last().RequestHeaders().at(0).second, "bytes=6-") << c.name;
    Last().SetResponseCode(c.status);
    Append(Last(), c.answer);
    Last().Complete(c.status == 416 ? Engine::WebResult::ProtocolError : Engine::WebResult::Success, c.status, "");
    Frame();
    if (c.firstTryLands) {
      EXPECT_EQ(done, 1) << c.name;
      EXPECT_EQ(ReadFile(root_ / name), body) << c.name;
      continue;
    }
    // The retry is a plain GET of the whole bundle into a fresh work file.
    ASSERT_EQ(transport_->requests.size(), 2u) << c.name;
    EXPECT_TRUE(Last().RequestHeaders().empty()) << c.name;
    EXPECT_FALSE(fs::exists(root_ / name)) << c.name;
    EXPECT_EQ(fs::file_size(root_ / (name + ".temp")), 0u) << c.name;
    Last().SetResponseCode(200);
    Append(Last(), body);
    Last().Complete(Engine::WebResult::Success, 200, "");
    Frame();
    EXPECT_EQ(done, 1) << c.name;
    EXPECT_EQ(ReadFile(root_ / name), body) << c.name;
  }
}

}  // namespace
