#pragma once
// Settings of the server library (server/): caps against hostile peers that
// are not fixed by the wire, and thread counts. Process-wide; tests set them
// directly.

#include <cstdint>

#include "platform/settings/setting.h"
#include "platform/settings/threading_settings.h"

namespace Net::ServerSettings {

// Datagrams one player may have waiting for its worker; beyond it, and
// beyond RevdQueueCap x 2 KiB of their segments, datagrams are dropped.
// Default 1024.
inline Setting<int32_t> RevdQueueCap{"Server.RevdQueueCap", 1024, 1, 1 << 20};

// I/O threads of TcpServerIocp, each with its own readiness set; read at
// Start. Default: the hardware concurrency, at least 2 (as the pool's
// worker count).
inline Setting<int32_t> IoThreads{"Server.IoThreads", ThreadingSettings::detail::DefaultPoolWorkers(), 1, 1024};

}  // namespace Net::ServerSettings
