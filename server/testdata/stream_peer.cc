#include "server/testdata/stream_peer.h"

#include <sys/socket.h>

#include "platform/core/errors.h"

namespace Net::Testing {

std::vector<uint8_t> HelloBytes(uint32_t uid) {
  std::vector<uint8_t> out{0};
  while (uid != 0) {
    out.push_back(static_cast<uint8_t>(uid));
    uid >>= 8;
    ++out[0];
  }
  return out;
}

StreamPeer::StreamPeer(uint16_t port, const Net::EndPoint& local)
    : socket_(std::make_shared<PosixSocket>(SocketKind::Tcp)) {
  if (auto e = socket_->Bind(local)) throw Net::IOError(e.message());
  if (auto e = socket_->Connect(Net::EndPoint::Loopback(port), 5000)) throw Net::IOError(e.message());
  socket_->SetNoDelay(true);
}

void StreamPeer::SendRaw(std::span<const uint8_t> bytes) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    if (!socket_->Writable(5000)) throw Net::IOError("peer send timed out");
    IoResult r = socket_->Send(bytes.subspan(sent));
    if (!r.Ok()) throw Net::IOError(r.error.message());
    sent += r.count;
  }
}

void StreamPeer::SendFrame(const std::vector<WireEntry>& entries) {
  const auto frame = BuildFrame(entries);
  SendRaw(std::span<const uint8_t>(frame.data(), static_cast<size_t>(frame.Length())));
}

bool StreamPeer::Fill(size_t n, const std::function<void()>& pump, int rounds) {
  uint8_t buf[65536];
  for (int i = 0; in_.size() < n && i < rounds && !ended_; ++i) {
    if (pump) pump();
    if (!socket_->Readable(pump ? 1 : 5000)) continue;
    IoResult r = socket_->Receive(std::span<uint8_t>(buf, sizeof buf));
    if (r.wouldBlock) continue;
    if (!r.Ok() || r.closed || r.count == 0) {
      ended_ = true;
      break;
    }
    in_.insert(in_.end(), buf, buf + r.count);
  }
  return in_.size() >= n;
}

std::optional<std::vector<uint8_t>> StreamPeer::ReadFrameBytes(const std::function<void()>& pump, int rounds) {
  if (!Fill(5, pump, rounds)) return std::nullopt;
  const uint32_t length = uint32_t{in_[0]} | uint32_t{in_[1]} << 8 | uint32_t{in_[2]} << 16 | uint32_t{in_[3]} << 24;
  if (length > (64u << 20)) return std::nullopt;
  if (!Fill(5 + length, pump, rounds)) return std::nullopt;
  std::vector<uint8_t> frame(in_.begin(), in_.begin() + 5 + length);
  in_.erase(in_.begin(), in_.begin() + 5 + length);
  return frame;
}

std::vector<WireEntry> StreamPeer::ReadEntries(const std::function<void()>& pump, int rounds) {
  auto bytes = ReadFrameBytes(pump, rounds);
  if (!bytes) return {};
  return ReadFrame(Net::Array<uint8_t>::FromSpan(std::span<const uint8_t>(bytes->data(), bytes->size())));
}

bool StreamPeer::WaitEnd(const std::function<void()>& pump, int rounds) {
  Fill(SIZE_MAX, pump, rounds);
  return ended_;
}

void StreamPeer::ShrinkReceiveBuffer(int bytes) { socket_->SetReceiveBufferSize(bytes); }

void StreamPeer::Close() { socket_->Close(); }

void StreamPeer::Reset() {
  linger l{1, 0};
  ::setsockopt(socket_->Handle(), SOL_SOCKET, SO_LINGER, &l, sizeof l);
  socket_->Close();
}

}  // namespace Net::Testing
