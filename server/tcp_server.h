#pragma once
// TcpServer<Player,Scene>: the server over TCP, polled by the workers.
//
// - The listener (SO_REUSEADDR, backlog LineUp, clamped by the OS) and the
//   accept thread "ProcessAcceptConnect": it accepts (TCP_NODELAY and
//   non-blocking on every accepted socket), keeps connections pending until
//   their hello (the client's previous user id, one plain compact integer)
//   has arrived, and closes a pending connection whose hello is not in
//   10000 ms after accept (on the server's tick clock). A hello cut short
//   by a read waits for the rest; the bytes after it go to the player's
//   ResolveBuffer once the accept or reconnection steps are done.
// - Reconnection: a hello naming a lost player's user id within its window,
//   which OnReconnectRequest grants (by default: the same IPv4 address),
//   gives the new socket to that player; its AllClients entry and
//   RemotePoint move to the new end point. Any other hello makes a new
//   player.
// - The socket test is an alive flag on the player's link, cleared by a read
//   of 0 bytes or an error and by a send error; the worker then makes the
//   player lost (ConnectLost).
// - Writes go through the player's ordered output buffer under the link's
//   lock: the socket takes what it can, the rest goes first on the next
//   pass; a frame that would pass NetSettings::TcpOutputBound is dropped
//   whole. A frame is never cut on the stream.
//
// Threads: the accept thread alone accepts and runs the accept and
// reconnection steps; the player's worker reads and writes its socket. One
// reader of a player's stream at a time (the link's receive lock). With
// RunOptions.manualPump nothing runs by itself: AcceptStep() is one pass of
// the accept loop.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/errors.h"

#include "platform/net/end_point.h"
#include "platform/net/ordered_output_buffer.h"
#include "platform/net/socket.h"
#include "platform/net/tcp_listener.h"
#include "platform/text/format.h"
#include "runtime/buffers/segment_guard.h"
#include "runtime/logging/n_debug.h"
#include "serialize/net_cmd.h"
#include "server/net_scene.h"
#include "server/server_base.h"

namespace Net::Server {

namespace TcpServerMessages {
inline constexpr const char* AcceptError = "接受异常:{0}";
inline constexpr const char* WindowFull = "[{0}]发送窗口已满,等待对方接收中!";
}  // namespace TcpServerMessages

// The connection state of a stream player.
struct PlayerLink {
  // Guards socket, out and the socket swap of a reconnection.
  std::mutex lock;
  std::shared_ptr<Net::ISocket> socket;
  Net::OrderedOutputBuffer out;
  // The socket's Connected test.
  std::atomic<bool> alive{false};
  // One reader of the stream at a time.
  std::mutex receiveLock;
  // The accept thread is still setting the player up: the worker leaves it.
  std::atomic<bool> held{false};
  // The I/O thread of TcpServerIocp serving this socket; -1 when none.
  std::atomic<int32_t> ioThread{-1};
  // The descriptor registered there.
  std::atomic<int> ioFd{-1};

  std::shared_ptr<Net::ISocket> Socket() {
    std::lock_guard g(lock);
    return socket;
  }
};

// A connection waiting for its hello.
struct PendingConnection {
  std::shared_ptr<Net::ISocket> socket;
  Net::EndPoint remote;
  uint32_t deadline = 0;
  std::vector<uint8_t> bytes;
};

// The non-template part of the stream transports.
class TcpTransport {
 public:
  // The hello deadline after accept.
  static constexpr uint32_t HelloTimeoutMs = 10000;
  // Connections taken from the listener per pass at most.
  static constexpr int AcceptBatch = 64;

  // The hello at the start of `bytes`: true with the user id and the bytes
  // it took once complete; false while it is cut short.
  static bool ParseHello(std::span<const uint8_t> bytes, uint32_t& uid, size_t& used) noexcept;

  // Writes the frame through the link's buffer. 1: handed over (counted),
  // 0: dropped at the bound, -1: the socket failed (the link is dead).
  static int Write(PlayerLink& link, std::span<const uint8_t> frame);
  // Writes what waits; false when the socket failed.
  static bool Flush(PlayerLink& link);

