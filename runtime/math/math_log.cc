/*
 * Sends each error line to the handler held in one atomic pointer, or to standard error while that
 * is null.
 */
#include "runtime/math/math_log.h"

#include <atomic>
#include <cstdio>

namespace Net {
namespace {

void StandardError(std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fputc('\n', stderr);
}

std::atomic<MathLogHandler> g_handler{nullptr};

}  // namespace

void SetMathLogError(MathLogHandler handler) noexcept { g_handler.store(handler, std::memory_order_release); }

void MathLogError(std::string_view line) {
  // Loaded once, so a concurrent change cannot fall between test and call.
  MathLogHandler h = g_handler.load(std::memory_order_acquire);
  (h ? h : StandardError)(line);
}

}  // namespace Net
