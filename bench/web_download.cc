// Loopback download throughput: a WebRequest pumped once per frame (no frame
// pacing: frames run back to back) against one plain libcurl easy transfer
// of the same file from the same server, in one process. Prints the time
// ratio of ours to the plain transfer.
//
// The server is a minimal blocking HTTP/1.0 responder on 127.0.0.1 that
// answers every request with the same body and closes.

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "bench/ratio_reporter.h"
#include "platform/engine/web_request.h"
#include "platform/engine/world.h"

namespace {

constexpr size_t kBody = 32u << 20;

class Responder {
 public:
  Responder() : body_(kBody, 'x') {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(fd_, 16);
    socklen_t len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~Responder() {
    stop_ = true;
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    thread_.join();
  }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/file"; }

 private:
  void Serve() {
    while (!stop_) {
      int c = ::accept(fd_, nullptr, nullptr);
      if (c < 0) continue;
      char buf[4096];
      std::string req;
      while (req.find("\r\n\r\n") == std::string::npos) {
        ssize_t n = ::read(c, buf, sizeof buf);
        if (n <= 0) break;
        req.append(buf, static_cast<size_t>(n));
      }
      std::string head = "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(body_.size()) + "\r\n\r\n";
      ::send(c, head.data(), head.size(), MSG_NOSIGNAL);
      size_t sent = 0;
      while (sent < body_.size()) {
        ssize_t n = ::send(c, body_.data() + sent, body_.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<size_t>(n);
      }
      ::close(c);
    }
  }
  std::string body_;
  int fd_ = -1;
  uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

Responder& Server() {
  static Responder r;
  return r;
}

void BM_WebRequestPerFrame(benchmark::State& state) {
  Engine::WorldConfig c;
  c.memoryPreferences = true;
  c.echoConsole = false;
  c.clock = std::make_shared<Engine::ManualEngineClock>();
  Engine::World world(c);
  std::string url = Server().Url();
  for (auto _ : state) {
    auto r = Engine::WebRequest::Get(url);
    r->Send();
    while (!r->IsDone()) world.PumpFrame();
    if (r->DownloadedBytes() != kBody) state.SkipWithError("short download");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBody));
}
BENCHMARK(BM_WebRequestPerFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

size_t Append(char* p, size_t size, size_t n, void* user) {
  static_cast<std::vector<char>*>(user)->insert(static_cast<std::vector<char>*>(user)->end(), p, p + size * n);
  return size * n;
}

void BM_PlainCurlEasy(benchmark::State& state) {
  std::string url = Server().Url();
  for (auto _ : state) {
    std::vector<char> data;
    CURL* e = curl_easy_init();
    curl_easy_setopt(e, CURLOPT_URL, url.c_str());
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Append);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &data);
    curl_easy_perform(e);
    curl_easy_cleanup(e);
    if (data.size() != kBody) state.SkipWithError("short download");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBody));
}
BENCHMARK(BM_PlainCurlEasy)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BRENNICK_BENCH_MAIN({{"BM_WebRequestPerFrame/real_time", "BM_PlainCurlEasy/real_time"}})
