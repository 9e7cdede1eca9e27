#include "launcher/http_routine.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <deque>
#include <filesystem>
#include <fstream>

#include "launcher/class_object_pool.h"
#include "launcher/encrypt_util.h"
#include "launcher/json_helper.h"
#include "launcher/launcher_settings.h"
#include "launcher/launcher_settings_file.h"
#include "launcher/main_entry.h"
#include "launcher/sys_data_mgr.h"
#include "platform/engine/world.h"
#if BRENNICK_HAVE_TEST_SERVER
#include "platform/testsupport/test_resource_server.h"
#endif

namespace {

using namespace Main;
namespace fs = std::filesystem;

class HttpRoutineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("brennick_n_http_" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "www");
    std::ofstream(root_ / "www" / "list.bytes", std::ios::binary) << "hello";
    Engine::WorldConfig c;
    c.clock = std::make_shared<Engine::ManualEngineClock>(1.0);
    c.memoryPreferences = true;
    c.echoConsole = false;
    c.writablePath = root_.string();
    c.packagedPath = root_.string();
    c.deviceIdentifier = "dev-1";
    c.deviceModel = "Model X";
    world_ = std::make_unique<Engine::World>(c);
    LauncherSettingsFile file;
    file.Params->GradeParams = Net::Array<GradeParamData>{{"Http_Retry", 0, 0, 0}, {"Http_RetryInterval", 0, 0, 0}};
    // The entry starts the version check at once; point it at a missing
    // local folder so it ends within a few frames, before the test begins.
    file.SourceUrl = "file://" + (root_ / "no-server").string() + "/";
    CreateMainEntry(*world_, file);
    world_->RunFrames(10);
    pooledAtStart_ = MainEntry::ClassObjectPool()->PooledCount<HttpRoutine>();
    world_->GetConsole().Clear();
  }
  void TearDown() override {
    Engine::SetWebTransport(nullptr);
    world_.reset();
    MainEntry::Instance(nullptr);
    fs::remove_all(root_);
  }

  std::shared_ptr<HttpRoutine> Routine() { return MainEntry::ClassObjectPool()->Dequeue<HttpRoutine>(); }
  // Idle routines left by the start-up chain; a test routine reuses one.
  size_t pooledAtStart_ = 0;
  std::vector<std::string> Lines() {
    std::vector<std::string> out;
    for (const auto& l : world_->GetConsole().Lines()) out.push_back(l.text);
    return out;
  }
  struct Result {
    int calls = 0;
    bool hasError = false;
    std::string value;
    Net::Array<uint8_t> data;
    float time = -1;
  };
  HttpSendDataCallBack Record(Result& r) {
    return [&r, this](std::shared_ptr<HttpCallBackArgs> a) {
      ++r.calls;
      r.hasError = a->HasError;
      r.value = a->Value;
      r.data = a->Data;
      r.time = world_->Time();
    };
  }
  bool Wait(const Result& r, int64_t frames = 200000) {
    return world_->RunUntil([&r] { return r.calls > 0; }, frames);
  }

  fs::path root_;
  std::unique_ptr<Engine::World> world_;
};

// Completes every request in the next frame's web step: a fixed schedule.
class FailingTransport : public Engine::WebTransport {
 public:
  explicit FailingTransport(Engine::World& w) : world_(w) {}
  void Begin(std::shared_ptr<Engine::WebRequest> request) override {
    begins.push_back(world_.Time());
    pending_.push_back(std::move(request));
  }
  void Pump() override {
    auto now = std::move(pending_);
    pending_.clear();
    for (auto& r : now) r->Complete(Engine::WebResult::ConnectionError, 0, "Could not connect");
  }
  std::vector<float> begins;

 private:
  Engine::World& world_;
  std::deque<std::shared_ptr<Engine::WebRequest>> pending_;
};

