#include "platform/engine/curl_web.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/errors.h"
#include "platform/engine/web_request.h"
#include "platform/settings/engine_settings.h"

namespace Engine {

namespace {

void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool StartsWithIgnoreCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
      return false;
  return true;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}

// The short English line of a libcurl failure.
std::string FailureText(CURLcode rc) {
  switch (rc) {
    case CURLE_COULDNT_CONNECT:
      return "Cannot connect to destination host";
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return "Cannot resolve destination host";
    case CURLE_OPERATION_TIMEDOUT:
      return "Request timeout";
    case CURLE_PARTIAL_FILE:
      return "Received no more data than part of the body";
    case CURLE_GOT_NOTHING:
      return "Empty reply from server";
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
      return "Connection reset";
    case CURLE_TOO_MANY_REDIRECTS:
      return "Redirect limit exceeded";
    case CURLE_UNSUPPORTED_PROTOCOL:
      return "Unsupported protocol";
    case CURLE_URL_MALFORMAT:
      return "Malformed URL";
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
      return "Unable to complete SSL connection";
    default:
      return curl_easy_strerror(rc);
  }
}

}  // namespace

struct CurlWeb::Transfer {
  CURL* easy = nullptr;
  curl_slist* headers = nullptr;
  WebRequest* request = nullptr;
  std::string statusLine;
  uint64_t cap = 0;
  bool capExceeded = false;
  char errorBuffer[CURL_ERROR_SIZE] = {};

  static size_t OnWrite(char* p, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    size_t n = size * count;
    std::vector<uint8_t>& data = t->request->data_;
    if (n > t->cap || data.size() > t->cap - n) {
      t->capExceeded = true;
      return 0;  // libcurl ends the transfer with a write error
    }
    if (data.capacity() - data.size() < n) {
      // Grow geometrically, never past the cap.
      uint64_t want = std::max<uint64_t>(data.size() + n, std::max<uint64_t>(data.capacity() * 2, 64 * 1024));
      data.reserve(static_cast<size_t>(std::min<uint64_t>(want, t->cap)));
    }
    data.insert(data.end(), reinterpret_cast<const uint8_t*>(p), reinterpret_cast<const uint8_t*>(p) + n);
    return n;
  }

  static size_t OnHeader(char* p, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    size_t n = size * count;
    std::string_view line = Trim(std::string_view(p, n));
    if (StartsWithIgnoreCase(line, "HTTP/")) {
      // A new response (after a redirect or an interim one): only the
      // final one's headers count.
      t->request->ClearResponseHeaders();
      t->statusLine.assign(line);
      size_t sp = line.find(' ');
      int64_t code = 0;
      if (sp != std::string_view::npos)
        for (size_t i = sp + 1; i < line.size() && i < sp + 4 && std::isdigit(static_cast<unsigned char>(line[i])); ++i)
          code = code * 10 + (line[i] - '0');
      t->request->SetResponseCode(code);
    } else if (size_t colon = line.find(':'); colon != std::string_view::npos && colon > 0) {
      t->request->SetResponseHeader(std::string(Trim(line.substr(0, colon))),
                                    std::string(Trim(line.substr(colon + 1))));
    }
    return n;
  }
};

CurlWeb::CurlWeb() {
  GlobalInit();
  multi_ = curl_multi_init();
  if (multi_ == nullptr) throw Net::InvalidOperationError("The web layer could not start.");
}

CurlWeb::~CurlWeb() {
  AbortAll();
  curl_multi_cleanup(static_cast<CURLM*>(multi_));
}

