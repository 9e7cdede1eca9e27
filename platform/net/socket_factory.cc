/*
 * Makes PosixSockets behind the SocketFactory interface and hands out one shared factory.
 */
#include "platform/net/socket_factory.h"

namespace Net {

namespace {

class PosixSocketFactory final : public SocketFactory {
 public:
  std::shared_ptr<ISocket> Create(SocketKind kind) override { return std::make_shared<PosixSocket>(kind); }
};

}  // namespace

std::shared_ptr<SocketFactory> SocketFactory::Posix() {
  // Never deleted, so code running during static destruction can still use it.
  static auto* factory = new std::shared_ptr<SocketFactory>(std::make_shared<PosixSocketFactory>());
  return *factory;
}

}  // namespace Net
