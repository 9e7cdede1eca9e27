/*
 * Checks the port search against real loopback sockets and against small table files written by
 * the test. Live sockets show that listeners, bound UDP sockets and plain connections all make a
 * port used. The file-based test points PortTable at another folder, which is shared state, and
 * puts the root back at its end. The line parser and the host address are checked separately.
 */
#include "runtime/util/net_port.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/core/errors.h"
#include "platform/net/port_table.h"

namespace Net {
namespace {

// A socket bound on loopback; port 0 asks the system for a free one.
struct Sock {
  // Stays or becomes -1 when no socket is held; ok() and the destructor both depend on it.
  int fd = -1;
  int port = 0;
  Sock(int type, int wantPort) {
    fd = socket(AF_INET, type, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(wantPort));
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0) {
      close(fd);
      fd = -1;
      return;
    }
    socklen_t n = sizeof(a);
    // With port 0 the system picks the number, so the real one has to be read back from the bound
    // socket.
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
    port = ntohs(a.sin_port);
    // A bound UDP socket is listed without further steps; a TCP socket has to listen to be in the
    // listening state.
    if (type == SOCK_STREAM) listen(fd, 4);
  }
  ~Sock() {
    if (fd >= 0) close(fd);
  }
  bool ok() const { return fd >= 0; }
};

TEST(NetPortTest, ListenersAndTheFirstFreePort) {
  // Two listeners on consecutive high ports.
  std::unique_ptr<Sock> a, b;
  // The neighbouring port may already be taken, so the pair is tried up to 50 times. Sockets of a
  // failed try close at the end of that pass.
  for (int tries = 0; tries < 50 && !(a && b); ++tries) {
    auto first = std::make_unique<Sock>(SOCK_STREAM, 0);
    // Keeps port + 1 within 16 bits.
    if (!first->ok() || first->port >= 65534) continue;
    auto second = std::make_unique<Sock>(SOCK_STREAM, first->port + 1);
    // The pointers are moved, not the Sock objects: a copied Sock would close the same descriptor
    // a second time.
    if (second->ok()) a = std::move(first), b = std::move(second);
  }
  ASSERT_TRUE(a && b);
  EXPECT_FALSE(NetPort::PortIsAvailable(a->port));
  EXPECT_FALSE(NetPort::PortIsAvailable(b->port));
  // The upper end is excluded, so this range is exactly the two ports in use.
  EXPECT_EQ(NetPort::GetFirstAvailablePort(a->port, a->port + 2), -1);
  const int got = NetPort::GetFirstAvailablePort(a->port);
  // The search starts at the first listener and has to step over both.
  EXPECT_GE(got, a->port + 2);
  EXPECT_TRUE(NetPort::PortIsAvailable(got));

  Sock udp(SOCK_DGRAM, 0);
  ASSERT_TRUE(udp.ok());
  auto used = NetPort::PortIsUsed();
  EXPECT_TRUE(used.Contains(udp.port));
  // TCP listeners come before UDP ones.
  EXPECT_LT(used.IndexOf(a->port), used.IndexOf(udp.port));
}

TEST(NetPortTest, PortOfAConnectionOnlyCountsAsUsed) {
  Sock server(SOCK_STREAM, 0);
  ASSERT_TRUE(server.ok());
  // Neither bound nor listening: connect gives this socket its local port, so only a connection
  // entry can make that port count as used.
  int client = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(server.port));
  // Completes without an accept call, since the system finishes the handshake for a listening
  // socket.
  ASSERT_EQ(connect(client, reinterpret_cast<sockaddr*>(&a), sizeof(a)), 0);
  socklen_t n = sizeof(a);
  getsockname(client, reinterpret_cast<sockaddr*>(&a), &n);
  const int local = ntohs(a.sin_port);
  EXPECT_FALSE(NetPort::PortIsAvailable(local));
  close(client);
}