void CurlWeb::Begin(const std::shared_ptr<WebRequest>& request) {
  auto t = std::make_unique<Transfer>();
  t->request = request.get();
  t->cap = Net::EngineSettings::WebResponseCap.Get();
  t->easy = curl_easy_init();
  if (t->easy == nullptr) {
    request->Complete(WebResult::ConnectionError, 0, "Cannot start the request");
    return;
  }
  CURL* e = t->easy;
  curl_easy_setopt(e, CURLOPT_URL, request->Url().c_str());
  curl_easy_setopt(e, CURLOPT_PRIVATE, t.get());
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errorBuffer);
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(e, CURLOPT_MAXREDIRS, static_cast<long>(Net::EngineSettings::WebMaxRedirects.Get()));
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(e, CURLOPT_BUFFERSIZE, 256L * 1024L);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Transfer::OnWrite);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &Transfer::OnHeader);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, t.get());
  if (request->Timeout() > 0) curl_easy_setopt(e, CURLOPT_TIMEOUT, static_cast<long>(request->Timeout()));

  bool hasContentType = false;
  for (const auto& [name, value] : request->RequestHeaders()) {
    if (StartsWithIgnoreCase(name, "Content-Type") && name.size() == 12) hasContentType = true;
    std::string line = name + ": " + value;
    t->headers = curl_slist_append(t->headers, line.c_str());
  }
  // No "Expect: 100-continue" round trip, and no invented content type.
  t->headers = curl_slist_append(t->headers, "Expect:");
  if (request->Method() == "POST") {
    if (!hasContentType) t->headers = curl_slist_append(t->headers, "Content-Type:");
    curl_easy_setopt(e, CURLOPT_POST, 1L);
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request->Body().size()));
    curl_easy_setopt(e, CURLOPT_POSTFIELDS,
                     request->Body().empty() ? "" : reinterpret_cast<const char*>(request->Body().data()));
  } else {
    curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
  }
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headers);

  if (curl_multi_add_handle(static_cast<CURLM*>(multi_), e) != CURLM_OK) {
    curl_slist_free_all(t->headers);
    curl_easy_cleanup(e);
    request->Complete(WebResult::ConnectionError, 0, "Cannot start the request");
    return;
  }
  request->web_ = this;
  transfers_[request.get()] = std::move(t);
}

void CurlWeb::Release(Transfer& t) {
  curl_multi_remove_handle(static_cast<CURLM*>(multi_), t.easy);
  curl_easy_cleanup(t.easy);
  curl_slist_free_all(t.headers);
  t.easy = nullptr;
  t.headers = nullptr;
  if (t.request != nullptr) t.request->web_ = nullptr;
}

void CurlWeb::Pump() {
  if (transfers_.empty()) return;
  CURLM* m = static_cast<CURLM*>(multi_);
  int running = 0;
  curl_multi_perform(m, &running);
  int left = 0;
  while (CURLMsg* msg = curl_multi_info_read(m, &left)) {
    if (msg->msg != CURLMSG_DONE) continue;
    Transfer* t = nullptr;
    curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&t));
    if (t == nullptr) continue;
    CURLcode rc = msg->data.result;
    long code = 0;
    curl_easy_getinfo(msg->easy_handle, CURLINFO_RESPONSE_CODE, &code);
    WebRequest* r = t->request;
    std::string status = std::move(t->statusLine);
    bool capExceeded = t->capExceeded;
    auto it = transfers_.find(r);
    std::unique_ptr<Transfer> owned = std::move(it->second);
    transfers_.erase(it);
    Release(*owned);
    if (rc == CURLE_OK && code >= 400)
      r->Complete(WebResult::ProtocolError, code, status.empty() ? "HTTP " + std::to_string(code) : status);
    else if (rc == CURLE_OK)
      r->Complete(WebResult::Success, code, {});
    else if (capExceeded)
      r->Complete(WebResult::DataProcessingError, code, "Response is larger than the memory cap");
    else
      r->Complete(WebResult::ConnectionError, code, FailureText(rc));
  }
}

void CurlWeb::Cancel(WebRequest& request) {
  auto it = transfers_.find(&request);
  if (it == transfers_.end()) return;
  std::unique_ptr<Transfer> owned = std::move(it->second);
  transfers_.erase(it);
  owned->request = nullptr;
  request.web_ = nullptr;
  Release(*owned);
}

void CurlWeb::AbortAll() {
  auto transfers = std::move(transfers_);
  transfers_.clear();
  for (auto& [r, t] : transfers) {
    WebRequest* request = t->request;
    Release(*t);
    if (request != nullptr) request->Complete(WebResult::ConnectionError, 0, "Request aborted");
  }
}

}  // namespace Engine
