#pragma once
// Settings of the socket layer (platform/net).

#include <string>

#include "platform/settings/setting.h"

namespace Net::SocketSettings {

// The address of LAN-discovery broadcasts, dotted IPv4 text. An address
// that does not parse fails the send with a FormatError naming it. Tests
// set it to 127.0.0.1. Default "255.255.255.255".
inline Setting<std::string> BroadcastAddress{"Socket.BroadcastAddress", std::string("255.255.255.255")};

}  // namespace Net::SocketSettings
