#pragma once
// Test support: an in-memory server transport. MemoryServer<Player,Scene>
// is a server in manual-pump mode over the fake sockets of
// brennick_net_testsupport, in a stream flavour (the stream transport's
// heartbeat settings and rule) or a datagram flavour (the base rules). It
// connects players through AcceptHander, drains a player's send queue as
// records and makes a player lost as the stream transports will.

#include <cstdint>
#include <memory>
#include <vector>

#include "net/testdata/fake_transport.h"
#include "server/server_base.h"

namespace Net::Testing {

enum class MemoryFlavour { Stream, Datagram };

// One queued message of a player.
struct SentRecord {
  uint8_t cmd = 0;
  std::vector<uint8_t> bytes;
  bool operator==(const SentRecord&) const = default;
};

// Takes every message waiting in the player's send queue.
std::vector<SentRecord> DrainRecords(Net::Server::NetPlayer& player);

template <class Player, class Scene>
class MemoryServer : public Net::Server::ServerBase<Player, Scene> {
  using Base = Net::Server::ServerBase<Player, Scene>;

 public:
  explicit MemoryServer(MemoryFlavour flavour = MemoryFlavour::Datagram, const Net::TickClock* clock = nullptr)
      : flavour_(flavour) {
    this->RunOptions.manualPump = true;
    this->RunOptions.tickClock = clock;
    if (flavour_ == MemoryFlavour::Stream) this->SetHeartTime(2, 600000);
  }

  MemoryFlavour Flavour() const noexcept { return flavour_; }

  // Accepts a connection from 127.0.0.1:port over a fresh fake socket.
  std::shared_ptr<Player> Connect(uint16_t port) {
    auto socket = factory_.Create(flavour_ == MemoryFlavour::Stream ? Net::SocketKind::Tcp : Net::SocketKind::Udp);
    return std::static_pointer_cast<Player>(this->AcceptHander(socket, Net::EndPoint::Loopback(port)));
  }

  // Not connected, with a reconnection deadline `window` ms from now.
  void MakeLost(Player& player, uint32_t window) {
    player.Connected.store(false);
    player.ReconnectTimeout.store(this->Tick().NowMs() + window);
  }

  // One worker pass of every group.
  void PumpAll() {
    auto groups = this->ThreadGroups;
    for (auto& g : groups) this->WorkerPass(*g);
  }

  void CheckHeart(const Net::Server::PlayerPtr& player, uint32_t tick) override {
    if (flavour_ == MemoryFlavour::Stream)
      this->CheckHeartStream(player);
    else
      Base::CheckHeart(player, tick);
  }

  Net::Testing::FakeSocketFactory& Sockets() noexcept { return factory_; }

 private:
  MemoryFlavour flavour_;
  Net::Testing::FakeSocketFactory factory_;
};

}  // namespace Net::Testing
