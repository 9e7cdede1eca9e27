#pragma once
// UdpServer<Player,Scene>: the server over one UDP socket, polled by the
// workers, with a reliable-UDP kernel per player; RlpServer is the same
// server under the name of that protocol.
//
// - One socket serves every player; a player is known by its sender end
//   point (AllClients), and a datagram from an end point without a player
//   accepts a new one. Each datagram is one frame.
// - Each player's kernel is made with the player, before any thread sees
//   it, with the server's MTU, RTO, MTPS and FlowControl and PackageSize as
//   its largest message. An MTU the kernel would refuse fails Start before
//   any step, with the kernel's ArgumentOutOfRangeError.
// - Kernel output: each segment the kernel emits is sealed at once into one
//   frame (prefix, the package adapter's head, one raw command-15 entry) and
//   sent as one datagram to the player's RemotePoint; it never enters a send
//   queue or a kernel again.
// - A UDP client that reconnects comes from a new local port and so is a new
//   player with a fresh kernel; a removed player's kernel is disposed with it.
//
// Threads: every worker polls the socket and takes at most one datagram per
// pass; the datagram then waits in its player's RevdQueue for that player's
// worker. Sends to the socket (kernel output) come from any worker.

#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <span>
#include <string>

#include "net/protocol/frame_codec.h"
#include "net/protocol/package_adapters.h"
#include "net/protocol/protocol_records.h"
#include "net/rlp/rlp_kernel.h"
#include "platform/core/errors.h"
#include "platform/net/poller.h"
#include "platform/net/socket.h"
#include "platform/text/format.h"
#include "runtime/buffers/buffer_pool.h"
#include "runtime/buffers/segment_guard.h"
#include "runtime/logging/n_debug.h"
#include "serialize/net_cmd.h"
#include "server/net_scene.h"
#include "server/server_base.h"

namespace Net::Server {

// The non-template part of the UDP transports.
class UdpTransport {
 public:
  // The kernel's MTU check, before a server starts.
  static void CheckMTU(int32_t mtu);
  // Seals one kernel segment into a frame of one raw command-15 entry and
  // sends it as one datagram.
  static void SendKernelSegment(Net::ISocket& socket, Net::Adapter::IPackageAdapter& adapter,
                                const Net::EndPoint& to, const Net::Array<uint8_t>& segment);
};

template <class Player = NetPlayer, class Scene = DefaultScene>
class UdpServer : public ServerBase<Player, Scene> {
  using Base = ServerBase<Player, Scene>;

 public:
  // The kernels' flow control.
  Net::Share::FlowControlMode FlowControl = Net::Share::FlowControlMode::Normal;

  UdpServer() = default;
  ~UdpServer() override {
    if (this->IsRunServer.load(std::memory_order_acquire)) Close();
  }

  // The port the socket is bound to (the system's pick after Start(0)).
  uint16_t LocalPort() const noexcept { return socket_ ? socket_->LocalEndPoint().Port() : 0; }

  void Start(uint16_t port) override {
    UdpTransport::CheckMTU(this->MTU);
    Base::Start(port);
  }

  void Close() override {
    Base::Close();
    if (socket_) socket_->Close();
  }

  // One datagram from the socket into the queued intake (a new end point
  // is accepted as a new player first).
  void ReceiveProcessed(const Net::EndPoint&, bool& isSleep) override {
    if (!socket_) return;
    auto seg = Net::System::SegmentGuard::Take();
    const Net::Array<uint8_t>& buf = seg->Buffer();
    Net::EndPoint from;
    const Net::IoResult r = socket_->ReceiveFrom(std::span<uint8_t>(buf.data(), static_cast<size_t>(buf.Length())), from);
    if (r.wouldBlock || !r.Ok() || r.truncated || r.count == 0) return;
    isSleep = false;
    this->receiveAmount.fetch_add(1, std::memory_order_relaxed);
    this->receiveCount.fetch_add(static_cast<int32_t>(r.count), std::memory_order_relaxed);
    seg->Offset(0);
    seg->Position(0);
    seg->Count(static_cast<int32_t>(r.count));
    Base::ReceiveProcessed(from, *seg, false);
  }
  using Base::ReceiveProcessed;

  // Raw bytes outside any frame (the discovery reply).
  void SendRawTo(const Net::EndPoint& to, const Net::Array<uint8_t>& bytes) override {
    if (socket_ && !bytes.IsNull())
      socket_->SendTo(std::span<const uint8_t>(bytes.data(), static_cast<size_t>(bytes.Length())), to);
  }

  // The kernel's end point is the player's.
  void AcceptHander(const PlayerPtr& player) override {
    if (player->Rlp) player->Rlp->RemotePoint(player->RemotePoint);
  }
  using Base::AcceptHander;

 protected:
  // The package adapter of kernel output frames.
  virtual Net::Adapter::IPackageAdapter& KernelAdapter() {
    return this->PackageAdapter ? *this->PackageAdapter : adapter_;
  }

  void CreateServerSocket(uint16_t port) override {
    auto s = std::make_shared<Net::PosixSocket>(Net::SocketKind::Udp);
    if (auto e = s->Bind(Net::EndPoint::Any(port))) throw Net::IOError(e.message());
    s->SetNonBlocking(true);
    socket_ = std::move(s);
  }

