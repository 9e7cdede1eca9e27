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

#include "bench/loopback_responder.h"
#include "bench/ratio_reporter.h"
#include "platform/engine/web_request.h"
#include "platform/engine/world.h"

namespace {

constexpr size_t kBody = 32u << 20;

using Responder = brennick_bench::LoopbackResponder;

Responder& Server() {
  static Responder r(std::string(kBody, 'x'), 1);
  return r;
}

void BM_WebRequestPerFrame(benchmark::State& state) {
  Engine::WorldConfig c;
  c.memoryPreferences = true;
  c.echoConsole = false;
  c.clock = std::make_shared<Engine::ManualEngineClock>();
  Engine::World world(c);
  std::string url = Server().Base() + "file";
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
  std::string url = Server().Base() + "file";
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
