// ctest-labels: concurrency
// http(s) web requests through the world's libcurl layer, against the test
// resource server.
#include "platform/engine/web_request.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/compress/compress.h"
#include "platform/crypto/digest.h"
#include "platform/engine/world.h"
#include "platform/settings/engine_settings.h"

#if BRENNICK_HAVE_TEST_SERVER
#include "platform/testsupport/test_resource_server.h"

namespace Engine {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using TestSupport::FaultPlan;
using TestSupport::TestResourceServer;

// Builds predictable letters in which a lost, repeated or moved block shows up. Multiplying by 7
// visits all 26 letters, and i / 251 shifts the sequence by one letter every 251 bytes: index 251
// gives 'q' where the plain cycle would give 'p'. A shorter pattern is a prefix of a longer one,
// so partial bodies can be compared with Pattern(10) or Pattern(100).
std::string Pattern(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + (i * 7 + i / 251) % 26);
  return s;
}

// Gives each test its own directory, world and server. Requests progress on real I/O, but what
// they show changes as the test pumps frames, so tests wait through PumpUntil rather than for a
// fixed number of frames.
class WebRequestTest : public ::testing::Test {
 protected:
  WebRequestTest() {
    static int counter = 0;
    // The process id separates test processes running at the same time, and the counter separates
    // tests within one process.
    root_ = fs::temp_directory_path() /
            ("web_request_test_" + std::to_string(::getpid()) + "_" + std::to_string(++counter));
    fs::create_directories(root_ / "files");
    Write("files/small.txt", "hello, resources");
    Write("files/big.bin", Pattern(300000));
    WorldConfig c;
    c.clock = std::make_shared<ManualEngineClock>(0.02);
    c.writablePath = (root_ / "writable").string();
    c.memoryPreferences = true;
    c.echoConsole = false;
    world_ = std::make_unique<World>(c);
    server_ = std::make_unique<TestResourceServer>(root_ / "files");
  }
  ~WebRequestTest() override {
    // The world goes first, so its transfers end while the server still exists; the directory is
    // removed after both. The error_code overload keeps a failed removal from throwing out of the
    // destructor.
    world_.reset();
    server_.reset();
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  void Write(const std::string& rel, const std::string& content) {
    // The temporary stream closes at the end of the statement, so the content is on disk before
    // the server is asked for it. The parent directory must already exist.
    std::ofstream(root_ / rel, std::ios::binary) << content;
  }
  // Frames until the request is done; the transfer itself is real I/O.
  bool PumpUntilDone(const std::shared_ptr<WebRequest>& r) {
    return PumpUntil([&] { return r->IsDone(); });
  }
  // Pumps frames until the predicate holds, and returns false after 30 seconds of real time. The
  // one-millisecond sleep gives the transfer thread time to work. The predicate can run twice in a
  // round, before and after the frame, so one with side effects must cope with repeated calls.
  bool PumpUntil(const std::function<bool()>& pred) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!pred()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      world_->PumpFrame();
      if (!pred()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
  static std::string Str(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

  fs::path root_;
  std::unique_ptr<World> world_;
  std::unique_ptr<TestResourceServer> server_;
};

TEST_F(WebRequestTest, GetCompletesInALaterFrameWithHeadersBothWays) {
  auto r = WebRequest::Get(server_->Url("/small.txt"));
  r->SetRequestHeader("X-Probe", "one");
  r->SetRequestHeader("x-probe", "two");  // replaces, ignoring case
  r->Send();
  // Noted right after Send, so the later strict comparison proves that the request did not
  // complete in the frame that sent it.
  int64_t sentIn = world_->FrameCount();
  EXPECT_FALSE(r->IsDone());
  ASSERT_TRUE(PumpUntilDone(r));
  EXPECT_GT(world_->FrameCount(), sentIn);
  EXPECT_EQ(r->Result(), WebResult::Success);
  EXPECT_EQ(r->ResponseCode(), 200);
  EXPECT_EQ(r->Error(), "");
  EXPECT_EQ(r->Text(), "hello, resources");
  EXPECT_EQ(r->DownloadedBytes(), 16u);
  EXPECT_EQ(r->GetResponseHeader("CONTENT-LENGTH"), "16");
  EXPECT_EQ(r->GetResponseHeader("X-Missing"), std::nullopt);
  auto log = server_->Requests();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].method, "GET");
  EXPECT_EQ(log[0].path, "/small.txt");
  // The second SetRequestHeader call replaced the first despite the different case, so the server
  // sees the later value.
  EXPECT_EQ(log[0].Header("X-Probe"), "two");
  // No content decoding is asked for.
  EXPECT_EQ(log[0].Header("Accept-Encoding"), std::nullopt);
  EXPECT_EQ(world_->ActiveWebRequests(), 0u);
}

TEST_F(WebRequestTest, PostWithAndWithoutABody) {
  auto r = WebRequest::Post(server_->Url("/api"));
  r->SetBody(std::vector<uint8_t>{'{', '}'});
  r->SetRequestHeader("Content-Type", "application/json");
  r->Send();
  // Refused as soon as Send has run, even while the transfer is going on; the server log below
  // still shows the original body.
  EXPECT_THROW(r->SetBody(std::vector<uint8_t>{'x'}), Net::InvalidOperationError);
  ASSERT_TRUE(PumpUntilDone(r));
  EXPECT_EQ(r->Result(), WebResult::Success);
  EXPECT_EQ(r->Text(), "{}");

  auto empty = WebRequest::Post(server_->Url("/api"));
  empty->Send();
  ASSERT_TRUE(PumpUntilDone(empty));
  EXPECT_EQ(empty->Result(), WebResult::Success);

  auto log = server_->Requests();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].method, "POST");
  EXPECT_EQ(log[0].body, "{}");
  EXPECT_EQ(log[0].Header("Content-Type"), "application/json");
  // libcurl can add "Expect: 100-continue" to a POST on its own, so its absence has to be checked.
  EXPECT_EQ(log[0].Header("Expect"), std::nullopt);
  EXPECT_EQ(log[1].body, "");
  // By default libcurl labels a POST body as form data. A request that set no type must not carry
  // that label.
  EXPECT_EQ(log[1].Header("Content-Type"), std::nullopt);
  EXPECT_EQ(log[1].Header("Expect"), std::nullopt);
  // A POST without a body still states its length as zero.
  EXPECT_EQ(log[1].Header("Content-Length"), "0");
}

