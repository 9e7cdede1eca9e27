#pragma once
// The small records and enumerations that client and server share: the
// connection state, transfer progress, file transfers, traffic statistics
// and received data waiting for a worker. Plain values; no locks.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/delegate.h"
#include "platform/reflection/type.h"

namespace Net {
class FileStream;  // the file stream of file transfers
}
namespace Net::System {
class Segment;
}

namespace Net::Share {

enum class NetworkState : uint8_t {
  None = 0,
  Connected = 1,
  ConnectFailed = 2,
  TryToConnect = 3,
  TryToConnectFailed = 4,
  Disconnect = 5,
  ConnectLost = 6,
  ConnectClosed = 7,
  Connection = 8,
  Reconnect = 9,
  OnWhenQueuing = 10,        // a listener key only
  OnQueueCancellation = 11,  // a listener key only
};

enum class RTState : int32_t { Sending = 0, Download = 1, FailSend = 2, Complete = 3, Retransmission = 4 };

// Progress of a transfer, in percent.
struct RTProgress {
  std::optional<std::string> name;  // null for a nameless report
  float progress = 0;
  RTState state = RTState::Sending;

  RTProgress() = default;
  RTProgress(float progress_, RTState state_) : progress(progress_), state(state_) {}
  RTProgress(std::optional<std::string> name_, float progress_, RTState state_)
      : name(std::move(name_)), progress(progress_), state(state_) {}
};

// One file transfer, owned by the client's or the player's file table until
// it ends.
class FileData {
 public:
  int32_t ID = 0;        // the transfer's key
  std::string fileName;  // without folder
  int32_t bufferSize = 0;
  int64_t Length = 0;  // bytes received so far (receiving side)
  std::shared_ptr<Net::FileStream> fileStream;
};

// One second of traffic.
struct Dataflow {
  int32_t sendNumber = 0;     // frames sent
  int32_t sendCount = 0;      // bytes sent
  int32_t receiveNumber = 0;  // receives
  int32_t receiveCount = 0;   // bytes received
  int32_t resolveNumber = 0;  // entries dispatched
  int32_t FPS = 0;            // network ticks run
  int64_t outflowTotal = 0;   // running byte totals
  int64_t inflowTotal = 0;
};

using NetworkDataTraffic = Net::Delegate<void(Dataflow)>;

enum class FlowControlMode : int32_t { Normal = 0, Quick = 1 };

// A received chunk waiting for a server worker.
struct RevdDataBuffer {
  Net::Object client;  // the sending player
  std::shared_ptr<System::Segment> buffer;
  bool tcp_udp = false;

  RevdDataBuffer() = default;
  // index and count are not kept.
  RevdDataBuffer(Net::Object client_, std::shared_ptr<System::Segment> segment, int32_t index, int32_t count,
                 bool tcp_udp_);
  // "{0} - buffer:{1} - reliable:{2}": the client, the segment's capacity
  // (0 without one) and the flag.
  std::string ToString() const;
};

}  // namespace Net::Share
