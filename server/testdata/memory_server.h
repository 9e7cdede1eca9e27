#pragma once
// Test support: an in-memory server transport. MemoryServer<Player,Scene>
// is a server in manual-pump mode over the fake sockets of
// brennick_net_testsupport, in a stream flavour (the stream transport's
// heartbeat settings and rule) or a datagram flavour (the base rules). It
// connects players through AcceptHander, drains a player's send queue as
// records, captures the sealed frames of the send pass per user id, feeds
// datagrams and stream chunks into the receive path and makes a player lost
// as the stream transports will.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <utility>
#include <vector>

#include "net/testdata/fake_transport.h"
#include "runtime/buffers/segment.h"
#include "serialize/net_cmd.h"
#include "server/server_base.h"

namespace Net::Testing {

enum class MemoryFlavour { Stream, Datagram };

// One queued message of a player.
struct SentRecord {
  uint8_t cmd = 0;
  std::vector<uint8_t> bytes;
  // A 'D' entry (only set when read from a frame).
  bool kernel = false;
  bool operator==(const SentRecord&) const = default;
};

// Takes every message waiting in the player's send queue.
std::vector<SentRecord> DrainRecords(Net::Server::NetPlayer& player);

// The entries of sealed frames whose package head has `headCount` bytes
// (left as they are). A frame that does not parse whole adds nothing.
std::vector<SentRecord> FrameEntries(const std::vector<std::vector<uint8_t>>& frames, int32_t headCount = 0);

// A sealed frame of the given entries, without package head.
std::vector<uint8_t> MakeFrame(const std::vector<SentRecord>& entries);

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

  // ---- frames out ----
  // Every sealed frame handed to the transport, per user id, in order.
  void SendByteData(const Net::Server::PlayerPtr& client, const Net::Array<uint8_t>& buffer) override {
    if (buffer.IsNull() || buffer.Length() <= this->frame) return;
    this->sendCount.fetch_add(buffer.Length());
    this->sendAmount.fetch_add(1);
    std::lock_guard g(framesLock_);
    frames_[client ? client->UserID : 0].emplace_back(buffer.begin(), buffer.end());
  }
  std::vector<std::vector<uint8_t>> TakeFrames(int32_t userId) {
    std::lock_guard g(framesLock_);
    auto it = frames_.find(userId);
    if (it == frames_.end()) return {};
    auto out = std::move(it->second);
    frames_.erase(it);
    return out;
  }
  // Raw datagrams sent outside any frame (the discovery reply).
  void SendRawTo(const Net::EndPoint& remotePoint, const Net::Array<uint8_t>& bytes) override {
    std::lock_guard g(framesLock_);
    raw_.push_back({remotePoint, std::vector<uint8_t>(bytes.begin(), bytes.end())});
  }
  // The entries of the player's captured frames.
  std::vector<SentRecord> TakeEntries(const Net::Server::PlayerPtr& player) {
    return FrameEntries(TakeFrames(player->UserID), this->PackageAdapter ? this->PackageAdapter->HeadCount() : 0);
  }
  std::vector<std::pair<Net::EndPoint, std::vector<uint8_t>>> TakeRaw() {
    std::lock_guard g(framesLock_);
    return std::exchange(raw_, {});
  }

  // ---- frames in ----
  // A datagram from 127.0.0.1:port through the queued intake.
  void FeedDatagram(uint16_t port, const std::vector<uint8_t>& bytes) {
    auto segment = Net::System::Segment::Create(Net::Array<uint8_t>::FromSpan(std::span<const uint8_t>(bytes)), false);
    this->ReceiveProcessed(Net::EndPoint::Loopback(port), *segment, false);
  }
  // A chunk of the player's stream.
  void FeedStream(const Net::Server::PlayerPtr& player, const std::vector<uint8_t>& bytes) {
    auto segment = Net::System::Segment::Create(Net::Array<uint8_t>::FromSpan(std::span<const uint8_t>(bytes)), false);
    this->ResolveBuffer(player, *segment);
  }

  // The stream transport answers nothing to commands 20 and 21.
  bool IsInternalCommand(const Net::Server::PlayerPtr& player, const Net::Share::RPCModel& model) override {
    if (flavour_ == MemoryFlavour::Stream)
      return model.cmd == Net::Share::NetCmd::Broadcast || model.cmd == Net::Share::NetCmd::Connect;
    return Base::IsInternalCommand(player, model);
  }

 private:
  MemoryFlavour flavour_;
  Net::Testing::FakeSocketFactory factory_;
  std::mutex framesLock_;
  std::map<int32_t, std::vector<std::vector<uint8_t>>> frames_;
  std::vector<std::pair<Net::EndPoint, std::vector<uint8_t>>> raw_;
};

}  // namespace Net::Testing
