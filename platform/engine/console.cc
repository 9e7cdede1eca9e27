/*
 * Keeps console lines in memory and, while echo is on, also writes them to stderr. Console's
 * methods share one mutex, so the capture and the echo have the same order. Log, LogWarning and
 * LogError ask CurrentConsole() for their target at each call.
 */
#include "platform/engine/console.h"

#include <cstdio>

namespace Engine {

namespace {
const char* Prefix(LogLevel level) {
  switch (level) {
    case LogLevel::Warning:
      return "[Warning] ";
    case LogLevel::Error:
      return "[Error] ";
    default:
      return "[Log] ";
  }
}
}  // namespace

void Console::Write(LogLevel level, std::string_view text) {
  std::lock_guard<std::mutex> g(mu_);
  lines_.push_back(ConsoleLine{level, std::string(text)});
  if (echo_) {
    // One buffer and one fwrite for the whole line; a Warning with the text "low" goes out as
    // "[Warning] low" and a newline.
    std::string line = Prefix(level);
    line.append(text).push_back('\n');
    std::fwrite(line.data(), 1, line.size(), stderr);
  }
}

std::vector<ConsoleLine> Console::Lines() const {
  std::lock_guard<std::mutex> g(mu_);
  // A copy, so the caller can walk it while other threads keep writing.
  return lines_;
}

std::vector<std::string> Console::Texts(LogLevel level) const {
  std::lock_guard<std::mutex> g(mu_);
  std::vector<std::string> out;
  for (const auto& l : lines_)
    if (l.level == level) out.push_back(l.text);
  return out;
}

void Console::Clear() {
  std::lock_guard<std::mutex> g(mu_);
  lines_.clear();
}

void Console::EchoToStderr(bool on) {
  std::lock_guard<std::mutex> g(mu_);
  echo_ = on;
}

namespace detail {
const std::shared_ptr<Console>& ProcessConsolePtr() {
  static auto* console = new std::shared_ptr<Console>(std::make_shared<Console>());  // never destroyed
  return *console;
}
}  // namespace detail

Console& ProcessConsole() { return *detail::ProcessConsolePtr(); }

void Log(std::string_view message) { CurrentConsole()->Write(LogLevel::Log, message); }
void LogWarning(std::string_view message) { CurrentConsole()->Write(LogLevel::Warning, message); }
void LogError(std::string_view message) { CurrentConsole()->Write(LogLevel::Error, message); }

}  // namespace Engine
