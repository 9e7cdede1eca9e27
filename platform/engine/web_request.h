#pragma once
// The engine's web request. This layer serves local files itself: a GET of
// an absolute path or of an absolute file:// URI (percent-decoded) reads the
// file, completing in the web step of the next frame, or at once when no
// world runs. A read file is code 200 with a "Content-Length" header; a
// missing or unreadable one is a connection error with a text.
//
// Any other address goes to the installed web transport (the network web
// layer), which the world pumps in the same early step of every frame.
// Without one, such a request ends as a connection error.
//
// Engine thread only.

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

class WebRequest : public std::enable_shared_from_this<WebRequest> {
 public:
  static std::shared_ptr<WebRequest> Get(std::string url);
  static std::shared_ptr<WebRequest> Post(std::string url, std::vector<uint8_t> body);

  const std::string& Url() const noexcept { return url_; }
  const std::string& Method() const noexcept { return method_; }
  const std::vector<uint8_t>& Body() const noexcept { return body_; }
  void SetRequestHeader(std::string name, std::string value);
  const std::vector<std::pair<std::string, std::string>>& RequestHeaders() const noexcept { return headers_; }
  // Seconds; 0 is no limit. The local-file path ignores it.
  int32_t Timeout() const noexcept { return timeout_; }
  void Timeout(int32_t seconds) noexcept { timeout_ = seconds; }

  // Starts the request; InvalidOperationError when already sent or disposed.
  void Send();
  bool IsSent() const noexcept { return sent_; }
  bool IsDone() const noexcept { return result_ != WebResult::InProgress; }
  WebResult Result() const noexcept { return result_; }
  // Empty on success.
  const std::string& Error() const noexcept { return error_; }
  int64_t ResponseCode() const noexcept { return code_; }
  // Everything received so far.
  const std::vector<uint8_t>& Data() const noexcept { return data_; }
  std::string Text() const { return std::string(data_.begin(), data_.end()); }
  uint64_t DownloadedBytes() const noexcept { return data_.size(); }
  // By name, ignoring case.
  std::optional<std::string> GetResponseHeader(std::string_view name) const;

  // Ends a running request and releases what it holds; a completion that
  // arrives later is ignored.
  void Dispose();
  bool IsDisposed() const noexcept { return disposed_; }

  // For the web transport.
  void AppendData(std::span<const uint8_t> bytes);
  void SetResponseHeader(std::string name, std::string value);
  void Complete(WebResult result, int64_t code, std::string error);

  // The local path a request names, or nullopt for an address the
  // transport serves. A malformed file URI gives an empty path.
  static std::optional<std::string> LocalPath(std::string_view url);
  // Reads the local file now (used by the world's web step).
  void CompleteLocal();

 private:
  WebRequest(std::string method, std::string url) : method_(std::move(method)), url_(std::move(url)) {}

  std::string method_;
  std::string url_;
  std::vector<uint8_t> body_;
  std::vector<std::pair<std::string, std::string>> headers_;
  std::vector<std::pair<std::string, std::string>> responseHeaders_;
  int32_t timeout_ = 0;
  bool sent_ = false;
  bool disposed_ = false;
  WebResult result_ = WebResult::InProgress;
  int64_t code_ = 0;
  std::string error_;
  std::vector<uint8_t> data_;
};

// The network web layer plugs in here.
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
