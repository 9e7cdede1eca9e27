/*
 * Collects local ports from the four TCP and UDP tables and answers availability by searching that
 * list.
 */
#include "runtime/util/net_port.h"

#include "platform/net/port_table.h"

namespace Net {

List<int32_t> NetPort::PortIsUsed() {
  // All four tables are read before the list is built, so a failing read yields no partial result.
  auto tcp = PortTable::Read(PortTableKind::Tcp);
  auto tcp6 = PortTable::Read(PortTableKind::Tcp6);
  auto udp = PortTable::Read(PortTableKind::Udp);
  auto udp6 = PortTable::Read(PortTableKind::Udp6);
  auto out = List<int32_t>::New();
  for (const auto* t : {&tcp, &tcp6})
    for (const auto& e : *t)
      if (e.state == PortTable::kTcpListen) out.Add(e.localPort);
  for (const auto* t : {&udp, &udp6})
    for (const auto& e : *t) out.Add(e.localPort);
  // A second pass over TCP keeps connections behind all listeners and UDP ports.
  for (const auto* t : {&tcp, &tcp6})
    for (const auto& e : *t)
      if (e.state != PortTable::kTcpListen) out.Add(e.localPort);
  return out;
}

bool NetPort::PortIsAvailable(int32_t port) { return !PortIsUsed().Contains(port); }

int32_t NetPort::GetFirstAvailablePort(int32_t startPort, int32_t MaxPort) {
  // MaxPort is excluded, and each step reads all the tables again.
  for (int32_t p = startPort; p < MaxPort; ++p)
    if (PortIsAvailable(p)) return p;
  return -1;
}

std::string NetPort::GetIP() { return LocalIPv4Address(); }

}  // namespace Net
