#pragma once
// Settings of the network clients and servers.

#include <cstdint>

#include "platform/settings/setting.h"

namespace Net::NetSettings {

// Bytes a TCP connection may keep waiting in its output buffer, per
// connection, client and server; a frame that would pass it is dropped
// whole. At least 65536, so an empty buffer always takes a frame.
// Default 4 MiB.
inline Setting<int64_t> TcpOutputBound{"Net.TcpOutputBound", int64_t{4} << 20, 65536, INT32_MAX};

}  // namespace Net::NetSettings
