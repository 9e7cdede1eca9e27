#pragma once
// Test support: a TCP peer standing in for the server, on 127.0.0.1 port 0.
// It accepts one client, reads its hello, sends identify replies and
// scripted bytes, and reads back whole frames. Every call blocks up to a
// time limit on real sockets; nothing here sleeps to synchronise.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "net/testdata/test_client.h"
#include "platform/net/socket.h"
#include "platform/net/tcp_listener.h"

namespace Net::Testing {

class TcpTestPeer {
 public:
  TcpTestPeer();
  uint16_t Port() const { return listener_.Port(); }
  // Waits for the client's connection.
  bool Accept(int timeoutMs = 5000);
  // Waits for one more client, served by a peer of its own (without a listener).
  std::unique_ptr<TcpTestPeer> AcceptAnother(int timeoutMs = 5000);
  // The hello's user id (one compact integer), or nothing on a time-out.
  std::optional<uint32_t> ReadHello(int timeoutMs = 5000);
  // Sends all bytes (blocking).
  void SendRaw(std::span<const uint8_t> bytes);
  void SendFrame(const std::vector<WireEntry>& entries);
  void SendIdentify(int32_t uid, const std::string& identify = "peer");
  // The next whole frame's raw bytes, or nothing on a time-out or close.
  // `pump`, when given, runs while the peer waits for bytes (a client's
  // send step on the same thread).
  std::optional<std::vector<uint8_t>> ReadFrameBytes(int timeoutMs = 5000, const std::function<void()>& pump = {});
  std::vector<WireEntry> ReadEntries(int timeoutMs = 5000, const std::function<void()>& pump = {});
  // Shrinks the receive buffer of the accepted socket.
  void ShrinkReceiveBuffer(int bytes);
  void Close();
  // Closes with a reset (SO_LINGER 0).
  void Reset();
  PosixSocket* Socket() const { return socket_.get(); }

 private:
  struct Accepted {};
  explicit TcpTestPeer(Accepted) {}
  bool ReadExact(uint8_t* out, size_t n, int timeoutMs, const std::function<void()>& pump = {});

  TcpListener listener_;
  std::shared_ptr<PosixSocket> socket_;
};

}  // namespace Net::Testing