  // One read of the link's socket into a pooled segment. Returns the bytes
  // read (the segment set to them), 0 when nothing waits, -1 when the
  // stream ended or failed (the link is dead).
  static int32_t Read(PlayerLink& link, Net::System::Segment& segment);
};

template <class Player = NetPlayer, class Scene = DefaultScene>
class TcpServer : public ServerBase<Player, Scene> {
  using Base = ServerBase<Player, Scene>;

 public:
  TcpServer() = default;
  ~TcpServer() override {
    if (this->IsRunServer.load(std::memory_order_acquire)) Close();
  }

  int32_t HeartInterval() const override { return heartInterval_.load(std::memory_order_relaxed); }
  void HeartInterval(int32_t value) override { heartInterval_.store(value, std::memory_order_relaxed); }
  uint8_t HeartLimit() const override { return heartLimit_.load(std::memory_order_relaxed); }
  void HeartLimit(uint8_t value) override { heartLimit_.store(value, std::memory_order_relaxed); }

  // The port the listener is bound to (the system's pick after Start(0)).
  uint16_t LocalPort() const noexcept { return listener_.Port(); }
  // Connections waiting for their hello (accept thread or manual pump).
  size_t PendingCount() const noexcept { return pendingCount_.load(std::memory_order_relaxed); }

  void Close() override {
    this->IsRunServer.store(false, std::memory_order_release);
    // The accept thread stops first, so no player is made while the tables empty.
    auto it = this->threads.find("ProcessAcceptConnect");
    if (it != this->threads.end() && !it->second.IsCurrent()) {
      it->second.RequestStop();
      it->second.Join();
      this->threads.erase(it);
    }
    Base::Close();
    listener_.Stop();
    for (auto& c : pending_) c.socket->Close();
    pending_.clear();
    pendingCount_.store(0, std::memory_order_relaxed);
  }

  // Adds an accepted connection to the pending list, as the accept loop
  // does (tests and fuzzers hand in sockets of their own). Accept thread or
  // manual pump only.
  void Adopt(std::shared_ptr<Net::ISocket> socket, const Net::EndPoint& remote) {
    socket->SetNoDelay(true);
    socket->SetNonBlocking(true);
    pending_.push_back(PendingConnection{std::move(socket), remote, this->Tick().NowMs() + TcpTransport::HelloTimeoutMs, {}});
    pendingCount_.store(pending_.size(), std::memory_order_relaxed);
  }

  // One pass of the accept loop: takes waiting connections and checks the
  // pending ones. True when anything happened.
  bool AcceptStep() {
    bool busy = false;
    try {
      for (int i = 0; i < TcpTransport::AcceptBatch; ++i) {
        std::error_code ec;
        std::shared_ptr<Net::PosixSocket> s = listener_.Accept(ec);
        if (!s) {
          if (ec) Net::NDebug::LogError(Net::Format(TcpServerMessages::AcceptError, ec.message()));
          break;
        }
        const Net::EndPoint remote = s->RemoteEndPoint();
        Adopt(std::move(s), remote);
        busy = true;
      }
      busy = CheckAcceptList(pending_) || busy;
    } catch (const std::exception& e) {
      Net::NDebug::LogError(Net::Format(TcpServerMessages::AcceptError, std::string_view(e.what())));
    }
    pendingCount_.store(pending_.size(), std::memory_order_relaxed);
    return busy;
  }

  // The first bytes of each pending connection; true when any moved.
  bool CheckAcceptList(std::vector<PendingConnection>& list) {
    bool busy = false;
    const uint32_t now = this->Tick().NowMs();
    auto seg = Net::System::SegmentGuard::Take();
    for (size_t i = 0; i < list.size();) {
      PendingConnection& c = list[i];
      const Net::Array<uint8_t>& buf = seg->Buffer();
      Net::IoResult r = c.socket->Receive(std::span<uint8_t>(buf.data(), static_cast<size_t>(buf.Length())));
      if (r.wouldBlock) {
        if (Net::DeadlineReached(now, c.deadline)) {
          c.socket->Close();
          list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
          busy = true;
        } else {
          ++i;
        }
        continue;
      }
      busy = true;
      if (!r.Ok() || r.closed || r.count == 0) {
        c.socket->Close();
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
        continue;
      }
      c.bytes.insert(c.bytes.end(), buf.data(), buf.data() + r.count);
      uint32_t uid = 0;
      size_t used = 0;
      if (!TcpTransport::ParseHello(c.bytes, uid, used)) {
        ++i;
        continue;
      }
      PendingConnection done = std::move(c);
      list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
      Admit(std::move(done), uid, used);
    }
    return busy;
  }

