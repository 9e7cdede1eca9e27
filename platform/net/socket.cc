/*
 * Implements the socket interface over one IPv4 descriptor. System call results pass through a few
 * helpers that turn errno into an error_code or an IoResult, with would-block kept apart from real
 * faults. Calls interrupted by a signal are resumed here, so callers do not see EINTR from a
 * connect, send, receive or poll. The timed Connect builds on the plain one, Poll and
 * PendingError.
 */
#include "platform/net/socket.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>

#include "platform/core/errors.h"

namespace Net {

namespace {

bool WouldBlock(int err) noexcept { return err == EAGAIN || err == EWOULDBLOCK; }

std::error_code Errno(int err) noexcept { return std::error_code(err, std::generic_category()); }

// Reads errno on failure, so it must wrap the system call directly, with nothing in between.
std::error_code Check(int rc) noexcept { return rc == 0 ? std::error_code() : LastSocketError(); }

IoResult Moved(ssize_t n) noexcept {
  IoResult r;
  r.count = static_cast<size_t>(n);
  return r;
}

IoResult FromErrno() noexcept {
  IoResult r;
  // Copied before anything else can overwrite it.
  const int err = errno;
  if (WouldBlock(err))
    r.wouldBlock = true;
  else
    r.error = Errno(err);
  return r;
}

}  // namespace

std::error_code LastSocketError() noexcept { return Errno(errno); }

PosixSocket::PosixSocket(SocketKind kind) : kind_(kind) {
  const int type = kind == SocketKind::Tcp ? SOCK_STREAM : SOCK_DGRAM;
  fd_ = ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
  if (fd_ < 0) throw IOError(std::string("Cannot open a socket: ") + std::strerror(errno));
}

PosixSocket::~PosixSocket() { Close(); }

// May be called repeatedly: the descriptor is set to -1, so the destructor does not close a number
// the system may since have given to another file.
void PosixSocket::Close() noexcept {
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
}

std::error_code PosixSocket::Bind(const EndPoint& local) {
  sockaddr_in a{};
  local.ToSockaddr(a);
  return Check(::bind(fd_, reinterpret_cast<const sockaddr*>(&a), sizeof(a)));
}

std::error_code PosixSocket::Connect(const EndPoint& remote) {
  sockaddr_in a{};
  remote.ToSockaddr(a);
  for (;;) {
    if (::connect(fd_, reinterpret_cast<const sockaddr*>(&a), sizeof(a)) == 0) return {};
    if (errno != EINTR) return LastSocketError();
    // A UDP connect only records the peer, so it can simply be repeated.
    if (kind_ == SocketKind::Udp) continue;
    // An interrupted TCP connect goes on in the background.
    const int flags = ::fcntl(fd_, F_GETFL, 0);
    // A non-blocking caller must not be held here; it gets the same result as for an ordinary
    // pending connect.
    if (flags >= 0 && (flags & O_NONBLOCK) != 0) return std::make_error_code(std::errc::operation_in_progress);
    // Writability marks the end of the attempt, whether it succeeded or failed; SO_ERROR then
    // tells which.
    Poll(POLLOUT, -1);
    return PendingError();
  }
}

// Switches the socket to non-blocking for the attempt, waits for writability up to the limit and
// then restores the old flags. A socket that was already non-blocking waits here as well. UDP
// finishes at once and never reaches the wait.
std::error_code PosixSocket::Connect(const EndPoint& remote, int timeoutMs) {
  const int flags = ::fcntl(fd_, F_GETFL, 0);
  if (flags < 0) return LastSocketError();
  const bool wasBlocking = (flags & O_NONBLOCK) == 0;
  if (wasBlocking && ::fcntl(fd_, F_SETFL, flags | O_NONBLOCK) != 0) return LastSocketError();
  std::error_code ec = Connect(remote);
  if (ec == std::errc::operation_in_progress) {
    // Poll takes a negative timeout as no limit, so it is raised to 0 here.
    ec = Writable(timeoutMs < 0 ? 0 : timeoutMs) ? PendingError() : std::make_error_code(std::errc::timed_out);
  }
  // A failure to restore the flags is reported only when the connect itself succeeded, so the
  // first error is kept.
  if (wasBlocking && ::fcntl(fd_, F_SETFL, flags) != 0 && !ec) ec = LastSocketError();
  return ec;
}

std::error_code PosixSocket::PendingError() {
  int err = 0;
  socklen_t n = sizeof(err);
  // Two errors are possible: getsockopt itself may fail, or it may succeed and deliver the
  // connect's error in err.
  if (::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &err, &n) != 0) return LastSocketError();
  return err == 0 ? std::error_code() : Errno(err);
}

std::error_code PosixSocket::SetOption(int level, int name, int value) {
  return Check(::setsockopt(fd_, level, name, &value, sizeof(value)));
}

int PosixSocket::GetOption(int level, int name) const {
  int value = 0;
  socklen_t n = sizeof(value);
  return ::getsockopt(fd_, level, name, &value, &n) == 0 ? value : -1;
}

std::error_code PosixSocket::SetNoDelay(bool on) { return SetOption(IPPROTO_TCP, TCP_NODELAY, on ? 1 : 0); }

std::error_code PosixSocket::SetNonBlocking(bool on) {
  const int flags = ::fcntl(fd_, F_GETFL, 0);
  if (flags < 0) return LastSocketError();
  // Changes just the one flag and keeps the others; the system call is skipped when nothing would
  // change.
  const int next = on ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
  return next == flags ? std::error_code() : Check(::fcntl(fd_, F_SETFL, next));
}

std::error_code PosixSocket::SetBroadcast(bool on) { return SetOption(SOL_SOCKET, SO_BROADCAST, on ? 1 : 0); }

