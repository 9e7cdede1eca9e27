#pragma once
// NetPort: a local port that no listener or connection uses, and the host's
// IPv4 address. The port tables come from /proc/net (platform/net), which
// Android 10 and later deny to apps: there every call that reads them fails
// with an IOError. Each PortIsAvailable reads the tables afresh, so
// GetFirstAvailablePort is meant for short searches.

#include <cstdint>
#include <string>

#include "platform/core/list.h"

namespace Net {

class NetPort {
 public:
  // The first p in [startPort, MaxPort) that PortIsAvailable; -1 when none
  // (and the tables are not read when the range is empty).
  static int32_t GetFirstAvailablePort(int32_t startPort = 667, int32_t MaxPort = 65535);
  static bool PortIsAvailable(int32_t port);
  // The local ports of the TCP listeners, then of the UDP listeners, then of
  // the TCP connections (every TCP state but listening); duplicates kept.
  static List<int32_t> PortIsUsed();
  static std::string GetIP();
};

}  // namespace Net
