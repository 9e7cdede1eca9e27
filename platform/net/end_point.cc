#include "platform/net/end_point.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>
#include <memory>

#include "platform/core/errors.h"
#include "platform/settings/socket_settings.h"

namespace Net {

namespace {

// Strict dotted quad: four decimal parts of 1 to 3 digits, each at most 255,
// without leading zeros (which some parsers read as octal).
bool ParseDotted(std::string_view s, std::array<uint8_t, 4>& out) noexcept {
  size_t i = 0;
  for (int part = 0; part < 4; ++part) {
    if (part > 0) {
      if (i >= s.size() || s[i] != '.') return false;
      ++i;
    }
    const size_t start = i;
    size_t digits = 0;
    unsigned v = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9' && digits < 4) {
      v = v * 10 + static_cast<unsigned>(s[i] - '0');
      ++i;
      ++digits;
    }
    if (digits == 0 || digits > 3 || v > 255 || (digits > 1 && s[start] == '0')) return false;
    out[static_cast<size_t>(part)] = static_cast<uint8_t>(v);
  }
  return i == s.size();
}

}  // namespace

bool EndPoint::TryParse(std::string_view address, uint16_t port, EndPoint& out) noexcept {
  std::array<uint8_t, 4> b{};
  if (!ParseDotted(address, b)) return false;
  out = EndPoint(b, port);
  return true;
}

EndPoint EndPoint::Parse(std::string_view address, uint16_t port) {
  EndPoint e;
  if (!TryParse(address, port, e)) throw FormatError("'" + std::string(address) + "' is not an IPv4 address.");
  return e;
}

EndPoint EndPoint::Resolve(std::string_view host, uint16_t port) {
  EndPoint e;
  if (TryParse(host, port, e)) return e;
  return ResolveIPv4Addresses(host, port).front();
}

std::string EndPoint::AddressText() const {
  std::string s;
  s.reserve(15);
  for (size_t i = 0; i < 4; ++i) {
    if (i > 0) s += '.';
    s += std::to_string(bytes_[i]);
  }
  return s;
}

std::string EndPoint::ToString() const { return AddressText() + ":" + std::to_string(port_); }

void EndPoint::ToSockaddr(sockaddr_in& out) const noexcept {
  std::memset(&out, 0, sizeof(out));
  out.sin_family = AF_INET;
  out.sin_port = htons(port_);
  std::memcpy(&out.sin_addr, bytes_.data(), 4);  // network order is text order
}

EndPoint EndPoint::FromSockaddr(const sockaddr_in& in) noexcept {
  std::array<uint8_t, 4> b{};
  std::memcpy(b.data(), &in.sin_addr, 4);
  return EndPoint(b, ntohs(in.sin_port));
}

EndPoint BroadcastEndPoint(uint16_t port) { return EndPoint::Parse(SocketSettings::BroadcastAddress.Get(), port); }

namespace detail {

std::vector<EndPoint> LookUpIPv4(std::string_view host, uint16_t port) {
  EndPoint dotted;
  if (EndPoint::TryParse(host, port, dotted)) return {dotted};
  const std::string name(host);
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;  // one answer per address, not one per socket kind
  addrinfo* res = nullptr;
  const int rc = name.empty() ? EAI_NONAME : getaddrinfo(name.c_str(), nullptr, &hints, &res);
  if (rc != 0) throw IOError("Cannot resolve the host '" + name + "': " + gai_strerror(rc));
  std::unique_ptr<addrinfo, void (*)(addrinfo*)> hold(res, freeaddrinfo);
  std::vector<EndPoint> out;
  for (const addrinfo* p = res; p != nullptr; p = p->ai_next) {
    if (p->ai_family != AF_INET || p->ai_addr == nullptr) continue;
    const EndPoint e = EndPoint::FromSockaddr(*reinterpret_cast<const sockaddr_in*>(p->ai_addr)).WithPort(port);
    bool seen = false;
    for (const EndPoint& o : out) seen = seen || o == e;
    if (!seen) out.push_back(e);
  }
  return out;
}

}  // namespace detail

std::vector<EndPoint> ResolveIPv4Addresses(std::string_view host, uint16_t port) {
  std::vector<EndPoint> out = detail::LookUpIPv4(host, port);
  if (out.empty()) throw IOError("The host '" + std::string(host) + "' has no IPv4 address.");
  return out;
}

}  // namespace Net
