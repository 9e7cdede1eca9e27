// The demo host. By default it builds a sample resource set in a temporary
// folder (the demo's game module and the sample firstpass module in a
// hot-update bundle with three supplement blobs and "gameentry.tmpl", four
// first-install bundles, all signed with a key pair made for this run, and
// "VersionFile.bytes"), serves it on loopback, and runs the launcher at
// 60 Hz on the real clock through the version check, the downloads and the
// hand-over, printing the form's text as it changes. The game module then
// runs its session (a server process and client processes, each this
// program again in a child role) and the run ends with the session's exit
// code. A module that starts no session (the launcher's sample module) ends
// the run once the form removed itself, with a short launcher summary.
// Exit status: 0 success; 1 an error line, a failed session or the time
// limit; 2 bad options. The temporary folder is made afresh by mkdtemp and
// removed at exit. Options: see kUsage (the end-to-end tests use them to
// point it at their own server).
//
// In a child role stdout carries only the role's JSON lines: the host's own
// lines go to stderr, with the console echo, and the world ends when stdin
// ends (the role watches it).
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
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

#include "examples/launch_options.h"
#include "components/component_types.h"
#include "launcher/first_scene.h"
#include "launcher/launcher_settings_file.h"
#include "launcher/main_entry.h"
#include "launcher/resource_manager.h"
#include "platform/core/errors.h"
#include "platform/crypto/ed25519.h"
#include "platform/engine/console.h"
#include "platform/engine/scene_object.h"
#include "platform/engine/world.h"
#include "server/server_types.h"

#if BRENNICK_HAVE_TEST_SERVER
#include "launcher/testdata/sample_resource_set.h"
#include "platform/testsupport/test_resource_server.h"
#endif

namespace fs = std::filesystem;

namespace {

// Compared as a whole with console lines in DemoWatcher, so it must stay byte for byte what the
// game module logs; a difference would leave a run without a session to end at its time limit.
constexpr const char* kTookOver = "Sample.GameEntry: the game logic took over start-up";

// What Parse reads from the command line. After a successful parse sourceUrl and publicKey are
// either both set or both empty, and Run chooses between a given server and its own sample set by
// sourceUrl alone.
struct Options {
  std::string sourceUrl;
  std::string publicKey;
  std::string writable;
  std::string packaged;
  double timeLimit = 60;
  int32_t flushSize = 65536;
  bool quiet = false;
  Demo::LaunchOptions launch;
};

// The defaults named here are text and repeat the initialisers of the option types, so a changed
// default has to be changed in both places. The end-to-end test searches stderr for the first
// words of this text.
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
    "  --tcp-clients N       client processes over TCP, 0 or more (default 2)\n"
    "  --rlp-clients N       client processes over reliable UDP, 0 or more (default 2)\n"
    "  --session-seconds S   length of the clients' traffic, more than 0 (default 5)\n"
    "  --scene NAME          the scene the clients join (default demo)\n"
    "  --verbose             also show each child's log lines, prefixed with its role\n"
    "  --help                print this text\n"
    "child roles (the demo starts itself with these):\n"
    "  --role ROLE           orchestrator (default), server or client\n"
    "  --index N             a client's number within its transport, 0 or more\n"
    "  --transport T         a client's transport: tcp or rlp\n"
    "  --tcp-port P          the server's TCP port, 0 (none) to 65535\n"
    "  --udp-port P          the server's UDP port, 0 (none) to 65535\n"
    "  --child-prefix WORDS  words put before the program's path when it starts a child,\n"
    "                        separated by \"|\" (an emulator and its options)\n"
    "test only:\n"
    "  --fail-role ROLE      make that role fail its check (server, tcp-client-0, rlp-client-1, ...)\n"
    "  --summary-json        print the summary again as one JSON line\n"
    "exit status: 0 the session passed (or the game logic took over, for a module without a\n"
    "session), 1 an error line, a failed session or the time limit, 2 bad options\n";

// Returns the exit status as well as printing, so that Parse can store it in error and main can
// return it unchanged.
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
  // from_chars skips no leading blanks and stops at the first character that does not fit, so
  // "12x" leaves p before the x and is refused. A value too large for T, such as 3000000000 for
  // int32_t, is reported through ec.
  if (text.empty() || ec != std::errc() || p != end) return std::nullopt;
  return v;
}