TEST_F(WebRequestTest, RangeResumesWith206) {
  auto r = WebRequest::Get(server_->Url("/small.txt"));
  // Skips the seven bytes of "hello, ", leaving 9 of the 16: indexes 7 to 15, as the Content-Range
  // below says.
  r->SetRequestHeader("Range", "bytes=7-");
  r->Send();
  ASSERT_TRUE(PumpUntilDone(r));
  EXPECT_EQ(r->Result(), WebResult::Success);
  EXPECT_EQ(r->ResponseCode(), 206);
  EXPECT_EQ(r->Text(), "resources");
  EXPECT_EQ(r->GetResponseHeader("Content-Range"), "bytes 7-15/16");
  EXPECT_EQ(r->GetResponseHeader("Content-Length"), "9");
}

TEST_F(WebRequestTest, ResultKinds) {
  // A port nothing listens on: bind one, then close it.
  uint16_t closedPort;
  {
    TestResourceServer probe(root_);
    closedPort = probe.Port();
  }
  // The stalled response is ended by its one-second timeout after 10 bytes, and the cut one ends
  // after 100. Both are connection errors that keep status 200 and the partial body, because the
  // status line arrived before the failure.
  server_->SetFault("/stall.bin", FaultPlan::Stall(10));
  server_->SetFault("/cut.bin", FaultPlan::Cut(100));
  Write("files/stall.bin", Pattern(5000));
  Write("files/cut.bin", Pattern(5000));
  // An empty error field means the exact wording is left open; the loop still requires some text.
  struct Case {
    std::string url;
    int32_t timeout;
    WebResult result;
    int64_t code;
    std::string error;
    std::string body;
  };
  std::vector<Case> cases = {
      {"http://127.0.0.1:" + std::to_string(closedPort) + "/x", 0, WebResult::ConnectionError, 0,
       "Cannot connect to destination host", ""},
      {server_->Url("/missing.txt"), 0, WebResult::ProtocolError, 404, "HTTP/1.1 404 Not Found",
       "not found: /missing.txt"},
      {server_->Url("/stall.bin"), 1, WebResult::ConnectionError, 200, "Request timeout", Pattern(10)},
      {server_->Url("/cut.bin"), 0, WebResult::ConnectionError, 200, "", Pattern(100)},
      {"ftp://127.0.0.1/x", 0, WebResult::ConnectionError, 0, "Unsupported protocol", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    auto r = WebRequest::Get(c.url);
    r->SetTimeout(c.timeout);
    r->Send();
    ASSERT_TRUE(PumpUntilDone(r));
    EXPECT_EQ(r->Result(), c.result);
    EXPECT_EQ(r->ResponseCode(), c.code);
    if (!c.error.empty()) {
      EXPECT_EQ(r->Error(), c.error);
    }
    EXPECT_FALSE(r->Error().empty());
    EXPECT_EQ(Str(r->Data()), c.body);
  }
}

TEST_F(WebRequestTest, AResponseBeyondTheCapIsADataProcessingError) {
  // The 300000-byte file passes this limit, while the small file requested next fits, which shows
  // that one failure does not spoil later requests.
  Net::ScopedSetting cap(Net::EngineSettings::WebResponseCap, uint64_t{100000});
  auto r = WebRequest::Get(server_->Url("/big.bin"));
  r->Send();
  ASSERT_TRUE(PumpUntilDone(r));
  EXPECT_EQ(r->Result(), WebResult::DataProcessingError);
  EXPECT_LE(r->DownloadedBytes(), 100000u);
  auto ok = WebRequest::Get(server_->Url("/small.txt"));
  ok->Send();
  ASSERT_TRUE(PumpUntilDone(ok));
  EXPECT_EQ(ok->Result(), WebResult::Success);
}

TEST_F(WebRequestTest, BytesGrowAcrossFramesAndStayStableWithinOne) {
  // Holds the response open after 120000 of its 300000 bytes, giving the test a steady partial
  // state to inspect.
  server_->SetFault("/big.bin", FaultPlan::Stall(120000));
  auto r = WebRequest::Get(server_->Url("/big.bin"));
  r->Send();
  std::vector<uint64_t> seen;
  ASSERT_TRUE(PumpUntil([&] {
    // Records a count only when it changes, so the sorted check below covers the growth seen
    // across frames.
    if (seen.empty() || seen.back() != r->DownloadedBytes()) seen.push_back(r->DownloadedBytes());
    return r->DownloadedBytes() == 120000u;
  }));
  EXPECT_FALSE(r->IsDone());
  EXPECT_EQ(r->GetResponseHeader("Content-Length"), "300000");
  // Between pumps nothing moves: the same buffer, the same count.
  const uint8_t* before = r->Data().data();
  // No frame is pumped inside this loop. An unchanged pointer shows that the buffer was neither
  // replaced nor reallocated between web steps, which is what lets callers hold on to Data()
  // within a frame.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(r->DownloadedBytes(), 120000u);
    EXPECT_EQ(r->Data().data(), before);
  }
  EXPECT_EQ(Str(r->Data()), Pattern(300000).substr(0, 120000));
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  r->Abort();
  EXPECT_EQ(r->Result(), WebResult::ConnectionError);
  EXPECT_EQ(r->Error(), "Request aborted");
  EXPECT_EQ(r->DownloadedBytes(), 120000u);  // kept after an abort
  EXPECT_EQ(world_->ActiveWebRequests(), 0u);
}

