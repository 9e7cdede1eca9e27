#pragma once
// Net::SocketFactory: makes the sockets of a client or a transport. Each
// client holds one, the POSIX factory by default; tests hand in a factory
// of in-memory sockets to inject faults. Factories are shared and called
// from any thread.

#include <memory>

#include "platform/net/socket.h"

namespace Net {

class SocketFactory {
 public:
  virtual ~SocketFactory() = default;
  // A new open socket of the kind; IOError when none can be made.
  virtual std::shared_ptr<ISocket> Create(SocketKind kind) = 0;

  // The process-wide factory of PosixSockets.
  static std::shared_ptr<SocketFactory> Posix();
};

}  // namespace Net
