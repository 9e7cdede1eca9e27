/*
 * Runs HTTP requests through libcurl's multi interface on one transfer thread and hands the
 * results to WebRequest objects on the engine thread. Begin builds an easy handle and queues it,
 * Run adds it to the multi handle, and the callbacks collect bytes and headers in a shared
 * Transfer. Pump moves that state into the requests and completes them, while TakeReceived drains
 * bytes for a streaming reader. The three queues and the shared Transfer fields are guarded by
 * mu_; transfers_ belongs to the engine thread.
 */
#include "platform/engine/curl_web.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/core/errors.h"
#include "platform/engine/web_request.h"
#include "platform/settings/engine_settings.h"

#ifndef BRENNICK_VERSION
// Must be a quoted string, because Begin joins it to another literal at compile time.
#define BRENNICK_VERSION "0"
#endif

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

// What the transfer thread and the engine thread share about one transfer.
// The easy handle belongs to the transfer thread once handed over; the
// fields marked "under mu" are read and written with CurlWeb::mu_ held.
struct CurlWeb::Transfer {
  // Points at CurlWeb::mu_, since the libcurl callbacks receive only the Transfer and must lock it
  // themselves.
  std::mutex* mu = nullptr;
  CURL* easy = nullptr;
  curl_slist* headers = nullptr;
  uint64_t cap = 0;     // the most bytes the whole response may have in memory
  uint64_t buffer = 0;  // the most bytes waiting for the engine thread
  bool stream = false;
  char errorBuffer[CURL_ERROR_SIZE] = {};

  // Engine thread.
  WebRequest* request = nullptr;
  // The headersVersion last copied to the request; SyncHeaders does nothing while the two match.
  uint64_t headersSeen = 0;

  // Under mu.
  std::vector<uint8_t> pending;
  // Counts bytes accepted over the whole transfer, including those already drained from pending,
  // so the cap applies to the full response.
  uint64_t received = 0;
  uint64_t peakHeld = 0;
  int64_t code = 0;
  std::string statusLine;
  std::vector<std::pair<std::string, std::string>> responseHeaders;
  uint64_t headersVersion = 0;
  // Set by OnWrite when it pauses the transfer, cleared by Run just before it resumes it.
  bool paused = false;
  bool capExceeded = false;
  bool cancelled = false;
  bool done = false;
  CURLcode result = CURLE_OK;
  long finalCode = 0;
  std::string error;

  static size_t OnWrite(char* p, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    std::lock_guard<std::mutex> g(*t->mu);
    // Returning 0 for a non-empty block makes libcurl fail the transfer, which stops a cancelled
    // one early.
    if (t->cancelled) return 0;
    // Subtracting avoids a sum that could wrap, and the first test keeps the subtraction from
    // going below zero. With cap 100 and 90 received, 10 more bytes pass (90 > 90 is false) and 11
    // fail (90 > 89).
    if (n > t->cap || t->received > t->cap - n) {
      t->capExceeded = true;
      return 0;  // libcurl ends the transfer with a write error
    }
    // An empty pending takes a block of any size up to the cap, so a block larger than the buffer
    // cannot pause forever. With buffer 100 and 60 bytes waiting, 40 more are stored and 41 pause.
    // The paused block is not counted in received, because libcurl delivers it again.
    if (!t->pending.empty() && t->pending.size() + n > t->buffer) {
      t->paused = true;
      return CURL_WRITEFUNC_PAUSE;  // delivered again once resumed
    }
    if (t->pending.capacity() - t->pending.size() < n)
      t->pending.reserve(static_cast<size_t>(std::max<uint64_t>(t->pending.size() + n, t->buffer)));
    t->pending.insert(t->pending.end(), reinterpret_cast<const uint8_t*>(p), reinterpret_cast<const uint8_t*>(p) + n);
    t->received += n;
    t->peakHeld = std::max<uint64_t>(t->peakHeld, t->pending.size());
    return n;
  }

