/*
 * Sends each error line to one process-wide atomic function pointer, or to standard error while it
 * is null.
 */
#include "runtime/util/log_seam.h"

#include <atomic>
#include <cstdio>

namespace Net::Util {

namespace {
std::atomic<ErrorLogFn> g_sink{nullptr};
}

void SetErrorLog(ErrorLogFn fn) noexcept { g_sink.store(fn, std::memory_order_release); }

void LogError(std::string_view text) {
  // Loaded once, so the pointer tested is the pointer called even if the sink changes meanwhile.
  if (ErrorLogFn fn = g_sink.load(std::memory_order_acquire)) {
    fn(text);
    return;
  }
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fputc('\n', stderr);
}

}  // namespace Net::Util
