#pragma once
// Net::IcmpEcho: one ICMP echo request and its reply, over an unprivileged
// datagram ICMP socket, or a raw one where that is allowed. Where the
// system allows neither, Send returns false as for a host that does not
// answer.

#include <cstdint>
#include <span>

#include "platform/net/end_point.h"

namespace Net {

enum class IcmpSocketKind { Datagram, Raw };

struct IcmpEcho {
  // True when `target` answers within timeoutMs. dontFragment sets the IP
  // don't-fragment bit.
  static bool Send(const EndPoint& target, std::span<const uint8_t> payload, int timeoutMs, bool dontFragment);
  // Whether this process may open an ICMP socket of the kind.
  static bool CanOpen(IcmpSocketKind kind) noexcept;
};

}  // namespace Net
