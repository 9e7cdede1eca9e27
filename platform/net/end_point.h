#pragma once
// Net::EndPoint: an IPv4 address and a port, the address kind that clients
// and servers exchange. A plain value: copyable, comparable, hashable (so it
// can key a server's player tables), safe to share between threads.
//
// ResolveIPv4Addresses is the one name resolver of platform/net: dotted
// text gives itself; any other name goes to getaddrinfo. A name that does
// not resolve to an IPv4 address is an IOError whose text names the host.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct sockaddr_in;

namespace Net {

class EndPoint {
 public:
  // 0.0.0.0:0, the "any" address.
  constexpr EndPoint() noexcept = default;
  // From the four address bytes in text order (127.0.0.1 is {127, 0, 0, 1}).
  constexpr EndPoint(std::array<uint8_t, 4> bytes, uint16_t port) noexcept : bytes_(bytes), port_(port) {}

  // Dotted text only ("a.b.c.d", each part 0 to 255); anything else is a
  // FormatError naming the text.
  static EndPoint Parse(std::string_view address, uint16_t port);
  static bool TryParse(std::string_view address, uint16_t port, EndPoint& out) noexcept;
  // Dotted text, or the first IPv4 address the resolver gives for a name.
  static EndPoint Resolve(std::string_view host, uint16_t port);
  // From the address value of AddressValue().
  static constexpr EndPoint FromAddressValue(uint32_t value, uint16_t port) noexcept {
    return EndPoint({static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value >> 16),
                     static_cast<uint8_t>(value >> 24)},
                    port);
  }
  // 127.0.0.1 with the port.
  static constexpr EndPoint Loopback(uint16_t port) noexcept { return EndPoint({127, 0, 0, 1}, port); }
  // 0.0.0.0 with the port: every local address when bound.
  static constexpr EndPoint Any(uint16_t port) noexcept { return EndPoint({0, 0, 0, 0}, port); }

  constexpr const std::array<uint8_t, 4>& AddressBytes() const noexcept { return bytes_; }
  // The address bytes read as a little-endian integer (127.0.0.1 is
  // 0x0100007F): the form in which peers carry an address as a number.
  constexpr uint32_t AddressValue() const noexcept {
    return uint32_t{bytes_[0]} | uint32_t{bytes_[1]} << 8 | uint32_t{bytes_[2]} << 16 | uint32_t{bytes_[3]} << 24;
  }
  constexpr uint16_t Port() const noexcept { return port_; }
  constexpr EndPoint WithPort(uint16_t port) const noexcept { return EndPoint(bytes_, port); }

  // "a.b.c.d".
  std::string AddressText() const;
  // "a.b.c.d:port".
  std::string ToString() const;

  constexpr bool Equals(const EndPoint& other) const noexcept { return bytes_ == other.bytes_ && port_ == other.port_; }
  friend constexpr bool operator==(const EndPoint& a, const EndPoint& b) noexcept { return a.Equals(b); }
  // Equal end points give equal codes; two ports of one address never share
  // a code.
  constexpr int32_t GetHashCode() const noexcept {
    return static_cast<int32_t>((AddressValue() * 0x9E3779B1u) ^ port_);
  }

  // The socket-address forms, for the socket layer.
  void ToSockaddr(sockaddr_in& out) const noexcept;
  static EndPoint FromSockaddr(const sockaddr_in& in) noexcept;

 private:
  std::array<uint8_t, 4> bytes_{};
  uint16_t port_ = 0;
};

// Every IPv4 address of a host, in the resolver's order, each with the
// given port. Dotted text gives itself alone. A host that does not resolve,
// or that has no IPv4 address, is an IOError naming it.
std::vector<EndPoint> ResolveIPv4Addresses(std::string_view host, uint16_t port = 0);

// The LAN-discovery target: SocketSettings::BroadcastAddress with the port.
// An address that does not parse is a FormatError naming it.
EndPoint BroadcastEndPoint(uint16_t port);

namespace detail {
// The lookup behind ResolveIPv4Addresses: the same IOError when the name
// does not resolve, but an empty list when it has only other addresses.
std::vector<EndPoint> LookUpIPv4(std::string_view host, uint16_t port);
}  // namespace detail

}  // namespace Net

template <>
struct std::hash<Net::EndPoint> {
  size_t operator()(const Net::EndPoint& e) const noexcept { return static_cast<uint32_t>(e.GetHashCode()); }
};