  static size_t OnHeader(char* p, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    std::string_view line = Trim(std::string_view(p, n));
    std::lock_guard<std::mutex> g(*t->mu);
    if (StartsWithIgnoreCase(line, "HTTP/")) {
      // A new response (after a redirect or an interim one): only the
      // final one's headers count.
      t->responseHeaders.clear();
      t->statusLine.assign(line);
      // Reads at most three digits after the first space: "HTTP/1.1 404 Not Found" has its space
      // at 8 and gives 404. A line without a space gives 0.
      size_t sp = line.find(' ');
      int64_t code = 0;
      if (sp != std::string_view::npos)
        for (size_t i = sp + 1; i < line.size() && i < sp + 4 && std::isdigit(static_cast<unsigned char>(line[i])); ++i)
          code = code * 10 + (line[i] - '0');
      t->code = code;
    } else if (size_t colon = line.find(':'); colon != std::string_view::npos && colon > 0) {
      t->responseHeaders.emplace_back(std::string(Trim(line.substr(0, colon))),
                                      std::string(Trim(line.substr(colon + 1))));
    }
    ++t->headersVersion;
    return n;
  }

  // Transfer thread: frees the easy handle (already out of the multi).
  void FreeEasy() {
    // The handle is cleaned up before the list, because it refers to the list for as long as it
    // lives.
    if (easy != nullptr) curl_easy_cleanup(easy);
    if (headers != nullptr) curl_slist_free_all(headers);
    easy = nullptr;
    headers = nullptr;
  }
};

CurlWeb::CurlWeb() {
  GlobalInit();
  // Created before the thread starts, since Run uses it from its first pass.
  multi_ = curl_multi_init();
  if (multi_ == nullptr) throw Net::InvalidOperationError("The web layer could not start.");
  thread_ = Net::Thread("Engine.WebTransfers", [this](Net::StopToken stop) { Run(stop); });
}

CurlWeb::~CurlWeb() {
  // Joins the transfer thread first; Run uses the multi handle up to its last step.
  Stop();
  curl_multi_cleanup(static_cast<CURLM*>(multi_));
}

// libcurl allows this call from another thread. A wakeup sent while no poll is running makes the
// next poll return at once, so work queued during a pass does not wait for the timeout.
void CurlWeb::Wake() { curl_multi_wakeup(static_cast<CURLM*>(multi_)); }

void CurlWeb::Run(Net::StopToken stop) {
  CURLM* m = static_cast<CURLM*>(multi_);
  // Owns each Transfer while libcurl holds raw pointers to it, even after the engine thread has
  // dropped its reference.
  std::unordered_set<std::shared_ptr<Transfer>> live;
  auto finish = [&](const std::shared_ptr<Transfer>& t) {
    curl_multi_remove_handle(m, t->easy);
    t->FreeEasy();
    live.erase(t);
  };
  while (!stop.StopRequested()) {
    std::vector<std::shared_ptr<Transfer>> adds, removes, resumes;
    {
      std::lock_guard<std::mutex> g(mu_);
      // Swapped out so that libcurl is called without mu_, which the callbacks lock themselves.
      adds.swap(adds_);
      removes.swap(removes_);
      resumes.swap(resumes_);
    }
    // Adds go before removes, so a request begun and cancelled between two passes enters live and
    // is removed in the same pass.
    for (auto& t : adds) {
      if (curl_multi_add_handle(m, t->easy) == CURLM_OK) {
        live.insert(t);
        continue;
      }
      // A handle that was not added never yields a DONE message, so the result is set here for
      // Pump to find.
      t->FreeEasy();
      std::lock_guard<std::mutex> g(mu_);
      t->done = true;
      t->result = CURLE_FAILED_INIT;
      t->error = "Cannot start the request";
    }
    // A transfer that ended before its removal arrived has already left live, and its handle is
    // freed.
    for (auto& t : removes)
      if (live.count(t)) finish(t);
    for (auto& t : resumes) {
      if (!live.count(t)) continue;
      {
        std::lock_guard<std::mutex> g(mu_);
        // A transfer can be queued more than once while it is paused; an entry that finds the flag
        // already cleared is skipped.
        if (!t->paused || t->cancelled) continue;
        // Cleared before the resume, because the OnWrite that follows may set it again.
        t->paused = false;
      }
      // May call OnWrite at once (which takes mu_), so called unlocked.
      curl_easy_pause(t->easy, CURLPAUSE_CONT);
    }
    int running = 0;
    curl_multi_perform(m, &running);
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(m, &left)) {
      if (msg->msg != CURLMSG_DONE) continue;
      Transfer* raw = nullptr;
      curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&raw));
      auto it = std::find_if(live.begin(), live.end(), [raw](const auto& t) { return t.get() == raw; });
      if (it == live.end()) continue;
      // A copy, since finish erases the element from live and a reference into the set would
      // dangle.
      std::shared_ptr<Transfer> t = *it;
      long code = 0;
      curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &code);
      {
        std::lock_guard<std::mutex> g(mu_);
        t->done = true;
        // Read before finish, because the message does not outlive the handle's removal from the
        // multi.
        t->result = msg->data.result;
        t->finalCode = code;
        if (t->result != CURLE_OK) t->error = FailureText(t->result);
      }
      finish(t);
    }
    // Sleeps until there is socket activity or a Wake, for at most 1000 ms.
    curl_multi_poll(m, nullptr, 0, 1000, nullptr);
  }
  // Stopping: nothing more runs.
  std::vector<std::shared_ptr<Transfer>> adds;
  {
    std::lock_guard<std::mutex> g(mu_);
    adds.swap(adds_);
    removes_.clear();
    resumes_.clear();
  }
  // These never entered the multi, so only the easy handle and its header list need freeing.
  for (auto& t : adds) t->FreeEasy();
  // A copy, because finish erases from live during the loop.
  auto rest = live;
  for (auto& t : rest) finish(t);
}