TEST(NetPortTest, EmptyRangeReadsNoTableAndUnreadableTablesThrow) {
  // The read counter shows that an empty or reversed range returns -1 without touching a table.
  const auto before = PortTable::ReadCount();
  EXPECT_EQ(NetPort::GetFirstAvailablePort(5000, 5000), -1);
  EXPECT_EQ(NetPort::GetFirstAvailablePort(6000, 5000), -1);
  EXPECT_EQ(PortTable::ReadCount(), before);

  PortTable::SetRoot("/nonexistent/proc/net");
  EXPECT_THROW(NetPort::PortIsUsed(), IOError);
  // One port in the range is enough to need the tables, so the read error reaches the caller.
  EXPECT_THROW(NetPort::GetFirstAvailablePort(5000, 5001), IOError);

  // A folder with tcp and udp only: IPv6 tables absent read as empty.
  const auto dir = std::filesystem::temp_directory_path() / ("netport_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  // Ports are hexadecimal and state 0A is listening: 1F90 is 8080, a listener, and D431 is 54321,
  // a connection. The heading and the garbage line have to be skipped without an error.
  std::ofstream(dir / "tcp") << "  sl  local_address rem_address   st\n"
                             << "   0: 0100007F:1F90 00000000:0000 0A 00000000:00000000\n"
                             << "   1: 0100007F:D431 0100007F:1F90 01 00000000:00000000\n"
                             << "garbage line\n";
  std::ofstream(dir / "udp") << "  sl  local_address rem_address   st\n"
                             << "   5: 00000000:0035 00000000:0000 07 00000000:00000000\n";
  PortTable::SetRoot(dir.string());
  auto used = NetPort::PortIsUsed();
  ASSERT_EQ(used.Count(), 3);
  // The order is the TCP listener 8080, UDP port 53, then the connection 54321, although the
  // connection stands before the UDP entry in reading order.
  EXPECT_EQ(used[0], 0x1F90);
  EXPECT_EQ(used[1], 0x35);
  EXPECT_EQ(used[2], 0xD431);
  std::filesystem::remove_all(dir);
  // The root is process-wide, so later reads in this process need the real folder again.
  PortTable::SetRoot("/proc/net");
}

// Covers a 32-digit IPv6 address with the highest port FFFF, a heading, a line that ends before
// the state, port 10000 (65536, one too many), a non-hexadecimal digit and an empty line.
TEST(PortTableTest, ParseLineTable) {
  const struct {
    const char* line;
    bool ok;
    int port;
    int state;
  } cases[] = {
      {"   0: 0100007F:1F90 00000000:0000 0A 00000000:00000000 00:00000000", true, 0x1F90, 0x0A},
      {"  12: 00000000000000000000000001000000:FFFF 00000000000000000000000000000000:0000 06 0", true, 65535, 6},
      {"  sl  local_address rem_address   st tx_queue", false, 0, 0},
      {"   0: 0100007F:1F90", false, 0, 0},
      {"   0: 0100007F:10000 00000000:0000 0A", false, 0, 0},
      {"   0: 0100007G:1F90 00000000:0000 0A", false, 0, 0},
      {"", false, 0, 0},
  };
  for (const auto& c : cases) {
    PortTableEntry e;
    ASSERT_EQ(PortTable::ParseLine(c.line, e), c.ok) << c.line;
    // The entry's fields are compared only for lines that parse.
    if (!c.ok) continue;
    EXPECT_EQ(e.localPort, c.port);
    EXPECT_EQ(e.state, c.state);
  }
}

TEST(NetPortTest, GetIPIsDottedOrEmpty) {
  std::string ip;
  try {
    ip = NetPort::GetIP();
  } catch (const IOError&) {
    GTEST_SKIP() << "host name does not resolve here";
  }
  // An empty address is an accepted answer; otherwise inet_pton has to read it as dotted IPv4.
  if (ip.empty()) return;
  in_addr a{};
  EXPECT_EQ(inet_pton(AF_INET, ip.c_str(), &a), 1) << ip;
}

}  // namespace
}  // namespace Net
