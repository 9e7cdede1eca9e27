#pragma once
// Sample records for game code: a room and a player joining it. Plain data
// that may travel as RPC parameters; nothing else here reads them.

#include <cstdint>
#include <string>

namespace Net::Component {

enum class NetState : int32_t {
  Idle = 0,
  WaitTeam = 1,
  Team = 2,
  InCombat = 3,
  Disconnected = 4,
  AwayStatus = 5,
  InGameHall = 6,
  OutGameHall = 7
};

class RoomData {
 public:
  std::string name;
  int32_t num = 0;
  int32_t currNum = 0;
  NetState state = NetState::Idle;
  int32_t mode = 0;
};

class JoinData {
 public:
  std::string name;
  bool ready = false;
  bool teamTag = false;
  std::string iconName;
};

}  // namespace Net::Component
