// ctest-labels: concurrency
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <unistd.h>

#include "net/client/tcp_client.h"
#include "net/protocol/file_transfer.h"
#include "net/testdata/tcp_test_peer.h"
#include "platform/files/file_stream.h"
#include "serialize/net_cmd.h"

namespace Net::Testing {
namespace {

using Share::NetCmd;

// Connects a client with its own network thread to the peer.
bool ConnectOnItsThread(Client::TcpClient& client, TcpTestPeer& peer) {
  Net::Task<bool> task = client.Connect("127.0.0.1", peer.Port());
  if (!peer.Accept() || !peer.ReadHello()) return false;
  peer.SendIdentify(12, "threads");
  return task.Result();
}

// A client on its own network thread: two threads send while the peer
// reads, and a third closes. Every message that went out arrives whole.
TEST(TcpClientThreads, SendersAndCloseOnOtherThreads) {
  TcpTestPeer peer;
  auto client = std::make_shared<Client::TcpClient>();
  ASSERT_TRUE(ConnectOnItsThread(*client, peer));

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

// SendFile from the caller while the network thread answers the peer's
// acknowledgements of the files already going; a third thread closes.
TEST(TcpClientThreads, SendFileWhileAcknowledgementsArrive) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("tcp_files_threads_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  constexpr int kFiles = 8, kSize = 40, kChunk = 8;
  for (int f = 0; f < kFiles; ++f) {
    std::vector<uint8_t> bytes(kSize, static_cast<uint8_t>(f));
    FileStream((dir / std::to_string(f)).string(), FileStream::Mode::ReadWrite, true).Write(bytes);
  }
  TcpTestPeer peer;
  auto client = std::make_shared<Client::TcpClient>();
  ASSERT_TRUE(ConnectOnItsThread(*client, peer));

  std::atomic<int> started{0};
  std::thread caller([&] {
    for (int f = 0; f < kFiles; ++f)
      if (client->SendFile((dir / std::to_string(f)).string(), kChunk)) started.fetch_add(1);
  });
  std::map<uint32_t, std::vector<uint8_t>> files;
  int complete = 0;
  while (complete < kFiles) {
    auto entries = peer.ReadEntries(10000);
    ASSERT_FALSE(entries.empty());
    for (const auto& e : entries) {
      if (e.cmd != NetCmd::SendFile) continue;
      auto payload = Net::Array<uint8_t>::FromVector(e.payload);
      auto chunk = Share::ReadFileChunk(payload, 0, payload.Length());
      ASSERT_TRUE(chunk.has_value());
      auto& got = files[chunk->id];
      got.insert(got.end(), chunk->data.begin(), chunk->data.end());
      if (got.size() < chunk->total) {
        auto ack = Share::WriteFileAck(chunk->id);
        peer.SendFrame({{false, NetCmd::Download, {ack.data(), ack.data() + ack.Length()}}});
      } else {
        ++complete;
      }
    }
  }
  caller.join();
  EXPECT_EQ(started.load(), kFiles);
  for (const auto& [id, got] : files) {
    ASSERT_EQ(got.size(), static_cast<size_t>(kSize));
    EXPECT_EQ(got, std::vector<uint8_t>(kSize, got[0]));
  }
  std::thread closer([&] { client->Close(false, 0); });
  closer.join();
  EXPECT_EQ(client->OutgoingFileCount(), 0u);
  fs::remove_all(dir);
}

// A bounded load test: three clients connect, each sends its paced
// messages, and the cancellation closes them all.
TEST(TcpClientThreads, TestingRunStopsThroughItsCancellation) {
  TcpTestPeer listener;
  std::mutex lock;
  std::vector<std::shared_ptr<Client::TcpClientTest>> made;
  auto cts = Client::TcpClient::Testing("127.0.0.1", listener.Port(), 3, 16, 10,
                                        [&](const std::shared_ptr<Client::TcpClientTest>& c) {
                                          std::lock_guard<std::mutex> g(lock);
                                          made.push_back(c);
                                        });
  std::vector<std::unique_ptr<TcpTestPeer>> peers;
  for (int i = 0; i < 3; ++i) {
    auto peer = listener.AcceptAnother(10000);
    ASSERT_NE(peer, nullptr);
    ASSERT_EQ(peer->ReadHello(), 0u);
    peer->SendIdentify(100 + i, "load");
    peers.push_back(std::move(peer));
  }
  for (auto& peer : peers) {
    int messages = 0;
    while (messages < 3) {
      auto entries = peer->ReadEntries(10000);
      ASSERT_FALSE(entries.empty());
      for (const auto& e : entries)
        if (e.cmd == NetCmd::Local && e.payload == std::vector<uint8_t>(16, 0)) ++messages;
    }
  }
  cts.Cancel();
  for (auto& peer : peers) {
    int frames = 0;
    while (!peer->ReadEntries(10000).empty()) ++frames;  // until the client closes
    EXPECT_LT(frames, 100000);
  }
  std::lock_guard<std::mutex> g(lock);
  EXPECT_EQ(made.size(), 3u);
}

}  // namespace
}  // namespace Net::Testing