void CurlWeb::Begin(const std::shared_ptr<WebRequest>& request) {
  // No thread serves the queues after Stop, so the request is completed right here.
  if (stopped_) {
    request->Complete(WebResult::ConnectionError, 0, "Request aborted");
    return;
  }
  auto t = std::make_shared<Transfer>();
  t->mu = &mu_;
  t->request = request.get();
  t->cap = Net::EngineSettings::WebResponseCap.Get();
  t->buffer = Net::EngineSettings::WebTransferBuffer.Get();
  t->stream = request->StreamsResponse();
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
  curl_easy_setopt(e, CURLOPT_USERAGENT, "Brennick/" BRENNICK_VERSION);
  // Redirects get the same limit as the first URL, so a server cannot send the transfer on to
  // another scheme such as file.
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
    // The length test turns the prefix match into a whole-name match, so "Content-Type-Extra" does
    // not count.
    if (StartsWithIgnoreCase(name, "Content-Type") && name.size() == 12) hasContentType = true;
    std::string line = name + ": " + value;
    t->headers = curl_slist_append(t->headers, line.c_str());
  }
  // No "Expect: 100-continue" round trip, and no invented content type.
  t->headers = curl_slist_append(t->headers, "Expect:");
  if (request->Method() == "POST") {
    if (!hasContentType) t->headers = curl_slist_append(t->headers, "Content-Type:");
    curl_easy_setopt(e, CURLOPT_POST, 1L);
    // libcurl keeps its own copy: the request may go away mid-transfer.
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request->Body().size()));
    // The size has to be set beforehand: libcurl copies that many bytes here, and would otherwise
    // stop at the first zero byte.
    curl_easy_setopt(e, CURLOPT_COPYPOSTFIELDS,
                     request->Body().empty() ? "" : reinterpret_cast<const char*>(request->Body().data()));
  } else {
    curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
  }
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headers);

  request->web_ = this;
  // This reference serves the engine thread; the one moved into adds_ below serves Run.
  transfers_[request.get()] = t;
  {
    std::lock_guard<std::mutex> g(mu_);
    adds_.push_back(std::move(t));
  }
  Wake();
}

// Needs mu_ held. Replaces the headers as a set, so those of a redirect response copied earlier do
// not linger beside the final ones.
void CurlWeb::SyncHeaders(Transfer& t, WebRequest& r) {
  if (t.headersVersion == t.headersSeen) return;
  t.headersSeen = t.headersVersion;
  r.ClearResponseHeaders();
  for (const auto& [name, value] : t.responseHeaders) r.SetResponseHeader(name, value);
  r.SetResponseCode(t.code);
}

// Cuts both links, because the Transfer may outlive the request while the transfer thread still
// holds it.
void CurlWeb::Detach(Transfer& t) {
  if (t.request != nullptr) t.request->web_ = nullptr;
  t.request = nullptr;
}