TEST_F(WebRequestTest, ACompressedResponseIsLeftUndecoded) {
  std::string text = Pattern(4000);
  auto gz = Net::GzipCompress(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
  Write("files/data.gz", std::string(gz.begin(), gz.end()));
  // The file already holds gzip bytes, and this adds the matching header. A client that decoded
  // would return the 4000 letters instead of the stored bytes.
  server_->SetFault("/data.gz", FaultPlan().WithHeader("Content-Encoding", "gzip"));
  auto r = WebRequest::Get(server_->Url("/data.gz"));
  r->Send();
  ASSERT_TRUE(PumpUntilDone(r));
  EXPECT_EQ(r->Result(), WebResult::Success);
  EXPECT_EQ(r->GetResponseHeader("Content-Encoding"), "gzip");
  EXPECT_EQ(r->Data(), gz);
}

TEST_F(WebRequestTest, RedirectsAreFollowedOnlyToHttp) {
  server_->SetFault("/moved", FaultPlan::Redirect(server_->Url("/small.txt")));
  // The target is a real, readable file, so the empty text below means that the redirect was
  // refused, not that the file was absent.
  server_->SetFault("/to-file", FaultPlan::Redirect("file://" + (root_ / "files" / "small.txt").string()));
  server_->SetFault("/loop", FaultPlan::Redirect(server_->Url("/loop")));
  auto moved = WebRequest::Get(server_->Url("/moved"));
  moved->Send();
  ASSERT_TRUE(PumpUntilDone(moved));
  EXPECT_EQ(moved->Result(), WebResult::Success);
  EXPECT_EQ(moved->Text(), "hello, resources");
  EXPECT_EQ(moved->GetResponseHeader("Location"), std::nullopt);  // headers of the final response only

  auto toFile = WebRequest::Get(server_->Url("/to-file"));
  toFile->Send();
  ASSERT_TRUE(PumpUntilDone(toFile));
  EXPECT_EQ(toFile->Result(), WebResult::ConnectionError);
  EXPECT_EQ(toFile->Text(), "");

  // "/loop" redirects to itself, so the transfer can end only by reaching this limit of three.
  Net::ScopedSetting redirects(Net::EngineSettings::WebMaxRedirects, 3);
  auto loop = WebRequest::Get(server_->Url("/loop"));
  loop->Send();
  ASSERT_TRUE(PumpUntilDone(loop));
  EXPECT_EQ(loop->Result(), WebResult::ConnectionError);
  EXPECT_EQ(loop->Error(), "Redirect limit exceeded");
}

TEST_F(WebRequestTest, TextRepairsUtf8AndDropsTheBom) {
  Write("files/bom.txt",
        "\xEF\xBB\xBF"
        "ok\xFF!");
  auto r = WebRequest::Get(server_->Url("/bom.txt"));
  r->Send();
  ASSERT_TRUE(PumpUntilDone(r));
  EXPECT_EQ(r->Text(), "ok\xEF\xBF\xBD!");
  // Three bytes of byte order mark, two for "ok", one 0xFF and one '!' make seven. The count
  // covers raw bytes, not the repaired text, in which 0xFF has become a three-byte U+FFFD.
  EXPECT_EQ(r->DownloadedBytes(), 7u);
}

// Waits in a routine until the request is done.
struct Fetcher : Script {
  // Kept on the component so that a test can watch the request the routine is waiting for, and can
  // drop this reference itself.
  std::shared_ptr<WebRequest> request;
  WebResult seen = WebResult::InProgress;
  // Stays -1 until the routine resumes after its wait.
  int64_t frame = -1;
};

// Sends a request, suspends until it is done, then records the result and the frame number. The
// awaitable is a local variable, so it lives in the coroutine frame until the routine finishes or
// is destroyed.
Routine Fetch(Ref<Fetcher> self, std::string url) {
  self->request = WebRequest::Get(url);
  self->request->Send();
  auto done = WaitDone(self->request);
  co_await done;
  self->seen = self->request->Result();
  self->frame = self->GetWorld()->FrameCount();
}

TEST_F(WebRequestTest, ARoutineAwaitsARequest) {
  auto f = world_->CreateSceneObject("fetch")->AddComponent<Fetcher>();
  world_->StartRoutine(f, Fetch(f, server_->Url("/small.txt")));
  // Waits on the recorded result rather than on the request, so it passes only once the routine
  // itself has resumed.
  ASSERT_TRUE(PumpUntil([&] { return f->seen != WebResult::InProgress; }));
  EXPECT_EQ(f->seen, WebResult::Success);
  EXPECT_GE(f->frame, 1);
}

TEST_F(WebRequestTest, DestroyingOrQuittingEndsTransfers) {
  Write("files/stall.bin", Pattern(5000));
  server_->SetFault("/stall.bin", FaultPlan::Stall(100));
  {
    auto r = WebRequest::Get(server_->Url("/stall.bin"));
    r->Send();
    // Waits for bytes to arrive first, so the request is destroyed in the middle of a running
    // transfer and not before it starts.
    ASSERT_TRUE(PumpUntil([&] { return r->DownloadedBytes() == 100u; }));
    EXPECT_EQ(world_->ActiveWebRequests(), 1u);
  }  // destroyed mid-transfer
  // Checked without pumping a frame: the destructor itself cancels the transfer.
  EXPECT_EQ(world_->ActiveWebRequests(), 0u);
  // Runs further frames after the destruction, so a late delivery for the vanished request would
  // have its chance to cause trouble here.
  world_->RunFrames(2);

  // A routine's request ends with the routine's host.
  auto f = world_->CreateSceneObject("fetch")->AddComponent<Fetcher>();
  world_->StartRoutine(f, Fetch(f, server_->Url("/stall.bin")));
  // Reads f->request before any frame is pumped, so it relies on StartRoutine having run Fetch up
  // to its first wait.
  ASSERT_TRUE(PumpUntil([&] { return f->request->DownloadedBytes() == 100u; }));
  std::weak_ptr<WebRequest> weak = f->request;
  // Drops the component's reference, so whatever still keeps the request alive must go with the
  // routine when its host is destroyed. The weak pointer then shows that nothing else held on.
  f->request.reset();
  world_->DestroyNow(f->GetSceneObject());
  EXPECT_TRUE(weak.expired());
  EXPECT_EQ(world_->ActiveWebRequests(), 0u);

  // Alive at quit: aborted there, and it outlives the world safely.
  auto alive = WebRequest::Get(server_->Url("/stall.bin"));
  alive->Send();
  ASSERT_TRUE(PumpUntil([&] { return alive->DownloadedBytes() == 100u; }));
  world_->Quit();
  EXPECT_EQ(alive->Result(), WebResult::ConnectionError);
  EXPECT_EQ(alive->Error(), "Request aborted");
  EXPECT_EQ(world_->ActiveWebRequests(), 0u);
  // The request outlives the world that carried it. Its destructor cancels through a raw pointer
  // when one is set, so quitting must have unlinked it by now.
  world_.reset();
  EXPECT_EQ(alive->DownloadedBytes(), 100u);
  alive.reset();

  // Sent after quit: fails at once.
  WorldConfig c;
  c.memoryPreferences = true;
  c.echoConsole = false;
  // With this world quit, Send finds no world able to carry the request and completes it inside
  // the call, so no frame is pumped before the check.
  World quitted(c);
  quitted.Quit();
  auto late = WebRequest::Get(server_->Url("/small.txt"));
  late->Send();
  EXPECT_EQ(late->Result(), WebResult::ConnectionError);
}

// A streamed 64 MiB body: the bytes the web layer holds for the request
// (received, not yet taken) never pass the transfer buffer, whatever the
// body's size, and every byte arrives once, in order.
TEST_F(WebRequestTest, AStreamedBodyStaysWithinTheTransferBuffer) {
  constexpr size_t kSize = 64u << 20;
  {
    // The block frees this 64 MiB string before the transfer starts.
    std::string big = Pattern(kSize);
    Write("files/huge.bin", big);
  }
  Net::ScopedSetting<uint64_t> buffer(Net::EngineSettings::WebTransferBuffer, uint64_t{1} << 20);
  auto r = WebRequest::Get(server_->Url("/huge.bin"));
  // Must come before Send, which fixes how the body is handled.
  r->StreamResponse(true);
  r->Send();
  Net::Md5Hasher md5;
  uint64_t total = 0;
  std::vector<uint8_t> chunk;
  // Each call takes whatever has arrived, which also frees room for the transfer to go on. The
  // chunk is hashed at once, so the test never keeps the whole received body, and a single take
  // cannot exceed the 1 MiB buffer.
  ASSERT_TRUE(PumpUntil([&] {
    r->TakeReceived(chunk);
    md5.Update(chunk);
    total += chunk.size();
    EXPECT_LE(chunk.size(), uint64_t{1} << 20);
    return r->IsDone();
  }));
  // One more take after completion collects bytes that may still be held; an empty chunk changes
  // neither the hash nor the total.
  r->TakeReceived(chunk);
  md5.Update(chunk);
  total += chunk.size();
  EXPECT_EQ(r->Result(), WebResult::Success) << r->Error();
  EXPECT_EQ(total, kSize);
  EXPECT_EQ(r->DownloadedBytes(), kSize);
  EXPECT_TRUE(r->Data().empty());
  EXPECT_LE(r->PeakHeldBytes(), uint64_t{1} << 20);
  // Guards the upper limit above, which a counter that was never updated would also meet.
  EXPECT_GT(r->PeakHeldBytes(), 0u);
  // The hash depends on order as well as content, so it catches swapped or damaged chunks that the
  // total would miss.
  EXPECT_EQ(md5.Final(), Net::Md5(std::string_view(Pattern(kSize))));
}

// Transfers run on their own thread, never the engine's; every request says
// who it is; an empty file is an empty 200 at once.
TEST_F(WebRequestTest, TransferThreadUserAgentAndEmptyFiles) {
  Write("files/empty.bin", "");
  auto r = WebRequest::Get(server_->Url("/empty.bin"));
  r->Send();
  const auto transferThread = world_->WebTransferThreadId();
  // A default-constructed id stands for no thread, so this shows that the transfer thread is
  // running once a request was sent.
  EXPECT_NE(transferThread, std::thread::id());
  EXPECT_NE(transferThread, std::this_thread::get_id());
  ASSERT_TRUE(PumpUntilDone(r));
  EXPECT_EQ(r->Result(), WebResult::Success) << r->Error();
  EXPECT_EQ(r->ResponseCode(), 200);
  EXPECT_TRUE(r->Data().empty());
  EXPECT_EQ(r->GetResponseHeader("Content-Length"), "0");
  auto log = server_->Requests();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].Header("User-Agent"), "Brennick/" BRENNICK_VERSION);
  world_->Quit();
  // Back to the id of no thread: quitting the world has ended its transfer thread.
  EXPECT_EQ(world_->WebTransferThreadId(), std::thread::id());
}

}  // namespace
}  // namespace Engine

