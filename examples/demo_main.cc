// The launcher demo. By default it builds a sample resource set in a
// temporary folder (the two sample game-logic modules in a hot-update
// bundle with three supplement blobs and "gameentry.tmpl", four
// first-install bundles, all signed with a key pair made for this run, and
// "VersionFile.bytes"), serves it on loopback, and runs the launcher at
// 60 Hz on the real clock through the version check, the downloads and the
// hand-over, printing the form's text as it changes. It exits 0 once the
// game entry took over and the form removed itself; 1 on an error line or
// past the time limit; 2 for bad options.
//
// Options (the end-to-end tests use them to point it at their own server):
//   --source-url URL     use this resource server instead of building one
//   --public-key HEX     the bundles' public key (needed with --source-url)
//   --writable DIR       the writable data folder (default: temporary)
//   --packaged DIR       the packaged folder (default: an empty temporary)
//   --time-limit SECONDS give up after this long (default 60)
//   --flush-size BYTES   the download flush size (default 65536)
//   --quiet              do not echo the engine console
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "launcher/first_scene.h"
#include "launcher/launcher_settings_file.h"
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

int Usage(const char* why) {
  std::fprintf(stderr, "brennick_demo: %s\n", why);
  std::fprintf(stderr,
               "usage: brennick_demo [--source-url URL --public-key HEX] [--writable DIR] [--packaged DIR]\n"
               "                     [--time-limit SECONDS] [--flush-size BYTES] [--quiet]\n");
  return 2;
}

// Prints the form's text when it changes and ends the run.
class DemoWatcher : public Engine::Script {
 public:
  Main::FirstScene scene;
  double timeLimit = 60;
  int result = -1;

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
        std::printf("[demo] error: %s\n", l.text.c_str());
        Finish(*world, 1);
        return;
      }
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
    auto value = [&]() -> std::optional<std::string> {
      if (i + 1 >= a.size()) return std::nullopt;
      return a[++i];
    };
    std::optional<std::string> v;
    if (a[i] == "--quiet") {
      o.quiet = true;
      continue;
    }
    if (a[i] != "--source-url" && a[i] != "--public-key" && a[i] != "--writable" && a[i] != "--packaged" &&
        a[i] != "--time-limit" && a[i] != "--flush-size") {
      error = Usage(("unknown option " + a[i]).c_str());
      return std::nullopt;
    }
    const std::string name = a[i];
    v = value();
    if (!v) {
      error = Usage(("missing value for " + name).c_str());
      return std::nullopt;
    }
    if (name == "--source-url") o.sourceUrl = *v;
    if (name == "--public-key") o.publicKey = *v;
    if (name == "--writable") o.writable = *v;
    if (name == "--packaged") o.packaged = *v;
    if (name == "--time-limit") o.timeLimit = std::atof(v->c_str());
    if (name == "--flush-size") o.flushSize = std::atoi(v->c_str());
  }
  if (!o.sourceUrl.empty() && o.publicKey.empty()) {
    error = Usage("--source-url needs --public-key");
    return std::nullopt;
  }
  if (o.timeLimit <= 0) o.timeLimit = 60;
  return o;
}

int Run(const Options& o) {
  const fs::path temp = fs::temp_directory_path() / ("brennick_demo_" + std::to_string(::getpid()));
  std::error_code ec;
  fs::remove_all(temp, ec);
  fs::create_directories(temp);

  Main::LauncherSettingsFile settings;
  settings.Params->GradeParams =
      Net::Array<GradeParamData>{{"Http_Retry", 1, 1, 1},
                                 {"Http_RetryInterval", 1, 1, 1},
                                 {"Download_Retry", 2, 2, 2},
                                 {"Download_RoutineCount", 2, 2, 2},
                                 {"Download_FlushSize", o.flushSize, o.flushSize, o.flushSize}};

#if BRENNICK_HAVE_TEST_SERVER
  std::unique_ptr<TestSupport::TestResourceServer> server;
#endif
  if (!o.sourceUrl.empty()) {
    settings.SourceUrl = o.sourceUrl;
    settings.BundlePublicKey = Net::Ed25519KeyFromHex(o.publicKey);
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
    world.RunPaced();
    result = watcher->result < 0 ? 1 : watcher->result;
  }
#if BRENNICK_HAVE_TEST_SERVER
  if (server) server->Stop();
#endif
  fs::remove_all(temp, ec);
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