// Prints the form's text when it changes and ends the run.
class DemoWatcher : public Engine::Script {
 public:
  Main::FirstScene scene;
  double timeLimit = 60;
  // Stays at -1 while the run goes on. A value of 0 or more is the exit status and turns later
  // updates into no-ops.
  int result = -1;
  // For the summary.
  int32_t downloaded = 0;
  uint64_t downloadedBytes = 0;
  bool hotfixDownloaded = false;
  double endTime = 0;
  std::string lastError;
  // Set by the game module through its launch options.
  bool sessionStarted = false;
  // Stays at -1 until the SessionEnded callback stores the session's exit code.
  int sessionResult = -1;

 protected:
  // Ends the run on the first condition met, in this order: an error line, a session result, a
  // hand-over without a session once the form is gone, the time limit. The order decides which
  // exit status wins when several hold in one frame.
  void OnUpdate() override {
    Engine::World* world = GetWorld();
    if (world == nullptr || result >= 0) return;
    // The form removes itself during the run, so its handle is tested before the text is read.
    // Comparing with last_ keeps an unchanged text from being printed at every frame.
    if (scene.form && scene.text && scene.text->GetText() != last_) {
      last_ = scene.text->GetText();
      std::printf("[form] %s  (bar %.2f)\n", last_.c_str(), static_cast<double>(scene.scrollbar->Size()));
      std::fflush(stdout);
    }
    const auto lines = world->GetConsole().Lines();
    // seen_ lives across frames, so each console line is handled once. An error returns from
    // inside the loop and leaves the lines after it unread, which makes the first error the one
    // reported.
    for (; seen_ < lines.size(); ++seen_) {
      const auto& l = lines[seen_];
      if (l.level == Engine::LogLevel::Error) {
        lastError = l.text;
        std::printf("[demo] error: %s\n", l.text.c_str());
        Finish(*world, 1);
        return;
      }
      // The download is recognised by its console line, so a change in that wording would leave
      // the flag false. PrintSummary adds this bundle and its size to the figures that came with
      // the version check.
      if (l.text == "wexleyLog==Resource==资源有更新, 重新下载, url==game/download/hotfix.respack")
        hotfixDownloaded = true;
      if (l.text == kTookOver) {
        tookOver_ = true;
        std::printf("[demo] %s\n", l.text.c_str());
      }
    }
    // Checked after the console lines, so an error logged by this frame wins over a session that
    // reports success.
    if (sessionResult >= 0) {
      Finish(*world, sessionResult);
      return;
    }
    // Once a session has started, it decides the end of the run; this branch is for a module
    // without one. Waiting for the form to go lets start-up complete before the world quits.
    if (tookOver_ && !scene.form && !sessionStarted) {
      std::printf("[demo] the form removed itself; start-up is complete after %.2f s\n", world->TimeAsDouble());
      Finish(*world, 0);
      return;
    }
    // Comes last, so a run that completes in the same frame in which the limit passes still counts
    // as complete.
    if (world->TimeAsDouble() > timeLimit) {
      std::printf("[demo] time limit of %.0f s passed\n", timeLimit);
      Finish(*world, 1);
    }
  }

