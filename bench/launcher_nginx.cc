// The launcher's download path against a stock nginx on loopback, beside
// libcurl's multi interface fetching the same files from the same server
// with the same number of parallel transfers. A bench program run by hand:
//   build-gcc/bench/bench_launcher_nginx
// It starts nginx on a free port with its own configuration in a temporary
// folder and stops it by its process id; without /usr/sbin/nginx it says so
// and exits 0.
//
// 1. 16 x 8 MiB at the demo's real 60 Hz pacing: throughput and CPU time.
// 2. 2,000 x 16 KiB: bundles handed over per frame, curl's time beside it;
//    the writable list's bytes written against its final size (and the
//    same for 500, to show the growth with the count).
// 3. One 256 MiB bundle: peak RSS above the process's start.
// Each side's files are checked against their MD5s after its run (outside
// the timing).
#include <curl/curl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "launcher/base_params.h"
#include "launcher/launcher_settings.h"
#include "launcher/launcher_settings_file.h"
#include "launcher/main_entry.h"
#include "launcher/resource_manager.h"
#include "launcher/version_list_writer.h"
#include "platform/crypto/digest.h"
#include "platform/crypto/hex.h"
#include "platform/engine/scene_object.h"
#include "platform/engine/world.h"
#include "platform/settings/engine_settings.h"
#include "platform/testsupport/nginx_server.h"

namespace fs = std::filesystem;

namespace {

double Now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }
double Cpu() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}
long StatusKb(const char* key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + std::strlen(key));
  return -1;
}

struct Set {
  std::string name;  // the base folder: http://host/<name>/1.0.0/Android/
  fs::path folder;
  Main::ResPackMap map;
  uint64_t bytes = 0;
};

// `count` bundles of `size` filler bytes, written in chunks, and their list.
Set MakeSet(const fs::path& www, const std::string& name, int count, size_t size) {
  Set s;
  s.name = name;
  s.folder = www / name / "1.0.0/Android";
  fs::create_directories(s.folder / "b");
  std::vector<uint8_t> chunk(1 << 20);
  uint32_t x = 12345;
  for (int i = 0; i < count; ++i) {
    const std::string rel = "b/" + std::to_string(i) + ".respack";
    std::ofstream out(s.folder / rel, std::ios::binary);
    Net::Md5Hasher md5;
    for (size_t left = size; left > 0;) {
      const size_t n = std::min(left, chunk.size());
      for (size_t k = 0; k < n; ++k) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        chunk[k] = static_cast<uint8_t>(x);
      }
      out.write(reinterpret_cast<const char*>(chunk.data()), static_cast<std::streamsize>(n));
      md5.Update(std::span<const uint8_t>(chunk.data(), n));
      left -= n;
    }
    s.map.Set(rel, {rel, Net::ToHexLower(md5.Final()), size, true, false});
    s.bytes += size;
  }
  const auto list = Main::VersionListWriter::Write("2", s.map);
  std::ofstream(s.folder / "VersionFile.bytes", std::ios::binary)
      .write(reinterpret_cast<const char*>(list.data()), static_cast<std::streamsize>(list.size()));
  return s;
}

bool CheckFiles(const fs::path& folder, const Set& set) {
  for (const auto& [name, e] : set.map) {
    std::error_code ec;
    if (!fs::exists(folder / name, ec) || Net::ToHexLower(Net::Md5OfFile(folder / name)) != e.MD5) {
      std::printf("  MISMATCH %s\n", name.c_str());
      return false;
    }
  }
  return true;
}

struct Result {
  double seconds = 0, cpu = 0;
  int64_t frames = 0;
  uint64_t listBytes = 0, listWrites = 0, listSize = 0;
  bool ok = false;
};

// Quits the world once the download phase ended, or past a time limit.
class Stopper : public Engine::Script {
 public:
  bool done = false;
  double limit = 600;

 protected:
  void OnUpdate() override {
    if (done || GetWorld()->TimeAsDouble() > limit) GetWorld()->Quit();
  }
};

