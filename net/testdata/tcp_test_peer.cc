/*
 * Plays the accepting end of a real loopback TCP connection, so tests can exchange raw bytes or
 * whole frames with a client. Reads go through ReadExact and report failure as an empty result;
 * writes go through SendRaw, which throws. Accept must succeed before anything is sent, because
 * SendRaw uses the socket without a check.
 */
#include "net/testdata/tcp_test_peer.h"

#include <sys/socket.h>

#include <chrono>
#include <stdexcept>

#include "serialize/net_cmd.h"

namespace Net::Testing {

TcpTestPeer::TcpTestPeer() {
  // Port 0 lets the system pick a free port, so tests running side by side do not collide.
  if (auto e = listener_.Start(EndPoint::Parse("127.0.0.1", 0), 16)) throw std::runtime_error(e.message());
}

bool TcpTestPeer::Accept(int timeoutMs) {
  if (!listener_.Pending(timeoutMs)) return false;
  std::error_code ec;
  socket_ = listener_.Accept(ec);
  return socket_ != nullptr;
}

std::unique_ptr<TcpTestPeer> TcpTestPeer::AcceptAnother(int timeoutMs) {
  if (!listener_.Pending(timeoutMs)) return nullptr;
  std::error_code ec;
  auto socket = listener_.Accept(ec);
  if (!socket) return nullptr;
  // The new peer gets only the accepted socket; this peer keeps its own connection and the
  // listener that was used.
  std::unique_ptr<TcpTestPeer> peer(new TcpTestPeer(Accepted{}));
  peer->socket_ = std::move(socket);
  return peer;
}

bool TcpTestPeer::ReadExact(uint8_t* out, size_t n, int timeoutMs, const std::function<void()>& pump) {
  size_t got = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (got < n) {
    if (!socket_) return false;
    // With a pump, waiting is cut into 1 ms polls so that one thread can drive the other end too,
    // under a single deadline. Without one, timeoutMs bounds each wait rather than the whole read.
    if (pump) {
      while (!socket_->Readable(1)) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        pump();
      }
    } else if (!socket_->Readable(timeoutMs)) {
      return false;
    }
    IoResult r = socket_->Receive(std::span<uint8_t>(out + got, n - got));
    if (!r.Ok() || r.closed || (r.count == 0 && !r.wouldBlock)) return false;
    got += r.count;
  }
  return true;
}

std::optional<uint32_t> TcpTestPeer::ReadHello(int timeoutMs) {
  uint8_t n = 0;
  if (!ReadExact(&n, 1, timeoutMs) || n > 4) return std::nullopt;
  uint8_t bytes[4] = {};
  if (n > 0 && !ReadExact(bytes, n, timeoutMs)) return std::nullopt;
  uint32_t v = 0;
  // The first byte gives how many value bytes follow, lowest first: 2, 0x34, 0x12 yields 0x1234,
  // and a lone 0 yields 0.
  for (int i = 0; i < n; ++i) v |= uint32_t{bytes[i]} << (8 * i);
  return v;
}

void TcpTestPeer::SendRaw(std::span<const uint8_t> bytes) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    IoResult r = socket_->Send(bytes.subspan(sent));
    if (!r.Ok()) throw std::runtime_error(r.error.message());
    sent += r.count;
  }
}

void TcpTestPeer::SendFrame(const std::vector<WireEntry>& entries) {
  Net::Array<uint8_t> frame = BuildFrame(entries);
  SendRaw(std::span<const uint8_t>(frame.data(), static_cast<size_t>(frame.Length())));
}

void TcpTestPeer::SendIdentify(int32_t uid, const std::string& identify) {
  SendFrame({{false, Share::NetCmd::Identify, IdentifyReply(uid, identify)}});
}

std::optional<std::vector<uint8_t>> TcpTestPeer::ReadFrameBytes(int timeoutMs, const std::function<void()>& pump) {
  // The header is four length bytes, lowest first, and a fifth byte that is returned
  // uninterpreted. The length excludes the header: 16 means 21 bytes in all.
  std::vector<uint8_t> frame(5);
  if (!ReadExact(frame.data(), 5, timeoutMs, pump)) return std::nullopt;
  const uint32_t length =
      uint32_t{frame[0]} | uint32_t{frame[1]} << 8 | uint32_t{frame[2]} << 16 | uint32_t{frame[3]} << 24;
  // Checked before the resize, so a garbled length cannot ask for gigabytes.
  if (length > (64u << 20)) return std::nullopt;
  frame.resize(5 + length);
  if (length > 0 && !ReadExact(frame.data() + 5, length, timeoutMs, pump)) return std::nullopt;
  return frame;
}

std::vector<WireEntry> TcpTestPeer::ReadEntries(int timeoutMs, const std::function<void()>& pump) {
  auto bytes = ReadFrameBytes(timeoutMs, pump);
  if (!bytes) return {};
  return ReadFrame(Net::Array<uint8_t>::FromSpan(std::span<const uint8_t>(bytes->data(), bytes->size())));
}

void TcpTestPeer::ShrinkReceiveBuffer(int bytes) {
  if (socket_) socket_->SetReceiveBufferSize(bytes);
}

void TcpTestPeer::Close() {
  if (socket_) socket_->Close();
  socket_.reset();
}

void TcpTestPeer::Reset() {
  if (!socket_) return;
  // Lingering for zero seconds makes the close drop unsent data and send a reset instead of an
  // orderly end, so it must be set before Close.
  linger l{1, 0};
  ::setsockopt(socket_->Handle(), SOL_SOCKET, SO_LINGER, &l, sizeof l);
  Close();
}

}  // namespace Net::Testing
