// The launcher demo. By default it builds a sample resource set in a
// temporary folder (the two sample game-logic modules in a hot-update
// bundle with three supplement blobs and "gameentry.tmpl", four
// first-install bundles, all signed with a key pair made for this run, and
// "VersionFile.bytes"), serves it on loopback, and runs the launcher at
// 60 Hz on the real clock through the version check, the downloads and the
// hand-over, printing the form's text as it changes. It exits 0 once the
// game entry took over and the form removed itself; 1 on an error line or
// past the time limit; 2 for bad options. It ends with a short summary in
// English. The temporary folder is made afresh by mkdtemp and removed at
// exit. Options: see kUsage (the end-to-end tests use them to point it at
// their own server).
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "launcher/first_scene.h"
#include "launcher/launcher_settings_file.h"
#include "launcher/main_entry.h"
#include "launcher/resource_manager.h"
#include "platform/core/errors.h"
#include "platform/crypto/ed25519.h"
#include "platform/engine/console.h"
#include "platform/engine/scene_object.h"
#include "platform/engine/world.h"

#if BRENNICK_HAVE_TEST_SERVER
#include "launcher/testdata/sample_resource_set.h"
#include "platform/testsupport/test_resource_server.h"
#endif

namespace fs = std::filesystem;

namespace {

constexpr const char* kTookOver = "Sample.GameEntry: the game logic took over start-up";

struct Options {
  std::string sourceUrl;
  std::string publicKey;
  std::string writable;
  std::string packaged;
  double timeLimit = 60;
  int32_t flushSize = 65536;
  bool quiet = false;
};

constexpr const char* kUsage =
    "usage: brennick_demo [options]\n"
    "Runs the launcher at 60 frames a second: version check, downloads, signature check of the\n"
    "hot-update bundle and hand-over to its game module. Without --source-url it builds a signed\n"
    "sample resource set and serves it on 127.0.0.1.\n"
    "  --source-url URL      the resource server's base address (the folder that holds\n"
    "                        \"<channel version>/Android/VersionFile.bytes\"), instead of the sample\n"
    "  --public-key HEX      the bundles' Ed25519 public key, 64 hexadecimal digits (needed with\n"
    "                        --source-url; brennick_pack keygen and pubkey print it)\n"
    "  --writable DIR        the writable data folder (default: a fresh temporary folder)\n"
    "  --packaged DIR        the packaged folder (default: an empty temporary folder)\n"
    "  --time-limit SECONDS  give up after this many seconds, more than 0 (default 60)\n"
    "  --flush-size BYTES    bytes written to a work file between two flushes, 0 or more (default 65536)\n"
    "  --quiet               do not echo the engine console\n"
    "  --help                print this text\n"
    "exit status: 0 the game logic took over, 1 an error line or the time limit, 2 bad options\n";

int Usage(const std::string& why) {
  std::fprintf(stderr, "brennick_demo: %s\n%s", why.c_str(), kUsage);
  return 2;
}

// The whole text as a number, or none.
template <typename T>
std::optional<T> ParseNumber(const std::string& text) {
  T v{};
  const char* end = text.data() + text.size();
  auto [p, ec] = std::from_chars(text.data(), end, v);
  if (text.empty() || ec != std::errc() || p != end) return std::nullopt;
  return v;
}

// Prints the form's text when it changes and ends the run.
class DemoWatcher : public Engine::Script {
 public:
  Main::FirstScene scene;
  double timeLimit = 60;
  int result = -1;
  // For the summary.
  int32_t downloaded = 0;
  uint64_t downloadedBytes = 0;
  bool hotfixDownloaded = false;
  double endTime = 0;
  std::string lastError;

 protected:
  void OnUpdate() override {
    Engine::World* world = GetWorld();
    if (world == nullptr || result >= 0) return;
    if (scene.form && scene.text && scene.text->GetText() != last_) {
      last_ = scene.text->GetText();
      std::printf("[form] %s  (bar %.2f)\n", last_.c_str(), static_cast<double>(scene.scrollbar->Size()));
      std::fflush(stdout);
    }
    const auto lines = world->GetConsole().Lines();
    for (; seen_ < lines.size(); ++seen_) {
      const auto& l = lines[seen_];
      if (l.level == Engine::LogLevel::Error) {
        lastError = l.text;
        std::printf("[demo] error: %s\n", l.text.c_str());
        Finish(*world, 1);
        return;
      }
      if (l.text == "wexleyLog==Resource==资源有更新, 重新下载, url==game/download/hotfix.respack")
        hotfixDownloaded = true;
      if (l.text == kTookOver) {
        tookOver_ = true;
        std::printf("[demo] %s\n", l.text.c_str());
      }
    }
    if (tookOver_ && !scene.form) {
      std::printf("[demo] the form removed itself; start-up is complete after %.2f s\n", world->TimeAsDouble());
      Finish(*world, 0);
      return;
    }
    if (world->TimeAsDouble() > timeLimit) {
      std::printf("[demo] time limit of %.0f s passed\n", timeLimit);
      Finish(*world, 1);
    }
  }

