/*
 * Gives names to one-byte command numbers and turns a number back into its name. The constants and
 * the switch are separate lists tied together by nothing but equal values, so a new command needs
 * an entry in both. Everything is constexpr, which lets a command be a case label or be named at
 * compile time, and no state is kept.
 */
#pragma once
// NetCmd: the command numbers that every entry carries (16 is not
// assigned). The scene layer's Command derives from it and adds the
// operation commands from 100. NetCmdName gives a constant's name, "" for
// 16 and for values without one.

#include <cstdint>
#include <string_view>

namespace Net::Share {

class NetCmd {
 public:
  static constexpr uint8_t EntityRpc = 0;
  static constexpr uint8_t CallRpc = 1;
  static constexpr uint8_t SafeCall = 2;
  static constexpr uint8_t Local = 3;
  static constexpr uint8_t Scene = 4;
  static constexpr uint8_t SceneRT = 5;
  static constexpr uint8_t Notice = 6;
  static constexpr uint8_t NoticeRT = 7;
  static constexpr uint8_t SendHeartbeat = 8;
  static constexpr uint8_t RevdHeartbeat = 9;
  static constexpr uint8_t ThreadRpc = 10;
  static constexpr uint8_t QuitGame = 11;
  static constexpr uint8_t OtherCmd = 12;
  static constexpr uint8_t SafeCallAsync = 13;
  static constexpr uint8_t SyncPropertyData = 14;
  static constexpr uint8_t ReliableTransport = 15;
  // Explicit values keep the numbers after the gap from shifting: ReliableTransport is 15 and
  // SwitchPort is 17, so a position in this list does not give the value.
  static constexpr uint8_t SwitchPort = 17;
  static constexpr uint8_t Identify = 18;
  static constexpr uint8_t OperationSync = 19;
  static constexpr uint8_t Broadcast = 20;
  static constexpr uint8_t Connect = 21;
  static constexpr uint8_t Disconnect = 22;
  static constexpr uint8_t LocalRT = 23;
  static constexpr uint8_t Ping = 24;
  static constexpr uint8_t PingCallback = 25;
  static constexpr uint8_t SyncVarGet = 26;
  static constexpr uint8_t SyncVarNetObj = 27;
  static constexpr uint8_t P2P = 28;
  static constexpr uint8_t SyncVarP2P = 29;
  static constexpr uint8_t SendFile = 30;
  static constexpr uint8_t Download = 31;
  static constexpr uint8_t SingleCall = 32;
  static constexpr uint8_t Response = 33;
  static constexpr uint8_t GatewayRelay = 34;
  static constexpr uint8_t QueueUp = 35;
  static constexpr uint8_t QueueCancellation = 36;
  static constexpr uint8_t ServerFull = 37;
};

// The cases repeat the numbers instead of using the constants, so a renumbered constant keeps its
// old name here until its case is moved too. The result views a string literal and can be kept for
// any length of time; NetCmdName(17) gives "SwitchPort".
constexpr std::string_view NetCmdName(uint8_t cmd) {
  switch (cmd) {
    case 0:
      return "EntityRpc";
    case 1:
      return "CallRpc";
    case 2:
      return "SafeCall";
    case 3:
      return "Local";
    case 4:
      return "Scene";
    case 5:
      return "SceneRT";
    case 6:
      return "Notice";
    case 7:
      return "NoticeRT";
    case 8:
      return "SendHeartbeat";
    case 9:
      return "RevdHeartbeat";
    case 10:
      return "ThreadRpc";
    case 11:
      return "QuitGame";
    case 12:
      return "OtherCmd";
    case 13:
      return "SafeCallAsync";
    case 14:
      return "SyncPropertyData";
    case 15:
      return "ReliableTransport";
    case 17:
      return "SwitchPort";
    case 18:
      return "Identify";
    case 19:
      return "OperationSync";
    case 20:
      return "Broadcast";
    case 21:
      return "Connect";
    case 22:
      return "Disconnect";
    case 23:
      return "LocalRT";
    case 24:
      return "Ping";
    case 25:
      return "PingCallback";
    case 26:
      return "SyncVarGet";
    case 27:
      return "SyncVarNetObj";
    case 28:
      return "P2P";
    case 29:
      return "SyncVarP2P";
    case 30:
      return "SendFile";
    case 31:
      return "Download";
    case 32:
      return "SingleCall";
    case 33:
      return "Response";
    case 34:
      return "GatewayRelay";
    case 35:
      return "QueueUp";
    case 36:
      return "QueueCancellation";
    case 37:
      return "ServerFull";
    // Reached by 16 and by 38 to 255, so commands that a derived class adds from 100 also come
    // back as empty text and need a name from elsewhere.
    default:
      return "";
  }
}

}  // namespace Net::Share
