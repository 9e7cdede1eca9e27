/*
 * Sends a log text to its takers: the handlers of its level, the Output handlers, the engine
 * console while ThreadManager is not running, and a dated log file. Wanted tells whether there is
 * a taker, and Dispatch serves them in that order. File mode keeps one open file and one timer
 * event; WriteFileMode starts or stops both, and CreateLogFile changes the file at local midnight.
 * An atomic level mask mirrors the file state so that logging can skip the file lock. Static
 * initialisation also connects the error hooks of lower layers to this log.
 */
#include "runtime/logging/n_debug.h"

#include <cstdio>
#include <filesystem>
#include <mutex>

#include "platform/core/errors.h"
#include "platform/engine/console.h"
#include "platform/threading/exception_sink.h"
#include "platform/time/time_span.h"
#include "runtime/buffers/buffer_pool.h"
#include "runtime/config/base_path_seam.h"
#include "runtime/config/config.h"
#include "runtime/logging/console_debug.h"
#include "runtime/math/math_log.h"
#include "runtime/util/log_seam.h"

namespace Net {

namespace {

struct Sinks {
  LogEvent<void(std::string_view)> log, warning, error;
  LogEvent<void(DateTime, LogType, std::string_view)> output;
  std::mutex debugMu;
  std::shared_ptr<IDebug> debug;
};

Sinks& S() {
  static auto* sinks = new Sinks();  // never destroyed: threads log during exit
  return *sinks;
}

// File mode. `mu` guards the stream and the state; `switchMu` orders the
// mode setters. No logging happens under either.
struct FileMode {
  std::mutex switchMu;
  std::mutex mu;
  std::FILE* file = nullptr;
  std::string path;
  // The requested mode, kept even when the file could not be opened.
  WriteLogMode mode = WriteLogMode::None;
  int32_t eventId = 0;
};

FileMode& F() {
  static auto* state = new FileMode();
  return *state;
}

// Levels (bit 1 << LogType) the open file takes; 0 without a file.
std::atomic<uint32_t> g_fileLevels{0};

// The masks assume that Log, Warning and Error are 0, 1 and 2: WarnAndError is 2 | 4 = 6.
// Renumbering LogType would send levels to the wrong modes.
uint32_t LevelsOf(WriteLogMode mode) noexcept {
  switch (mode) {
    case WriteLogMode::Log:
      return 1u;
    case WriteLogMode::Warn:
      return 2u;
    case WriteLogMode::Error:
      return 4u;
    case WriteLogMode::All:
      return 7u;
    case WriteLogMode::WarnAndError:
      return 6u;
    default:
      return 0u;
  }
}

// Call with f.mu held, after a change of file or mode. Relaxed order is enough because
// WriteFileLine checks the real state again under the lock.
void UpdateLevelsLocked(const FileMode& f) {
  g_fileLevels.store(f.file ? LevelsOf(f.mode) : 0u, std::memory_order_relaxed);
}

std::string Pad2(int32_t v) {
  std::string s = ToText(v);
  return s.size() < 2 ? "0" + s : s;
}

void WriteFileLine(LogType type, const std::string& line) {
  auto& f = F();
  std::lock_guard<std::mutex> g(f.mu);
  // Dispatch looked at the mask without the lock, so the file may have been closed or the mode
  // changed since.
  if (!f.file || (LevelsOf(f.mode) & (1u << static_cast<uint32_t>(type))) == 0) return;
  // The file sink never logs its own failures.
  if (std::fwrite(line.data(), 1, line.size(), f.file) == line.size()) {
    std::fputc('\n', f.file);
    std::fflush(f.file);
  }
}

std::string Line(LogType type, DateTime now, std::string_view text) {
  std::string line;
  const std::string& t = NDebug::TimeText(now);
  // 12 covers the four brackets, the space and the longest level name: 5 + 7 for Warning.
  line.reserve(t.size() + text.size() + 12);
  line += '[';
  line += t;
  line += "][";
  line += LogTypeName(type);
  line += "] ";
  line += text;
  return line;
}

// Opens the dated file under `base`; the error text on failure.
std::string OpenLogFile(const std::string& base, DateTime t) {
  try {
    namespace fs = std::filesystem;
    fs::path folder = fs::path(base) / "Log" / ToText(t.Year()) / Pad2(t.Month());
    // Done before the old file is closed: if the folder cannot be made, logging goes on in the old
    // file.
    fs::create_directories(folder);
    fs::path file = folder / (ToText(t.Year()) + Pad2(t.Month()) + Pad2(t.Day()) + Pad2(t.Hour()) + Pad2(t.Minute()) +
                              Pad2(t.Second()) + ".txt");
    auto& f = F();
    std::lock_guard<std::mutex> g(f.mu);
    // From here on the old file is gone even if the next one fails to open; a failed open leaves
    // no file, an empty path and a zero mask.
    if (f.file) {
      std::fclose(f.file);
      f.file = nullptr;
      f.path.clear();
    }
    // Append mode, so a second open within the same second adds to the file instead of emptying
    // it.
    std::FILE* opened = std::fopen(file.c_str(), "ab");
    if (!opened) {
      UpdateLevelsLocked(f);
      throw IOError("无法打开日志文件:" + file.string());
    }
    f.file = opened;
    f.path = file.string();
    UpdateLevelsLocked(f);
    return {};
  } catch (const std::filesystem::filesystem_error& e) {
    return IOError(e.what()).FullText();
  } catch (...) {
    return ExceptionText(std::current_exception());
  }
}

void ThreadSink(std::string_view threadName, const std::string& text) {
  if (threadName.empty()) {
    NDebug::LogError(text);
    return;
  }
  std::string line = "[";
  line += threadName;
  line += "] ";
  line += text;
  NDebug::LogError(line);
}

void ErrorSink(std::string_view line) { NDebug::LogError(line); }

int32_t PoolScheduler(const char* name, float seconds, bool (*ptr)(), bool isAsync) {
  return ThreadManager::Invoke(std::string(name), seconds, ptr, isAsync);
}

// The seams lower layers left: exceptions caught in thread loops and pool
// items, and the error lines of the math helpers, the type lookup and the
// buffer pool, go to the framework log; the buffer pool's sweep runs on the
// shared timer; the persisted JSON finds the writable area through Config.
[[maybe_unused]] const bool kSeamsWired = [] {
  SetThreadExceptionSink(&ThreadSink);
  SetMathLogError(&ErrorSink);
  Util::SetErrorLog(&ErrorSink);
  System::BufferPool::SetErrorLog(&ErrorSink);
  System::BufferPool::SetScheduler(&PoolScheduler);
  ConfigSeam::SetBasePathSource(&Config::BasePath);
  return true;
}();

}  // namespace

std::string LogTypeName(LogType type) {
  switch (type) {
    case LogType::Log:
      return "Log";
    case LogType::Warning:
      return "Warning";
    case LogType::Error:
      return "Error";
  }
  return ToText(static_cast<int32_t>(type));
}

LogEvent<void(std::string_view)>& NDebug::LogHandle() { return S().log; }
LogEvent<void(std::string_view)>& NDebug::LogWarningHandle() { return S().warning; }
LogEvent<void(std::string_view)>& NDebug::LogErrorHandle() { return S().error; }
LogEvent<void(DateTime, LogType, std::string_view)>& NDebug::Output() { return S().output; }

std::shared_ptr<IDebug> NDebug::Debug() {
  std::lock_guard<std::mutex> g(S().debugMu);
  return S().debug;
}

void NDebug::Debug(std::shared_ptr<IDebug> debug) {
  // Declared before the guard, so the old sink is destroyed after the lock is released. Only the
  // stored pointer changes here; the output subscription stays as it is.
  std::shared_ptr<IDebug> old;
  std::lock_guard<std::mutex> g(S().debugMu);
  old = std::exchange(S().debug, std::move(debug));
}

const std::string& NDebug::TimeText(DateTime time) {
  // Text is formatted once per second and thread: the time is cut to whole seconds and compared
  // with the last one. -1 makes the first call format.
  thread_local int64_t second = -1;
  thread_local std::string text;
  const int64_t s = time.Ticks() / kTicksPerSecond;
  if (s != second) {
    text = time.ToString("yyyy-MM-dd HH:mm:ss");
    second = s;
  }
  return text;
}

// Must test the same conditions as Dispatch, or a taker left out here could lose its lines. An
// Output handler makes every level wanted, since it receives them all.
bool NDebug::Wanted(LogType type) noexcept {
  auto& s = S();
  const auto& handle = type == LogType::Log ? s.log : type == LogType::Warning ? s.warning : s.error;
  return handle.HasHandlers() || s.output.HasHandlers() || !ThreadManager::IsRuning() ||
         (g_fileLevels.load(std::memory_order_relaxed) & (1u << static_cast<uint32_t>(type))) != 0;
}

void NDebug::Dispatch(LogType type, std::string_view text) {
  auto& s = S();
  const auto& handle = type == LogType::Log ? s.log : type == LogType::Warning ? s.warning : s.error;
  if (handle.HasHandlers()) handle.Invoke(Line(type, LocalNow(), text));
  if (s.output.HasHandlers()) s.output.Invoke(LocalNow(), type, text);
  if (!ThreadManager::IsRuning()) {
    switch (type) {
      case LogType::Log:
        Engine::Log(text);
        break;
      case LogType::Warning:
        Engine::LogWarning(text);
        break;
      default:
        Engine::LogError(text);
        break;
    }
  }
  if ((g_fileLevels.load(std::memory_order_relaxed) & (1u << static_cast<uint32_t>(type))) != 0)
    WriteFileLine(type, Line(type, LocalNow(), text));
}

void NDebug::BindLogAll(const LogHandler& log, const LogHandler& warning, const LogHandler& error) {
  S().log.Add(log);
  S().warning.Add(warning);
  S().error.Add(error);
}

void NDebug::RemoveLogAll(const LogHandler& log, const LogHandler& warning, const LogHandler& error) {
  S().log.Remove(log);
  S().warning.Remove(warning);
  S().error.Remove(error);
}

// Keeps one sink bound at a time: the current one is unsubscribed first, and a null argument only
// unbinds.
void NDebug::BindDebug(std::shared_ptr<IDebug> debug) {
  auto& s = S();
  std::lock_guard<std::mutex> g(s.debugMu);
  if (s.debug) {
    s.output.Remove(OutputHandler(s.debug, &IDebug::Output));
    s.debug.reset();
  }
  if (!debug) return;
  s.debug = std::move(debug);
  s.output.Add(OutputHandler(s.debug, &IDebug::Output));
}

void NDebug::RemoveDebug() {
  auto& s = S();
  std::shared_ptr<IDebug> old;
  std::lock_guard<std::mutex> g(s.debugMu);
  if (!s.debug) return;
  s.output.Remove(OutputHandler(s.debug, &IDebug::Output));
  old = std::move(s.debug);
}

void NDebug::BindConsoleLog(bool collapse) { BindDebug(std::make_shared<ConsoleDebug>(collapse)); }

WriteLogMode NDebug::WriteFileMode() {
  std::lock_guard<std::mutex> g(F().mu);
  return F().mode;
}

int32_t NDebug::WriteFileModeID() {
  std::lock_guard<std::mutex> g(F().mu);
  return F().eventId;
}

std::string NDebug::LogFilePath() {
  std::lock_guard<std::mutex> g(F().mu);
  return F().path;
}

void NDebug::WriteFileMode(WriteLogMode value) {
  auto& f = F();
  // Fetched before any lock: off the engine thread this waits for a frame.
  const std::string base = value != WriteLogMode::None ? Config::ConfigPath() : std::string();
  // Held to the end, so two callers cannot both find no file and each create a renewal event.
  std::lock_guard<std::mutex> order(f.switchMu);
  bool open, create;
  int32_t removeId = 0;
  {
    // mu is taken in short scopes because OpenLogFile locks it again itself and std::mutex is not
    // recursive.
    std::lock_guard<std::mutex> g(f.mu);
    f.mode = value;
    open = f.file != nullptr;
    // A switch between two writing modes keeps the open file and only changes the mask.
    create = !open && value != WriteLogMode::None;
    if (value == WriteLogMode::None) {
      if (f.file) {
        std::fclose(f.file);
        f.file = nullptr;
        f.path.clear();
      }
      removeId = std::exchange(f.eventId, 0);
    }
    UpdateLevelsLocked(f);
  }
  if (removeId != 0) ThreadManager::Event()->RemoveEvent(removeId);
  if (!create) return;
  const std::string error = OpenLogFile(base, LocalNow());
  int32_t id;
  {
    std::lock_guard<std::mutex> g(f.mu);
    id = f.eventId;
  }
  if (id == 0) {
    // One renewal event, also while the file could not be opened.
    id = ThreadManager::Invoke("CreateLogFile", GetResetTime(), [] { return NDebug::CreateLogFile(); });
    std::lock_guard<std::mutex> g(f.mu);
    f.eventId = id;
  }
  if (!error.empty()) LogError(error);
}

bool NDebug::CreateLogFile() {
  const DateTime t = LocalNow();
  std::string error;
  // ConfigPath is called inside the try, so its exception ends as a log line and the next renewal
  // is still scheduled.
  try {
    error = OpenLogFile(Config::ConfigPath(), t);
  } catch (...) {
    error = ExceptionText(std::current_exception());
  }
  if (!error.empty()) LogError(error);
  const int32_t id = WriteFileModeID();
  // The id is 0 if file mode was switched off in the meantime; there is then nothing to
  // reschedule.
  if (id != 0) {
    if (auto e = ThreadManager::Event()->GetEvent(id)) {
      // Computed anew after each run, whether the file opened or not: the first wait may be 30 s
      // and the next a full day.
      const float ms = GetResetTime() * 1000.0f;
      e->SetIntervalTime(ms > 0.0f ? static_cast<uint64_t>(ms) : 0);
    }
  }
  return true;
}

// Seconds to the next local midnight, measured in UTC so that an offset change during the night is
// counted. At 23:59:30 in UTC+8, UTC now is 15:59:30 and the target 16:00:00, which gives 30000 ms
// and returns 30.0.
float NDebug::GetResetTime() {
  const WallClock& clock = Clock();
  const int64_t utcNow = clock.UtcNowTicks();
  const DateTime local = DateTime::Now(clock);
  // Adding the day before dropping the time carries over month ends. The Local kind makes
  // ToUniversalTime apply the clock's offset.
  const DateTime midnight = DateTime::SpecifyKind(local.AddDays(1).Date(), DateTimeKind::Local);
  const int64_t utcMidnight = midnight.ToUniversalTime(clock).Ticks();
  const double ms = static_cast<double>((utcMidnight - utcNow) / TimeSpan::TicksPerMillisecond);
  return static_cast<float>(ms / 1000.0);
}

}  // namespace Net
