// The first bytes of a TCP connection into the stream server, over the fake
// transport: the hello (whole, cut across two reads, or never complete),
// then the rest of the read into the reassembly, the frame check, the entry
// walk and the login table, for a new player or a reconnection of a lost
// one. The first input byte picks where the stream is cut.
//
// Checks: nothing crashes or escapes the accept step or the worker pass;
// every pooled segment goes back to the pool (the pool's leak report
// aborts).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "net/testdata/fake_transport.h"
#include "platform/time/clock.h"
#include "server/tcp_server.h"

namespace {

struct Harness {
  Net::ManualTickClock clock{1000};
  Net::Server::TcpServer<> server;
  Net::Testing::FakeSocketFactory sockets;
  uint16_t port = 1;

  Harness() {
    server.RunOptions.manualPump = true;
    server.RunOptions.tickClock = &clock;
    server.MaxThread = 1;
    server.Start(0);
  }
  void Pass() {
    server.AcceptStep();
    auto groups = server.ThreadGroups;
    for (auto& g : groups) server.WorkerPass(*g);
  }
};

Harness& H() {
  static Harness* h = new Harness();
  return *h;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 70000) return 0;
  Harness& h = H();
  const size_t cut = data[0] % 8 < size ? data[0] % 8 : size;
  auto socket = h.sockets.Create(Net::SocketKind::Tcp);
  auto link = std::static_pointer_cast<Net::Testing::FakeSocket>(socket)->Link();
  // Every other input claims the session of a lost player from the same host.
  std::shared_ptr<Net::Server::NetPlayer> lost;
  if (data[0] & 0x80) {
    auto first = h.sockets.Create(Net::SocketKind::Tcp);
    h.server.Adopt(first, Net::EndPoint::Loopback(h.port++));
    static const uint8_t kFreshHello[1] = {0};
    std::static_pointer_cast<Net::Testing::FakeSocket>(first)->Link()->Feed(std::span<const uint8_t>(kFreshHello));
    h.Pass();
    std::static_pointer_cast<Net::Testing::FakeSocket>(first)->Link()->PeerClose();
    h.Pass();
  }
  h.server.Adopt(socket, Net::EndPoint::Loopback(h.port++));
  link->Feed(std::span<const uint8_t>(data + 1, cut > 0 ? cut - 1 : 0));
  h.Pass();
  link->Feed(std::span<const uint8_t>(data + cut, size - cut));
  h.Pass();
  h.Pass();
  link->PeerClose();
  h.Pass();
  // Expire pending hellos and reconnection windows; every player goes.
  h.clock.Advance(20000);
  h.Pass();
  for (auto& p : h.server.GetClientsCore()) h.server.RemoveClient(p);
  link->TakeWritten();
  return 0;
}
