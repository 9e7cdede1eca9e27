#pragma once
// NDebug: the framework's logger. Three levels; a message goes to the text
// handlers of its level ("[yyyy-MM-dd HH:mm:ss][Level] msg"), to the
// structured receivers of Output (the bound IDebug is one), to the engine
// console while the timer thread is not running, and to the log file when
// the file mode names its level.
//
// Logging takes no lock and formats nothing unless a receiver wants the
// message; handlers run on the caller's thread and their exceptions reach
// the caller. Handler lists are copy-on-write events, safe from any thread.
// Local time comes from an injectable wall clock.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/core/delegate.h"
#include "platform/core/event.h"
#include "platform/text/to_text.h"
#include "platform/time/clock.h"
#include "platform/time/date_time.h"
#include "runtime/threading/thread_manager.h"

namespace Net {

enum class LogType : int32_t { Log = 0, Warning = 1, Error = 2 };

// "Log", "Warning", "Error"; the number for any other value.
std::string LogTypeName(LogType type);

enum class WriteLogMode : int32_t { None = 0, Log = 1, Warn = 2, Error = 3, All = 4, WarnAndError = 5 };

class IDebug {
 public:
  virtual ~IDebug() = default;
  virtual void Output(DateTime time, LogType log, std::string_view msg) = 0;
};

using LogHandler = Delegate<void(std::string_view)>;
using OutputHandler = Delegate<void(DateTime, LogType, std::string_view)>;

// A multicast event that also keeps a lock-free count of its handlers for
// the logger's fast path.
template <typename Signature>
class LogEvent;

template <typename... Args>
class LogEvent<void(Args...)> {
 public:
  using Handler = Delegate<void(Args...)>;
  void Add(Handler h) {
    if (h.IsNull()) return;
    event_.Add(std::move(h));
    count_.fetch_add(1, std::memory_order_relaxed);
  }
  // Removing a handler that is not bound changes nothing.
  bool Remove(const Handler& h) {
    if (!event_.Remove(h)) return false;
    count_.fetch_sub(1, std::memory_order_relaxed);
    return true;
  }
  void Clear() {
    event_.Clear();
    count_.store(0, std::memory_order_relaxed);
  }
  bool HasHandlers() const noexcept { return count_.load(std::memory_order_relaxed) > 0; }
  size_t Count() const { return event_.Count(); }
  void Invoke(Args... args) const { event_.Invoke(args...); }

 private:
  Event<void(Args...)> event_;
  std::atomic<int32_t> count_{0};
};

class NDebug {
 public:
  static LogEvent<void(std::string_view)>& LogHandle();
  static LogEvent<void(std::string_view)>& LogWarningHandle();
  static LogEvent<void(std::string_view)>& LogErrorHandle();
  static LogEvent<void(DateTime, LogType, std::string_view)>& Output();

  // Limits: a level whose limit is 0 or less is silent (nothing is queued,
  // so no other count reaches them).
  static int32_t LogMax() noexcept { return logMax_.load(std::memory_order_relaxed); }
  static void LogMax(int32_t v) noexcept { logMax_.store(v, std::memory_order_relaxed); }
  static int32_t LogWarningMax() noexcept { return logWarningMax_.load(std::memory_order_relaxed); }
  static void LogWarningMax(int32_t v) noexcept { logWarningMax_.store(v, std::memory_order_relaxed); }
  static int32_t LogErrorMax() noexcept { return logErrorMax_.load(std::memory_order_relaxed); }
  static void LogErrorMax(int32_t v) noexcept { logErrorMax_.store(v, std::memory_order_relaxed); }
  // Read by nothing here.
  static int32_t LogOutputMax() noexcept { return logOutputMax_.load(std::memory_order_relaxed); }
  static void LogOutputMax(int32_t v) noexcept { logOutputMax_.store(v, std::memory_order_relaxed); }

  // The bound structured sink; setting it only stores it (BindDebug also subscribes).
  static std::shared_ptr<IDebug> Debug();
  static void Debug(std::shared_ptr<IDebug> debug);

  // `message` is text or any value with a ToText form.
  template <typename T>
  static void Log(const T& message) {
    Write(LogType::Log, LogMax(), message);
  }
  template <typename T>
  static void LogWarning(const T& message) {
    Write(LogType::Warning, LogWarningMax(), message);
  }
  template <typename T>
  static void LogError(const T& message) {
    Write(LogType::Error, LogErrorMax(), message);
  }

  static void BindLogAll(const LogHandler& log) { BindLogAll(log, log, log); }
  static void BindLogAll(const LogHandler& log, const LogHandler& warning, const LogHandler& error);
  static void RemoveLogAll(const LogHandler& log) { RemoveLogAll(log, log, log); }
  static void RemoveLogAll(const LogHandler& log, const LogHandler& warning, const LogHandler& error);
  static void BindDebug(std::shared_ptr<IDebug> debug);
  static void RemoveDebug();
  static void BindConsoleLog(bool collapse = true);
  static void RemoveConsoleLog() { RemoveDebug(); }

  // File mode.
  static WriteLogMode WriteFileMode();
  static void WriteFileMode(WriteLogMode value);
  // Opens the file named after the current local second (always true, so
  // the renewal event repeats).
  static bool CreateLogFile();
  // Seconds of real time to the next local midnight.
  static float GetResetTime();
  static int32_t WriteFileModeID();
  // The open log file's path, "" when none.
  static std::string LogFilePath();

  // The wall clock of log times; null restores the real one. Must outlive its use.
  static void SetWallClock(const WallClock* clock) noexcept { clock_.store(clock, std::memory_order_release); }
  static const WallClock& Clock() noexcept {
    const WallClock* c = clock_.load(std::memory_order_acquire);
    return c ? *c : RealWallClock();
  }
  static DateTime LocalNow() { return DateTime::Now(Clock()); }
  // "yyyy-MM-dd HH:mm:ss", cached per second and thread.
  static const std::string& TimeText(DateTime time);

 private:
  template <typename T>
  static void Write(LogType type, int32_t limit, const T& message) {
    if (0 >= limit) return;
    if (!Wanted(type)) return;
    if constexpr (std::is_convertible_v<const T&, std::string_view>) {
      Dispatch(type, std::string_view(message));
    } else {
      Dispatch(type, ToText(message));
    }
  }
  static bool Wanted(LogType type) noexcept;
  static void Dispatch(LogType type, std::string_view text);

  static inline std::atomic<int32_t> logMax_{10000}, logWarningMax_{10000}, logErrorMax_{10000}, logOutputMax_{300};
  static inline std::atomic<const WallClock*> clock_{nullptr};
};

}  // namespace Net
