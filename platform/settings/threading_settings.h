#pragma once
// Settings of the threading services (platform/threading).

#include <algorithm>
#include <cstdint>
#include <thread>

#include "platform/settings/setting.h"

namespace Net::ThreadingSettings {

namespace detail {
inline int32_t DefaultPoolWorkers() noexcept {
  return static_cast<int32_t>(std::clamp(std::thread::hardware_concurrency(), 2u, 1024u));
}
}  // namespace detail

// Threads: the workers of the process-wide thread pool, read once when the
// pool is first used. Default: the hardware concurrency, at least 2; range
// 2 to 1024.
inline Setting<int32_t> PoolWorkers{"Threading.PoolWorkers", detail::DefaultPoolWorkers(), 2, 1024};

}  // namespace Net::ThreadingSettings
