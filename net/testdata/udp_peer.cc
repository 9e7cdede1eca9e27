/*
 * Plays the server side of a UDP conversation on a real loopback socket. Pump reads datagrams and
 * hands each to HandleFrame, which records the entries, answers requests and calls itself for the
 * messages a player's kernel delivers. Replies go out directly or into that kernel, whose sender
 * callback wraps its output and uses the same socket. The player table ties an end point to its
 * kernel and user id, and Pump has to be called repeatedly to keep the kernels running.
 */
#include "net/testdata/udp_peer.h"

#include "platform/core/errors.h"
#include "runtime/buffers/segment_guard.h"
#include "serialize/net_cmd.h"

namespace Net::Testing {

using Share::NetCmd;

UdpPeer::UdpPeer(const TickClock& clock) : clock_(clock), socket_(SocketKind::Udp) {
  if (auto e = socket_.Bind(EndPoint::Loopback(0))) throw IOError(e.message());
  // The system picks the port during Bind, so it can be read only afterwards.
  port_ = socket_.LocalEndPoint().Port();
}

UdpPeer::Player& UdpPeer::PlayerOf(const EndPoint& from) {
  auto it = players_.find(from);
  if (it != players_.end()) return it->second;
  Player player;
  player.kernel = std::make_shared<Share::RlpKernel>(clock_);
  player.kernel->RemotePoint(from);
  // The callback keeps a copy of the end point but a plain pointer to the peer, so the peer must
  // outlive any kernel a test obtained from KernelOf and still drives.
  player.kernel->OnSender([this, from](Net::Array<uint8_t> segment) {
    std::vector<uint8_t> bytes(segment.data(), segment.data() + segment.Length());
    SendRaw(from, BuildFrame({{false, NetCmd::ReliableTransport, std::move(bytes)}}));
  });
  return players_.emplace(from, std::move(player)).first->second;
}

int UdpPeer::Pump(int timeoutMs) {
  int read = 0;
  std::vector<uint8_t> buffer(65536);
  // Only the first wait uses the time limit. With 50 ms and three datagrams already waiting, the
  // loop reads all three and then stops without a further wait.
  while (socket_.Readable(read == 0 ? timeoutMs : 0)) {
    EndPoint from;
    IoResult r = socket_.ReceiveFrom(buffer, from);
    if (!r.Ok() || r.wouldBlock) break;
    ++read;
    auto datagram = Net::Array<uint8_t>::FromSpan(std::span<const uint8_t>(buffer.data(), r.count));
    datagrams_.push_back(datagram);
    // While deaf, a datagram is still counted and kept for TakeDatagrams, but no player is created
    // and no kernel sees it.
    if (deaf_) continue;
    HandleFrame(from, PlayerOf(from), datagram, false);
  }
  // Runs even when nothing was read, so Pump(0) still moves the kernels on.
  for (auto& [point, player] : players_) player.kernel->Update();
  return read;
}

void UdpPeer::HandleFrame(const EndPoint& from, Player& player, const Net::Array<uint8_t>& frame, bool viaKernel) {
  for (const WireEntry& e : ReadFrame(frame)) {
    // Recorded before it is handled, so a transport entry comes ahead of the entries its messages
    // carry.
    received_.push_back(Received{from, viaKernel, e});
    switch (e.cmd) {
      case NetCmd::ReliableTransport: {
        auto segment = Net::Array<uint8_t>::FromVector(std::vector<uint8_t>(e.payload));
        player.kernel->Input(segment, 0, segment.Length());
        // One input can complete several messages or none, so the kernel is emptied until it
        // returns zero or less.
        for (;;) {
          System::SegmentGuard message;
          if (player.kernel->Receive(message) <= 0) break;
          HandleFrame(from, player,
                      Net::Array<uint8_t>::FromSpan(std::span<const uint8_t>(
                          message->Buffer().data() + message->Offset(), static_cast<size_t>(message->Count()))),
                      true);
        }
        break;
      }
      case NetCmd::Identify:
        // Zero means no id yet. The first player to identify gets 10000 and the next 10001, and a
        // repeated request gets the same id again.
        if (player.uid == 0) player.uid = nextUid_++;
        Reply(from, player, true, {{false, NetCmd::Identify, IdentifyReply(player.uid, "peer")}});
        break;
      case NetCmd::Connect:
        Reply(from, player, viaKernel, {{false, NetCmd::Connect, {}}});
        break;
      case NetCmd::SendHeartbeat:
        Reply(from, player, viaKernel, {{false, NetCmd::RevdHeartbeat, {}}});
        break;
      case NetCmd::P2P: {
        if (e.payload.size() < 4) break;
        // The id is little-endian: the bytes 16, 39, 0, 0 give 16 + 39 * 256 = 10000. If no player
        // has it, no answer is sent.
        const int32_t uid = static_cast<int32_t>(e.payload[0] | e.payload[1] << 8 | e.payload[2] << 16 |
                                                 static_cast<uint32_t>(e.payload[3]) << 24);
        for (const auto& [point, p] : players_) {
          if (p.uid != uid) continue;
          std::vector<uint8_t> answer = Compact(point.AddressValue());
          for (uint8_t b : Compact(point.Port())) answer.push_back(b);
          Reply(from, player, true, {{false, NetCmd::P2P, answer}});
        }
        break;
      }
      default:
        break;
    }
  }
}

void UdpPeer::Reply(const EndPoint& to, Player& player, bool viaKernel, const std::vector<WireEntry>& entries) {
  if (viaKernel)
    player.kernel->Send(BuildFrame(entries));
  else
    SendRaw(to, BuildFrame(entries));
}

void UdpPeer::Send(const EndPoint& to, const std::vector<WireEntry>& entries) {
  // An unknown end point gets a player here, so the peer can send before it has heard from it.
  PlayerOf(to).kernel->Send(BuildFrame(entries));
}

void UdpPeer::SendRaw(const EndPoint& to, const Net::Array<uint8_t>& datagram) {
  socket_.SendTo(std::span<const uint8_t>(datagram.data(), static_cast<size_t>(datagram.Length())), to);
}

std::vector<UdpPeer::Received> UdpPeer::TakeReceived() { return std::exchange(received_, {}); }
std::vector<Net::Array<uint8_t>> UdpPeer::TakeDatagrams() { return std::exchange(datagrams_, {}); }

// The id counter is not reset, so a client that identifies again gets a new user id as well as a
// new kernel.
void UdpPeer::ForgetAll() { players_.clear(); }

std::vector<EndPoint> UdpPeer::Players() const {
  std::vector<EndPoint> out;
  for (const auto& [point, p] : players_) out.push_back(point);
  return out;
}

std::shared_ptr<Share::RlpKernel> UdpPeer::KernelOf(const EndPoint& point) const {
  auto it = players_.find(point);
  return it == players_.end() ? nullptr : it->second.kernel;
}

}  // namespace Net::Testing
