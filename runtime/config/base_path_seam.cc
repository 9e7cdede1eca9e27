#include "runtime/config/base_path_seam.h"

#include <atomic>
#include <filesystem>

namespace Net::ConfigSeam {

namespace {
std::atomic<BasePathFn> g_source{nullptr};
}

void SetBasePathSource(BasePathFn fn) noexcept { g_source.store(fn, std::memory_order_release); }

std::string BasePath() {
  if (BasePathFn fn = g_source.load(std::memory_order_acquire)) return fn();
  return std::filesystem::current_path().string();
}

}  // namespace Net::ConfigSeam
