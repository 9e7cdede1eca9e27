// ctest-labels: concurrency
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "net/client/client_base.h"
#include "net/testdata/test_client.h"
#include "serialize/net_cmd.h"

namespace Net::Testing {
namespace {

using Share::NetCmd;

// Waits for a condition that another thread makes true; fails after a
// generous real-time limit instead of hanging.
template <typename F>
bool Eventually(F&& condition) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > limit) return false;
    std::this_thread::yield();
  }
  return true;
}

class ClientThreads : public ::testing::Test {
 protected:
  std::shared_ptr<TestClient> Start(bool useStageThread = false) {
    auto c = TestClient::Create(clock, executor, useStageThread);
    c->IsMultiThread(true);
    c->SetHeartTime(250, 1000);
    EXPECT_TRUE(c->ConnectAndIdentify());
    return c;
  }
  ManualTickClock clock{1};
  ManualExecutor executor;
};

TEST_F(ClientThreads, SendsFromSeveralThreadsWhileTheNetworkThreadDrains) {
  auto client = Start();
  auto link = client->Link();
  constexpr int kThreads = 4, kEach = 400;
  std::vector<std::thread> senders;
  for (int t = 0; t < kThreads; ++t)
    senders.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i)
        client->Send(Net::Array<uint8_t>::FromVector(
            {static_cast<uint8_t>(t), static_cast<uint8_t>(i), static_cast<uint8_t>(i >> 8)}));
    });
  for (auto& s : senders) s.join();
  std::set<std::vector<uint8_t>> seen;
  size_t raw = 0;
  ASSERT_TRUE(Eventually([&] {
    for (const auto& f : link->TakeWritten()) {
      const auto entries = ReadFrame(f);
      EXPECT_FALSE(entries.empty()) << "every frame reads whole";
      for (const auto& e : entries)
        if (e.cmd == NetCmd::OtherCmd) {
          ++raw;
          seen.insert(e.payload);
        }
    }
    return raw >= kThreads * kEach;
  }));
  EXPECT_EQ(raw, static_cast<size_t>(kThreads * kEach));
  EXPECT_EQ(seen.size(), static_cast<size_t>(kThreads * kEach));
  client->Close(false, 0);
}

TEST_F(ClientThreads, NetworkUpdateOnTheEngineThreadWhileTheNetworkThreadQueues) {
  auto client = Start(true);
  std::atomic<int> delivered{0};
  client->OnReceiveDataHandle().Add([&](const Share::RPCModel&) { delivered.fetch_add(1); });
  constexpr int kFrames = 500;
  std::thread feeder([&] {
    for (int i = 0; i < kFrames; ++i) client->Link()->Feed(BuildFrame({{false, NetCmd::OtherCmd, {1}}}));
  });
  ASSERT_TRUE(Eventually([&] {
    client->NetworkUpdate();
    return delivered.load() >= kFrames;
  }));
  feeder.join();
  EXPECT_EQ(delivered.load(), kFrames);
  client->Close(false, 0);
}

TEST_F(ClientThreads, CloseFromAnotherThreadDuringTicks) {
  auto client = Start();
  std::atomic<bool> stop{false};
  std::thread traffic([&] {
    while (!stop.load()) client->Send(Net::Array<uint8_t>::FromVector({3}));
  });
  ASSERT_TRUE(Eventually([&] { return client->Link()->WrittenCount() > 2; }));
  client->Close(false, 0);
  stop.store(true);
  traffic.join();
  EXPECT_EQ(client->GetNetworkState(), Share::NetworkState::ConnectClosed);
  EXPECT_EQ(client->Client(), nullptr);
}

TEST_F(ClientThreads, CloseFromTheNetworkThreadItself) {
  auto client = Start();
  std::atomic<bool> closed{false};
  std::weak_ptr<TestClient> weak = client;
  client->OnReceiveDataHandle().Add([&closed, weak](const Share::RPCModel&) {
    if (auto c = weak.lock()) c->Close(false, 0);  // raw command 10 runs on the network thread
    closed.store(true);
  });
  client->Link()->Feed(BuildFrame({{false, NetCmd::ThreadRpc, {}}}));
  ASSERT_TRUE(Eventually([&] { return closed.load(); }));
  EXPECT_EQ(client->GetNetworkState(), Share::NetworkState::ConnectClosed);
  client.reset();  // the destructor joins the stopped thread
}

TEST_F(ClientThreads, TwoClientsRaceToBecomeInstance) {
  auto a = TestClient::Create(clock, executor);
  auto b = TestClient::Create(clock, executor);
  std::thread ta([&] { a->Connect(); });
  std::thread tb([&] { b->Connect(); });
  ta.join();
  tb.join();
  auto instance = Client::ClientBase::Instance();
  EXPECT_TRUE(instance == a || instance == b);
  a->Close(false, 0);
  b->Close(false, 0);
  EXPECT_EQ(Client::ClientBase::Instance(), nullptr);
}

}  // namespace
}  // namespace Net::Testing
