#pragma once
// The engine console. Lines go to stderr with a level prefix and to a
// capture that tests read back as (level, text) in order. Thread-safe: a
// line written from any thread arrives whole.
//
// The free functions Log, LogWarning and LogError write to the running
// world's console, or to the process console when no world runs; being
// plain functions, they can be bound and unbound by identity.

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

enum class LogLevel { Log = 0, Warning = 1, Error = 2 };

struct ConsoleLine {
  LogLevel level = LogLevel::Log;
  std::string text;
  friend bool operator==(const ConsoleLine&, const ConsoleLine&) = default;
};

class Console {
 public:
  Console() = default;
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  void Write(LogLevel level, std::string_view text);

  // Everything written since the last Clear, in order.
  std::vector<ConsoleLine> Lines() const;
  // Only the texts of one level.
  std::vector<std::string> Texts(LogLevel level) const;
  void Clear();
  // Stderr output on (the default) or off; the capture is kept either way.
  void EchoToStderr(bool on);

 private:
  mutable std::mutex mu_;
  std::vector<ConsoleLine> lines_;
  bool echo_ = true;
};

// The console used while no world runs; never destroyed.
Console& ProcessConsole();
// The running world's console, else the process console. Shared, so a
// writer on another thread keeps it alive while the world ends.
std::shared_ptr<Console> CurrentConsole();

void Log(std::string_view message);
void LogWarning(std::string_view message);
void LogError(std::string_view message);

}  // namespace Engine