 private:
  void Finish(Engine::World& world, int code) {
    result = code;
    endTime = world.TimeAsDouble();
    std::fflush(stdout);
    world.Quit();
  }
  std::string last_;
  size_t seen_ = 0;
  bool tookOver_ = false;
};

std::optional<Options> Parse(int argc, char** argv, int& error) {
  Options o;
  std::vector<std::string> a(argv + 1, argv + argc);
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] == "--help" || a[i] == "-h") {
      std::fputs(kUsage, stdout);
      error = 0;
      return std::nullopt;
    }
    if (a[i] == "--quiet") {
      o.quiet = true;
      continue;
    }
    if (a[i] != "--source-url" && a[i] != "--public-key" && a[i] != "--writable" && a[i] != "--packaged" &&
        a[i] != "--time-limit" && a[i] != "--flush-size") {
      error = Usage("unknown option " + a[i]);
      return std::nullopt;
    }
    const std::string name = a[i];
    if (i + 1 >= a.size()) {
      error = Usage("missing value for " + name);
      return std::nullopt;
    }
    const std::string v = a[++i];
    auto bad = [&](const std::string& why) {
      error = Usage(name + ": " + why + ", got \"" + v + "\"");
      return std::nullopt;
    };
    if (name == "--source-url") {
      if (!Engine::WebRequest::IsHttpUrl(v)) return bad("expected an http:// or https:// address");
      o.sourceUrl = v;
    } else if (name == "--public-key") {
      try {
        Net::Ed25519KeyFromHex(v);
      } catch (const Net::GeneralError&) {
        return bad("expected 64 hexadecimal digits");
      }
      o.publicKey = v;
    } else if (name == "--writable") {
      o.writable = v;
    } else if (name == "--packaged") {
      o.packaged = v;
    } else if (name == "--time-limit") {
      auto n = ParseNumber<double>(v);
      if (!n || !(*n > 0) || *n > 1e6) return bad("expected a number of seconds above 0");
      o.timeLimit = *n;
    } else if (name == "--flush-size") {
      auto n = ParseNumber<int32_t>(v);
      if (!n || *n < 0) return bad("expected a whole number of bytes, 0 or more");
      o.flushSize = *n;
    }
  }
  if (!o.sourceUrl.empty() && o.publicKey.empty()) {
    error = Usage("--source-url needs --public-key");
    return std::nullopt;
  }
  if (o.sourceUrl.empty() && !o.publicKey.empty()) {
    error = Usage("--public-key goes with --source-url");
    return std::nullopt;
  }
  return o;
}

// A folder made afresh (never a predictable name, never one a killed run
// left) and removed when the demo ends.
struct TempFolder {
  fs::path path;
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "brennick_demo_XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
      throw Net::IOError("Cannot make a temporary folder: " + std::string(std::strerror(errno)));
    path = pattern;
  }
  ~TempFolder() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
};

std::string Megabytes(uint64_t bytes) {
  char b[64];
  std::snprintf(b, sizeof b, "%.2f MiB", static_cast<double>(bytes) / (1024.0 * 1024.0));
  return b;
}

// The English summary after the form's texts.
void PrintSummary(const DemoWatcher& w, const std::string& publicKeyHex) {
  auto rm = Main::MainEntry::ResourceManager();
  const size_t checked = rm ? rm->CDNVersionDic().Count() : 0;
  const int32_t downloaded = w.downloaded + (w.hotfixDownloaded ? 1 : 0);
  uint64_t bytes = w.downloadedBytes;
  if (w.hotfixDownloaded && rm)
    if (auto e = rm->GetResPackInfo("game/download/hotfix.respack")) bytes += e->Size;
  const double seconds = w.endTime;
  std::printf("\nSummary\n");
  std::printf("  bundles checked:    %zu in the remote list (version %s)\n", checked,
              rm ? rm->CDNVersion().c_str() : "?");
  std::printf("  bundles downloaded: %d (%s in %.2f s", downloaded, Megabytes(bytes).c_str(), seconds);
  if (seconds > 0 && bytes > 0) std::printf(", %.1f MiB/s", static_cast<double>(bytes) / (1024.0 * 1024.0) / seconds);
  std::printf(")\n");
  std::printf("  bundles reused:     %zu already current\n",
              checked >= static_cast<size_t>(downloaded) ? checked - static_cast<size_t>(downloaded) : 0);
  if (w.result == 0) {
    std::printf("  signature check:    passed (hot-update bundle signed with Ed25519 key %s...)\n",
                publicKeyHex.substr(0, 16).c_str());
    std::printf("  took over:          Assembly-Tolvar.dll (its GameEntry started the game logic)\n");
    std::printf("  verdict:            OK, start-up is complete\n");
  } else {
    std::printf("  signature check:    %s\n", w.lastError.empty() ? "not reached" : "see the error below");
    std::printf("  took over:          nothing\n");
    std::printf("  verdict:            FAILED%s%s\n", w.lastError.empty() ? " (time limit)" : ": ",
                w.lastError.c_str());
  }
  std::printf("  Form texts: 正在下载 a/b = downloading bundle a of b; 正在加载资源 N%% = loading resources, N%%.\n");
}