  PlayerPtr NewPlayer() override {
    PlayerPtr p = Base::NewPlayer();
    auto kernel = std::make_shared<Net::Share::RlpKernel>(this->Tick());
    kernel->MaxMessageLength(this->PackageSize);
    kernel->MTU(static_cast<uint16_t>(this->MTU));
    kernel->RTO(this->RTO);
    kernel->MTPS(this->MTPS);
    kernel->FlowControl(FlowControl);
    std::weak_ptr<NetPlayer> weak = p;
    kernel->OnSender([this, weak](Net::Array<uint8_t> segment) {
      auto player = weak.lock();
      auto socket = socket_;
      if (player && socket) UdpTransport::SendKernelSegment(*socket, KernelAdapter(), player->RemotePoint, segment);
    });
    p->Rlp = std::move(kernel);
    return p;
  }

  // The server socket (set at Start, before any worker runs).
  std::shared_ptr<Net::PosixSocket> socket_;

 private:
  Net::Adapter::DataAdapter adapter_;
};

template <class Player = NetPlayer, class Scene = DefaultScene>
class RlpServer : public UdpServer<Player, Scene> {};

// The state of one asynchronous receive: the player (none for the
// server-wide UDP receive) and the segment the receive fills.
template <class Player>
class UserToken {
 public:
  std::shared_ptr<Player> client;
  std::shared_ptr<Net::System::Segment> segment;
};

// UdpServerIocp<Player,Scene>: UdpServer with one receive thread for the
// whole server ("UdpReceive") instead of the workers' polling. The thread
// waits on the socket and on the reactor's wake, which Close triggers, and
// reads every waiting datagram in a loop into the one token segment, kept
// for the server's life; each datagram is handled in place (OnIOCompleted)
// before the next read. With RunOptions.manualPump no thread starts:
// ReceiveStep(timeoutMs) is one wait of it.
template <class Player = NetPlayer, class Scene = DefaultScene>
class UdpServerIocp : public UdpServer<Player, Scene> {
  using Base = UdpServer<Player, Scene>;

 public:
  UdpServerIocp() = default;
  ~UdpServerIocp() override {
    if (this->IsRunServer.load(std::memory_order_acquire)) Close();
  }

  void Close() override {
    this->IsRunServer.store(false, std::memory_order_release);
    if (poller_) poller_->Wake();
    Base::Close();
    poller_.reset();
    if (ServerArgs && ServerArgs->segment) Net::System::BufferPool::Push(ServerArgs->segment);
    ServerArgs.reset();
  }

  // The workers do not poll.
  void ReceiveProcessed(const Net::EndPoint&, bool&) override {}
  using Base::ReceiveProcessed;

  // One wait of the receive thread; the datagrams handled.
  int ReceiveStep(int timeoutMs) {
    if (!poller_ || !ServerArgs) return 0;
    int handled = 0;
    poller_->Wait(timeoutMs, [&](uint64_t, uint32_t) {
      for (int round = 0; round < 64; ++round) {
        Net::System::Segment& seg = *ServerArgs->segment;
        const Net::Array<uint8_t>& buf = seg.Buffer();
        Net::EndPoint from;
        const Net::IoResult r =
            this->socket_->ReceiveFrom(std::span<uint8_t>(buf.data(), static_cast<size_t>(buf.Length())), from);
        if (r.wouldBlock || !r.Ok()) return;
        ++handled;
        if (r.truncated || r.count == 0) continue;
        seg.Offset(0);
        seg.Position(0);
        seg.Count(static_cast<int32_t>(r.count));
        this->receiveAmount.fetch_add(1, std::memory_order_relaxed);
        this->receiveCount.fetch_add(static_cast<int32_t>(r.count), std::memory_order_relaxed);
        try {
          OnIOCompleted(from, seg);
        } catch (const std::exception& e) {
          Net::NDebug::LogError(std::string_view(e.what()));
        }
      }
    });
    return handled;
  }

  // The receive record of the server: its token and segment.
  std::shared_ptr<UserToken<Player>> ServerArgs;

 protected:
  // A datagram of `from`, handled in place in the token segment, which
  // stays the server's (the direct intake keeps nothing of it).
  virtual void OnIOCompleted(const Net::EndPoint& from, Net::System::Segment& datagram) {
    this->ReceiveProcessedDirect(from, datagram, false);
  }

  void StartSocketHandler() override {
    ServerArgs = std::make_shared<UserToken<Player>>();
    ServerArgs->segment = Net::System::BufferPool::Take();
    poller_ = std::make_unique<Net::Poller>();
    poller_->Add(this->socket_->Handle(), Net::Poller::Readable, 0);
    if (this->RunOptions.manualPump) return;
    this->threads.emplace("UdpReceive", Net::Thread("UdpReceive", [this](Net::StopToken stop) {
                            while (this->IsRunServer.load(std::memory_order_acquire) && !stop.StopRequested())
                              ReceiveStep(-1);
                          }));
  }

 private:
  std::unique_ptr<Net::Poller> poller_;
};

}  // namespace Net::Server
