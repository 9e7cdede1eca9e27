#pragma once
// TcpServerIocp<Player,Scene>: TcpServer whose receives run on I/O threads
// instead of the workers.
//
// ServerSettings::IoThreads threads ("IoThread{n}"), read at Start, each
// with its own readiness set (Poller). Each player's socket belongs to one
// of them, given in turn once the accept or reconnection steps are done, so
// one completion at a time per player; a reconnection registers the new
// socket again and drops the old registration. A ready socket is read in a
// loop (never by nested calls) into the thread's one receive segment and
// handed to ResolveBuffer there; an unfinished frame waits in the player's
// own state, so no connection holds a receive buffer of its own. A read of
// 0 bytes or an error makes the player lost.
//
// The workers keep the sends, the heartbeat and the flush of the output
// buffer; ResolveDataQueue reads nothing. With RunOptions.manualPump no
// thread starts: IoStep(n, timeoutMs) is one wait of I/O thread n.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/net/poller.h"
#include "server/server_settings.h"
#include "server/tcp_server.h"

namespace Net::Server {

template <class Player = NetPlayer, class Scene = DefaultScene>
class TcpServerIocp : public TcpServer<Player, Scene> {
  using Base = TcpServer<Player, Scene>;

 public:
  TcpServerIocp() = default;
  ~TcpServerIocp() override {
    if (this->IsRunServer.load(std::memory_order_acquire)) Close();
  }

  // I/O threads of the running server.
  size_t IoThreadCount() const noexcept { return io_.size(); }

  void Close() override {
    this->IsRunServer.store(false, std::memory_order_release);
    for (auto& io : io_) io->poller.Wake();
    Base::Close();
    // The I/O threads were joined with the other server threads.
    io_.clear();
  }

  // One wait of I/O thread n: reads every ready socket. The sockets handled.
  int IoStep(size_t n, int timeoutMs) {
    IoContext& io = *io_.at(n);
    try {
      return io.poller.Wait(timeoutMs, [&](uint64_t fd, uint32_t) { OnIOCompleted(io, static_cast<int>(fd)); });
    } catch (const std::exception& e) {
      Net::NDebug::LogError(std::string_view(e.what()));
      return 0;
    }
  }

  void ResolveDataQueue(const PlayerPtr& player, bool&, uint32_t tick) override {
    PlayerLink* link = player->Link.get();
    if (!link || link->held.load(std::memory_order_acquire)) return;
    if (!TcpTransport::Flush(*link)) this->ConnectLost(player, tick);
  }

 protected:
  struct IoContext {
    Net::Poller poller;
    std::mutex lock;
    std::unordered_map<int, PlayerPtr> players;
    Net::System::SegmentGuard segment = Net::System::SegmentGuard::Take();
  };

  void CreateOtherThread() override {
    const int32_t count = Net::ServerSettings::IoThreads.Get();
    for (int32_t i = 0; i < count; ++i) io_.push_back(std::make_unique<IoContext>());
    Base::CreateOtherThread();
    if (this->RunOptions.manualPump) return;
    for (int32_t i = 0; i < count; ++i) {
      std::string name = Net::Format("IoThread{0}", i);
      this->threads.emplace(name, Net::Thread(name, [this, i](Net::StopToken stop) {
                              while (this->IsRunServer.load(std::memory_order_acquire) && !stop.StopRequested())
                                IoStep(static_cast<size_t>(i), 50);
                            }));
    }
  }

  void OnLinkReady(const PlayerPtr& player) override {
    PlayerLink& link = *player->Link;
    Unregister(player);
    auto socket = std::dynamic_pointer_cast<Net::PosixSocket>(link.Socket());
    if (socket && socket->IsOpen() && !io_.empty()) {
      const size_t n = next_++ % io_.size();
      IoContext& io = *io_[n];
      const int fd = socket->Handle();
      {
        std::lock_guard g(io.lock);
        io.players[fd] = player;
      }
      link.ioThread.store(static_cast<int32_t>(n), std::memory_order_release);
      link.ioFd.store(fd, std::memory_order_release);
      io.poller.Add(fd, Net::Poller::Readable, static_cast<uint64_t>(fd));
    }
    Base::OnLinkReady(player);
  }

 private:
  // Drops the player's registration with its I/O thread.
  void Unregister(const PlayerPtr& player) {
    PlayerLink& link = *player->Link;
    const int32_t n = link.ioThread.exchange(-1, std::memory_order_acq_rel);
    if (n < 0 || static_cast<size_t>(n) >= io_.size()) return;
    IoContext& io = *io_[static_cast<size_t>(n)];
    const int fd = link.ioFd.load(std::memory_order_acquire);
    std::lock_guard g(io.lock);
    auto it = io.players.find(fd);
    if (it != io.players.end() && it->second == player) {
      io.poller.Remove(fd);
      io.players.erase(it);
    }
  }

  // A ready socket of I/O thread `io`.
  void OnIOCompleted(IoContext& io, int fd) {
    PlayerPtr player;
    {
      std::lock_guard g(io.lock);
      auto it = io.players.find(fd);
      if (it == io.players.end()) return;
      player = it->second;
    }
    PlayerLink& link = *player->Link;
    if (!link.alive.load(std::memory_order_acquire)) {
      // Made lost by a send error: its socket is not read again.
      Unregister(player);
      return;
    }
    std::unique_lock rl(link.receiveLock);
    // Bounded so one steady sender cannot hold the thread.
    for (int round = 0; round < 16; ++round) {
      const int32_t n = TcpTransport::Read(link, *io.segment);
      if (n == 0) return;
      if (n < 0) {
        rl.unlock();
        Unregister(player);
        this->ConnectLost(player, this->Tick().NowMs());
        return;
      }
      this->receiveAmount.fetch_add(1, std::memory_order_relaxed);
      this->receiveCount.fetch_add(n, std::memory_order_relaxed);
      try {
        this->ResolveBuffer(player, *io.segment);
      } catch (const std::exception& e) {
        Net::NDebug::LogError(std::string_view(e.what()));
      }
    }
  }

  std::vector<std::unique_ptr<IoContext>> io_;
  size_t next_ = 0;
};

}  // namespace Net::Server
