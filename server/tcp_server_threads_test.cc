// ctest-labels: concurrency
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "net/client/tcp_client.h"
#include "runtime/buffers/segment_guard.h"
#include "net/rpc/rpc_mark.h"
#include "platform/reflection/registry.h"
#include "serialize/net_cmd.h"
#include "server/server_types.h"
#include "server/tcp_server.h"
#include "server/tcp_server_iocp.h"
#include "server/testdata/stream_peer.h"
#include "server/testdata/stream_probe.h"

namespace Net::Server {
namespace {

using Net::Testing::ProbeOf;

// Counts up and lets a test wait for a count with a time limit.
class Counter {
 public:
  void Add() {
    std::lock_guard g(lock_);
    ++n_;
    cv_.notify_all();
  }
  bool WaitFor(int n) {
    std::unique_lock g(lock_);
    return cv_.wait_for(g, std::chrono::seconds(20), [&] { return n_ >= n; });
  }

 private:
  std::mutex lock_;
  std::condition_variable cv_;
  int n_ = 0;
};

template <class S>
struct TcpServerThreads : ::testing::Test {};
using Transports = ::testing::Types<TcpServer<>, TcpServerIocp<>>;
TYPED_TEST_SUITE(TcpServerThreads, Transports);

// Real clients on their own threads against the server's accept thread,
// workers (and I/O threads): each identifies, logs in and gets every
// message echoed in order; then a player reconnects while a client sends,
// and the server closes under traffic.
TYPED_TEST(TcpServerThreads, ClientsIdentifyExchangeReconnectAndCloseUnderTraffic) {
  Net::ServerSettings::IoThreads.Set(2);
  ProbeOf<TypeParam> server;
  server.echo = true;
  server.Start(0);
  constexpr int kClients = 4, kMessages = 100;
  std::vector<std::shared_ptr<Net::Client::TcpClient>> clients;
  std::vector<std::unique_ptr<Counter>> echoes;
  std::vector<std::vector<int>> order(kClients);
  for (int c = 0; c < kClients; ++c) {
    auto client = std::make_shared<Net::Client::TcpClient>();
    echoes.push_back(std::make_unique<Counter>());
    client->OnReceiveDataHandle().Add([&, c](const Net::Share::RPCModel& m) {
      if (m.count == 2) order[c].push_back(m.buffer[m.index] << 8 | m.buffer[m.index + 1]);
      echoes[c]->Add();
    });
    ASSERT_TRUE(client->Connect("127.0.0.1", server.LocalPort()).Result());
    EXPECT_GT(client->UID(), 0);
    clients.push_back(client);
  }
  std::vector<std::thread> senders;
  for (int c = 0; c < kClients; ++c)
    senders.emplace_back([&, c] {
      for (int i = 0; i < kMessages; ++i)
        clients[c]->Send(Net::Array<uint8_t>::FromVector({static_cast<uint8_t>(i >> 8), static_cast<uint8_t>(i)}));
    });
  for (auto& s : senders) s.join();
  for (int c = 0; c < kClients; ++c) {
    // The first message logged the player in; the rest came back.
    ASSERT_TRUE(echoes[c]->WaitFor(kMessages - 1)) << c;
  }
  for (int c = 0; c < kClients; ++c) {
    ASSERT_EQ(order[c].size(), static_cast<size_t>(kMessages - 1));
    for (int i = 1; i < kMessages; ++i) EXPECT_EQ(order[c][i - 1], i);
  }

  // A reconnection (a wire peer that drops its socket without a goodbye
  // and comes back with its user id) while a client keeps sending.
  std::atomic<bool> stop{false};
  std::thread traffic([&] {
    for (int i = 0; !stop.load() && i < 100000; ++i) clients[1]->Send(Net::Array<uint8_t>::FromVector({1}));
  });
  auto identified = [](const std::vector<Net::Testing::WireEntry>& entries) {
    if (entries.empty() || entries[0].cmd != Net::Share::NetCmd::Identify) return -1;
    auto seg = Net::System::UnpooledSegment(Net::Array<uint8_t>::FromVector(entries[0].payload), 0,
                                            static_cast<int32_t>(entries[0].payload.size()));
    return static_cast<int32_t>(seg->ReadUInt32());
  };
  auto peer = std::make_unique<Net::Testing::StreamPeer>(server.LocalPort());
  peer->SendHello(0);
  const int32_t uid = identified(peer->ReadEntries({}));
  ASSERT_GT(uid, 0);
  peer->Close();
  ASSERT_TRUE(server.WaitLost(1));
  Net::Testing::StreamPeer again(server.LocalPort());
  again.SendHello(static_cast<uint32_t>(uid));
  EXPECT_EQ(identified(again.ReadEntries({})), uid);
  server.Close();
  stop.store(true);
  traffic.join();
  EXPECT_FALSE(server.IsRunServer.load());
  for (auto& c : clients) c->Close(false, 0);
}

// A server method marked with command 2 answers its caller: a real client
// calls it by name over loopback and its own method gets the reply.
struct DoubleService {
  ServerCore* server = nullptr;
  void Double(std::shared_ptr<NetPlayer> p, int32_t x) { server->Call(p, "Doubled", x * 2); }
};
struct DoubledReceiver {
  std::mutex lock;
  std::condition_variable changed;
  std::vector<int32_t> got;
  void Doubled(int32_t v) {
    std::lock_guard g(lock);
    got.push_back(v);
    changed.notify_all();
  }
};

TYPED_TEST(TcpServerThreads, ClientCallsAServerMethodThatAnswersIt) {
  static const bool once = [] {
    ServerTypesModule();
    Net::Registry::LoadModule("TcpServerThreadsRpc", [](Net::ModuleBuilder& m) {
      m.Type<DoubleService>("TcpServerThreadsRpc.DoubleService")
          .Method("Double", &DoubleService::Double, Net::Share::RPC{Net::Share::NetCmd::SafeCall, 0});
      m.Type<DoubledReceiver>("TcpServerThreadsRpc.DoubledReceiver")
          .Method("Doubled", &DoubledReceiver::Doubled, Net::Share::RPC{Net::Share::NetCmd::ThreadRpc, 0});
    });
    return true;
  }();
  (void)once;
  Net::ServerSettings::IoThreads.Set(2);
  TypeParam server;
  server.MaxThread = 2;
  auto service = std::make_shared<DoubleService>();
  service->server = &server;
  server.AddRpc(service);
  server.Start(0);
  auto receiver = std::make_shared<DoubledReceiver>();
  auto client = std::make_shared<Net::Client::TcpClient>();
  client->AddRpc(receiver);
  ASSERT_TRUE(client->Connect("127.0.0.1", server.LocalPort()).Result());
  client->Send(Net::Array<uint8_t>::FromVector({1}));  // the login request
  Net::Array<Net::Object> pars(1);
  pars[0] = Net::Object::Box(int32_t{21});
  client->Send("Double", pars);
  {
    std::unique_lock g(receiver->lock);
    ASSERT_TRUE(receiver->changed.wait_for(g, std::chrono::seconds(20), [&] { return !receiver->got.empty(); }));
    EXPECT_EQ(receiver->got, std::vector<int32_t>{42});
  }
  client->Close(false, 0);
  server.Close();
}

}  // namespace
}  // namespace Net::Server