// Collects finished transfers under mu_ and completes them after releasing it. Begin locks mu_ and
// changes transfers_, so a request started from within Complete would otherwise deadlock or
// disturb the walk.
void CurlWeb::Pump() {
  if (transfers_.empty()) return;
  struct Finished {
    std::shared_ptr<Transfer> t;
    CURLcode rc;
    long code;
    std::string status;
    std::string error;
    bool capExceeded;
  };
  std::vector<Finished> finished;
  bool wake = false;
  {
    std::lock_guard<std::mutex> g(mu_);
    for (auto& [key, t] : transfers_) {
      WebRequest* r = t->request;
      SyncHeaders(*t, *r);
      r->peakHeld_ = std::max(r->peakHeld_, t->peakHeld);
      if (!t->stream) {
        if (!t->pending.empty()) {
          r->data_.insert(r->data_.end(), t->pending.begin(), t->pending.end());
          t->pending.clear();
        }
      } else {
        r->received_ = std::max(r->received_, t->received);
        // The transfer leaves transfers_ below, after which TakeReceived no longer finds it, so
        // the remaining bytes move into the request.
        if (t->done) {
          r->ready_.swap(t->pending);
          t->pending.clear();
        }
      }
      // A streaming transfer may still have a full buffer here; OnWrite then pauses it again and
      // no byte is lost.
      if (t->paused && !t->done) {
        resumes_.push_back(t);
        wake = true;
      }
      if (t->done) finished.push_back({t, t->result, t->finalCode, t->statusLine, t->error, t->capExceeded});
    }
  }
  if (wake) Wake();
  for (auto& f : finished) {
    WebRequest* r = f.t->request;
    transfers_.erase(r);
    Detach(*f.t);
    // An HTTP error is a finished transfer for libcurl: a 404 arrives with CURLE_OK and becomes a
    // ProtocolError with its status line. The cap is tested before the general failure, because
    // OnWrite's refusal reaches here as a plain write error.
    if (f.rc == CURLE_OK && f.code >= 400)
      r->Complete(WebResult::ProtocolError, f.code, f.status.empty() ? "HTTP " + std::to_string(f.code) : f.status);
    else if (f.rc == CURLE_OK)
      r->Complete(WebResult::Success, f.code, {});
    else if (f.capExceeded)
      r->Complete(WebResult::DataProcessingError, f.code, "Response is larger than the memory cap");
    else
      r->Complete(WebResult::ConnectionError, f.code, f.error.empty() ? FailureText(f.rc) : f.error);
  }
}

void CurlWeb::TakeReceived(WebRequest& request, std::vector<uint8_t>& out) {
  auto it = transfers_.find(&request);
  if (it == transfers_.end()) return;
  bool wake = false;
  {
    std::lock_guard<std::mutex> g(mu_);
    Transfer& t = *it->second;
    // The headers came before these bytes: the reader sees them together.
    SyncHeaders(t, request);
    // Swapped rather than copied; what the caller had in out is dropped by the clear.
    out.swap(t.pending);
    t.pending.clear();
    request.received_ = std::max(request.received_, t.received);
    if (t.paused && !t.done) {
      resumes_.push_back(it->second);
      wake = true;
    }
  }
  if (wake) Wake();
}

// Drops the transfer without calling Complete. The handle itself is freed later by Run, which owns
// it.
void CurlWeb::Cancel(WebRequest& request) {
  auto it = transfers_.find(&request);
  if (it == transfers_.end()) return;
  std::shared_ptr<Transfer> t = std::move(it->second);
  transfers_.erase(it);
  Detach(*t);
  {
    std::lock_guard<std::mutex> g(mu_);
    // Takes effect before Run reaches the removal, so OnWrite stores nothing more.
    t->cancelled = true;
    removes_.push_back(std::move(t));
  }
  Wake();
}

void CurlWeb::AbortAll() {
  auto transfers = std::move(transfers_);
  // A moved-from map is valid but not guaranteed to be empty.
  transfers_.clear();
  {
    std::lock_guard<std::mutex> g(mu_);
    for (auto& [r, t] : transfers) {
      t->cancelled = true;
      removes_.push_back(t);
    }
  }
  Wake();
  for (auto& [r, t] : transfers) {
    WebRequest* request = t->request;
    Detach(*t);
    if (request != nullptr) request->Complete(WebResult::ConnectionError, 0, "Request aborted");
  }
}

// A second call returns at once, so the destructor may follow an explicit Stop. The stop is
// requested before Wake, so the woken loop sees it instead of going back to sleep.
void CurlWeb::Stop() {
  if (stopped_) return;
  AbortAll();
  stopped_ = true;
  thread_.RequestStop();
  Wake();
  thread_.Join();
}

}  // namespace Engine