// The launcher's first install of the set at the real 60 Hz pacing, from
// the check's start to the end of its download phase.
Result RunLauncher(const TestSupport::NginxServer& nginx, const Set& set, const fs::path& writable, int routines) {
  fs::remove_all(writable);
  fs::create_directories(writable);
  Engine::WorldConfig c;
  c.writablePath = writable.string();
  c.packagedPath = (writable / "none").string();
  c.memoryPreferences = true;
  c.echoConsole = false;
  Result r;
  Engine::World world(c);
  auto stopper = world.CreateSceneObject("Stopper")->AddComponent<Stopper>();
  Main::LauncherSettingsFile s;
  s.Params->GradeParams = Net::Array<GradeParamData>{{"Http_Retry", 0, 0, 0},
                                                     {"Http_RetryInterval", 0, 0, 0},
                                                     {"Download_Retry", 1, 1, 1},
                                                     {"Download_RoutineCount", routines, routines, routines},
                                                     {"Download_FlushSize", 65536, 65536, 65536}};
  s.SourceUrl = nginx.Url(set.name + "/");
  const double t0 = Now(), c0 = Cpu();
  const int64_t f0 = world.FrameCount();
  Main::CreateMainEntry(world, s);
  auto rm = Main::MainEntry::ResourceManager();
  rm->CheckVersionComplete = [] {};
  Stopper* st = stopper.Get();
  rm->CheckVersionDownloadComplete.Add([&, st] {
    r.seconds = Now() - t0;
    r.cpu = Cpu() - c0;
    r.frames = world.FrameCount() - f0;
    st->done = true;
  });
  world.RunPaced();
  r.listWrites = rm->VersionFileWrites();
  r.listBytes = rm->VersionFileBytesWritten();
  std::error_code ec;
  r.listSize = fs::file_size(writable / "VersionFile.bytes", ec);
  r.ok = st->done && CheckFiles(writable, set);
  return r;
}

size_t CurlWrite(char* p, size_t size, size_t n, void* user) {
  return std::fwrite(p, size, n, static_cast<std::FILE*>(user));
}

// libcurl multi: the same files, `parallel` transfers at a time, each
// written to its file.
Result RunCurl(const TestSupport::NginxServer& nginx, const Set& set, const fs::path& out, int parallel) {
  fs::remove_all(out);
  std::vector<std::string> names;
  for (const auto& [name, e] : set.map) names.push_back(name);
  fs::create_directories(out / "b");
  Result r;
  const double t0 = Now(), c0 = Cpu();
  CURLM* m = curl_multi_init();
  size_t next = 0;
  int running = 0;
  auto add = [&] {
    const std::string& name = names[next++];
    CURL* e = curl_easy_init();
    std::FILE* f = std::fopen((out / name).c_str(), "wb");
    curl_easy_setopt(e, CURLOPT_URL, nginx.Url(set.name + "/1.0.0/Android/" + name).c_str());
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &CurlWrite);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, f);
    curl_easy_setopt(e, CURLOPT_PRIVATE, f);
    curl_easy_setopt(e, CURLOPT_BUFFERSIZE, 256L * 1024L);
    curl_multi_add_handle(m, e);
  };
  for (int i = 0; i < parallel && next < names.size(); ++i) add();
  size_t finished = 0;
  while (finished < names.size()) {
    curl_multi_perform(m, &running);
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(m, &left)) {
      if (msg->msg != CURLMSG_DONE) continue;
      std::FILE* f = nullptr;
      curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&f));
      std::fclose(f);
      curl_multi_remove_handle(m, msg->easy_handle);
      curl_easy_cleanup(msg->easy_handle);
      ++finished;
      if (next < names.size()) add();
    }
    if (finished < names.size()) curl_multi_poll(m, nullptr, 0, 100, nullptr);
  }
  curl_multi_cleanup(m);
  r.seconds = Now() - t0;
  r.cpu = Cpu() - c0;
  r.ok = CheckFiles(out, set);
  return r;
}

double MiBs(uint64_t bytes, double s) { return static_cast<double>(bytes) / (1024.0 * 1024.0) / s; }

}  // namespace

