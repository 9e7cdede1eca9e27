#pragma once
// The asio peer of the load test: a minimal asio TCP server with the same
// framing as ours (the hello, an identify reply frame, then frames echoed
// back as they came; the first frame after the hello is the login request
// and gets the identify reply again). Benchmarks only.

#include <asio.hpp>

#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <thread>
#include <vector>

#include "runtime/util/crc_helper.h"

namespace Net::Bench {

class AsioSession : public std::enable_shared_from_this<AsioSession> {
 public:
  explicit AsioSession(asio::ip::tcp::socket s) : socket_(std::move(s)) {}
  void Start() { ReadHelloCount(); }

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
          Write(IdentifyFrame());
        } else {
          Write(body_);
        }
        ReadHead();
      });
    });
  }
  void Write(std::vector<uint8_t> bytes) {
    out_.push_back(std::move(bytes));
    if (out_.size() == 1) WriteNext();
  }
  void WriteNext() {
    auto self = shared_from_this();
    asio::async_write(socket_, asio::buffer(out_.front()), [this, self](std::error_code ec, size_t) {
      if (ec) return;
      out_.pop_front();
      if (!out_.empty()) WriteNext();
    });
  }

  asio::ip::tcp::socket socket_;
  uint8_t head_[5] = {};
  std::vector<uint8_t> hello_, body_;
  std::deque<std::vector<uint8_t>> out_;
  bool loggedIn_ = false;
};

// Runs the peer until waitEnd returns; `threads` threads run the io_context.
inline int RunAsioPeer(int threads, void (*waitEnd)()) {
  asio::io_context io;
  asio::ip::tcp::acceptor acceptor(io, asio::ip::tcp::endpoint(asio::ip::address_v4::loopback(), 0));
  acceptor.listen(4096);
  std::function<void()> accept = [&] {
    acceptor.async_accept([&](std::error_code ec, asio::ip::tcp::socket s) {
      if (!ec) {
        s.set_option(asio::ip::tcp::no_delay(true));
        // Each session runs on one strand-free thread at a time: its reads and
        // writes are chained, so one handler at a time touches it.
        std::make_shared<AsioSession>(std::move(s))->Start();
      }
      accept();
    });
  };
  accept();
  std::printf("READY %u\n", static_cast<unsigned>(acceptor.local_endpoint().port()));
  std::fflush(stdout);
  std::vector<std::thread> pool;
  for (int i = 0; i < (threads < 1 ? 1 : threads); ++i) pool.emplace_back([&] { io.run(); });
  waitEnd();
  io.stop();
  for (auto& t : pool) t.join();
  return 0;
}

}  // namespace Net::Bench
