/*
 * Parses the hello that opens a stream and moves bytes between a PlayerLink and its socket. Write
 * and Flush drain one output buffer under the link's lock, while Read receives outside it. A
 * socket failure in them clears alive, which Write and Read test first.
 */
#include "server/tcp_server.h"

#include "net/net_settings.h"

namespace Net::Server {

bool TcpTransport::ParseHello(std::span<const uint8_t> bytes, uint32_t& uid, size_t& used) noexcept {
  if (bytes.empty()) return false;
  const size_t n = bytes[0];
  if (bytes.size() < 1 + n) return false;
  // Count bytes above 4 fold onto the low ones, as the segment reader does.
  uint32_t v = 0;
  // Little-endian: bytes 02 45 23 give uid 0x2345 and used 3. The modulo keeps the shift below 32.
  for (size_t i = 0; i < n; ++i) v |= uint32_t{bytes[1 + i]} << (8 * (i % 4));
  uid = v;
  used = 1 + n;
  return true;
}

int TcpTransport::Write(PlayerLink& link, std::span<const uint8_t> frame) {
  std::lock_guard g(link.lock);
  if (!link.socket || !link.alive.load(std::memory_order_acquire)) return -1;
  // Appending before writing puts the frame behind earlier leftovers; a refusal leaves the link
  // alive.
  if (!link.out.Append(frame, static_cast<size_t>(Net::NetSettings::TcpOutputBound.Get()))) return 0;
  const Net::IoResult r = link.out.WriteTo(*link.socket);
  if (r.Ok()) return 1;
  link.alive.store(false, std::memory_order_release);
  return -1;
}

bool TcpTransport::Flush(PlayerLink& link) {
  std::lock_guard g(link.lock);
  if (link.out.Pending() == 0 || !link.socket) return true;
  const Net::IoResult r = link.out.WriteTo(*link.socket);
  if (r.Ok()) return true;
  link.alive.store(false, std::memory_order_release);
  return false;
}

int32_t TcpTransport::Read(PlayerLink& link, Net::System::Segment& segment) {
  // This copy keeps the socket object alive if a reconnection replaces link.socket during Receive.
  std::shared_ptr<Net::ISocket> socket = link.Socket();
  if (!socket || !link.alive.load(std::memory_order_acquire)) return 0;
  const Net::Array<uint8_t>& buf = segment.Buffer();
  const Net::IoResult r = socket->Receive(std::span<uint8_t>(buf.data(), static_cast<size_t>(buf.Length())));
  if (r.wouldBlock) return 0;
  if (!r.Ok() || r.closed || r.count == 0) {
    link.alive.store(false, std::memory_order_release);
    return -1;
  }
  segment.Offset(0);
  segment.Position(0);
  segment.Count(static_cast<int32_t>(r.count));
  return static_cast<int32_t>(r.count);
}

}  // namespace Net::Server
