#pragma once
// The asio peer of the load test: a minimal asio TCP server with the same
// framing as ours (the hello, an identify reply frame, then frames echoed
// back as they came; the first frame after the hello is the login request
// and gets the identify reply again), and a relay to one room: every
// logged-in session is in it, each operation list (command 19) it sends is
// collected, and every 33 ms each session gets the tick's operations in one
// frame of the same framing. Benchmarks only.

#include <asio.hpp>

#include <cstdint>
#include <cstdio>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench/server_load/load_fanout.h"
#include "runtime/util/crc_helper.h"

namespace Net::Bench {

class AsioSession;

// The relay's one room: the sessions in it and the operations of the tick.
struct AsioRoom {
  std::mutex lock;
  std::vector<std::weak_ptr<AsioSession>> sessions;
  std::vector<uint8_t> bodies;
  uint64_t count = 0;
  uint32_t frame = 0;
  TickRecorder ticks;
};

// A whole frame around one raw entry of command `cmd`.
inline std::vector<uint8_t> AsioFrame(uint8_t cmd, const std::vector<uint8_t>& payload) {
  std::vector<uint8_t> head;
  PutCompact(head, payload.size());
  std::vector<uint8_t> f;
  f.reserve(7 + head.size() + payload.size());
  f.insert(f.end(), {0, 0, 0, 0, 0, 'J', cmd});
  f.insert(f.end(), head.begin(), head.end());
  f.insert(f.end(), payload.begin(), payload.end());
  const uint32_t l = static_cast<uint32_t>(f.size() - 5);
  for (int i = 0; i < 4; ++i) f[i] = static_cast<uint8_t>(l >> (8 * i));
  f[4] = Net::CRCHelper::CRC8(f.data(), 0, 4);
  return f;
}

class AsioSession : public std::enable_shared_from_this<AsioSession> {
 public:
  AsioSession(asio::ip::tcp::socket s, AsioRoom& room) : socket_(std::move(s)), room_(room) {}
  void Start() { ReadHelloCount(); }
  void Write(std::shared_ptr<const std::vector<uint8_t>> bytes) {
    std::lock_guard g(outLock_);
    out_.push_back(std::move(bytes));
    if (out_.size() == 1) WriteNext();
  }

 private:
  static std::vector<uint8_t> IdentifyFrame() {
    // One raw entry of command 18: user id 1, empty identity and adapter, version 1.
    static constexpr uint8_t kPayload[] = {1, 1, 0, 0, 1, 1};
    std::vector<uint8_t> f(9 + sizeof kPayload, 0);
    f[5] = 'J';
    f[6] = 18;
    f[7] = 1;
    f[8] = sizeof kPayload;
    for (size_t i = 0; i < sizeof kPayload; ++i) f[9 + i] = kPayload[i];
    const uint32_t l = static_cast<uint32_t>(f.size() - 5);
    for (int i = 0; i < 4; ++i) f[i] = static_cast<uint8_t>(l >> (8 * i));
    f[4] = Net::CRCHelper::CRC8(f.data(), 0, 4);
    return f;
  }
  void ReadHelloCount() {
    auto self = shared_from_this();
    asio::async_read(socket_, asio::buffer(head_, 1), [this, self](std::error_code ec, size_t) {
      if (ec) return;
      hello_.resize(head_[0]);
      asio::async_read(socket_, asio::buffer(hello_), [this, self](std::error_code e, size_t) {
        if (e) return;
        Write(IdentifyFrame());
        ReadHead();
      });
    });
  }
  void ReadHead() {
    auto self = shared_from_this();
    asio::async_read(socket_, asio::buffer(head_, 5), [this, self](std::error_code ec, size_t) {
      if (ec) return;
      const uint32_t l = uint32_t{head_[0]} | uint32_t{head_[1]} << 8 | uint32_t{head_[2]} << 16 |
                         uint32_t{head_[3]} << 24;
      if (l > (1u << 22)) return;
      body_.assign(head_, head_ + 5);
      body_.resize(5 + l);
      asio::async_read(socket_, asio::buffer(body_.data() + 5, l), [this, self](std::error_code e, size_t) {
        if (e) return;
        if (!loggedIn_) {
          loggedIn_ = true;
          {
            std::lock_guard g(room_.lock);
            room_.sessions.push_back(weak_from_this());
          }
          Write(IdentifyFrame());
        } else if (!Relay()) {
          Write(body_);
        }
        ReadHead();
      });
    });
  }
  // A frame whose first entry is an operation list goes to the room.
  bool Relay() {
    const uint8_t* body = body_.data() + 5;
    const size_t size = body_.size() - 5;
    if (size < 3 || body[1] != 19) return false;
    const size_t n = body[2];
    if (n > 4 || 3 + n > size) return false;
    uint64_t len = 0;
    for (size_t i = 0; i < n; ++i) len |= uint64_t{body[3 + i]} << (8 * i);
    if (3 + n + len > size) return false;
    const uint8_t* bodies = nullptr;
    size_t bytes = 0;
    uint64_t count = 0;
    if (!OperationBodies(body + 3 + n, static_cast<size_t>(len), bodies, bytes, count)) return true;
    std::lock_guard g(room_.lock);
    room_.bodies.insert(room_.bodies.end(), bodies, bodies + bytes);
    room_.count += count;
    return true;
  }
  void Write(std::vector<uint8_t> bytes) { Write(std::make_shared<const std::vector<uint8_t>>(std::move(bytes))); }
  // Under outLock_.
  void WriteNext() {
    auto self = shared_from_this();
    asio::async_write(socket_, asio::buffer(*out_.front()), [this, self](std::error_code ec, size_t) {
      if (ec) return;
      std::lock_guard g(outLock_);
      out_.pop_front();
      if (!out_.empty()) WriteNext();
    });
  }