 private:
  // The code and the end time are stored before the world is asked to quit, since Run and
  // PrintSummary read them after the world has stopped running.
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

// Returns no options when the program should end at once; error then holds the exit status, 0
// after the help text and 2 after a bad option. Arguments are read from left to right and a
// repeated option replaces its earlier value. Rules between options wait until the loop is over,
// so their order on the command line does not matter.
std::optional<Options> Parse(int argc, char** argv, int& error) {
  Options o;
  std::vector<std::string> a(argv + 1, argv + argc);
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] == "--help" || a[i] == "-h") {
      std::fputs(kUsage, stdout);
      error = 0;
      return std::nullopt;
    }
    if (a[i] == "--quiet" || a[i] == "--verbose" || a[i] == "--summary-json") {
      if (a[i] == "--quiet") o.quiet = true;
      if (a[i] == "--verbose") o.launch.verbose = true;
      if (a[i] == "--summary-json") o.launch.summaryJson = true;
      continue;
    }
    // The options that take the next argument as their value. A new one needs an entry here and a
    // branch below; with the entry alone it would be accepted and ignored.
    static const char* const kValued[] = {"--source-url", "--public-key",   "--writable",    "--packaged",
                                          "--time-limit", "--flush-size",   "--role",        "--index",
                                          "--transport",  "--tcp-port",     "--udp-port",    "--scene",
                                          "--tcp-clients", "--rlp-clients", "--session-seconds", "--fail-role",
                                          "--child-prefix"};
    if (std::find(std::begin(kValued), std::end(kValued), a[i]) == std::end(kValued)) {
      error = Usage("unknown option " + a[i]);
      return std::nullopt;
    }
    const std::string name = a[i];
    if (i + 1 >= a.size()) {
      error = Usage("missing value for " + name);
      return std::nullopt;
    }
    // Stepping i here keeps the loop from reading the value as an option. The value is taken as it
    // stands even if it begins with a dash, so --tcp-clients -1 gets to the range check.
    const std::string v = a[++i];
    // Returns nullopt, so a branch can set error, print the usage and leave Parse in one
    // statement.
    auto bad = [&](const std::string& why) {
      error = Usage(name + ": " + why + ", got \"" + v + "\"");
      return std::nullopt;
    };
    if (name == "--source-url") {
      if (!Engine::WebRequest::IsHttpUrl(v)) return bad("expected an http:// or https:// address");
      o.sourceUrl = v;
    } else if (name == "--public-key") {
      // Decoded here for the check alone, as the text is what gets stored and Run decodes it
      // again. Left to Run, a malformed key would end the program with status 1 and no usage text.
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
      // The test is written as not above 0 because from_chars also reads "nan", for which each
      // comparison is false; this form refuses it. The upper bound refuses infinity.
      if (!n || !(*n > 0) || *n > 1e6) return bad("expected a number of seconds above 0");
      o.timeLimit = *n;
    } else if (name == "--flush-size") {
      auto n = ParseNumber<int32_t>(v);
      if (!n || *n < 0) return bad("expected a whole number of bytes, 0 or more");
      o.flushSize = *n;
    } else if (name == "--role") {
      if (v == "orchestrator") {
        o.launch.role = Demo::Role::Orchestrator;
      } else if (v == "server") {
        o.launch.role = Demo::Role::Server;
      } else if (v == "client") {
        o.launch.role = Demo::Role::Client;
      } else {
        return bad("expected orchestrator, server or client");
      }
    } else if (name == "--transport") {
      if (v == "tcp") {
        o.launch.transport = Demo::Transport::Tcp;
      } else if (v == "rlp") {
        o.launch.transport = Demo::Transport::Rlp;
      } else {
        return bad("expected tcp or rlp");
      }
    } else if (name == "--index" || name == "--tcp-clients" || name == "--rlp-clients") {
      // Three options share this range check. The chained conditional below picks the field to
      // store into, with --rlp-clients as the remaining case.
      auto n = ParseNumber<int32_t>(v);
      if (!n || *n < 0 || *n > 256) return bad("expected a whole number from 0 to 256");
      (name == "--index" ? o.launch.index : name == "--tcp-clients" ? o.launch.tcpClients : o.launch.rlpClients) = *n;
    } else if (name == "--tcp-port" || name == "--udp-port") {
      auto n = ParseNumber<int32_t>(v);
      if (!n || *n < 0 || *n > 65535) return bad("expected a port from 0 (none) to 65535");
      (name == "--tcp-port" ? o.launch.tcpPort : o.launch.udpPort) = *n;
    } else if (name == "--session-seconds") {
      auto n = ParseNumber<double>(v);
      if (!n || !(*n > 0) || *n > 3600) return bad("expected a number of seconds above 0, at most 3600");
      o.launch.sessionSeconds = *n;
    } else if (name == "--scene") {
      if (v.empty() || v.size() > 64) return bad("expected a name of 1 to 64 bytes");
      o.launch.scene = v;
    } else if (name == "--fail-role") {
      o.launch.failRole = v;
    } else if (name == "--child-prefix") {
      o.launch.childPrefix.clear();
      // Splits at each bar and drops empty words, so "a|b||c" gives a, b and c, and an empty value
      // gives no words. The last word ends at the size of the text; b then becomes size + 1, which
      // ends the loop.
      for (size_t b = 0; b <= v.size();) {
        size_t e = v.find('|', b);
        if (e == std::string::npos) e = v.size();
        if (e > b) o.launch.childPrefix.push_back(v.substr(b, e - b));
        b = e + 1;
      }
    }
  }
  // A child has to use the set its parent serves instead of building one with another key. This
  // test precedes the two pair rules, so a child without an address gets the message that names
  // both options.
  if (o.launch.role != Demo::Role::Orchestrator && o.sourceUrl.empty()) {
    error = Usage("a child role needs --source-url and --public-key");
    return std::nullopt;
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
    // mkdtemp replaces the six X characters in place, which is why it gets the string's own
    // writable buffer and why pattern is the real path afterwards.
    std::string pattern = (fs::temp_directory_path() / "brennick_demo_XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
      throw Net::IOError("Cannot make a temporary folder: " + std::string(std::strerror(errno)));
    path = pattern;
  }
  ~TempFolder() {
    // The error_code overload reports failure without throwing; an exception leaving a destructor
    // would end the program.
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  // A copy would name the same folder, and whichever was destroyed first would remove it from
  // under the other.
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
};

std::string Megabytes(uint64_t bytes) {
  char b[64];
  // Counts in units of 1048576 bytes: 1572864 gives "1.50 MiB".
  std::snprintf(b, sizeof b, "%.2f MiB", static_cast<double>(bytes) / (1024.0 * 1024.0));
  return b;
}

// The English summary after the form's texts.
void PrintSummary(const DemoWatcher& w, const std::string& publicKeyHex) {
  auto rm = Main::MainEntry::ResourceManager();
  // Without a resource manager the remote list counts as empty and the version is printed as a
  // question mark.
  const size_t checked = rm ? rm->CDNVersionDic().Count() : 0;
  // The version check's count and the hot-update bundle are added up: 4 and a set flag give 5.
  const int32_t downloaded = w.downloaded + (w.hotfixDownloaded ? 1 : 0);
  uint64_t bytes = w.downloadedBytes;
  if (w.hotfixDownloaded && rm)
    if (auto e = rm->GetResPackInfo("game/download/hotfix.respack")) bytes += e->Size;
  const double seconds = w.endTime;
  std::printf("\nSummary\n");
  std::printf("  bundles checked:    %zu in the remote list (version %s)\n", checked,
              rm ? rm->CDNVersion().c_str() : "?");
  std::printf("  bundles downloaded: %d (%s in %.2f s", downloaded, Megabytes(bytes).c_str(), seconds);
  // The rate is left out when nothing was downloaded or no time has passed, which also keeps the
  // division away from zero.
  if (seconds > 0 && bytes > 0) std::printf(", %.1f MiB/s", static_cast<double>(bytes) / (1024.0 * 1024.0) / seconds);
  std::printf(")\n");
  // These counts are unsigned, so they are compared before subtracting: 6 listed and 5 downloaded
  // give 1, while 0 listed and 1 downloaded give 0 instead of wrapping to a huge number.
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

// One object per process, shared by reference with the game module through HostLaunchOptions. Run
// completes it before the world starts running, since the module picks its session from it during
// an update.
Demo::LaunchOptions g_launch;

}  // namespace

// The module's way to its launch options (exported with the host).
Demo::LaunchOptions& Demo::HostLaunchOptions() { return g_launch; }

namespace {

// In a child role stdout is for the role's JSON lines only: the host's
// lines (and anything else that writes to stdout) go to stderr, and the
// reports go to a stream on the real stdout.
std::FILE* SplitChildOutput() {
  // Flushed before the descriptors change, so text still in the buffer goes where it was meant to
  // go.
  std::fflush(stdout);
  // The real stdout is kept under a new number before descriptor 1 is pointed at stderr; in the
  // other order there would be nothing left to duplicate.
  const int reports = ::dup(STDOUT_FILENO);
  if (reports < 0 || ::dup2(STDERR_FILENO, STDOUT_FILENO) < 0)
    throw Net::IOError("Cannot set up the report stream: " + std::string(std::strerror(errno)));
  ::fcntl(reports, F_SETFD, FD_CLOEXEC);
  // The descriptor was marked close-on-exec above, so a program executed from this process does
  // not hold the report stream open after it.
  std::FILE* f = ::fdopen(reports, "w");
  if (f == nullptr) throw Net::IOError("Cannot open the report stream: " + std::string(std::strerror(errno)));
  return f;
}

// Prepares the resource source, runs one world to its end and returns the exit status. Locals are
// destroyed in reverse order, so the test server, declared after tempFolder, goes before the
// folder with the files it serves.
int Run(const Options& o) {
  g_launch = o.launch;
  // Has to follow the copy above, which would overwrite reports, and to precede the first printf,
  // which would otherwise land among a child's JSON lines.
  if (g_launch.role != Demo::Role::Orchestrator) g_launch.reports = SplitChildOutput();
  TempFolder tempFolder;
  const fs::path temp = tempFolder.path;

  Main::LauncherSettingsFile settings;
  // Each row names a setting and gives it three equal values, so it makes no difference which of
  // the three is used.
  settings.Params->GradeParams =
      Net::Array<GradeParamData>{{"Http_Retry", 1, 1, 1},
                                 {"Http_RetryInterval", 1, 1, 1},
                                 {"Download_Retry", 2, 2, 2},
                                 {"Download_RoutineCount", 2, 2, 2},
                                 {"Download_FlushSize", o.flushSize, o.flushSize, o.flushSize}};

  std::string publicKeyHex;
#if BRENNICK_HAVE_TEST_SERVER
  // Declared outside the branch so that it outlives the world whose downloads it answers. It stays
  // null when an address was given, hence the test before Stop.
  std::unique_ptr<TestSupport::TestResourceServer> server;
#endif
  if (!o.sourceUrl.empty()) {
    settings.SourceUrl = o.sourceUrl;
    settings.BundlePublicKey = Net::Ed25519KeyFromHex(o.publicKey);
    publicKeyHex = o.publicKey;
  } else {
#if BRENNICK_HAVE_TEST_SERVER
    // One pair both signs the set and supplies the public key in the settings; taking them from
    // different pairs would make the bundle's signature check fail.
    const auto keys = Net::Ed25519GenerateKeyPair();
    std::printf("[demo] building the sample resource set in %s\n", temp.string().c_str());
    auto set =
        Sample::BuildResourceSet(temp / "set", BRENNICK_DEMO_GAME_MODULE, BRENNICK_SAMPLE_FIRSTPASS_MODULE, keys);
    for (const auto& [name, e] : set.map)
      std::printf("[demo]   %-30s %8llu bytes%s\n", name.c_str(), static_cast<unsigned long long>(e.Size),
                  e.IsFirstData ? "  (first install)" : "");
    server = std::make_unique<TestSupport::TestResourceServer>(set.serverRoot);
    // The address is known once the server exists, so it is asked for here and later passed on
    // through g_launch.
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
  // Pushes out the buffered lines before the world and any child processes write to the same
  // output, so the order is kept.
  std::fflush(stdout);
  // Both branches above have set SourceUrl by now. These values are the resolved ones, not the raw
  // options, so a child gets the generated key and the temporary server's address when the sample
  // set is in use.
  g_launch.sourceUrl = *settings.SourceUrl;
  g_launch.publicKey = publicKeyHex;
  g_launch.writable = config.writablePath;
  g_launch.packaged = config.packagedPath;
  g_launch.timeLimit = o.timeLimit;
  // Host options in command-line form, with name and value as separate words, since Parse does not
  // split at an equals sign.
  g_launch.hostArgs = {"--flush-size", std::to_string(o.flushSize)};
  if (o.quiet) g_launch.hostArgs.push_back("--quiet");

  // The inner block makes the world end before the server is stopped.
  int result = 1;
  {
    Engine::World world(config);
    auto watcherObject = world.CreateSceneObject("DemoWatcher");
    auto watcher = watcherObject->AddComponent<DemoWatcher>();
    watcher->timeLimit = o.timeLimit;
    watcher->scene = Main::BuildFirstScene(world, settings);
    // The callbacks hold this plain pointer, which is valid as long as the world keeps the
    // component.
    DemoWatcher* w = watcher.Get();
    g_launch.SessionStarted = [w] { w->sessionStarted = true; };
    g_launch.SessionEnded = [w](int code) { w->sessionResult = code; };
    if (auto rm = Main::MainEntry::ResourceManager())
      rm->CheckVersionDownloadUpdate.Add([w](std::shared_ptr<BaseParams> p) {
        // Each event replaces the earlier figures instead of adding to them, so the summary shows
        // those of the last event.
        w->downloaded = p->IntParam2;
        w->downloadedBytes = p->ULongParam2;
      });
    world.RunPaced();
    // A world that stopped without Finish leaves -1, which is turned into the failure status 1.
    result = watcher->result < 0 ? 1 : watcher->result;
    if (watcher->result < 0) watcher->result = result;
    // A session prints its own summary.
    if (!watcher->sessionStarted) PrintSummary(*watcher, publicKeyHex);
    // g_launch outlives the world, so the callbacks holding the watcher's pointer are cleared
    // before the world is destroyed. The game module tests SessionStarted before it calls it.
    g_launch.SessionStarted = nullptr;
    g_launch.SessionEnded = nullptr;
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
  // Parsed before the modules are registered, so the help text or a bad option ends the program
  // without further work.
  auto o = Parse(argc, argv, error);
  if (!o) return error;
  try {
    // The framework's modules first, in their order, so every process of a
    // session has the same type indices.
    Net::Component::ComponentTypesModule();
    Net::Server::ServerTypesModule();
    return Run(*o);
  } catch (const std::exception& e) {
    // A failure thrown during set-up, such as a temporary folder that cannot be made, ends with 1,
    // which keeps 2 for bad options.
    std::fprintf(stderr, "brennick_demo: %s\n", e.what());
    return 1;
  }
}
