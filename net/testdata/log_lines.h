#pragma once
// Test support: the NDebug lines logged while an object lives, as
// "Level:message" ("Error:[7]CRC校验失败!"). Header-only; safe when other
// threads log.

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/logging/n_debug.h"

namespace Net::Testing {

class LogLines {
 public:
  LogLines() { NDebug::Output().Add(OutputHandler(state_, &State::Take)); }
  ~LogLines() { NDebug::Output().Remove(OutputHandler(state_, &State::Take)); }
  LogLines(const LogLines&) = delete;
  LogLines& operator=(const LogLines&) = delete;

  // A copy: other threads (pool work, a network thread) may log meanwhile.
  std::vector<std::string> Lines() const {
    std::lock_guard<std::mutex> g(state_->lock);
    return state_->lines;
  }
  void Clear() {
    std::lock_guard<std::mutex> g(state_->lock);
    state_->lines.clear();
  }

 private:
  // Shared with the handler, so a dispatch that began before the removal
  // still writes into live storage.
  struct State {
    std::mutex lock;
    std::vector<std::string> lines;
    void Take(DateTime, LogType type, std::string_view msg) {
      std::string line = LogTypeName(type) + ":" + std::string(msg);
      std::lock_guard<std::mutex> g(lock);
      lines.push_back(std::move(line));
    }
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace Net::Testing