int main(int argc, char** argv) {
  // Optional: the transfer buffer in MiB (Engine.WebTransferBuffer), and
  // "quick" to skip the 2,000-bundle runs.
  std::optional<Net::ScopedSetting<uint64_t>> buffer;
  if (argc > 1 && std::atoi(argv[1]) > 0)
    buffer.emplace(Net::EngineSettings::WebTransferBuffer, static_cast<uint64_t>(std::atoi(argv[1])) << 20);
  const bool quick = argc > 2 && std::string(argv[2]) == "quick";
  std::printf("transfer buffer %.1f MiB\n",
              static_cast<double>(Net::EngineSettings::WebTransferBuffer.Get()) / (1024.0 * 1024.0));
  if (!TestSupport::NginxServer::Available()) {
    std::printf("no /usr/sbin/nginx: install nginx-light (.ci/packages) to run this benchmark\n");
    return 0;
  }
  curl_global_init(CURL_GLOBAL_DEFAULT);
  // BRENNICK_BENCH_DIR picks the folder of the files (for example /dev/shm
  // to leave the disk's write-back out of both sides).
  const char* base = std::getenv("BRENNICK_BENCH_DIR");
  std::string pattern =
      ((base != nullptr ? fs::path(base) : fs::temp_directory_path()) / "brennick_bench_nginx_XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) return 1;
  const fs::path dir = pattern;
  ::chmod(dir.c_str(), 0755);  // nginx's worker reads the files
  const fs::path www = dir / "www";
  std::printf("making the files in %s\n", dir.c_str());
  const Set big = MakeSet(www, "big", 16, 8u << 20);
  const Set small = MakeSet(www, "small", 2000, 16u << 10);
  const Set huge = MakeSet(www, "huge", 1, 256u << 20);
  const Set quarter = MakeSet(www, "quarter", 500, 16u << 10);
  int rc = 0;
  {
    TestSupport::NginxServer nginx(dir / "nginx", www);
    if (!nginx.Running()) {
      std::printf("nginx did not start (see %s)\n", nginx.ErrorLog().c_str());
      rc = 1;
    } else {
      const int routines = 2;
      // 3. Peak RSS first, before the other runs grow the process.
      {
        const long start = StatusKb("VmRSS:");
        std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts again here
        Result h = RunLauncher(nginx, huge, dir / "w-huge", routines);
        const long peak = StatusKb("VmHWM:");
        std::printf("256 MiB bundle: %s, %.2f s; peak RSS %.1f MiB above the start (target <= 16 MiB)\n",
                    h.ok ? "ok" : "FAILED", h.seconds, static_cast<double>(peak - start) / 1024.0);
      }
      // 1. Throughput.
      Result l = RunLauncher(nginx, big, dir / "w-big", routines);
      Result c = RunCurl(nginx, big, dir / "c-big", routines);
      std::printf("16 x 8 MiB, %d parallel:\n", routines);
      std::printf("  launcher (60 Hz): %s %.3f s, %.1f MiB/s, CPU %.3f s, %lld frames\n", l.ok ? "ok" : "FAILED",
                  l.seconds, MiBs(big.bytes, l.seconds), l.cpu, static_cast<long long>(l.frames));
      std::printf("  curl multi:       %s %.3f s, %.1f MiB/s, CPU %.3f s\n", c.ok ? "ok" : "FAILED", c.seconds,
                  MiBs(big.bytes, c.seconds), c.cpu);
      std::printf("  ratio: %.2fx curl's throughput (target >= 0.8), %.2fx its CPU time\n", c.seconds / l.seconds,
                  l.cpu / c.cpu);
      if (quick) goto done;
      {
        // 2. Many small bundles.
        Result ls = RunLauncher(nginx, small, dir / "w-small", routines);
        Result cs = RunCurl(nginx, small, dir / "c-small", routines);
        const double perFrame = static_cast<double>(small.map.Count()) / static_cast<double>(ls.frames);
        std::printf("2,000 x 16 KiB, %d parallel:\n", routines);
        std::printf("  launcher (60 Hz): %s %.3f s, %lld frames, %.2f bundles per frame (target >= %.1f)\n",
                    ls.ok ? "ok" : "FAILED", ls.seconds, static_cast<long long>(ls.frames), perFrame, 0.9 * routines);
        std::printf("  curl multi:       %s %.3f s\n", cs.ok ? "ok" : "FAILED", cs.seconds);
        std::printf(
            "  writable list: %llu writes, %llu bytes written for a final list of %llu bytes = %.2fx (target <= 3)\n",
            static_cast<unsigned long long>(ls.listWrites), static_cast<unsigned long long>(ls.listBytes),
            static_cast<unsigned long long>(ls.listSize),
            static_cast<double>(ls.listBytes) / static_cast<double>(ls.listSize));
        // A quarter of the count: the bytes written grow with the count, not
        // its square.
        {
          Result q = RunLauncher(nginx, quarter, dir / "w-quarter", routines);
          std::printf(
              "  500 bundles: %llu writes, %llu bytes written for %llu = %.2fx; 2,000 wrote %.2fx as many bytes\n",
              static_cast<unsigned long long>(q.listWrites), static_cast<unsigned long long>(q.listBytes),
              static_cast<unsigned long long>(q.listSize),
              static_cast<double>(q.listBytes) / static_cast<double>(q.listSize),
              static_cast<double>(ls.listBytes) / static_cast<double>(q.listBytes));
        }
      }
    done:;
    }
  }
  std::error_code ec;
  fs::remove_all(dir, ec);
  return rc;
}