#else
// Keeps a visible, skipped entry in builds without the server, where the fixture above is not
// compiled. The polling test below needs no server and runs in both kinds of build.
TEST(WebRequestTest, NeedsTheTestServer) { GTEST_SKIP() << "no test resource server in this build"; }
#endif

namespace Engine {
namespace {

// Another thread may poll a request that the engine thread completes; once
// done, what the completion wrote is visible to it.
TEST(WebRequestPolling, ACompletionSeenOnAnotherThreadCarriesItsFields) {
  // Repeated because a missing ordering guarantee would show only under some thread timings.
  for (int round = 0; round < 20; ++round) {
    // The request is never sent, so no world or network is involved; the test calls Complete
    // directly, as a transport would.
    auto request = WebRequest::Get("http://127.0.0.1:9/never-sent");
    int64_t code = -1;
    std::string error;
    // Code and error are plain fields, not atomics. Reading them here is defined only because
    // IsDone has first returned true, through an acquire load that sees the release store in
    // Complete.
    std::thread poller([&] {
      while (!request->IsDone()) std::this_thread::yield();
      code = request->ResponseCode();
      error = request->Error();
    });
    request->Complete(WebResult::ProtocolError, 404, "HTTP/1.1 404 Not Found");
    // Joining also orders the poller's writes to code and error before the reads below.
    poller.join();
    EXPECT_EQ(code, 404);
    EXPECT_EQ(error, "HTTP/1.1 404 Not Found");
    EXPECT_EQ(request->Result(), WebResult::ProtocolError);
  }
}

}  // namespace
}  // namespace Engine
