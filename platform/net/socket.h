#pragma once
// Net::ISocket: the small socket interface that clients and servers call,
// and Net::PosixSocket, its one real implementation (an IPv4 TCP or UDP
// descriptor, close-on-exec, closed by its destructor).
//
// Results are std::error_code values and IoResult records; nothing here
// throws from a send or a receive. "Would block" (a non-blocking socket with
// nothing to move, or a receive time-out) is not an error: it is
// IoResult::wouldBlock. Sends never raise SIGPIPE (MSG_NOSIGNAL): a send to a
// reset peer returns the error.
//
// Threads: one owner at a time calls a socket. Close() must not overlap
// another call on the same socket; to wake a thread blocked in a receive,
// call Shutdown() first, which may come from any thread.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <system_error>

#include "platform/net/end_point.h"

namespace Net {

enum class SocketKind { Tcp, Udp };

enum class ShutdownHow { Receive, Send, Both };

// The outcome of one send or receive.
struct IoResult {
  size_t count = 0;         // bytes moved (a partial send reports what went)
  bool wouldBlock = false;  // nothing could move now; try again later
  bool closed = false;      // TCP receive: the peer ended the stream
  bool truncated = false;   // UDP receive: the datagram was longer than the buffer
  std::error_code error;    // a real fault; the connection is then unusable

  bool Ok() const noexcept { return !error; }
};

class ISocket {
 public:
  virtual ~ISocket() = default;

  virtual SocketKind Kind() const noexcept = 0;
  // False once closed.
  virtual bool IsOpen() const noexcept = 0;

  // Binds to a local address and port (port 0: the system picks one).
  virtual std::error_code Bind(const EndPoint& local) = 0;
  // TCP: connects; on a non-blocking socket the result may be
  // std::errc::operation_in_progress, after which Writable() turns true and
  // PendingError() tells the outcome. UDP: fixes the peer of Send/Receive.
  virtual std::error_code Connect(const EndPoint& remote) = 0;
  // TCP: a connect that gives up after timeoutMs with
  // std::errc::timed_out; the socket's blocking mode is kept.
  virtual std::error_code Connect(const EndPoint& remote, int timeoutMs) = 0;
  // The error left by a non-blocking connect (SO_ERROR), cleared by reading.
  virtual std::error_code PendingError() = 0;

  virtual std::error_code SetNoDelay(bool on) = 0;
  virtual std::error_code SetNonBlocking(bool on) = 0;
  virtual std::error_code SetBroadcast(bool on) = 0;
  // SO_SNDBUF / SO_RCVBUF requests (the system may round or double them);
  // the getters give what the system holds, or -1 when it cannot be read.
  virtual std::error_code SetSendBufferSize(int bytes) = 0;
  virtual std::error_code SetReceiveBufferSize(int bytes) = 0;
  virtual int SendBufferSize() const = 0;
  virtual int ReceiveBufferSize() const = 0;
  // A blocking receive that waits longer reports wouldBlock; 0 waits for ever.
  virtual std::error_code SetReceiveTimeout(int milliseconds) = 0;

  virtual IoResult Send(std::span<const uint8_t> data) noexcept = 0;
  virtual IoResult Receive(std::span<uint8_t> buffer) noexcept = 0;
  // UDP: one datagram to / from an address.
  virtual IoResult SendTo(std::span<const uint8_t> data, const EndPoint& to) noexcept = 0;
  virtual IoResult ReceiveFrom(std::span<uint8_t> buffer, EndPoint& from) noexcept = 0;

  // Whether a receive (or send) would not block now: data, an error or the
  // peer's end count as readable. timeoutMs 0 is the zero-wait test, -1
  // waits without limit.
  virtual bool Readable(int timeoutMs = 0) noexcept = 0;
  virtual bool Writable(int timeoutMs = 0) noexcept = 0;

  virtual std::error_code Shutdown(ShutdownHow how) noexcept = 0;
  virtual void Close() noexcept = 0;

  // Unset (0.0.0.0:0) when unbound, unconnected or closed.
  virtual EndPoint LocalEndPoint() const noexcept = 0;
  virtual EndPoint RemoteEndPoint() const noexcept = 0;
};

class PosixSocket final : public ISocket {
 public:
  // Opens an IPv4 socket of the kind; IOError when the system refuses.
  explicit PosixSocket(SocketKind kind);
  // Adopts an open descriptor (an accepted connection).
  PosixSocket(SocketKind kind, int fd) noexcept : kind_(kind), fd_(fd) {}
  ~PosixSocket() override;
  PosixSocket(const PosixSocket&) = delete;
  PosixSocket& operator=(const PosixSocket&) = delete;

  // The descriptor, -1 once closed: for readiness sets (poll, epoll).
  int Handle() const noexcept { return fd_; }

  SocketKind Kind() const noexcept override { return kind_; }
  bool IsOpen() const noexcept override { return fd_ >= 0; }
  std::error_code Bind(const EndPoint& local) override;
  std::error_code Connect(const EndPoint& remote) override;
  std::error_code Connect(const EndPoint& remote, int timeoutMs) override;
  std::error_code PendingError() override;
  std::error_code SetNoDelay(bool on) override;
  std::error_code SetNonBlocking(bool on) override;
  std::error_code SetBroadcast(bool on) override;
  std::error_code SetSendBufferSize(int bytes) override;
  std::error_code SetReceiveBufferSize(int bytes) override;
  int SendBufferSize() const override;
  int ReceiveBufferSize() const override;
  std::error_code SetReceiveTimeout(int milliseconds) override;
  IoResult Send(std::span<const uint8_t> data) noexcept override;
  IoResult Receive(std::span<uint8_t> buffer) noexcept override;
  IoResult SendTo(std::span<const uint8_t> data, const EndPoint& to) noexcept override;
  IoResult ReceiveFrom(std::span<uint8_t> buffer, EndPoint& from) noexcept override;
  bool Readable(int timeoutMs = 0) noexcept override;
  bool Writable(int timeoutMs = 0) noexcept override;
  std::error_code Shutdown(ShutdownHow how) noexcept override;
  void Close() noexcept override;
  EndPoint LocalEndPoint() const noexcept override;
  EndPoint RemoteEndPoint() const noexcept override;

 private:
  std::error_code SetOption(int level, int name, int value);
  int GetOption(int level, int name) const;
  bool Poll(short events, int timeoutMs) noexcept;
  IoResult Receive(std::span<uint8_t> buffer, EndPoint* from) noexcept;

  SocketKind kind_;
  int fd_ = -1;
};

// The error_code of the current errno.
std::error_code LastSocketError() noexcept;

}  // namespace Net