int Run(const Options& o) {
  TempFolder tempFolder;
  const fs::path temp = tempFolder.path;

  Main::LauncherSettingsFile settings;
  settings.Params->GradeParams =
      Net::Array<GradeParamData>{{"Http_Retry", 1, 1, 1},
                                 {"Http_RetryInterval", 1, 1, 1},
                                 {"Download_Retry", 2, 2, 2},
                                 {"Download_RoutineCount", 2, 2, 2},
                                 {"Download_FlushSize", o.flushSize, o.flushSize, o.flushSize}};

  std::string publicKeyHex;
#if BRENNICK_HAVE_TEST_SERVER
  std::unique_ptr<TestSupport::TestResourceServer> server;
#endif
  if (!o.sourceUrl.empty()) {
    settings.SourceUrl = o.sourceUrl;
    settings.BundlePublicKey = Net::Ed25519KeyFromHex(o.publicKey);
    publicKeyHex = o.publicKey;
  } else {
#if BRENNICK_HAVE_TEST_SERVER
    const auto keys = Net::Ed25519GenerateKeyPair();
    std::printf("[demo] building the sample resource set in %s\n", temp.string().c_str());
    auto set =
        Sample::BuildResourceSet(temp / "set", BRENNICK_SAMPLE_GAME_MODULE, BRENNICK_SAMPLE_FIRSTPASS_MODULE, keys);
    for (const auto& [name, e] : set.map)
      std::printf("[demo]   %-30s %8llu bytes%s\n", name.c_str(), static_cast<unsigned long long>(e.Size),
                  e.IsFirstData ? "  (first install)" : "");
    server = std::make_unique<TestSupport::TestResourceServer>(set.serverRoot);
    settings.SourceUrl = server->Url("/");
    settings.BundlePublicKey = keys.PublicKey;
    publicKeyHex = Net::Ed25519KeyToHex(keys.PublicKey);
    std::printf("[demo] serving it at %s\n", settings.SourceUrl->c_str());
#else
    std::fprintf(stderr, "brennick_demo: built without the test resource server; use --source-url\n");
    return 1;
#endif
  }

  Engine::WorldConfig config;
  config.writablePath = o.writable.empty() ? (temp / "writable").string() : o.writable;
  config.packagedPath = o.packaged.empty() ? (temp / "packaged").string() : o.packaged;
  fs::create_directories(config.writablePath);
  fs::create_directories(config.packagedPath);
  config.echoConsole = !o.quiet;
  std::fflush(stdout);

  int result = 1;
  {
    Engine::World world(config);
    auto watcherObject = world.CreateSceneObject("DemoWatcher");
    auto watcher = watcherObject->AddComponent<DemoWatcher>();
    watcher->timeLimit = o.timeLimit;
    watcher->scene = Main::BuildFirstScene(world, settings);
    DemoWatcher* w = watcher.Get();
    if (auto rm = Main::MainEntry::ResourceManager())
      rm->CheckVersionDownloadUpdate.Add([w](std::shared_ptr<BaseParams> p) {
        w->downloaded = p->IntParam2;
        w->downloadedBytes = p->ULongParam2;
      });
    world.RunPaced();
    result = watcher->result < 0 ? 1 : watcher->result;
    if (watcher->result < 0) watcher->result = result;
    PrintSummary(*watcher, publicKeyHex);
  }
#if BRENNICK_HAVE_TEST_SERVER
  if (server) server->Stop();
#endif
  std::printf("[demo] %s\n", result == 0 ? "done" : "failed");
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  int error = 0;
  auto o = Parse(argc, argv, error);
  if (!o) return error;
  try {
    return Run(*o);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "brennick_demo: %s\n", e.what());
    return 1;
  }
}
