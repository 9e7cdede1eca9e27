#pragma once
// The engine's web request.
//
// Local files: a GET of an absolute path or of an absolute file:// URI
// (percent-decoded) reads the file, completing in the web step of the next
// frame, or at once when no world runs. A read file is code 200 with a
// "Content-Length" header; a missing or unreadable one is a connection error
// with a text.
//
// http and https go through the running world's transfer thread (CurlWeb):
// what it received reaches the request in the world's early web step, so
// what a request shows is stable within a frame and Data() stays valid
// until the next web step. It completes in a later frame than the one that
// sent it. Without a running world it ends at once as a connection error. A
// process-wide WebTransport, when installed, takes every address that is
// not a local file instead (a seam for tests). Every request sends the
// header "User-Agent: Brennick/<version>".
//
// Two ways to receive the body: kept whole in Data() (the default), or
// streamed (StreamResponse before Send): the body is never kept, and
// TakeReceived hands over the bytes received since the last take. A
// streamed transfer holds at most EngineSettings::WebTransferBuffer bytes
// that were not taken yet; past that it waits until they are.
//
// Results: a status of 400 or more is a protocol error (Error() is the
// status line, "HTTP/1.1 404 Not Found"); connect failure, time-out, reset,
// a body cut short and a refused redirect are connection errors; a response
// beyond EngineSettings::WebResponseCap kept in memory is a data-processing
// error. No content decoding is asked for, so byte counts match file
// offsets.
//
// Destroying a request mid-transfer ends its transfer. Requests still
// running when their world quits are aborted there.
//
// Engine thread only.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Engine {

enum class WebResult { InProgress = 0, Success = 1, ConnectionError = 2, ProtocolError = 3, DataProcessingError = 4 };

class CurlWeb;

class WebRequest : public std::enable_shared_from_this<WebRequest> {
 public:
  static std::shared_ptr<WebRequest> Get(std::string url);
  static std::shared_ptr<WebRequest> Post(std::string url);
  static std::shared_ptr<WebRequest> Post(std::string url, std::vector<uint8_t> body);
  ~WebRequest();
  WebRequest(const WebRequest&) = delete;
  WebRequest& operator=(const WebRequest&) = delete;

  const std::string& Url() const noexcept { return url_; }
  const std::string& Method() const noexcept { return method_; }
  const std::vector<uint8_t>& Body() const noexcept { return body_; }
  // Before Send only (InvalidOperationError after).
  void SetBody(std::vector<uint8_t> body);
  void SetBody(std::span<const uint8_t> body) { SetBody(std::vector<uint8_t>(body.begin(), body.end())); }
  // Replaces a header of the same name (ignoring case).
  void SetRequestHeader(std::string name, std::string value);
  const std::vector<std::pair<std::string, std::string>>& RequestHeaders() const noexcept { return headers_; }
  // Seconds for the whole transfer; 0 is no limit. Local files ignore it.
  int32_t Timeout() const noexcept { return timeout_; }
  void Timeout(int32_t seconds) noexcept { timeout_ = seconds < 0 ? 0 : seconds; }
  void SetTimeout(int32_t seconds) noexcept { Timeout(seconds); }

  // Starts the request; InvalidOperationError when already sent or disposed.
  void Send();
  bool IsSent() const noexcept { return sent_; }
  // Safe to poll from any thread: once true, the result, code, error and
  // data are complete and no longer change.
  bool IsDone() const noexcept { return Result() != WebResult::InProgress; }
  WebResult Result() const noexcept { return result_.load(std::memory_order_acquire); }
  // Empty on success.
  const std::string& Error() const noexcept { return error_; }
  // The status of the final response; 0 before one arrived.
  int64_t ResponseCode() const noexcept { return code_; }
  // Everything received so far, in one buffer that polls never copy; empty
  // for a streamed request.
  const std::vector<uint8_t>& Data() const noexcept { return data_; }
  // The data as UTF-8 (ill-formed bytes as U+FFFD, a leading BOM dropped).
  std::string Text() const;
  // Body bytes received so far.
  uint64_t DownloadedBytes() const noexcept { return stream_ ? received_ : data_.size(); }

  // Before Send only (InvalidOperationError after): the body is streamed.
  void StreamResponse(bool stream);
  bool StreamsResponse() const noexcept { return stream_; }
  // A streamed request: `out` := the body bytes received since the last
  // take (its old content is dropped; its storage may be reused). After the
  // completion it gives the last ones, then nothing.
  void TakeReceived(std::vector<uint8_t>& out);
  // The most body bytes the web layer held at once for this request that
  // the request's reader had not taken yet (streamed requests).
  uint64_t PeakHeldBytes() const noexcept { return peakHeld_; }
  // A header of the final response, by name ignoring case.
  std::optional<std::string> GetResponseHeader(std::string_view name) const;

  // Ends a running request as a connection error ("Request aborted"); what
  // was received stays readable. Nothing after a completion.
  void Abort();
  // Aborts and releases what the request holds; a completion that arrives
  // later is ignored.
  void Dispose();
  bool IsDisposed() const noexcept { return disposed_; }

  // For a web transport.
  void AppendData(std::span<const uint8_t> bytes);
  void SetResponseHeader(std::string name, std::string value);
  void ClearResponseHeaders() { responseHeaders_.clear(); }
  void SetResponseCode(int64_t code) noexcept { code_ = code; }
  void Complete(WebResult result, int64_t code, std::string error);

  // The local path a request names, or nullopt for an address the
  // transport serves. A malformed file URI gives an empty path.
  static std::optional<std::string> LocalPath(std::string_view url);
  // Whether the address is http:// or https:// (scheme ignoring case).
  static bool IsHttpUrl(std::string_view url);
  // Reads the local file now (used by the world's web step).
  void CompleteLocal();

 private:
  friend class CurlWeb;
  WebRequest(std::string method, std::string url) : method_(std::move(method)), url_(std::move(url)) {}
  void Detach();

  std::string method_;
  std::string url_;
  std::vector<uint8_t> body_;
  std::vector<std::pair<std::string, std::string>> headers_;
  std::vector<std::pair<std::string, std::string>> responseHeaders_;
  int32_t timeout_ = 0;
  bool sent_ = false;
  bool disposed_ = false;
  std::atomic<WebResult> result_{WebResult::InProgress};
  int64_t code_ = 0;
  std::string error_;
  std::vector<uint8_t> data_;
  bool stream_ = false;
  std::vector<uint8_t> ready_;  // streamed bytes not taken yet (transports, local files, a finished transfer)
  uint64_t received_ = 0;
  uint64_t peakHeld_ = 0;
  CurlWeb* web_ = nullptr;  // the multi handle running this request, if any
};

// A process-wide replacement for the network layer (tests).
class WebTransport {
 public:
  virtual ~WebTransport() = default;
  // Takes over a sent request that is not a local file.
  virtual void Begin(std::shared_ptr<WebRequest> request) = 0;
  // Called once per frame in the early web step, on the engine thread.
  virtual void Pump() = 0;
};

// Process-wide; null removes it.
void SetWebTransport(std::shared_ptr<WebTransport> transport);
std::shared_ptr<WebTransport> GetWebTransport();

}  // namespace Engine
