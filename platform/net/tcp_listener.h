#pragma once
// Net::TcpListener: a listening IPv4 TCP socket for servers and test peers.
// Start binds with SO_REUSEADDR (so a restarted server gets its port back)
// and listens with the backlog its owner gives (the system clamps it);
// port 0 lets the system choose, and Port() tells which. Accept never
// blocks: it hands out close-on-exec PosixSockets in blocking mode, or null
// when nobody waits.
//
// Threads: one owner; Stop() must not overlap another call.

#include <memory>
#include <system_error>

#include "platform/net/end_point.h"
#include "platform/net/socket.h"

namespace Net {

class TcpListener {
 public:
  TcpListener() = default;
  ~TcpListener();
  TcpListener(const TcpListener&) = delete;
  TcpListener& operator=(const TcpListener&) = delete;

  // Opens, binds and listens; a listener already started is stopped first.
  std::error_code Start(const EndPoint& local, int backlog);
  // The next waiting connection, or null: with ec clear when nobody waits,
  // set on a real fault (and on a listener not started).
  std::shared_ptr<PosixSocket> Accept(std::error_code& ec) noexcept;
  // Whether a connection waits, after up to timeoutMs (0: zero wait).
  bool Pending(int timeoutMs = 0) noexcept;
  void Stop() noexcept;

  bool IsListening() const noexcept { return fd_ >= 0; }
  EndPoint LocalEndPoint() const noexcept { return local_; }
  uint16_t Port() const noexcept { return local_.Port(); }
  // The descriptor, -1 when stopped: for readiness sets.
  int Handle() const noexcept { return fd_; }

 private:
  int fd_ = -1;
  EndPoint local_;
};

}  // namespace Net
