// ctest-labels: concurrency
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "components/client_manager.h"
#include "components/component_types.h"
#include "components/testdata/scene_world.h"
#include "net/client/tcp_client.h"
#include "net/testdata/tcp_test_peer.h"
#include "serialize/net_cmd.h"

namespace Net::Component {
namespace {

using Share::NetCmd;

// A ClientManager with a real TcpClient against a loopback peer: connect,
// the one command 12 after it, frames pumped on the engine thread while the
// network thread receives, CallStage from other threads, and the close at
// destruction.
TEST(ClientManagerThreads, RealClientOnLoopback) {
  ComponentTypesModule();
  Net::Testing::TcpTestPeer peer;
  Engine::World world(Testing::QuietWorld());
  auto m = world.CreateSceneObject("host")->AddComponent<ClientManager>();
  m->port = peer.Port();
  world.PumpFrame();  // the start hook connects
  auto client = m->StoredClient();
  ASSERT_NE(std::dynamic_pointer_cast<Client::TcpClient>(client), nullptr);
  ASSERT_TRUE(peer.Accept());
  ASSERT_TRUE(peer.ReadHello());
  peer.SendIdentify(10000, "loopback");

  // Exactly one command 12 with the payload 0 follows the connection.
  int twelves = 0;
  for (int round = 0; round < 3; ++round) {
    for (const auto& e : peer.ReadEntries(round == 0 ? 10000 : 300, [&] { world.PumpFrame(); }))
      if (e.cmd == NetCmd::OtherCmd) {
        EXPECT_EQ(e.payload, std::vector<uint8_t>{0});
        ++twelves;
      }
  }
  EXPECT_EQ(twelves, 1);
  EXPECT_TRUE(client->Connected());
  EXPECT_EQ(Client::ClientBase::Instance(), client);

  // Received data reaches the engine thread through the per-frame pump.
  int received = 0;
  client->OnReceiveDataHandle().Add([&](const Share::RPCModel&) { ++received; });
  constexpr int kFrames = 20;
  std::thread feeder([&] {
    for (int i = 0; i < kFrames; ++i) peer.SendFrame({{false, NetCmd::OtherCmd, {static_cast<uint8_t>(i)}}});
  });
  // Work staged from two other threads runs on the engine thread.
  constexpr int kStaged = 100;
  int staged = 0;
  const auto engine = std::this_thread::get_id();
  std::atomic<bool> offThread{false};
  std::vector<std::thread> stagers;
  for (int t = 0; t < 2; ++t)
    stagers.emplace_back([&] {
      for (int i = 0; i < kStaged; ++i)
        ClientManager::CallStage([&] {
          if (std::this_thread::get_id() != engine) offThread = true;
          ++staged;
        });
    });
  for (auto& s : stagers) s.join();
  feeder.join();
  EXPECT_TRUE(world.RunUntil([&] { return received == kFrames && staged == 2 * kStaged; }, 100000000));
  EXPECT_FALSE(offThread.load());

  // The destruction hook takes the host out of its client and closes it.
  world.Quit();
  EXPECT_FALSE(client->Connected());
  EXPECT_EQ(Client::ClientBase::Instance(), nullptr);
}

}  // namespace
}  // namespace Net::Component
