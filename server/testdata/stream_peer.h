#pragma once
// Test support: a client end of the server's TCP wire on real sockets. It
// connects (from a chosen loopback address), sends the hello and frames,
// and reads whole frames back, running a pump (a manual server pass)
// while it waits. Every wait is bounded by a time limit on the socket;
// nothing here sleeps to synchronise.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "net/testdata/test_client.h"
#include "platform/net/end_point.h"
#include "platform/net/socket.h"

namespace Net::Testing {

// The hello: the previous user id as one plain compact integer.
std::vector<uint8_t> HelloBytes(uint32_t uid);

class StreamPeer {
 public:
  // Connects to 127.0.0.1:port from `local` (any port when its port is 0).
  explicit StreamPeer(uint16_t port, const Net::EndPoint& local = Net::EndPoint::Loopback(0));
  bool Connected() const { return socket_ != nullptr && socket_->IsOpen(); }
  Net::EndPoint LocalEndPoint() const { return socket_->LocalEndPoint(); }

  void SendRaw(std::span<const uint8_t> bytes);
  void SendHello(uint32_t uid) { SendRaw(HelloBytes(uid)); }
  void SendFrame(const std::vector<WireEntry>& entries);

  // The next whole frame's raw bytes; nothing on a time-out or the end of
  // the stream (then Ended() is true).
  std::optional<std::vector<uint8_t>> ReadFrameBytes(const std::function<void()>& pump, int rounds = 2000);
  std::vector<WireEntry> ReadEntries(const std::function<void()>& pump, int rounds = 2000);
  // Pumps until the server closes the stream; false when it stays open.
  bool WaitEnd(const std::function<void()>& pump, int rounds = 2000);
  bool Ended() const { return ended_; }

  void ShrinkReceiveBuffer(int bytes);
  void Close();
  // Closes with a reset (SO_LINGER 0).
  void Reset();
  PosixSocket& Socket() { return *socket_; }

 private:
  bool Fill(size_t n, const std::function<void()>& pump, int rounds);

  std::shared_ptr<PosixSocket> socket_;
  std::vector<uint8_t> in_;
  bool ended_ = false;
};

}  // namespace Net::Testing
