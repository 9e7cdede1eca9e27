// ctest-labels: concurrency
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "net/client/tcp_client.h"
#include "net/testdata/tcp_test_peer.h"
#include "serialize/net_cmd.h"

namespace Net::Testing {
namespace {

using Share::NetCmd;

// A client on its own network thread: two threads send while the peer
// reads, and a third closes. Every message that went out arrives whole.
TEST(TcpClientThreads, SendersAndCloseOnOtherThreads) {
  TcpTestPeer peer;
  auto client = std::make_shared<Client::TcpClient>();
  Net::Task<bool> task = client->Connect("127.0.0.1", peer.Port());
  ASSERT_TRUE(peer.Accept());
  ASSERT_TRUE(peer.ReadHello());
  peer.SendIdentify(12, "threads");
  ASSERT_TRUE(task.Result());

  constexpr int kPerSender = 200;
  std::vector<std::thread> senders;
  for (int t = 0; t < 2; ++t)
    senders.emplace_back([&, t] {
      for (int i = 0; i < kPerSender; ++i)
        client->Send(Net::Array<uint8_t>::FromVector({static_cast<uint8_t>(t), static_cast<uint8_t>(i)}));
    });
  int got = 0;
  while (got < 2 * kPerSender) {
    auto entries = peer.ReadEntries(10000);
    ASSERT_FALSE(entries.empty());
    for (const auto& e : entries) {
      if (e.cmd != NetCmd::OtherCmd) continue;
      ASSERT_EQ(e.payload.size(), 2u);
      ++got;
    }
  }
  for (auto& s : senders) s.join();
  std::thread closer([&] { client->Close(false, 0); });
  closer.join();
  EXPECT_FALSE(client->Connected());
  EXPECT_EQ(got, 2 * kPerSender);
}

}  // namespace
}  // namespace Net::Testing
