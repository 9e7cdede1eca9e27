/*
 * Runs an HTTP server on a background thread that serves a folder, echoes POST bodies and can
 * misbehave per path on request. Each request goes through Impl::Handle, which counts and records
 * it, takes a copy of the path's plan and then picks one answer. Bodies of non-empty files are
 * streamed by a content provider, and cuts and stalls happen there. Handler threads and the test
 * thread share the plans and the log under one mutex, while a second mutex guards the flag that
 * releases stalled answers.
 */
#include "platform/testsupport/test_resource_server.h"

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

#include "platform/files/files.h"

namespace TestSupport {

namespace {

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // The casts matter: std::tolower is undefined for a negative char, which a header byte above
  // 0x7F can be.
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// N of "bytes=N-"; nullopt for anything else.
std::optional<uint64_t> RangeStart(const std::string& value) {
  constexpr std::string_view kPrefix = "bytes=";
  // The length must leave room for one digit and the dash: "bytes=-" has 7 characters and is
  // refused, "bytes=0-" has 8 and passes. "bytes=0-5" fails on its last character.
  if (value.size() < kPrefix.size() + 2 || value.compare(0, kPrefix.size(), kPrefix) != 0 || value.back() != '-')
    return std::nullopt;
  uint64_t n = 0;
  for (size_t i = kPrefix.size(); i + 1 < value.size(); ++i) {
    // The bound is tested before the digit goes in, so n * 10 + 9 cannot wrap. A start too large
    // for it gives nullopt, and Handle then serves the whole file.
    if (!std::isdigit(static_cast<unsigned char>(value[i])) || n > (UINT64_MAX - 9) / 10) return std::nullopt;
    n = n * 10 + static_cast<uint64_t>(value[i] - '0');
  }
  return n;
}

}  // namespace

std::optional<std::string> RecordedRequest::Header(std::string_view name) const {
  // When a header was sent more than once, the first one recorded is returned.
  for (const auto& [k, v] : headers)
    if (EqualsIgnoreCase(k, name)) return v;
  return std::nullopt;
}

// State shared by the handler threads and the public methods. The lambdas keep a raw pointer to
// it, so it must stay at one address until the server thread is joined.
struct TestResourceServer::Impl {
  std::filesystem::path root;
  httplib::Server server;
  std::thread thread;
  int port = 0;

  mutable std::mutex mu;  // plans and log
  // The statusCount in a stored plan is a live counter that TakePlan lowers; the other fields stay
  // as SetFault left them.
  std::map<std::string, FaultPlan> plans;
  std::vector<RecordedRequest> log;

  std::mutex stallMu;
  std::condition_variable stallCv;
  // `stopping` is guarded by stallMu and ends the stalls; `stopped` is used by Stop alone, to make
  // a second call do nothing.
  bool stopping = false;
  bool stopped = false;

  // Set once listening has returned, so the constructor does not wait forever for a server that
  // failed to run.
  std::atomic<bool> listenEnded{false};
  std::atomic<int32_t> active{0};
  std::atomic<int32_t> peak{0};

  void Enter() {
    int32_t now = active.fetch_add(1) + 1;
    int32_t p = peak.load();
    // A failed exchange reloads p, so the loop ends as soon as another thread has stored a peak at
    // least as high as `now`.
    while (now > p && !peak.compare_exchange_weak(p, now)) {
    }
  }
  void Leave() { active.fetch_sub(1); }

  // The plan for a path, with its status count taken.
  FaultPlan TakePlan(const std::string& path, bool& overrideStatus) {
    std::lock_guard<std::mutex> g(mu);
    overrideStatus = false;
    auto it = plans.find(path);
    if (it == plans.end()) return {};
    FaultPlan copy = it->second;
    // With Status(503, 2) two requests are overridden; the third finds the count at 0 and follows
    // the rest of the plan.
    if (it->second.status != 0 && it->second.statusCount > 0) {
      overrideStatus = true;
      --it->second.statusCount;
    }
    return copy;
  }

