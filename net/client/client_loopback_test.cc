#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "net/client/client_base.h"
#include "net/testdata/test_client.h"
#include "platform/net/socket.h"
#include "platform/net/socket_factory.h"
#include "serialize/net_cmd.h"

namespace Net::Testing {
namespace {

using Share::NetCmd;
using ::testing::ElementsAre;

// One datagram from the peer socket, read as a frame.
std::vector<WireEntry> PeerRead(PosixSocket& peer, EndPoint& from) {
  if (!peer.Readable(5000)) return {};
  std::vector<uint8_t> buffer(65536);
  IoResult r = peer.ReceiveFrom(buffer, from);
  if (!r.Ok() || r.wouldBlock) return {};
  return ReadFrame(Net::Array<uint8_t>::FromSpan(std::span<const uint8_t>(buffer.data(), r.count)));
}

void PeerSend(PosixSocket& peer, const EndPoint& to, const std::vector<WireEntry>& entries) {
  const auto frame = BuildFrame(entries);
  peer.SendTo(std::span<const uint8_t>(frame.data(), static_cast<size_t>(frame.Length())), to);
}

// The base client over a real UDP socket on loopback: identify, a raw
// message each way, the heartbeat answer and the goodbye.
TEST(ClientLoopback, IdentifiesAndExchangesOverUdp) {
  PosixSocket peer(SocketKind::Udp);
  ASSERT_FALSE(peer.Bind(EndPoint::Loopback(0)));
  const uint16_t port = peer.LocalEndPoint().Port();

  ManualTickClock clock{1};
  ManualExecutor executor;
  auto client = TestClient::Create(clock, executor, SocketFactory::Posix());
  Net::Task<bool> task = client->Connect("127.0.0.1", port);
  executor.RunOne();  // connect and the first identify request
  EndPoint from;
  EXPECT_THAT(PeerRead(peer, from), ElementsAre(WireEntry{false, NetCmd::Identify, {0}}));
  PeerSend(peer, from, {{false, NetCmd::Identify, IdentifyReply(31, "loop")}});
  ASSERT_TRUE(client->Client()->Readable(5000));
  clock.Advance(1);
  executor.RunOne();
  ASSERT_TRUE(task.IsDone());
  ASSERT_TRUE(task.Result());
  EXPECT_EQ(client->UID(), 31);

  std::vector<std::vector<uint8_t>> received;
  client->OnReceiveDataHandle().Add([&](const Share::RPCModel& m) {
    received.emplace_back(m.buffer.data() + m.index, m.buffer.data() + m.index + m.count);
  });
  client->Send(Net::Array<uint8_t>::FromVector({1, 2, 3}));
  PeerSend(peer, from, {{false, NetCmd::OtherCmd, {9, 8}}, {false, NetCmd::SendHeartbeat, {}}});
  ASSERT_TRUE(client->Client()->Readable(5000));
  client->NetworkTick();  // receives, answers the heartbeat, sends, runs the queued work
  EXPECT_THAT(received, ElementsAre(std::vector<uint8_t>{9, 8}));
  // The heartbeat answer was queued behind the message already waiting.
  EXPECT_THAT(PeerRead(peer, from),
              ElementsAre(WireEntry{false, NetCmd::OtherCmd, {1, 2, 3}}, WireEntry{false, NetCmd::RevdHeartbeat, {}}));

  client->Close(false, 0);
  EXPECT_THAT(PeerRead(peer, from), ElementsAre(WireEntry{false, NetCmd::Disconnect, {}}));
}

}  // namespace
}  // namespace Net::Testing
