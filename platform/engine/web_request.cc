/*
 * Carries a request from Send to one completion. Send picks the route: a local file, then an
 * installed transport, then the running world's HTTP layer, or an immediate failure. A transport
 * reports back through AppendData, the header setters and Complete, and whichever of Complete and
 * Abort comes first decides the result. The result is stored last with release order, so a thread
 * that sees the request done also sees the error and code written before it.
 */
#include "platform/engine/web_request.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "platform/core/errors.h"
#include "platform/crypto/hex.h"
#include "platform/engine/curl_web.h"
#include "platform/engine/world.h"
#include "platform/text/utf.h"

namespace Engine {

namespace {

// Allocated once and never deleted, as is the slot below, so both stay usable while other statics
// are destroyed at exit. This mutex guards the slot.
std::mutex& TransportMu() {
  static auto* m = new std::mutex();
  return *m;
}
std::shared_ptr<WebTransport>& TransportSlot() {
  static auto* t = new std::shared_ptr<WebTransport>();
  return *t;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // The casts matter: tolower on a negative value other than EOF is undefined, and plain char may
  // be signed.
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

}  // namespace

void SetWebTransport(std::shared_ptr<WebTransport> transport) {
  std::lock_guard<std::mutex> g(TransportMu());
  TransportSlot() = std::move(transport);
}

// Returns its own reference, taken under the lock, so a transport replaced meanwhile stays alive
// until the caller is finished with it.
std::shared_ptr<WebTransport> GetWebTransport() {
  std::lock_guard<std::mutex> g(TransportMu());
  return TransportSlot();
}

std::shared_ptr<WebRequest> WebRequest::Get(std::string url) {
  // The constructor is private, so make_shared cannot reach it. Shared ownership is required
  // because Send calls shared_from_this.
  return std::shared_ptr<WebRequest>(new WebRequest("GET", std::move(url)));
}

std::shared_ptr<WebRequest> WebRequest::Post(std::string url) {
  return std::shared_ptr<WebRequest>(new WebRequest("POST", std::move(url)));
}

WebRequest::~WebRequest() { Detach(); }

void WebRequest::Detach() {
  if (web_ != nullptr) {
    CurlWeb* web = web_;
    // Cleared before the call, so a nested Detach finds nothing left to cancel.
    web_ = nullptr;
    web->Cancel(*this);
  }
}

void WebRequest::SetBody(std::vector<uint8_t> body) {
  if (sent_ || disposed_) throw Net::InvalidOperationError("The body cannot change once the request was sent.");
  body_ = std::move(body);
}

void WebRequest::StreamResponse(bool stream) {
  if (sent_ || disposed_)
    throw Net::InvalidOperationError("The body handling cannot change once the request was sent.");
  stream_ = stream;
}

// Bytes in ready_ go first, and the transfer is asked only when there are none. The swap leaves
// the caller's old storage in ready_ for reuse.
void WebRequest::TakeReceived(std::vector<uint8_t>& out) {
  out.clear();
  if (!stream_ || disposed_) return;
  if (!ready_.empty()) {
    out.swap(ready_);
    ready_.clear();
  } else if (web_ != nullptr) {
    web_->TakeReceived(*this, out);
  }
}

bool WebRequest::IsHttpUrl(std::string_view url) {
  return (url.size() >= 7 && EqualsIgnoreCase(url.substr(0, 7), "http://")) ||
         (url.size() >= 8 && EqualsIgnoreCase(url.substr(0, 8), "https://"));
}

std::string WebRequest::Text() const {
  std::span<const uint8_t> bytes(data_);
  // The byte order mark is dropped from the text only; Data() and the byte count keep it.
  if (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) bytes = bytes.subspan(3);
  return Net::RepairUtf8(bytes);
}

std::shared_ptr<WebRequest> WebRequest::Post(std::string url, std::vector<uint8_t> body) {
  auto r = std::shared_ptr<WebRequest>(new WebRequest("POST", std::move(url)));
  r->body_ = std::move(body);
  return r;
}

void WebRequest::SetRequestHeader(std::string name, std::string value) {
  for (auto& h : headers_)
    if (EqualsIgnoreCase(h.first, name)) {
      // The first spelling of the name and its position stay; only the value changes.
      h.second = std::move(value);
      return;
    }
  headers_.emplace_back(std::move(name), std::move(value));
}

std::optional<std::string> WebRequest::LocalPath(std::string_view url) {
  // A bare path is taken literally, so a '%' in it is not decoded.
  if (!url.empty() && url.front() == '/') return std::string(url);
  constexpr std::string_view kScheme = "file://";
  if (url.size() < kScheme.size() || !EqualsIgnoreCase(url.substr(0, kScheme.size()), kScheme)) return std::nullopt;
  std::string_view rest = url.substr(kScheme.size());
  // Matches ten characters but removes nine, which keeps the slash that starts the path.
  if (EqualsIgnoreCase(rest.substr(0, 10), "localhost/")) rest.remove_prefix(9);
  if (rest.empty() || rest.front() != '/') return std::string();  // not absolute
  std::string out;
  out.reserve(rest.size());
  for (size_t i = 0; i < rest.size(); ++i) {
    if (rest[i] != '%') {
      out.push_back(rest[i]);
      continue;
    }
    if (i + 2 >= rest.size()) return std::string();
    int hi = Net::HexDigit(rest[i + 1]), lo = Net::HexDigit(rest[i + 2]);
    if (hi < 0 || lo < 0) return std::string();
    char c = static_cast<char>(hi * 16 + lo);
    // An encoded NUL is refused because file calls would end the path there.
    if (c == '\0') return std::string();
    out.push_back(c);
    i += 2;
  }
  return out;
}

void WebRequest::Send() {
  if (disposed_) throw Net::InvalidOperationError("The web request is disposed.");
  if (sent_) throw Net::InvalidOperationError("The web request was already sent.");
  // Set before routing, so a request that fails at once still counts as sent and its body is
  // fixed.
  sent_ = true;
  // Tests whether a value is present, not whether it is empty, so a malformed file URI also goes
  // this way and fails in CompleteLocal.
  if (LocalPath(url_)) {
    World* w = World::Running();
    if (w && !w->HasQuit())
      w->QueueLocalRequest(shared_from_this());
    else
      CompleteLocal();
    return;
  }
  if (auto t = GetWebTransport()) {
    t->Begin(shared_from_this());
    return;
  }
  if (!IsHttpUrl(url_)) {
    Complete(WebResult::ConnectionError, 0, "Unsupported protocol");
    return;
  }
  World* w = World::Running();
  if (w == nullptr || w->HasQuit()) {
    Complete(WebResult::ConnectionError, 0, "No running world to carry the request");
    return;
  }
  w->HttpWeb().Begin(shared_from_this());
}

void WebRequest::CompleteLocal() {
  // A queued request may have been aborted or disposed before its step came.
  if (disposed_ || IsDone()) return;
  auto path = LocalPath(url_);
  if (!path || path->empty()) {
    Complete(WebResult::ConnectionError, 0, "Malformed file address: " + url_);
    return;
  }
  std::error_code ec;
  // The error_code overload reports failure as false instead of throwing; directories are refused
  // here too.
  if (!std::filesystem::is_regular_file(*path, ec)) {
    Complete(WebResult::ConnectionError, 0, "Cannot open file: " + *path);
    return;
  }
  std::ifstream in(*path, std::ios::binary);
  if (!in) {
    Complete(WebResult::ConnectionError, 0, "Cannot open file: " + *path);
    return;
  }
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) {
    Complete(WebResult::ConnectionError, 0, "Cannot read file: " + *path);
    return;
  }
  // Header and body are stored before Complete, which publishes them to pollers.
  SetResponseHeader("Content-Length", std::to_string(bytes.size()));
  if (stream_) {
    received_ = bytes.size();
    peakHeld_ = std::max<uint64_t>(peakHeld_, bytes.size());
    ready_ = std::move(bytes);
  } else {
    data_ = std::move(bytes);
  }
  Complete(WebResult::Success, 200, {});
}

std::optional<std::string> WebRequest::GetResponseHeader(std::string_view name) const {
  for (const auto& h : responseHeaders_)
    if (EqualsIgnoreCase(h.first, name)) return h.second;
  return std::nullopt;
}

void WebRequest::Abort() {
  Detach();
  if (!IsDone() && !disposed_) {
    error_ = "Request aborted";
    result_.store(WebResult::ConnectionError, std::memory_order_release);
  }
}

// Abort has to run before disposed_ is set: it leaves the result alone on a disposed request, and
// a waiter would then never see IsDone turn true.
void WebRequest::Dispose() {
  if (disposed_) return;
  Abort();
  disposed_ = true;
  data_.clear();
  data_.shrink_to_fit();
  ready_.clear();
  ready_.shrink_to_fit();
  body_.clear();
}

void WebRequest::AppendData(std::span<const uint8_t> bytes) {
  if (disposed_ || IsDone()) return;
  if (stream_) {
    ready_.insert(ready_.end(), bytes.begin(), bytes.end());
    received_ += bytes.size();
    // Measured after the append, so the peak counts all bytes still untaken in ready_.
    peakHeld_ = std::max<uint64_t>(peakHeld_, ready_.size());
    return;
  }
  data_.insert(data_.end(), bytes.begin(), bytes.end());
}

void WebRequest::SetResponseHeader(std::string name, std::string value) {
  for (auto& h : responseHeaders_)
    if (EqualsIgnoreCase(h.first, name)) {
      h.second = std::move(value);
      return;
    }
  responseHeaders_.emplace_back(std::move(name), std::move(value));
}

void WebRequest::Complete(WebResult result, int64_t code, std::string error) {
  if (disposed_ || IsDone()) return;
  code_ = code;
  error_ = std::move(error);
  // InProgress is not a valid ending: storing it would leave the request undone forever, so it
  // becomes a connection error. The release store pairs with the acquire load in Result().
  result_.store(result == WebResult::InProgress ? WebResult::ConnectionError : result, std::memory_order_release);
}

}  // namespace Engine
