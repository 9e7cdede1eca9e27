#pragma once
// Test support: many reliable-UDP clients of the server's datagram wire.
// Each client has its own connected UDP socket and its own reliable-UDP
// kernel, and sends what a UDP client sends: every frame is a kernel
// message, every kernel segment one datagram of one frame with one raw
// command-15 entry. A client asks for its identity (repeated every 1000 ms
// for up to 8000 ms), logs in with one raw request (answered with the
// identify reply again), answers the server's heartbeats, and then echoes
// (or calls by hash) as the stream driver does: one message in flight,
// carrying its sequence number, answered byte for byte.
//
// The clients are split over `threads` shards; each shard is one thread
// with its own epoll set (Net::Poller), used only inside Ramp and Echo.
// Every loop is bounded by a deadline.
//
// Threads: one owner thread calls every method.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "server/testdata/wire_driver.h"

namespace Net::Testing {

class RlpWireDriver {
 public:
  explicit RlpWireDriver(uint16_t port, int payloadBytes = 32, int threads = 1);
  ~RlpWireDriver();
  RlpWireDriver(const RlpWireDriver&) = delete;
  RlpWireDriver& operator=(const RlpWireDriver&) = delete;

  // The same calls as WireDriver's, so the load program drives either:
  // Ramp opens `count` clients (at most `inFlight` per shard asking for
  // their identity at once) and waits for them to log in; Echo runs the
  // closed loop for `duration`, then waits up to `drain` for the replies
  // owed, giving `onSecond` the counters (sent, answered, wrong) each second.
  bool Ramp(int count, std::chrono::milliseconds deadline, int inFlight = 256);
  bool Echo(std::chrono::milliseconds duration, std::chrono::milliseconds drain,
            const std::function<void(const WireStats&)>& onSecond = {});
  void CloseAll();
  void UseRpc(uint16_t callHash, uint16_t replyHash) noexcept {
    rpcHash_ = callHash;
    replyHash_ = replyHash;
  }
  void ResetTraffic();

  // Every shard's figures, gathered at the end of each call above.
  const WireStats& Stats() const noexcept { return stats_; }
  int Live() const noexcept;
  // Kernel segments the clients sent again after their RTO.
  int64_t Retransmissions() const noexcept;

 private:
  struct Client;
  struct Shard;
  void Gather();

  uint16_t port_;
  int payloadBytes_;
  uint16_t rpcHash_ = 0, replyHash_ = 0;
  std::vector<std::unique_ptr<Shard>> shards_;
  WireStats stats_;
};

}  // namespace Net::Testing
