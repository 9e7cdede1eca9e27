#pragma once
// The host's socket tables, as Linux and Android publish them in /proc/net
// (tcp, tcp6, udp, udp6), and the host's IPv4 address.
//
// Android 10 and later deny apps access to /proc/net: reading then fails
// with an IOError, which passes to the caller.

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Net {

enum class PortTableKind { Tcp, Tcp6, Udp, Udp6 };

struct PortTableEntry {
  uint16_t localPort = 0;
  uint8_t state = 0;  // TCP: 0x0A is a listener
};

class PortTable {
 public:
  static constexpr uint8_t kTcpListen = 0x0A;

  // One data line of a table ("  0: 0100007F:1F90 00000000:0000 0A ...");
  // false for the header line and anything malformed.
  static bool ParseLine(std::string_view line, PortTableEntry& entry) noexcept;
  // All entries of one table. IOError when the table cannot be read; the
  // IPv6 tables of a host without IPv6 (missing files) read as empty.
  static std::vector<PortTableEntry> Read(PortTableKind kind);

  // The folder of the tables ("/proc/net"); tests point it elsewhere.
  static void SetRoot(std::string root);
  static std::string Root();
  // How many tables have been read, for tests.
  static uint64_t ReadCount() noexcept { return reads_.load(std::memory_order_relaxed); }

 private:
  static inline std::atomic<uint64_t> reads_{0};
};

// The first IPv4 address that DNS gives for the host's name, as dotted text;
// "" when the answer has none. IOError when the name cannot be looked up.
std::string LocalIPv4Address();

// Every IPv4 address of the host's name, in the resolver's order, as dotted
// text; empty when there is none or the lookup fails.
std::vector<std::string> LocalIPv4Addresses();

}  // namespace Net
