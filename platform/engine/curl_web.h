#pragma once
// One libcurl multi handle: the http(s) side of the world's web requests.
//
// The transfers run on one transfer thread ("Engine.WebTransfers"), which
// waits in curl_multi_poll and moves every transfer as soon as its socket is
// ready. What a transfer received (status, headers, body bytes, completion)
// waits in the transfer's shared state until the engine thread's Pump hands
// it to the request, so a request changes only inside Pump (or when a
// streamed request takes its bytes) and no request code runs on the
// transfer thread.
//
// Memory: the body bytes one transfer holds before the engine thread takes
// them are bounded by EngineSettings::WebTransferBuffer; past it the
// transfer pauses until they are taken (a streamed request) or moved into
// the request's data (Pump).
//
// Begin, Pump, Cancel, AbortAll, Stop: engine thread only.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/threading/thread.h"

namespace Engine {

class WebRequest;

class CurlWeb {
 public:
  CurlWeb();
  ~CurlWeb();  // aborts what still runs and joins the transfer thread
  CurlWeb(const CurlWeb&) = delete;
  CurlWeb& operator=(const CurlWeb&) = delete;

  // Hands the request to the transfer thread, which starts it at once.
  void Begin(const std::shared_ptr<WebRequest>& request);
  // Moves what the transfers received into their requests and completes the
  // finished ones.
  void Pump();
  // Removes the request's transfer (its request is going away or aborting).
  void Cancel(WebRequest& request);
  // Ends every transfer as "Request aborted".
  void AbortAll();
  // AbortAll, then stops and joins the transfer thread; Begin afterwards
  // ends a request at once as a connection error.
  void Stop();
  size_t ActiveCount() const noexcept { return transfers_.size(); }
  // The transfer thread's id (for tests).
  std::thread::id TransferThreadId() const noexcept { return thread_.GetId(); }

  // A streamed request takes the bytes received since its last take (with
  // the status and headers that came before them).
  void TakeReceived(WebRequest& request, std::vector<uint8_t>& out);

  struct Transfer;

 private:
  void Run(Net::StopToken stop);
  void Wake();
  void Detach(Transfer& t);
  // Under mu_: the request gets the transfer's status and headers when
  // they changed.
  static void SyncHeaders(Transfer& t, WebRequest& r);

  void* multi_;  // CURLM; added to and removed from on the transfer thread only
  std::mutex mu_;
  std::vector<std::shared_ptr<Transfer>> adds_;     // under mu_
  std::vector<std::shared_ptr<Transfer>> removes_;  // under mu_
  std::vector<std::shared_ptr<Transfer>> resumes_;  // under mu_
  bool stopped_ = false;
  std::unordered_map<const WebRequest*, std::shared_ptr<Transfer>> transfers_;  // engine thread
  Net::Thread thread_;
};

}  // namespace Engine