TEST_F(HttpRoutineTest, TriesAndWaitsFollowTheRetrySettings) {
  struct Case {
    int32_t retry, interval;
    std::vector<float> begins;
    float callback;
  } cases[] = {
      {0, 3, {0}, 1},        // one try, no wait
      {1, 3, {0, 1}, 5},     // no wait before the first retry, one before the failure
      {2, 3, {0, 1, 5}, 9},  // the third try 3 s after the second failure
  };
  for (const auto& c : cases) {
    auto transport = std::make_shared<FailingTransport>(*world_);
    Engine::SetWebTransport(transport);
    MainEntry::HttpRetry(c.retry);
    MainEntry::HttpRetryInterval(c.interval);
    const float start = world_->Time();
    Result r;
    auto routine = Routine();
    routine->Get("http://127.0.0.1:9/x", Record(r));
    ASSERT_TRUE(Wait(r, 100));
    std::vector<float> begins;
    for (float b : transport->begins) begins.push_back(b - start);
    EXPECT_EQ(begins, c.begins) << c.retry;
    EXPECT_EQ(r.time - start, c.callback) << c.retry;
    EXPECT_TRUE(r.hasError);
    EXPECT_EQ(r.value, "Could not connect");
    EXPECT_TRUE(r.data.IsNull());
    EXPECT_FALSE(routine->IsBusy());
    // Back in the pool, reset.
    EXPECT_EQ(Routine(), routine);
  }
}

TEST_F(HttpRoutineTest, ThrowingCallbackStillResetsAndPools) {
  Engine::SetWebTransport(std::make_shared<FailingTransport>(*world_));
  auto routine = Routine();
  int calls = 0;
  routine->Get("http://127.0.0.1:9/x", [&](std::shared_ptr<HttpCallBackArgs>) {
    ++calls;
    throw Net::InvalidOperationError("callback fault");
  });
  world_->RunFrames(3);
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(routine->IsBusy());
  EXPECT_EQ(MainEntry::ClassObjectPool()->PooledCount<HttpRoutine>(), std::max<size_t>(pooledAtStart_, 1));
  bool logged = false;
  for (const auto& t : world_->GetConsole().Texts(Engine::LogLevel::Error))
    logged = logged || t.find("callback fault") != std::string::npos;
  EXPECT_TRUE(logged);
}

#if BRENNICK_HAVE_TEST_SERVER

TEST_F(HttpRoutineTest, GetSuccessAndBusyRoutineIgnoresASecondCall) {
  TestSupport::TestResourceServer server(root_ / "www");
  Result first, second;
  auto routine = Routine();
  const std::string url = server.Url("/list.bytes");
  routine->Get(url, Record(first));
  EXPECT_TRUE(routine->IsBusy());
  routine->Get(server.Url("/other"), Record(second));
  routine->Post(server.Url("/other"), "x", Record(second));
  ASSERT_TRUE(Wait(first));
  world_->RunFrames(3);
  EXPECT_EQ(second.calls, 0);
  EXPECT_EQ(first.calls, 1);
  EXPECT_FALSE(first.hasError);
  EXPECT_EQ(first.value, "hello");
  EXPECT_EQ(std::string(first.data.begin(), first.data.end()), "hello");
  EXPECT_EQ(server.Requests().size(), 1u);
  auto lines = Lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "wexleyLog==NetWork==Get请求:" + url + ", 0次重试");
  EXPECT_EQ(lines[1].rfind("wexleyLog==NetWork==WebAPI回调:" + url + ", ==>>", 0), 0u);
  EXPECT_NE(lines[1].find("<5 bytes>"), std::string::npos);
  EXPECT_EQ(lines[1].find("hello"), std::string::npos);
  EXPECT_EQ(MainEntry::ClassObjectPool()->PooledCount<HttpRoutine>(), std::max<size_t>(pooledAtStart_, 1));
}

TEST_F(HttpRoutineTest, HttpErrorIsRetriedThenReported) {
  TestSupport::TestResourceServer server(root_ / "www");
  MainEntry::HttpRetry(1);
  Result r;
  Routine()->Get(server.Url("/missing.bytes"), Record(r));
  ASSERT_TRUE(Wait(r));
  EXPECT_TRUE(r.hasError);
  EXPECT_EQ(r.value, "HTTP/1.1 404 Not Found");
  EXPECT_EQ(server.Requests().size(), 2u);
  HttpCallBackArgs expected;
  expected.HasError = true;
  expected.Value = "HTTP/1.1 404 Not Found";
  EXPECT_EQ(Lines().back(),
            "wexleyLog==NetWork==WebAPI回调:" + server.Url("/missing.bytes") + ", ==>>" + expected.ToJson());
}

