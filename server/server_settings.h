#pragma once
// Settings of the server library (server/): caps against hostile peers that
// are not fixed by the wire. Process-wide; tests set them directly.

#include <cstdint>

#include "platform/settings/setting.h"

namespace Net::ServerSettings {

// Datagrams one player may have waiting for its worker; beyond it, and
// beyond RevdQueueCap x 2 KiB of their segments, datagrams are dropped.
// Default 1024.
inline Setting<int32_t> RevdQueueCap{"Server.RevdQueueCap", 1024, 1, 1 << 20};

}  // namespace Net::ServerSettings
