#pragma once
// One libcurl multi handle: the http(s) side of the world's web requests.
// The world makes it on the first http(s) request and pumps it once per
// frame in its early web step; every transfer changes its request only
// inside Pump. Engine thread only.

#include <cstddef>
#include <memory>
#include <unordered_map>

namespace Engine {

class WebRequest;

class CurlWeb {
 public:
  CurlWeb();
  ~CurlWeb();  // aborts what still runs
  CurlWeb(const CurlWeb&) = delete;
  CurlWeb& operator=(const CurlWeb&) = delete;

  // Adds the request to the multi handle; it starts at the next pump.
  void Begin(const std::shared_ptr<WebRequest>& request);
  // Lets libcurl move every transfer once, then completes the finished ones.
  void Pump();
  // Removes the request's transfer (its request is going away or aborting).
  void Cancel(WebRequest& request);
  // Ends every transfer as "Request aborted".
  void AbortAll();
  size_t ActiveCount() const noexcept { return transfers_.size(); }

 private:
  struct Transfer;
  void Release(Transfer& transfer);

  void* multi_;  // CURLM
  std::unordered_map<const WebRequest*, std::unique_ptr<Transfer>> transfers_;
};

}  // namespace Engine
