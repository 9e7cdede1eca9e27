/*
 * Sends one ICMP echo request over IPv4 and waits for the reply that matches it. Send tries a
 * datagram socket, falls back to a raw one, builds the packet by hand with Checksum and then polls
 * until a deadline. The sequence counter is the one piece of state that outlives a call; it tells
 * concurrent calls apart, since they share the process id.
 */
#include "platform/net/icmp.h"

#include <netinet/in.h>
#include <netinet/ip.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <vector>

namespace Net {

namespace {

int Open(IcmpSocketKind kind) noexcept {
  return ::socket(AF_INET, (kind == IcmpSocketKind::Datagram ? SOCK_DGRAM : SOCK_RAW) | SOCK_CLOEXEC, IPPROTO_ICMP);
}

// Ones' complement of the sum of big-endian 16-bit words, with carries folded back into the low
// half. The header 08 00 00 00 00 01 00 02 sums to 0x0803 and gives 0xF7FC.
uint16_t Checksum(const uint8_t* p, size_t n) noexcept {
  uint32_t sum = 0;
  for (size_t i = 0; i + 1 < n; i += 2) sum += uint32_t{p[i]} << 8 | p[i + 1];
  // An odd last byte counts as the high half of a word padded with zero.
  if (n % 2) sum += uint32_t{p[n - 1]} << 8;
  while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
  return static_cast<uint16_t>(~sum);
}

std::atomic<uint16_t> g_sequence{0};

}  // namespace

bool IcmpEcho::CanOpen(IcmpSocketKind kind) noexcept {
  const int fd = Open(kind);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

bool IcmpEcho::Send(const EndPoint& target, std::span<const uint8_t> payload, int timeoutMs, bool dontFragment) {
  IcmpSocketKind kind = IcmpSocketKind::Datagram;
  int fd = Open(kind);
  if (fd < 0) {
    // The kind is kept because replies on the two sockets are laid out and matched differently.
    kind = IcmpSocketKind::Raw;
    fd = Open(kind);
  }
  if (fd < 0) return false;
  if (dontFragment) {
    int v = IP_PMTUDISC_DO;
    ::setsockopt(fd, IPPROTO_IP, IP_MTU_DISCOVER, &v, sizeof v);
  }
  const uint16_t id = static_cast<uint16_t>(::getpid());
  // fetch_add returns the old value, so the first request carries 1; after 65535 the number wraps
  // to 0.
  const uint16_t seq = g_sequence.fetch_add(1) + 1;
  std::vector<uint8_t> packet(8 + payload.size());
  packet[0] = ICMP_ECHO;
  packet[4] = static_cast<uint8_t>(id >> 8);
  packet[5] = static_cast<uint8_t>(id);
  packet[6] = static_cast<uint8_t>(seq >> 8);
  packet[7] = static_cast<uint8_t>(seq);
  if (!payload.empty()) std::memcpy(packet.data() + 8, payload.data(), payload.size());
  // Bytes 2 and 3 must still be zero here, as the checksum covers its own field.
  const uint16_t sum = Checksum(packet.data(), packet.size());
  packet[2] = static_cast<uint8_t>(sum >> 8);
  packet[3] = static_cast<uint8_t>(sum);
  sockaddr_in to{};
  target.ToSockaddr(to);
  bool ok = false;
  if (::sendto(fd, packet.data(), packet.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) ==
      static_cast<ssize_t>(packet.size())) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::vector<uint8_t> reply(65536);
    while (!ok) {
      // Recomputed on each pass, so unrelated packets cannot prolong the wait. A timeout of 0 or
      // less sends the request and returns false without polling.
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
      if (left <= 0) break;
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left)) <= 0) break;
      sockaddr_in from{};
      socklen_t fromLen = sizeof from;
      const ssize_t n = ::recvfrom(fd, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr*>(&from), &fromLen);
      if (n <= 0 || from.sin_addr.s_addr != to.sin_addr.s_addr) continue;
      size_t at = 0;
      // The low nibble counts 32-bit words: 5 means a 20-byte header.
      if (kind == IcmpSocketKind::Raw) at = static_cast<size_t>(reply[0] & 0x0F) * 4;  // past the IP header
      if (static_cast<size_t>(n) < at + 8 || reply[at] != ICMP_ECHOREPLY) continue;
      const uint16_t rseq = static_cast<uint16_t>(reply[at + 6] << 8 | reply[at + 7]);
      // The datagram kind rewrites the id to its own; match on the sequence.
      const uint16_t rid = static_cast<uint16_t>(reply[at + 4] << 8 | reply[at + 5]);
      if (rseq == seq && (kind == IcmpSocketKind::Datagram || rid == id)) ok = true;
    }
  }
  ::close(fd);
  return ok;
}

}  // namespace Net
