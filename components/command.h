#pragma once
// Command: the scene layer's operation commands, added to NetCmd's entry
// commands. 100 to 108 belong to game code; the components dispatch 109,
// 110, 114 and 115. 111 to 113 are not assigned.

#include <cstdint>

#include "serialize/net_cmd.h"

namespace Net::Component {

class Command : public Share::NetCmd {
 public:
  static constexpr uint8_t Input = 100;
  static constexpr uint8_t Movement = 101;
  static constexpr uint8_t CreatePlayer = 102;
  static constexpr uint8_t Attack = 103;
  static constexpr uint8_t SyncHealth = 104;
  static constexpr uint8_t Damage = 105;
  static constexpr uint8_t EnemySync = 106;
  static constexpr uint8_t SwitchState = 107;
  static constexpr uint8_t EnemySwitchState = 108;
  static constexpr uint8_t Transform = 109;
  static constexpr uint8_t Destroy = 110;
  static constexpr uint8_t OnPlayerExit = 114;
  static constexpr uint8_t BuildComponent = 115;
};

}  // namespace Net::Component