  // Whether a connection from `remote` may take over the lost player's
  // session. Default: only from the lost player's IPv4 address.
  virtual bool OnReconnectRequest(const std::shared_ptr<Player>& player, const Net::EndPoint& remote) {
    return player->RemotePoint.AddressValue() == remote.AddressValue();
  }

  // A lost player's socket ended: the player waits ReconnectionTimeout ms
  // for a reconnection, skipped by the worker.
  void ConnectLost(const PlayerPtr& player, uint32_t tick) {
    if (!player->Connected.exchange(false, std::memory_order_acq_rel)) return;
    player->ReconnectTimeout.store(tick + this->ReconnectionTimeout, std::memory_order_release);
    try {
      player->OnConnectLost();
      this->OnConnectLost(player);
    } catch (const std::exception& e) {
      Net::NDebug::LogError(std::string_view(e.what()));
    }
  }

  bool CheckIsConnected(const PlayerPtr& player, uint32_t tick) override {
    if (player->Connected.load(std::memory_order_acquire) && player->Link) {
      if (player->Link->alive.load(std::memory_order_acquire)) return true;
      ConnectLost(player, tick);
      return false;
    }
    return Base::CheckIsConnected(player, tick);
  }

  void CheckHeart(const PlayerPtr& player, uint32_t) override { this->CheckHeartStream(player); }

  void ResolveDataQueue(const PlayerPtr& player, bool& isSleep, uint32_t tick) override {
    PlayerLink* link = player->Link.get();
    if (!link || link->held.load(std::memory_order_acquire)) return;
    if (!TcpTransport::Flush(*link)) {
      ConnectLost(player, tick);
      return;
    }
    std::unique_lock rl(link->receiveLock, std::try_to_lock);
    if (!rl.owns_lock()) return;
    auto seg = Net::System::SegmentGuard::Take();
    const int32_t n = TcpTransport::Read(*link, *seg);
    if (n == 0) return;
    if (n < 0) {
      ConnectLost(player, tick);
      return;
    }
    this->receiveAmount.fetch_add(1, std::memory_order_relaxed);
    this->receiveCount.fetch_add(n, std::memory_order_relaxed);
    this->ResolveBuffer(player, *seg);
    isSleep = false;
  }

  bool IsInternalCommand(const PlayerPtr&, const Net::Share::RPCModel& model) override {
    return model.cmd == Net::Share::NetCmd::Broadcast || model.cmd == Net::Share::NetCmd::Connect;
  }

  void SendByteData(const PlayerPtr& player, const Net::Array<uint8_t>& frame) override {
    if (frame.IsNull() || frame.Length() <= this->frame || !player->Link) return;
    const int r =
        TcpTransport::Write(*player->Link, std::span<const uint8_t>(frame.data(), static_cast<size_t>(frame.Length())));
    if (r == 0) {
      Net::NDebug::LogError(Net::Format(TcpServerMessages::WindowFull, player->ToString()));
      return;
    }
    this->sendCount.fetch_add(frame.Length(), std::memory_order_relaxed);
    this->sendAmount.fetch_add(1, std::memory_order_relaxed);
    if (r < 0) OnSendFailed(player, frame);
  }

 protected:
  // A write to the player's socket failed; the frame was counted, the link
  // is dead and the worker makes the player lost.
  virtual void OnSendFailed(const PlayerPtr&, const Net::Array<uint8_t>&) {}

  // The player's receive can start: the accept or reconnection steps and
  // the bytes after the hello are done.
  virtual void OnLinkReady(const PlayerPtr& player) { player->Link->held.store(false, std::memory_order_release); }

  void CreateServerSocket(uint16_t port) override {
    if (auto e = listener_.Start(Net::EndPoint::Any(port), this->LineUp)) throw Net::IOError(e.message());
  }

