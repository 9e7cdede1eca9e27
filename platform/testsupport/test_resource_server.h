#pragma once
// A resource server for tests and the demo: serves a folder on 127.0.0.1
// (port chosen by the system) over HTTP/1.1.
//
// - GET of a path serves the file under the folder (404 when missing or
//   outside it), honouring "Range: bytes=N-" (206 with Content-Range; 416
//   when N is at or past the end). POST answers 200 and echoes the body.
// - Every request is logged (method, path, headers, body); the number of
//   requests being answered at once, and its peak, are counted.
// - A per-path fault plan: cut the body after K bytes and close; stall after
//   K bytes (hold the connection, send nothing more); answer a given status
//   for the first M requests; ignore Range (200 with the whole file); answer
//   a redirect; add response headers.
// - Stop (or destruction) releases stalled answers and joins the server.
//
// The plan and the log are locked: tests read and change them while the
// server thread works.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace TestSupport {

struct RecordedRequest {
  std::string method;
  std::string path;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  // A header by name, ignoring case.
  std::optional<std::string> Header(std::string_view name) const;
};

struct FaultPlan {
  std::optional<uint64_t> cutAfter;    // body bytes sent before the connection is closed
  std::optional<uint64_t> stallAfter;  // body bytes sent before the answer stalls
  int32_t status = 0;                  // answered instead, with a short body ...
  int32_t statusCount = 0;             // ... for this many requests
  bool ignoreRange = false;
  std::string redirectTo;                                    // answered as 302 with this Location
  std::vector<std::pair<std::string, std::string>> headers;  // added to file answers

  static FaultPlan Cut(uint64_t after) {
    FaultPlan p;
    p.cutAfter = after;
    return p;
  }
  static FaultPlan Stall(uint64_t after) {
    FaultPlan p;
    p.stallAfter = after;
    return p;
  }
  static FaultPlan Status(int32_t status, int32_t count) {
    FaultPlan p;
    p.status = status;
    p.statusCount = count;
    return p;
  }
  static FaultPlan IgnoreRange() {
    FaultPlan p;
    p.ignoreRange = true;
    return p;
  }
  static FaultPlan Redirect(std::string location) {
    FaultPlan p;
    p.redirectTo = std::move(location);
    return p;
  }
  FaultPlan& WithHeader(std::string name, std::string value) {
    headers.emplace_back(std::move(name), std::move(value));
    return *this;
  }
};

class TestResourceServer {
 public:
  explicit TestResourceServer(std::filesystem::path root);
  ~TestResourceServer();
  TestResourceServer(const TestResourceServer&) = delete;
  TestResourceServer& operator=(const TestResourceServer&) = delete;

  uint16_t Port() const noexcept;
  // "http://127.0.0.1:<port>" followed by `path` (which starts with "/").
  std::string Url(std::string_view path) const;

  void SetFault(std::string path, FaultPlan plan);
  void ClearFaults();

  std::vector<RecordedRequest> Requests() const;
  void ClearRequests();
  int32_t ActiveRequests() const noexcept;
  int32_t PeakActiveRequests() const noexcept;

  void Stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace TestSupport
