#pragma once
// Test support: an in-test UDP peer that stands in for the server. A
// loopback socket bound to port 0 (Port() gives it to the client), one
// RlpKernel per sender end point and a fresh kernel for a new end point.
//
// Every frame it reads (a datagram, or a message a kernel delivers) is
// recorded entry by entry. It answers identify (18) through the kernel with
// a user id from 10000 up, 21 with 21 and 8 with 9 by the route the request
// came, and 28 with the address of the user asked for. A kernel's output
// leaves as one datagram holding one frame with one raw command-15 entry,
// as the client's does.
//
// One thread drives it (Pump); it runs on the clock it is given.

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "net/rlp/rlp_kernel.h"
#include "net/testdata/test_client.h"
#include "platform/net/socket.h"
#include "platform/time/clock.h"

namespace Net::Testing {

class UdpPeer {
 public:
  struct Received {
    EndPoint from;
    bool viaKernel = false;
    WireEntry entry;
  };

  explicit UdpPeer(const TickClock& clock);

  uint16_t Port() const noexcept { return port_; }
  // Reads every waiting datagram (waiting up to `timeoutMs` for the first),
  // then runs Update on every kernel. Returns the datagrams read.
  int Pump(int timeoutMs = 0);
  std::vector<Received> TakeReceived();
  // Every datagram read, as read.
  std::vector<Net::Array<uint8_t>> TakeDatagrams();
  // A frame of `entries` to `to` through its kernel, or raw as one datagram.
  void Send(const EndPoint& to, const std::vector<WireEntry>& entries);
  void SendRaw(const EndPoint& to, const Net::Array<uint8_t>& datagram);
  // Forgets every player (as a server that dropped them); while deaf,
  // datagrams are read and dropped.
  void ForgetAll();
  void Deaf(bool value) noexcept { deaf_ = value; }
  std::vector<EndPoint> Players() const;
  std::shared_ptr<Share::RlpKernel> KernelOf(const EndPoint& point) const;

 private:
  struct Player {
    std::shared_ptr<Share::RlpKernel> kernel;
    int32_t uid = 0;
  };
  Player& PlayerOf(const EndPoint& from);
  void HandleFrame(const EndPoint& from, Player& player, const Net::Array<uint8_t>& frame, bool viaKernel);
  void Reply(const EndPoint& to, Player& player, bool viaKernel, const std::vector<WireEntry>& entries);

  const TickClock& clock_;
  PosixSocket socket_;
  uint16_t port_ = 0;
  bool deaf_ = false;
  int32_t nextUid_ = 10000;
  std::unordered_map<EndPoint, Player> players_;
  std::vector<Received> received_;
  std::vector<Net::Array<uint8_t>> datagrams_;
};

}  // namespace Net::Testing
