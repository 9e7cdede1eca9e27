#pragma once
// Test support: the NDebug lines logged while an object lives, as
// "Level:message" ("Error:[7]CRC校验失败!"). Header-only.

#include <string>
#include <string_view>
#include <vector>

#include "runtime/logging/n_debug.h"

namespace Net::Testing {

class LogLines {
 public:
  LogLines() { NDebug::Output().Add(OutputHandler(this, &LogLines::Take)); }
  ~LogLines() { NDebug::Output().Remove(OutputHandler(this, &LogLines::Take)); }
  LogLines(const LogLines&) = delete;
  LogLines& operator=(const LogLines&) = delete;

  const std::vector<std::string>& Lines() const noexcept { return lines_; }
  void Clear() { lines_.clear(); }

 private:
  void Take(DateTime, LogType type, std::string_view msg) {
    lines_.push_back(LogTypeName(type) + ":" + std::string(msg));
  }
  std::vector<std::string> lines_;
};

}  // namespace Net::Testing
