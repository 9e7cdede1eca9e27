#pragma once
// The RPC scenario's method hashes: the driver calls Ping(seq) by hash with
// command 2, the server answers its caller by hash with Pong(seq).
#include <cstdint>

namespace Net::Bench {
inline constexpr uint16_t kPingHash = 0x5101;
inline constexpr uint16_t kPongHash = 0x5102;
}  // namespace Net::Bench