  void CreateOtherThread() override {
    if (this->RunOptions.manualPump) return;
    this->threads.emplace("ProcessAcceptConnect", Net::Thread("ProcessAcceptConnect", [this](Net::StopToken stop) {
                            while (this->IsRunServer.load(std::memory_order_acquire) && !stop.StopRequested()) {
                              if (!AcceptStep()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
                            }
                          }));
  }

  PlayerPtr NewPlayer() override {
    PlayerPtr p = Base::NewPlayer();
    auto link = std::make_shared<PlayerLink>();
    link->socket = accepting_;
    link->alive.store(true, std::memory_order_relaxed);
    link->held.store(accepting_ != nullptr, std::memory_order_relaxed);
    p->Link = std::move(link);
    return p;
  }

 private:
  void Admit(PendingConnection c, uint32_t uid, size_t used) {
    PlayerPtr player;
    PlayerPtr holder;
    const uint32_t now = this->Tick().NowMs();
    if (uid != 0 && uid <= INT32_MAX && this->UIDClients.TryGetValue(static_cast<int32_t>(uid), holder) && holder &&
        holder->Link && !holder->Connected.load(std::memory_order_acquire) &&
        !holder->isDispose.load(std::memory_order_acquire) &&
        !holder->removeClaimed.load(std::memory_order_acquire) &&
        !Net::DeadlineReached(now, holder->ReconnectTimeout.load(std::memory_order_acquire)) &&
        OnReconnectRequest(std::static_pointer_cast<Player>(holder), c.remote)) {
      Reconnect(holder, c);
      player = holder;
    } else {
      accepting_ = c.socket;
      try {
        player = this->AcceptHander(c.socket, c.remote);
      } catch (...) {
        accepting_.reset();
        throw;
      }
      accepting_.reset();
    }
    if (c.bytes.size() > used) {
      std::lock_guard rl(player->Link->receiveLock);
      const auto n = static_cast<int32_t>(c.bytes.size() - used);
      auto seg = Net::System::SegmentGuard::Take(n);
      std::memcpy(seg->Buffer().data(), c.bytes.data() + used, static_cast<size_t>(n));
      seg->Offset(0);
      seg->Position(0);
      seg->Count(n);
      this->receiveAmount.fetch_add(1, std::memory_order_relaxed);
      this->receiveCount.fetch_add(n, std::memory_order_relaxed);
      this->ResolveBuffer(player, *seg);
    }
    OnLinkReady(player);
  }

  void Reconnect(const PlayerPtr& p, const PendingConnection& c) {
    PlayerLink& link = *p->Link;
    link.held.store(true, std::memory_order_release);
    {
      std::lock_guard g(link.lock);
      link.socket = c.socket;
      link.out.Clear();
      p->Client = c.socket;
      link.alive.store(true, std::memory_order_release);
    }
    {
      std::lock_guard g(this->AllClients);
      PlayerPtr held;
      if (this->AllClients.TryGetValue(p->RemotePoint, held) && held == p) this->AllClients.Remove(p->RemotePoint);
      if (!this->AllClients.TryGetValue(c.remote, held)) {
        this->AllClients.TryAdd(c.remote, p);
      } else if (!held || !held->Connected.load(std::memory_order_acquire)) {
        this->AllClients.Remove(c.remote);
        this->AllClients.TryAdd(c.remote, p);
      }
    }
    p->RemotePoint = c.remote;
    p->heart.store(0, std::memory_order_release);
    p->Connected.store(true, std::memory_order_release);
    this->Send(p, Net::Share::NetCmd::Identify, this->IdentifyPayload(*p));
    try {
      this->AcceptHander(p);
      p->OnReconnecting();
      this->OnReconnecting(p);
    } catch (const std::exception& e) {
      Net::NDebug::LogError(std::string_view(e.what()));
    }
  }

  std::atomic<int32_t> heartInterval_{600000};
  std::atomic<uint8_t> heartLimit_{2};
  Net::TcpListener listener_;
  std::vector<PendingConnection> pending_;
  std::atomic<size_t> pendingCount_{0};
  // The socket being accepted: NewPlayer gives it to the player's link.
  std::shared_ptr<Net::ISocket> accepting_;
};

}  // namespace Net::Server