TEST_F(HttpRoutineTest, TimeOutIsAFailure) {
  TestSupport::TestResourceServer server(root_ / "www");
  TestSupport::FaultPlan stall;
  stall.stallAfter = 0;
  server.SetFault("/list.bytes", stall);
  Net::ScopedSetting<int32_t> timeout(LauncherSettings::HttpTimeoutSeconds, 1);
  Result r;
  Routine()->Get(server.Url("/list.bytes"), Record(r));
  ASSERT_TRUE(Wait(r, 100000000));
  EXPECT_TRUE(r.hasError);
  EXPECT_FALSE(r.value.empty());
}

TEST_F(HttpRoutineTest, EnvelopeMembersOrderSignAndRetryReuse) {
  TestSupport::TestResourceServer server(root_ / "www");
  TestSupport::FaultPlan once;
  once.status = 500;
  once.statusCount = 1;
  server.SetFault("/api", once);
  MainEntry::ParamsSettings()->PostIsEncrypt = true;
  MainEntry::ParamsSettings()->PostContentType = "application/json";
  MainEntry::Data()->CurrChannelConfig()->ServerTime = 1700000000;
  MainEntry::HttpRetry(1);
  world_->RunFrames(2);
  const int64_t t = 1700000000 + static_cast<int64_t>(world_->UnscaledTime());
  Result r;
  const std::string body = "{\"login\":\"secret-token\"}";
  Routine()->Post(server.Url("/api"), body, Record(r));
  ASSERT_TRUE(Wait(r));
  EXPECT_FALSE(r.hasError);
  auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].body, requests[1].body);  // the same "t" and "sign" on a retry
  EXPECT_EQ(requests[0].Header("Content-Type"), "application/json");
  const std::string& sent = requests[0].body;
  EXPECT_NE(sent.find("\n  \"value\""), std::string::npos);  // indented
  auto j = JsonHelper::Parse(sent);
  std::vector<std::string> names;
  for (auto it = j.begin(); it != j.end(); ++it) names.push_back(it.key());
  EXPECT_EQ(names, (std::vector<std::string>{"value", "deviceIdentifier", "deviceModel", "sign", "t"}));
  EXPECT_EQ(j["value"], body);
  EXPECT_EQ(j["deviceIdentifier"], "dev-1");
  EXPECT_EQ(j["deviceModel"], "Model X");
  EXPECT_EQ(j["t"], t);
  EXPECT_EQ(j["sign"], *EncryptUtil::Md5(std::to_string(t) + ":dev-1"));
  // Neither the body nor the echoed response reaches the log.
  auto lines = Lines();
  for (const auto& l : lines) EXPECT_EQ(l.find("secret-token"), std::string::npos) << l;
  EXPECT_EQ(lines[0], "wexleyLog==NetWork==Post请求:" + server.Url("/api") + ", 0次重试==>><" +
                          std::to_string(sent.size()) + " bytes>");
  MainEntry::ParamsSettings()->PostIsEncrypt = false;
  MainEntry::ParamsSettings()->PostContentType.clear();
}

TEST_F(HttpRoutineTest, PlainAndBlankPostBodies) {
  TestSupport::TestResourceServer server(root_ / "www");
  MainEntry::ParamsSettings()->PostContentType = "text/plain";
  for (std::string body : {std::string("B"), std::string(" \t ")}) {
    server.ClearRequests();
    Result r;
    Routine()->Post(server.Url("/api"), body, Record(r));
    ASSERT_TRUE(Wait(r));
    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    if (body == "B") {
      EXPECT_EQ(requests[0].body, "B");
      EXPECT_EQ(requests[0].Header("Content-Type"), "text/plain");
      EXPECT_EQ(r.value, "B");
    } else {
      EXPECT_EQ(requests[0].body, "");
      EXPECT_FALSE(requests[0].Header("Content-Type").has_value());
      // An empty response is not logged, but the callback runs.
      EXPECT_EQ(r.calls, 1);
      EXPECT_EQ(Lines().back().find("WebAPI"), std::string::npos);
    }
  }
  MainEntry::ParamsSettings()->PostContentType.clear();
}

#endif

}  // namespace
