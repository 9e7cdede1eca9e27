#include "platform/net/poller.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/net/socket.h"
#include "platform/net/tcp_listener.h"

namespace Net {
namespace {

// A connected pair on loopback: readiness follows the data, a modify
// changes the events and the owner, a removed descriptor is not reported,
// and a wake ends a wait without a descriptor.
TEST(PollerTest, ReportsReadyDescriptorsWithTheirOwners) {
  TcpListener listener;
  ASSERT_FALSE(listener.Start(EndPoint::Loopback(0), 4));
  PosixSocket client(SocketKind::Tcp);
  ASSERT_FALSE(client.Connect(EndPoint::Loopback(listener.Port())));
  ASSERT_TRUE(listener.Pending(5000));
  std::error_code ec;
  auto server = listener.Accept(ec);
  ASSERT_TRUE(server);

  Poller poller;
  std::vector<std::pair<uint64_t, uint32_t>> seen;
  auto collect = [&](uint64_t owner, uint32_t events) { seen.emplace_back(owner, events); };
  ASSERT_FALSE(poller.Add(server->Handle(), Poller::Readable, 7));
  EXPECT_EQ(poller.Wait(0, collect), 0);

  const uint8_t b[1] = {1};
  client.Send(b);
  EXPECT_EQ(poller.Wait(5000, collect), 1);
  EXPECT_EQ(seen, (std::vector<std::pair<uint64_t, uint32_t>>{{7, Poller::Readable}}));

  seen.clear();
  ASSERT_FALSE(poller.Modify(server->Handle(), Poller::Writable, 8));
  EXPECT_EQ(poller.Wait(5000, collect), 1);
  EXPECT_EQ(seen, (std::vector<std::pair<uint64_t, uint32_t>>{{8, Poller::Writable}}));

  ASSERT_FALSE(poller.Remove(server->Handle()));
  EXPECT_TRUE(poller.Remove(server->Handle()));  // not in the set any more
  poller.Wake();
  EXPECT_EQ(poller.Wait(5000, collect), 0);

  // The peer's end reads as readable.
  ASSERT_FALSE(poller.Add(server->Handle(), Poller::Readable, 9));
  client.Close();
  seen.clear();
  EXPECT_EQ(poller.Wait(5000, collect), 1);
  EXPECT_EQ(seen.at(0).first, 9u);
}

}  // namespace
}  // namespace Net
