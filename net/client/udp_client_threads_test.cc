// ctest-labels: concurrency
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "net/client/udp_client.h"
#include "net/testdata/udp_peer.h"
#include "serialize/net_cmd.h"

namespace Net::Testing {
namespace {

using Client::UdpClient;
using Share::NetCmd;

// Counts the raw entries of `cmd` the peer got, pumping it until `want`
// arrive or about 20 s of socket waits pass.
size_t PumpFor(UdpPeer& peer, uint8_t cmd, size_t want, std::atomic<size_t>* seen = nullptr) {
  size_t n = 0;
  for (int i = 0; i < 4000 && n < want; ++i) {
    peer.Pump(5);
    for (auto& r : peer.TakeReceived())
      if (r.entry.cmd == cmd) ++n;
    if (seen) seen->store(n);
  }
  return n;
}

// A client's own network thread with senders on other threads and Close
// from yet another.
TEST(UdpClientThreads, NetworkThreadWithSendersAndCloseFromAnotherThread) {
  UdpPeer peer(RealTickClock());
  auto client = std::make_shared<UdpClient>();
  auto connect = client->Connect("127.0.0.1", peer.Port());
  for (int i = 0; i < 4000 && !connect.IsDone(); ++i) peer.Pump(5);
  ASSERT_TRUE(connect.IsDone());
  ASSERT_TRUE(connect.Result());
  std::atomic<bool> stop{false};
  std::vector<std::thread> senders;
  for (int t = 0; t < 3; ++t)
    senders.emplace_back([&, t] {
      for (int k = 0; k < 40 && !stop.load(); ++k) {
        client->Send(Net::Array<uint8_t>::FromVector({static_cast<uint8_t>(t), static_cast<uint8_t>(k)}));
        std::this_thread::yield();
      }
    });
  for (auto& s : senders) s.join();
  EXPECT_EQ(PumpFor(peer, NetCmd::OtherCmd, 120), 120u);
  std::thread closer([&] { client->Close(false, 0); });
  for (int i = 0; i < 20; ++i) peer.Pump(1);
  closer.join();
  EXPECT_FALSE(client->Connected());
  EXPECT_FALSE(client->IsOpenClient());
}

// A bounded load test: two clients send operations until cancelled, then
// every client is closed.
TEST(UdpClientThreads, TestingRunStopsThroughItsCancellationSource) {
  UdpPeer peer(RealTickClock());
  std::mutex lock;
  std::vector<std::shared_ptr<Client::UdpClientTest>> clients;
  auto cts =
      UdpClient::Testing("127.0.0.1", peer.Port(), 2, 16, 20, [&](const std::shared_ptr<Client::UdpClientTest>& c) {
        // A stand-in operation codec: one byte per batch.
        c->OnSerializeOPT([](const Share::OperationList&) { return Net::Array<uint8_t>::FromVector({1}); });
        std::lock_guard<std::mutex> g(lock);
        clients.push_back(c);
      });
  EXPECT_GE(PumpFor(peer, NetCmd::OperationSync, 10), 10u);
  cts.Cancel();
  bool closed = false;
  for (int i = 0; i < 4000 && !closed; ++i) {
    peer.Pump(5);
    std::lock_guard<std::mutex> g(lock);
    closed = clients.size() == 2;
    for (auto& c : clients) closed = closed && !c->IsOpenClient() && !c->Connected();
  }
  EXPECT_TRUE(closed);
}

}  // namespace
}  // namespace Net::Testing
