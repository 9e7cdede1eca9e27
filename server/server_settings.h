#pragma once
// Settings of the server library (server/). Process-wide; tests set them
// directly.

#include <cstdint>

#include "platform/settings/setting.h"
#include "platform/settings/threading_settings.h"

namespace Net::ServerSettings {

// I/O threads of TcpServerIocp, each with its own readiness set; read at
// Start. Default: the hardware concurrency, at least 2 (as the pool's
// worker count).
inline Setting<int32_t> IoThreads{"Server.IoThreads", ThreadingSettings::detail::DefaultPoolWorkers(), 1, 1024};

}  // namespace Net::ServerSettings