  asio::ip::tcp::socket socket_;
  uint8_t head_[5] = {};
  AsioRoom& room_;
  std::vector<uint8_t> hello_, body_;
  std::mutex outLock_;
  std::deque<std::shared_ptr<const std::vector<uint8_t>>> out_;
  bool loggedIn_ = false;
};

// One relay tick: the collected operations, if any, as one frame to every session.
inline void AsioRelayTick(AsioRoom& room) {
  const auto t0 = std::chrono::steady_clock::now();
  std::shared_ptr<const std::vector<uint8_t>> frame;
  std::vector<std::shared_ptr<AsioSession>> to;
  {
    std::lock_guard g(room.lock);
    if (room.count != 0) {
      room.frame += 1;
      frame = std::make_shared<const std::vector<uint8_t>>(AsioFrame(19, BatchPayload(room.frame, room.count, room.bodies)));
      room.bodies.clear();
      room.count = 0;
      size_t live = 0;
      for (auto& w : room.sessions) {
        if (auto s = w.lock()) {
          to.push_back(std::move(s));
          room.sessions[live++] = w;
        }
      }
      room.sessions.resize(live);
    }
  }
  for (auto& s : to) s->Write(frame);
  room.ticks.Add(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
}

// Runs the peer until waitEnd returns; `threads` threads run the io_context.
inline int RunAsioPeer(int threads, void (*waitEnd)(const std::function<std::string(bool)>&)) {
  asio::io_context io;
  AsioRoom room;
  asio::ip::tcp::acceptor acceptor(io, asio::ip::tcp::endpoint(asio::ip::address_v4::loopback(), 0));
  acceptor.listen(4096);
  std::function<void()> accept = [&] {
    acceptor.async_accept([&](std::error_code ec, asio::ip::tcp::socket s) {
      if (!ec) {
        s.set_option(asio::ip::tcp::no_delay(true));
        // Each session runs on one strand-free thread at a time: its reads and
        // writes are chained, so one handler at a time touches it.
        std::make_shared<AsioSession>(std::move(s), room)->Start();
      }
      accept();
    });
  };
  accept();
  asio::steady_timer timer(io);
  std::function<void()> tick = [&] {
    timer.expires_at(timer.expiry() + std::chrono::milliseconds(kTickMs));
    timer.async_wait([&](std::error_code ec) {
      if (ec) return;
      AsioRelayTick(room);
      tick();
    });
  };
  timer.expires_after(std::chrono::milliseconds(0));
  tick();
  std::printf("READY %u\n", static_cast<unsigned>(acceptor.local_endpoint().port()));
  std::fflush(stdout);
  std::vector<std::thread> pool;
  for (int i = 0; i < (threads < 1 ? 1 : threads); ++i) pool.emplace_back([&] { io.run(); });
  waitEnd([&](bool reset) {
    if (reset) {
      room.ticks.Reset();
      return std::string();
    }
    return room.ticks.Line(room.ticks.TicksLastSecond(), " drops=0");
  });
  io.stop();
  for (auto& t : pool) t.join();
  return 0;
}

}  // namespace Net::Bench