  void Record(const httplib::Request& req) {
    RecordedRequest r;
    r.method = req.method;
    r.path = req.path;
    for (const auto& [k, v] : req.headers) r.headers.emplace_back(k, v);
    r.body = req.body;
    // The record is built before the lock is taken, so copying a large body does not hold up other
    // requests.
    std::lock_guard<std::mutex> g(mu);
    log.push_back(std::move(r));
  }

  // The order of the checks decides which faults reach which requests: a status or redirect also
  // applies to POST, while cuts, stalls and added headers touch only file answers.
  void Handle(const httplib::Request& req, httplib::Response& res) {
    Enter();
    bool leaveNow = true;
    // Every early return lowers the count through this guard. Once a provider is installed, its
    // completion callback does so instead, and leaveNow keeps the two from both counting.
    struct Guard {
      Impl* self;
      bool* leaveNow;
      ~Guard() {
        if (*leaveNow) self->Leave();
      }
    } guard{this, &leaveNow};
    // The range is answered here; the library's own range handling is
    // switched off by clearing what it parsed.
    const_cast<httplib::Request&>(req).ranges.clear();
    Record(req);
    bool overrideStatus = false;
    FaultPlan plan = TakePlan(req.path, overrideStatus);
    if (overrideStatus) {
      res.status = plan.status;
      res.set_content("status " + std::to_string(plan.status), "text/plain");
      return;
    }
    if (!plan.redirectTo.empty()) {
      res.status = 302;
      res.set_header("Location", plan.redirectTo);
      return;
    }
    if (req.method == "POST") {
      res.status = 200;
      res.set_content(req.body, req.get_header_value("Content-Type").empty() ? "application/octet-stream"
                                                                             : req.get_header_value("Content-Type"));
      return;
    }
    std::string rel = req.path.empty() ? std::string() : req.path.substr(1);
    auto file = Net::CheckedJoin(root, rel);
    std::error_code ec;
    // A refused path, a missing file and a folder all end in the same 404.
    if (!file || !std::filesystem::is_regular_file(*file, ec)) {
      res.status = 404;
      res.set_content("not found: " + req.path, "text/plain");
      return;
    }
    // The provider runs after Handle has returned, so it shares ownership of the bytes instead of
    // pointing into this frame.
    auto shared = std::make_shared<std::string>();
    {
      std::ifstream in(*file, std::ios::binary);
      shared->assign((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    uint64_t size = shared->size();
    uint64_t begin = 0;
    res.status = 200;
    if (!plan.ignoreRange && req.has_header("Range")) {
      if (auto start = RangeStart(req.get_header_value("Range"))) {
        // This also covers an empty file, where a start of 0 is already past the end, so size - 1
        // below cannot wrap.
        if (*start >= size) {
          res.status = 416;
          res.set_header("Content-Range", "bytes */" + std::to_string(size));
          res.set_content("range not satisfiable", "text/plain");
          return;
        }
        begin = *start;
        res.status = 206;
        res.set_header("Content-Range",
                       "bytes " + std::to_string(begin) + "-" + std::to_string(size - 1) + "/" + std::to_string(size));
      }
    }
    for (const auto& [k, v] : plan.headers) res.set_header(k, v);
    uint64_t length = size - begin;
    if (length == 0) {
      // An empty file: an empty body at once (a provider of no bytes would
      // never end the answer).
      res.set_content(std::string(), "application/octet-stream");
      return;
    }
    leaveNow = false;  // the provider below ends the answer
    // `offset` counts from the start of the body, not of the file, hence the added `begin`. For
    // ten bytes and "bytes=4-", length is 6 and offset 0 reads file byte 4.
    res.set_content_provider(
        static_cast<size_t>(length), "application/octet-stream",
        [this, shared, begin, length, plan](size_t offset, size_t, httplib::DataSink& sink) {
          // The limit is the nearest of the end, the cut and the stall. With Cut(1000) on a longer
          // body, one call writes 1000 bytes and the next, at offset 1000, returns false.
          uint64_t limit = length;
          if (plan.cutAfter) limit = std::min<uint64_t>(limit, *plan.cutAfter);
          if (plan.stallAfter) limit = std::min<uint64_t>(limit, *plan.stallAfter);
          if (offset < limit) {
            size_t n = static_cast<size_t>(std::min<uint64_t>(limit - offset, 64 * 1024));
            return sink.write(shared->data() + begin + offset, n);
          }
          // The body is complete, so a cut or stall at or beyond its end has no effect.
          if (offset >= length) return true;
          if (plan.stallAfter && offset >= *plan.stallAfter) {
            std::unique_lock<std::mutex> g(stallMu);
            // The predicate makes a stall that begins after Stop has raised the flag return at
            // once instead of missing the wake-up.
            stallCv.wait(g, [this] { return stopping; });
          }
          return false;  // closes the connection
        },
        [this](bool) { Leave(); });
  }
};

TestResourceServer::TestResourceServer(std::filesystem::path root) : impl_(std::make_unique<Impl>()) {
  impl_->root = std::move(root);
  Impl* impl = impl_.get();
  // Idle kept-alive connections end after a second, so they do not delay Stop for long.
  impl->server.set_keep_alive_timeout(1);
  auto handler = [impl](const httplib::Request& req, httplib::Response& res) { impl->Handle(req, res); };
  impl->server.Get(".*", handler);
  impl->server.Post(".*", handler);
  // Binding happens before the thread starts, so the port is known, and a failure is thrown, while
  // there is nothing to join.
  impl->port = impl->server.bind_to_any_port("127.0.0.1");
  if (impl->port <= 0) throw std::runtime_error("the test resource server could not bind");
  impl->thread = std::thread([impl] {
    impl->server.listen_after_bind();
    impl->listenEnded.store(true);
  });
  // Stop works only once the server runs.
  while (!impl->server.is_running() && !impl->listenEnded.load()) std::this_thread::yield();
}

TestResourceServer::~TestResourceServer() { Stop(); }

// Stalled answers must be released before the join: the listening thread waits for its handlers,
// and a stalled one would never finish.
void TestResourceServer::Stop() {
  if (impl_->stopped) return;
  impl_->stopped = true;
  {
    std::lock_guard<std::mutex> g(impl_->stallMu);
    impl_->stopping = true;
  }
  impl_->stallCv.notify_all();
  impl_->server.stop();
  if (impl_->thread.joinable()) impl_->thread.join();
}

uint16_t TestResourceServer::Port() const noexcept { return static_cast<uint16_t>(impl_->port); }

std::string TestResourceServer::Url(std::string_view path) const {
  return "http://127.0.0.1:" + std::to_string(impl_->port) + std::string(path);
}

// Replaces the path's whole plan, including what was left of its status count. Answers already
// being streamed keep their own copy.
void TestResourceServer::SetFault(std::string path, FaultPlan plan) {
  std::lock_guard<std::mutex> g(impl_->mu);
  impl_->plans[std::move(path)] = std::move(plan);
}

void TestResourceServer::ClearFaults() {
  std::lock_guard<std::mutex> g(impl_->mu);
  impl_->plans.clear();
}

std::vector<RecordedRequest> TestResourceServer::Requests() const {
  std::lock_guard<std::mutex> g(impl_->mu);
  return impl_->log;
}

void TestResourceServer::ClearRequests() {
  std::lock_guard<std::mutex> g(impl_->mu);
  impl_->log.clear();
}

int32_t TestResourceServer::ActiveRequests() const noexcept { return impl_->active.load(); }
int32_t TestResourceServer::PeakActiveRequests() const noexcept { return impl_->peak.load(); }

}  // namespace TestSupport

// The HTTP library is a prebuilt, uninstrumented shared library: the thread
// sanitizer cannot see the synchronisation inside it (its reference counts
// and pool hand-offs), so reports from within it are suppressed.
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define BRENNICK_TSAN 1
#endif
#endif
#if defined(__SANITIZE_THREAD__) && !defined(BRENNICK_TSAN)
#define BRENNICK_TSAN 1
#endif
#ifdef BRENNICK_TSAN
// The sanitizer's runtime looks this function up by its exact C name.
extern "C" const char* __tsan_default_suppressions() {
  return "race:libcpp-httplib.so\ncalled_from_lib:libcpp-httplib.so\n";
}
#endif
