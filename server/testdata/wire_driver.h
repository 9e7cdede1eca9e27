#pragma once
// Test support: many client connections of the server's TCP wire on one
// thread, over an epoll set (Net::Poller) of non-blocking sockets. Each
// connection sends the hello, waits for the identify reply, logs in with
// one raw request (the server answers with the identify reply again), and
// then echoes (or calls by hash): one message in flight at a time, each carrying its
// sequence number, answered byte for byte. The load program and soak tests
// drive servers with it. Every loop is bounded by a deadline.
//
// Threads: one owner thread.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/net/poller.h"

namespace Net::Testing {

struct WireStats {
  int64_t opened = 0;       // connections that connected
  int64_t refused = 0;      // connects refused and retried
  int64_t identified = 0;   // connections that got their identify reply
  int64_t loggedIn = 0;     // and the reply to their login request
  int64_t failed = 0;       // connections that ended early
  int64_t sent = 0;         // echo requests sent
  int64_t answered = 0;     // echo replies that matched
  int64_t wrong = 0;        // echo replies that did not match
  int64_t bytesOut = 0;     // echo payload bytes sent
  std::vector<double> identifyMs;  // connect to identify, per connection
  std::vector<double> rttUs;       // echo round trips
};

class WireDriver {
 public:
  explicit WireDriver(uint16_t port, int payloadBytes = 32);
  ~WireDriver();
  WireDriver(const WireDriver&) = delete;
  WireDriver& operator=(const WireDriver&) = delete;

  // Opens `count` connections (at most `inFlight` connecting at once) and
  // waits until each is logged in or failed, or the deadline passes. True
  // when all logged in.
  bool Ramp(int count, std::chrono::milliseconds deadline, int inFlight = 256);
  // Echoes on every logged-in connection for `duration`, then waits up to
  // `drain` for the replies still owed. `onSecond` gets the stats once a
  // second. True when every request was answered exactly.
  bool Echo(std::chrono::milliseconds duration, std::chrono::milliseconds drain,
            const std::function<void(const WireStats&)>& onSecond = {});
  void CloseAll();
  // From here on each request is a call by `callHash` (command 2) with the
  // sequence number as its one int32 parameter, answered by a call by
  // `replyHash` with the same number, instead of a raw echo.
  void UseRpc(uint16_t callHash, uint16_t replyHash) noexcept {
    rpcHash_ = callHash;
    replyHash_ = replyHash;
  }
  // Zeroes the request counters and round trips (between scenarios).
  void ResetTraffic();

  const WireStats& Stats() const noexcept { return stats_; }
  int Live() const noexcept;

 private:
  struct Conn;
  void Connect(Conn& c);
  void OnReady(Conn& c, uint32_t events);
  void OnFrame(Conn& c, const uint8_t* body, size_t size);
  void SendEcho(Conn& c);
  bool MatchesReply(const Conn& c, const uint8_t* payload, uint64_t len) const;
  void Fail(Conn& c);
  void Pump(int timeoutMs);

  uint16_t port_;
  int payloadBytes_;
  Net::Poller poller_;
  std::vector<std::unique_ptr<Conn>> conns_;
  bool echoing_ = false;
  uint16_t rpcHash_ = 0, replyHash_ = 0;
  WireStats stats_;
};

// A non-blocking TCP socket (TCP_NODELAY) connecting to 127.0.0.1:port: the
// descriptor, -1 when no socket was made, -2 when the connect failed at once
// (the socket is closed then).
int ConnectLoopback(uint16_t port);

// The value at fraction q (0..1) of the sorted values; 0 when empty.
double Percentile(std::vector<double> values, double q);

}  // namespace Net::Testing
