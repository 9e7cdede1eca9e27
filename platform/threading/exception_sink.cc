/*
 * Passes exception text to one process-wide callback, or to stderr while none is set. The
 * exception_ptr overload turns the error into text and calls the string overload, which copies the
 * callback under the same lock that guards its replacement.
 */
#include "platform/threading/exception_sink.h"

#include <cstdio>
#include <mutex>

#include "platform/core/errors.h"

namespace Net {
namespace {

struct SinkState {
  std::mutex lock;
  ThreadExceptionSink sink;
};

SinkState& State() {
  static auto* state = new SinkState();  // never destroyed: threads may report during exit
  return *state;
}

void WriteStderr(std::string_view threadName, std::string_view text) noexcept {
  std::string line;
  try {
    line.reserve(threadName.size() + text.size() + 16);
    line.append("[").append(threadName).append("] ").append(text).append("\n");
  } catch (...) {
    return;
  }
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace

void SetThreadExceptionSink(ThreadExceptionSink sink) {
  SinkState& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  s.sink = std::move(sink);
}

void ReportThreadException(std::string_view threadName, const std::string& text) noexcept {
  try {
    // The sink is copied under the lock but called after its release, so a sink that reports or
    // installs another sink does not deadlock.
    ThreadExceptionSink sink;
    {
      SinkState& s = State();
      std::lock_guard<std::mutex> guard(s.lock);
      sink = s.sink;
    }
    if (sink) {
      sink(threadName, text);
      return;
    }
  } catch (...) {
    // Control then falls through to the last line, so the original text is still written after
    // this notice.
    WriteStderr(threadName, "exception sink failed");
  }
  WriteStderr(threadName, text);
}

void ReportThreadException(std::string_view threadName, const std::exception_ptr& error) noexcept {
  std::string text;
  try {
    text = ExceptionText(error);
  } catch (...) {
    text = "unknown exception";
  }
  ReportThreadException(threadName, text);
}

}  // namespace Net
