// ctest-labels: concurrency
#if BRENNICK_HAVE_TEST_SERVER
#include "platform/testsupport/test_resource_server.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

namespace TestSupport {
namespace {

namespace fs = std::filesystem;

// Gives each test its own folder and running server. The process id and the counter keep folders
// apart between test processes and between tests in one process.
class TestServerTest : public ::testing::Test {
 protected:
  TestServerTest() {
    static int counter = 0;
    root_ = fs::temp_directory_path() /
            ("test_server_test_" + std::to_string(::getpid()) + "_" + std::to_string(++counter));
    fs::create_directories(root_ / "sub");
    std::ofstream(root_ / "a.txt", std::ios::binary) << "0123456789";
    // Larger than the 64 KiB the server writes at a time, so a full answer takes more than one
    // write.
    std::ofstream(root_ / "sub" / "big.bin", std::ios::binary) << std::string(100000, 'x');
    server_ = std::make_unique<TestResourceServer>(root_);
  }
  ~TestServerTest() override {
    // The server is stopped before its folder goes. The error_code form of remove_all reports
    // failure without throwing out of the destructor.
    server_.reset();
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  httplib::Result Get(const std::string& path, httplib::Headers headers = {}) {
    httplib::Client c("127.0.0.1", server_->Port());
    c.set_read_timeout(20, 0);
    return c.Get(path, headers);
  }
  // Polls every millisecond for up to 20 seconds. The condition is tested first, so one that
  // already holds costs no sleep.
  static bool WaitFor(const std::function<bool()>& pred) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!pred())
      if (std::chrono::steady_clock::now() > deadline)
        return false;
      else
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
  }

  fs::path root_;
  std::unique_ptr<TestResourceServer> server_;
};

TEST_F(TestServerTest, ServesFilesAndRanges) {
  struct Case {
    std::string path;
    std::string range;
    int status;
    std::string body;
    std::string contentRange;
  } cases[] = {
      {"/a.txt", "", 200, "0123456789", ""},
      {"/a.txt", "bytes=4-", 206, "456789", "bytes 4-9/10"},
      {"/a.txt", "bytes=9-", 206, "9", "bytes 9-9/10"},
      {"/a.txt", "bytes=10-", 416, "range not satisfiable", "bytes */10"},
      {"/missing", "", 404, "not found: /missing", ""},
      {"/../a.txt", "", 404, "not found: /../a.txt", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path + " " + c.range);
    httplib::Headers h;
    // An empty range means no Range header at all, not a header with an empty value.
    if (!c.range.empty()) h.emplace("Range", c.range);
    auto res = Get(c.path, h);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, c.status);
    EXPECT_EQ(res->body, c.body);
    // An absent header reads as an empty string, so the 200 and 404 rows also check that no
    // Content-Range was sent.
    EXPECT_EQ(res->get_header_value("Content-Range"), c.contentRange);
  }
  // Comes after the table because the plan stays on the path and would turn the 206 and 416 rows
  // into 200.
  server_->SetFault("/a.txt", FaultPlan::IgnoreRange());
  auto res = Get("/a.txt", {{"Range", "bytes=4-"}});
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(res->body, "0123456789");
}

TEST_F(TestServerTest, StatusOverridesCountDownAndCutsClose) {
  server_->SetFault("/a.txt", FaultPlan::Status(503, 2));
  std::vector<int> statuses;
  for (int i = 0; i < 3; ++i) statuses.push_back(Get("/a.txt")->status);
  EXPECT_EQ(statuses, (std::vector<int>{503, 503, 200}));

  server_->SetFault("/sub/big.bin", FaultPlan::Cut(1000));
  std::string received;
  httplib::Client c("127.0.0.1", server_->Port());
  // The bytes are collected by a receiver because a failed result carries no response to read them
  // from.
  auto res = c.Get("/sub/big.bin", [&](const char* data, size_t n) {
    received.append(data, n);
    return true;
  });
  EXPECT_FALSE(res);  // the body ended early
  EXPECT_EQ(received, std::string(1000, 'x'));
}

TEST_F(TestServerTest, LogsRequests) {
  httplib::Client c("127.0.0.1", server_->Port());
  // No file has this path: POST is answered before the folder is looked at.
  auto res = c.Post("/api/x", {{"X-Id", "7"}}, "payload", "text/plain");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->body, "payload");
  auto log = server_->Requests();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].method, "POST");
  EXPECT_EQ(log[0].path, "/api/x");
  EXPECT_EQ(log[0].body, "payload");
  // Sent as "X-Id", so this also checks that the lookup ignores case.
  EXPECT_EQ(log[0].Header("x-id"), "7");
  EXPECT_EQ(log[0].Header("content-type"), "text/plain");
  server_->ClearRequests();
  EXPECT_TRUE(server_->Requests().empty());
}

TEST_F(TestServerTest, StallsAreCountedChangedWhileServingAndReleasedByStop) {
  server_->SetFault("/sub/big.bin", FaultPlan::Stall(500));
  std::vector<std::thread> clients;
  std::atomic<int> failed{0};
  // Atomic because the client threads add to these while the test thread polls them.
  std::atomic<size_t> got[3] = {0, 0, 0};
  for (int i = 0; i < 3; ++i)
    clients.emplace_back([this, i, &failed, &got] {
      httplib::Client c("127.0.0.1", server_->Port());
      // Longer than the 20 seconds WaitFor allows, so a client does not give up on its stalled
      // answer while the test is still waiting.
      c.set_read_timeout(60, 0);
      auto res = c.Get("/sub/big.bin", [&](const char*, size_t n) {
        got[i] += n;
        return true;
      });
      if (!res) failed.fetch_add(1);
    });
  // All three hold their stalled answers after the first 500 bytes.
  ASSERT_TRUE(WaitFor([&] { return got[0] == 500 && got[1] == 500 && got[2] == 500; }));
  EXPECT_EQ(server_->ActiveRequests(), 3);
  // Changed while those stall: other paths follow the new plan at once.
  server_->SetFault("/a.txt", FaultPlan::Status(500, 1));
  EXPECT_EQ(Get("/a.txt")->status, 500);
  EXPECT_EQ(Get("/a.txt")->status, 200);
  // An answer counts until the server has finished it, a moment after the
  // client has all of it.
  EXPECT_TRUE(WaitFor([&] { return server_->ActiveRequests() == 3; }));
  // At least, not exactly: the requests for /a.txt ran beside the three stalled ones and raise the
  // peak further.
  EXPECT_GE(server_->PeakActiveRequests(), 3);
  // Must come before the joins, since the clients return only when their connections close.
  server_->Stop();  // releases the stalled answers and joins
  for (auto& t : clients) t.join();
  // Each client was promised 100000 bytes and got 500, so all three results are failures.
  EXPECT_EQ(failed.load(), 3);
  for (auto& n : got) EXPECT_EQ(n.load(), 500u);
  EXPECT_EQ(server_->ActiveRequests(), 0);
  // Three stalled downloads and two requests for /a.txt.
  EXPECT_EQ(server_->Requests().size(), 5u);
}

}  // namespace
}  // namespace TestSupport

#else
#include <gtest/gtest.h>
// Keeps a test in the binary, so the run reports a skip.
TEST(TestServerTest, NeedsTheServerLibrary) { GTEST_SKIP() << "no HTTP server library for this target"; }
#endif
