// ctest-labels: concurrency
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "net/client/udp_client.h"
#include "net/testdata/test_client.h"
#include "server/udp_server.h"

namespace Net::Server {
namespace {

template <class S>
struct UdpServerThreads : ::testing::Test {};
using Transports = ::testing::Types<UdpServer<>, UdpServerIocp<>>;
TYPED_TEST_SUITE(UdpServerThreads, Transports);

// Senders on their own threads against the workers' polling (or the one
// receive thread): every datagram reaches its player; then the
// server closes while a sender goes on.
TYPED_TEST(UdpServerThreads, DatagramsReachTheirPlayersAndCloseUnderTraffic) {
  TypeParam server;
  server.MaxThread = 2;
  std::atomic<int> delivered{0};
  server.OnRevdBufferHandle.Add([&](const PlayerPtr&, const Net::Share::RPCModel&) { delivered.fetch_add(1); });
  server.Start(0);
  const Net::EndPoint to = Net::EndPoint::Loopback(server.LocalPort());
  const auto frame = Net::Testing::BuildFrame({{false, 90, {1, 2, 3}}});
  constexpr int kPeers = 2, kEach = 200;
  std::vector<std::unique_ptr<Net::PosixSocket>> peers;
  for (int i = 0; i < kPeers; ++i) {
    peers.push_back(std::make_unique<Net::PosixSocket>(Net::SocketKind::Udp));
    ASSERT_FALSE(peers.back()->Bind(Net::EndPoint::Loopback(0)));
  }
  std::vector<std::thread> senders;
  for (int i = 0; i < kPeers; ++i)
    senders.emplace_back([&, i] {
      for (int k = 0; k < kEach; ++k) {
        peers[i]->SendTo(std::span<const uint8_t>(frame.data(), static_cast<size_t>(frame.Length())), to);
        // Paced by the server's intake, so the socket buffer never overflows.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (server.receiveAmount.load() < k * kPeers - 64 && std::chrono::steady_clock::now() < until)
          std::this_thread::yield();
      }
    });
  for (auto& s : senders) s.join();
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (server.receiveAmount.load() < kPeers * kEach && std::chrono::steady_clock::now() < until)
    std::this_thread::yield();
  EXPECT_EQ(server.receiveAmount.load(), kPeers * kEach);
  // Each peer's first datagram logged it in; the others reached the handler.
  while (delivered.load() < kPeers * (kEach - 1) && std::chrono::steady_clock::now() < until)
    std::this_thread::yield();
  EXPECT_EQ(delivered.load(), kPeers * (kEach - 1));

  std::atomic<bool> stop{false};
  std::thread traffic([&] {
    for (int k = 0; !stop.load() && k < 100000; ++k)
      peers[0]->SendTo(std::span<const uint8_t>(frame.data(), static_cast<size_t>(frame.Length())), to);
  });
  server.Close();
  stop.store(true);
  traffic.join();
  EXPECT_FALSE(server.IsRunServer.load());
}

// A real UDP client through the reliable kernel on both ends: it
// identifies, logs in and gets its messages echoed; after a reconnection it
// comes from a new local port, so it is a new player with a new kernel, and
// the exchange works again.
TEST(RlpServerThreads, UdpClientIdentifiesExchangesAndReconnectsAsANewPlayer) {
  RlpServer<> server;
  server.MaxThread = 2;
  std::mutex lock;
  std::condition_variable changed;
  int echoed = 0;
  server.OnRevdBufferHandle.Add([&](const PlayerPtr& p, const Net::Share::RPCModel& m) {
    server.Send(p, m.cmd,
                Net::Array<uint8_t>::FromSpan(
                    std::span<const uint8_t>(m.buffer.data() + m.index, static_cast<size_t>(m.count))));
  });
  server.Start(0);
  auto client = std::make_shared<Net::Client::UdpClient>();
  client->OnReceiveDataHandle().Add([&](const Net::Share::RPCModel&) {
    std::lock_guard g(lock);
    ++echoed;
    changed.notify_all();
  });
  auto exchange = [&](int want) {
    client->Send(Net::Array<uint8_t>::FromVector({1}));  // logs in
    client->Send(Net::Array<uint8_t>::FromVector({2, 3}));
    std::unique_lock g(lock);
    return changed.wait_for(g, std::chrono::seconds(20), [&] { return echoed >= want; });
  };
  ASSERT_TRUE(client->Connect("127.0.0.1", server.LocalPort()).Result());
  const int32_t first = client->UID();
  EXPECT_GT(first, 0);
  EXPECT_TRUE(exchange(1));
  const Net::EndPoint firstPoint = client->Client()->LocalEndPoint();
  PlayerPtr firstPlayer = server.AllClients[Net::EndPoint::Loopback(firstPoint.Port())];

  client->Close(false, 0);
  ASSERT_TRUE(client->Connect("127.0.0.1", server.LocalPort()).Result());
  const Net::EndPoint second = client->Client()->LocalEndPoint();
  EXPECT_NE(second.Port(), firstPoint.Port());
  EXPECT_GT(client->UID(), 0);
  EXPECT_NE(server.AllClients[Net::EndPoint::Loopback(second.Port())], firstPlayer);
  EXPECT_TRUE(exchange(2));
  client->Close(false, 0);
  server.Close();
}

}  // namespace
}  // namespace Net::Server
