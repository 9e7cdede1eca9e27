/*
 * Keeps one listening descriptor: Start opens it, Accept and Pending work on it, and Stop or the
 * destructor closes it. fd_ doubles as the state, with -1 meaning stopped, and local_ changes
 * along with it. The descriptor is non-blocking, so a caller that wants to wait calls Pending with
 * a timeout before Accept.
 */
#include "platform/net/tcp_listener.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace Net {

TcpListener::~TcpListener() { Stop(); }

void TcpListener::Stop() noexcept {
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
  local_ = EndPoint();
}

std::error_code TcpListener::Start(const EndPoint& local, int backlog) {
  Stop();
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return LastSocketError();
  const int on = 1;
  sockaddr_in a{};
  local.ToSockaddr(a);
  socklen_t n = sizeof(a);
  if (::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on)) != 0 ||
      ::bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof(a)) != 0 || ::listen(fd, backlog) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n) != 0) {
    // errno is read before close, which may overwrite it. fd_ is still -1 here, so a failed Start
    // leaves the listener stopped.
    const std::error_code ec = LastSocketError();
    ::close(fd);
    return ec;
  }
  fd_ = fd;
  // getsockname has put the port the system chose in place of a requested 0.
  local_ = EndPoint::FromSockaddr(a);
  return {};
}

std::shared_ptr<PosixSocket> TcpListener::Accept(std::error_code& ec) noexcept {
  ec.clear();
  if (fd_ < 0) {
    ec = std::make_error_code(std::errc::bad_file_descriptor);
    return nullptr;
  }
  for (;;) {
    const int fd = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd >= 0) {
      try {
        return std::make_shared<PosixSocket>(SocketKind::Tcp, fd);
      } catch (...) {
        ::close(fd);
        ec = std::make_error_code(std::errc::not_enough_memory);
        return nullptr;
      }
    }
    const int err = errno;
    if (err == EINTR) continue;
    // A connection reset before it was taken is nobody waiting.
    if (err == EAGAIN || err == EWOULDBLOCK || err == ECONNABORTED) return nullptr;
    ec = std::error_code(err, std::generic_category());
    return nullptr;
  }
}

bool TcpListener::Pending(int timeoutMs) noexcept {
  if (fd_ < 0) return false;
  pollfd p{fd_, POLLIN, 0};
  int rc;
  do {
    rc = ::poll(&p, 1, timeoutMs);
  } while (rc < 0 && errno == EINTR);
  // poll also returns for an error condition alone, which is no waiting connection.
  return rc > 0 && (p.revents & POLLIN) != 0;
}

}  // namespace Net
