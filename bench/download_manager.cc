// Bundle downloads over loopback: the same 16 bundles of 2 MiB fetched by
// DownloadManager (frames back to back, 1, 2, 4 and 8 routines; each
// finished bundle is checked, renamed and recorded in the writable list)
// against one plain libcurl multi transfer of all of them into files, in one
// process. Prints the time ratio of each against the plain transfer.
//
// The server is a minimal blocking HTTP/1.0 responder on 127.0.0.1: eight
// threads accept on one socket, each answers a GET of "/<name>" with the
// bundle body and closes.

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench/loopback_responder.h"
#include "bench/ratio_reporter.h"
#include "launcher/class_object_pool.h"
#include "launcher/download_manager.h"
#include "launcher/main_entry.h"
#include "launcher/resource_manager.h"
#include "launcher/sys_data_mgr.h"
#include "platform/crypto/digest.h"
#include "platform/crypto/hex.h"
#include "platform/engine/world.h"

namespace {

namespace fs = std::filesystem;

// Together 16 x 2,097,152 = 33,554,432 bytes per iteration, the figure both benchmarks report as
// processed.
constexpr int kBundles = 16;
constexpr size_t kBundleSize = 2u << 20;

std::string Name(int i) { return "b" + std::to_string(i) + ".bundle"; }

// Fills the body from a fixed seed, so each run serves the same bytes. The uint32_t arithmetic
// wraps modulo 2^32, and the top byte is taken because the low bits of such a generator repeat
// quickly. The first step gives x = 1103527590, whose top byte is 65.
std::string BundleBody() {
  std::string body(kBundleSize, '\0');
  uint32_t x = 1;
  for (auto& c : body) {
    x = x * 1103515245u + 12345u;
    c = static_cast<char>(x >> 24);
  }
  return body;
}

using Responder = brennick_bench::LoopbackResponder;

// Started on first use and shared by both benchmarks, so they fetch from the same server.
Responder& Server() {
  static Responder r(BundleBody(), 8);
  return r;
}

// Writes straight into the version map inherited from ResourceManager, so the benchmark can list
// its bundles without fetching a version list first. The key is the pack name.
struct BenchResources : Main::ResourceManager {
  void Remote(const Main::ResPackInfoEntity& e) { m_CDNVersionDic.Set(e.ResPackName, e); }
};

// Removes what an earlier call left behind and returns an empty folder. The tag keeps the two
// benchmarks apart, and the process id separates runs at the same time.
fs::path Folder(const char* tag) {
  fs::path p = fs::temp_directory_path() / (std::string("brennick_bench_dl_") + tag + std::to_string(::getpid()));
  fs::remove_all(p);
  fs::create_directories(p);
  return p;
}

void BM_DownloadManager(benchmark::State& state) {
  const fs::path local = Folder("ours");
  Engine::WorldConfig c;
  c.memoryPreferences = true;
  c.echoConsole = false;
  // The real clock: the stall time-out counts engine seconds.
  c.writablePath = local.string();
  c.packagedPath = local.string();
  Engine::World world(c);
  Main::MainEntry::ClassObjectPool(std::make_shared<Main::ClassObjectPool>());
  auto data = std::make_shared<Main::SysDataMgr>();
  data->CurrChannelConfig()->SourceUrl = Server().Base();
  data->CurrChannelConfig()->SourceVersion = "v";
  Main::MainEntry::Data(data);
  auto resources = std::make_shared<BenchResources>();
  resources->LocalFilePath(local.string());
  // One digest does for all the bundles, because the server's body is the same for each of them.
  const std::string md5 = Net::ToHexLower(Net::Md5(Server().Body()));
  std::vector<std::string> names;
  for (int i = 0; i < kBundles; ++i) {
    names.push_back(Name(i));
    resources->Remote({names.back(), md5, kBundleSize, true, false});
  }
  Main::MainEntry::ResourceManager(resources);
  auto download = std::make_shared<Main::DownloadManager>();
  // The benchmark argument, 1, 2, 4 or 8, is the number of routines.
  download->DownloadRoutineCount(static_cast<int32_t>(state.range(0)));
  download->FlushSize(1 << 20);
  Main::MainEntry::Download(download);
  for (auto _ : state) {
    bool done = false;
    // The callback sets a local by reference. That is sound because the loop below doesn't leave
    // the scope until the callback has run.
    download->BeginDownloadMulit(names, nullptr, [&] { done = true; });
    while (!done) {
      // Frames run back to back with no sleep, so the measured time has no frame-rate wait in it.
      world.PumpFrame();
      download->OnUpdate();
    }
    // The size check stays outside the timing, as it does in the plain transfer.
    state.PauseTiming();
    for (const auto& n : names)
      if (fs::file_size(local / n) != kBundleSize) state.SkipWithError("short download");
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBundles * static_cast<int64_t>(kBundleSize));
  // Disposed before its folder is removed and while the world is still alive; the world goes when
  // the function returns.
  download->Dispose();
  fs::remove_all(local);
}
// Uses wall time, because much of a download is waiting, which the CPU time of this thread
// wouldn't show.
BENCHMARK(BM_DownloadManager)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

// fwrite returns the items written, so multiplying by size gives bytes. libcurl compares that with
// the amount it handed over and aborts the transfer if they differ, so a failed disk write ends
// the download.
size_t WriteFile(char* p, size_t size, size_t n, void* user) {
  return std::fwrite(p, size, n, static_cast<std::FILE*>(user)) * size;
}

void BM_PlainCurlMulti(benchmark::State& state) {
  const fs::path local = Folder("curl");
  const std::string base = Server().Base() + "v/Android/";
  for (auto _ : state) {
    // A new multi handle for each iteration, so no connection is carried over from the one before.
    CURLM* m = curl_multi_init();
    std::vector<CURL*> easies;
    std::vector<std::FILE*> files;
    for (int i = 0; i < kBundles; ++i) {
      CURL* e = curl_easy_init();
      std::string url = base + Name(i);
      std::FILE* f = std::fopen((local / Name(i)).string().c_str(), "wb");
      // libcurl copies string options, so the local url may go out of scope before the transfer
      // runs.
      curl_easy_setopt(e, CURLOPT_URL, url.c_str());
      curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &WriteFile);
      curl_easy_setopt(e, CURLOPT_WRITEDATA, f);
      curl_multi_add_handle(m, e);
      easies.push_back(e);
      files.push_back(f);
    }
    // Starts at 1 so the loop is entered; perform then stores the number of unfinished transfers.
    // The poll waits up to 100 ms for activity and is skipped once that number is 0, so no wait is
    // added at the end.
    int running = 1;
    while (running > 0) {
      curl_multi_perform(m, &running);
      if (running > 0) curl_multi_poll(m, nullptr, 0, 100, nullptr);
    }
    // Each handle leaves the multi handle before it is cleaned up, and its file is closed last,
    // since the write callback uses it. fclose flushes, so that cost is timed and the sizes are
    // complete for the check below.
    for (size_t i = 0; i < easies.size(); ++i) {
      curl_multi_remove_handle(m, easies[i]);
      curl_easy_cleanup(easies[i]);
      std::fclose(files[i]);
    }
    curl_multi_cleanup(m);
    state.PauseTiming();
    for (int i = 0; i < kBundles; ++i)
      if (fs::file_size(local / Name(i)) != kBundleSize) state.SkipWithError("short download");
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBundles * static_cast<int64_t>(kBundleSize));
  fs::remove_all(local);
}
BENCHMARK(BM_PlainCurlMulti)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// The argument and the real_time suffix are part of the registered names. Every routine count is
// set against the same plain transfer.
BRENNICK_BENCH_MAIN({{"BM_DownloadManager/1/real_time", "BM_PlainCurlMulti/real_time"},
                     {"BM_DownloadManager/2/real_time", "BM_PlainCurlMulti/real_time"},
                     {"BM_DownloadManager/4/real_time", "BM_PlainCurlMulti/real_time"},
                     {"BM_DownloadManager/8/real_time", "BM_PlainCurlMulti/real_time"}})