std::error_code PosixSocket::SetSendBufferSize(int bytes) { return SetOption(SOL_SOCKET, SO_SNDBUF, bytes); }

std::error_code PosixSocket::SetReceiveBufferSize(int bytes) { return SetOption(SOL_SOCKET, SO_RCVBUF, bytes); }

int PosixSocket::SendBufferSize() const { return GetOption(SOL_SOCKET, SO_SNDBUF); }

int PosixSocket::ReceiveBufferSize() const { return GetOption(SOL_SOCKET, SO_RCVBUF); }

std::error_code PosixSocket::SetReceiveTimeout(int milliseconds) {
  if (milliseconds < 0) return std::make_error_code(std::errc::invalid_argument);
  timeval tv{};
  // Splits into whole seconds and microseconds: 1500 becomes 1 s and 500000 us.
  tv.tv_sec = milliseconds / 1000;
  tv.tv_usec = (milliseconds % 1000) * 1000;
  return Check(::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv)));
}

IoResult PosixSocket::Send(std::span<const uint8_t> data) noexcept {
  for (;;) {
    const ssize_t n = ::send(fd_, data.data(), data.size(), MSG_NOSIGNAL);
    if (n >= 0) return Moved(n);
    // EINTR means that no bytes were taken, so sending the same data again duplicates nothing. An
    // interruption after a partial transfer returns the count instead.
    if (errno != EINTR) return FromErrno();
  }
}

IoResult PosixSocket::SendTo(std::span<const uint8_t> data, const EndPoint& to) noexcept {
  sockaddr_in a{};
  to.ToSockaddr(a);
  for (;;) {
    const ssize_t n =
        ::sendto(fd_, data.data(), data.size(), MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&a), sizeof(a));
    if (n >= 0) return Moved(n);
    if (errno != EINTR) return FromErrno();
  }
}

// Shared by Receive and ReceiveFrom. It uses recvmsg because the returned msg_flags tell whether a
// datagram was cut to fit the buffer.
IoResult PosixSocket::Receive(std::span<uint8_t> buffer, EndPoint* from) noexcept {
  sockaddr_in a{};
  iovec io{buffer.data(), buffer.size()};
  msghdr msg{};
  msg.msg_iov = &io;
  msg.msg_iovlen = 1;
  if (from != nullptr) {
    msg.msg_name = &a;
    msg.msg_namelen = sizeof(a);
  }
  for (;;) {
    const ssize_t n = ::recvmsg(fd_, &msg, 0);
    if (n >= 0) {
      IoResult r = Moved(n);
      // A zero count ends a TCP stream only if there was room to receive; an empty buffer also
      // gives 0. For UDP, zero is a valid empty datagram, so closed stays false.
      if (kind_ == SocketKind::Tcp)
        r.closed = n == 0 && !buffer.empty();
      else
        r.truncated = (msg.msg_flags & MSG_TRUNC) != 0;
      // When the system supplies no full address, the caller gets an unset endpoint and not its
      // old value.
      if (from != nullptr) *from = msg.msg_namelen >= sizeof(a) ? EndPoint::FromSockaddr(a) : EndPoint();
      return r;
    }
    if (errno != EINTR) return FromErrno();
  }
}

IoResult PosixSocket::Receive(std::span<uint8_t> buffer) noexcept { return Receive(buffer, nullptr); }

IoResult PosixSocket::ReceiveFrom(std::span<uint8_t> buffer, EndPoint& from) noexcept { return Receive(buffer, &from); }

bool PosixSocket::Poll(short events, int timeoutMs) noexcept {
  // poll ignores negative descriptors and would sleep for the whole timeout.
  if (fd_ < 0) return false;
  pollfd p{fd_, events, 0};
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    const int rc = ::poll(&p, 1, timeoutMs);
    // Errors and hang-ups count as ready, since the next call on the socket will then return at
    // once with the outcome.
    if (rc > 0) return (p.revents & (events | POLLERR | POLLHUP | POLLNVAL)) != 0;
    if (rc == 0 || errno != EINTR) return false;
    if (timeoutMs < 0) continue;  // no limit
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // Goes on with the time that remains: a 1000 ms wait interrupted after 300 ms polls for 700
    // more. Once the deadline has passed, 0 gives one last check without waiting.
    timeoutMs = left.count() > 0 ? static_cast<int>(left.count()) : 0;
  }
}

bool PosixSocket::Readable(int timeoutMs) noexcept { return Poll(POLLIN, timeoutMs); }

bool PosixSocket::Writable(int timeoutMs) noexcept { return Poll(POLLOUT, timeoutMs); }

std::error_code PosixSocket::Shutdown(ShutdownHow how) noexcept {
  const int h = how == ShutdownHow::Receive ? SHUT_RD : how == ShutdownHow::Send ? SHUT_WR : SHUT_RDWR;
  return Check(::shutdown(fd_, h));
}

EndPoint PosixSocket::LocalEndPoint() const noexcept {
  sockaddr_in a{};
  socklen_t n = sizeof(a);
  // A closed descriptor, a failed query and a family other than IPv4 all give the unset endpoint,
  // so the reason is not reported.
  if (fd_ < 0 || ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &n) != 0 || a.sin_family != AF_INET) return {};
  return EndPoint::FromSockaddr(a);
}

EndPoint PosixSocket::RemoteEndPoint() const noexcept {
  sockaddr_in a{};
  socklen_t n = sizeof(a);
  // getpeername fails on an unconnected socket, which is how that case ends up unset.
  if (fd_ < 0 || ::getpeername(fd_, reinterpret_cast<sockaddr*>(&a), &n) != 0 || a.sin_family != AF_INET) return {};
  return EndPoint::FromSockaddr(a);
}

}  // namespace Net
