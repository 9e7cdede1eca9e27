/*
 * Runs PosixSocket and TcpListener over real loopback sockets, for both TCP and UDP. TcpPair and
 * UdpPair set up two connected or bound ends on ports the system picks, and the tests then drive
 * both ends from one thread. They wait with Readable, Writable or Pending before a step that
 * depends on the other end. IoResult keeps the outcomes apart: an error, nothing to do yet
 * (wouldBlock), the end of the stream (closed) and a cut datagram (truncated).
 */
#include "platform/net/socket.h"

#include <sys/socket.h>

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "platform/net/socket_factory.h"
#include "platform/net/tcp_listener.h"
#include "platform/settings/socket_settings.h"

namespace Net {
namespace {

constexpr int kWait = 5000;  // ms: an upper bound on loopback events, never reached when all is well

// The span only views the string. A temporary, as in Bytes("hello"), lives until the end of the
// full expression, so pass the result straight to the call and do not store it.
std::span<const uint8_t> Bytes(const std::string& s) { return {reinterpret_cast<const uint8_t*>(s.data()), s.size()}; }

// A listener on 127.0.0.1 (port 0) and one connection to it, accepted.
struct TcpPair {
  TcpListener listener;
  std::shared_ptr<ISocket> client;
  std::shared_ptr<PosixSocket> server;

  // ASSERT macros return from the function and cannot be used in a constructor, so failures here
  // let the test go on. That is why the tests check server for null before they use it.
  TcpPair() {
    EXPECT_FALSE(listener.Start(EndPoint::Loopback(0), 8));
    client = SocketFactory::Posix()->Create(SocketKind::Tcp);
    // The kernel completes the handshake into the listener's backlog, so Connect succeeds on this
    // thread before Accept is called.
    EXPECT_FALSE(client->Connect(EndPoint::Loopback(listener.Port()), kWait));
    EXPECT_TRUE(listener.Pending(kWait));
    std::error_code ec;
    server = listener.Accept(ec);
    EXPECT_FALSE(ec);
  }
};

TEST(TcpSocketTest, ConnectAcceptAndEndPoints) {
  TcpListener listener;
  EXPECT_FALSE(listener.IsListening());
  std::error_code ec;
  // With fd_ at -1, Accept reports bad_file_descriptor through ec.
  EXPECT_EQ(listener.Accept(ec), nullptr);
  EXPECT_TRUE(ec);  // not started

  ASSERT_FALSE(listener.Start(EndPoint::Loopback(0), 8));
  ASSERT_NE(listener.Port(), 0);
  EXPECT_EQ(listener.LocalEndPoint(), EndPoint::Loopback(listener.Port()));
  EXPECT_FALSE(listener.Pending());
  // ec still holds the error from the first Accept; the call must clear it.
  EXPECT_EQ(listener.Accept(ec), nullptr);  // nobody waits: no error
  EXPECT_FALSE(ec);

  PosixSocket client(SocketKind::Tcp);
  EXPECT_EQ(client.Kind(), SocketKind::Tcp);
  EXPECT_FALSE(client.Bind(EndPoint::Loopback(0)));  // a local port of the system's choice
  ASSERT_FALSE(client.Connect(EndPoint::Loopback(listener.Port())));
  ASSERT_TRUE(listener.Pending(kWait));
  auto server = listener.Accept(ec);
  ASSERT_FALSE(ec);
  ASSERT_NE(server, nullptr);
  // Each end's remote address is the other end's local one.
  EXPECT_EQ(server->RemoteEndPoint(), client.LocalEndPoint());
  EXPECT_EQ(client.RemoteEndPoint(), listener.LocalEndPoint());
  EXPECT_NE(client.LocalEndPoint().Port(), 0);

  EXPECT_FALSE(client.SetNoDelay(true));
  EXPECT_TRUE(client.Writable());
  EXPECT_FALSE(server->Readable());
  const IoResult sent = client.Send(Bytes("hello"));
  EXPECT_TRUE(sent.Ok());
  EXPECT_EQ(sent.count, 5u);
  ASSERT_TRUE(server->Readable(kWait));
  uint8_t buf[16];
  const IoResult got = server->Receive(buf);
  EXPECT_EQ(std::string(buf, buf + got.count), "hello");

  // The peer's orderly end reads as closed, and as readable.
  client.Shutdown(ShutdownHow::Send);
  // The end of the stream makes a socket readable just as data does, so a reader waiting on
  // Readable wakes up.
  ASSERT_TRUE(server->Readable(kWait));
  const IoResult end = server->Receive(buf);
  EXPECT_TRUE(end.Ok());
  EXPECT_TRUE(end.closed);
  EXPECT_EQ(end.count, 0u);

  client.Close();
  EXPECT_FALSE(client.IsOpen());
  EXPECT_EQ(client.LocalEndPoint(), EndPoint());
  EXPECT_FALSE(client.Readable());
  EXPECT_TRUE(client.Send(Bytes("x")).error);  // no exception on a closed socket
}

TEST(TcpSocketTest, ConnectFailures) {
  TcpListener listener;
  ASSERT_FALSE(listener.Start(EndPoint::Loopback(0), 1));
  // Saved before Stop, which resets the local end point. Nobody listens on this port afterwards,
  // so connecting to it is refused.
  const uint16_t port = listener.Port();
  listener.Stop();
  EXPECT_EQ(listener.Handle(), -1);

  PosixSocket blocking(SocketKind::Tcp);
  EXPECT_EQ(blocking.Connect(EndPoint::Loopback(port)), std::errc::connection_refused);
  PosixSocket timed(SocketKind::Tcp);
  // The same refusal must come through the connect with a timeout, not a time-out error.
  EXPECT_EQ(timed.Connect(EndPoint::Loopback(port), kWait), std::errc::connection_refused);

  // A non-blocking connect reports its outcome through PendingError.
  ASSERT_FALSE(listener.Start(EndPoint::Loopback(0), 1));
  PosixSocket nb(SocketKind::Tcp);
  ASSERT_FALSE(nb.SetNonBlocking(true));
  const std::error_code ec = nb.Connect(EndPoint::Loopback(listener.Port()));
  // A loopback connect may finish at once or still be under way; both are right.
  EXPECT_TRUE(!ec || ec == std::errc::operation_in_progress) << ec.message();
  // Writable only says that the attempt has ended, whether well or badly, so PendingError is asked
  // next.
  ASSERT_TRUE(nb.Writable(kWait));
  EXPECT_FALSE(nb.PendingError());
}

TEST(TcpSocketTest, WouldBlockAndPartialWritesAgainstAFullPeer) {
  TcpPair p;
  ASSERT_NE(p.server, nullptr);
  ASSERT_FALSE(p.client->SetNonBlocking(true));
  ASSERT_FALSE(p.server->SetNonBlocking(true));
  uint8_t buf[64];
  const IoResult none = p.server->Receive(buf);
  // No data yet is neither an error nor the end of the stream.
  EXPECT_TRUE(none.wouldBlock);
  EXPECT_TRUE(none.Ok());
  EXPECT_FALSE(none.closed);

  // Small buffers make the socket fill up quickly. The system may adjust the requested size (Linux
  // doubles it), so the checks below use bounds and not equality.
  ASSERT_FALSE(p.client->SetSendBufferSize(4096));
  ASSERT_FALSE(p.server->SetReceiveBufferSize(4096));
  EXPECT_GT(p.client->SendBufferSize(), 0);
  EXPECT_LT(p.client->SendBufferSize(), 64 * 1024);
  EXPECT_LT(p.server->ReceiveBufferSize(), 64 * 1024);

  // Write a numbered stream until the socket refuses; every call reports
  // what it took, and a chunk larger than the buffers goes in part.
  std::vector<uint8_t> chunk(256 * 1024);
  size_t total = 0;
  bool partial = false;
  for (int i = 0; i < 1000; ++i) {
    // The byte at stream position p is p % 251: with total = 300, chunk[0] is 49. As 251 does not
    // divide a power of two, a lost or repeated block shows up: skipping 4096 bytes shifts the
    // pattern by 80. The chunk is refilled each round because total moves by whatever count Send
    // took.
    for (size_t k = 0; k < chunk.size(); ++k) chunk[k] = static_cast<uint8_t>((total + k) % 251);
    const IoResult r = p.client->Send(chunk);
    ASSERT_TRUE(r.Ok()) << r.error.message();
    // A refused call took nothing, so total stays the exact number of bytes accepted.
    if (r.wouldBlock) break;
    partial = partial || r.count < chunk.size();
    total += r.count;
  }
  EXPECT_TRUE(partial);
  EXPECT_FALSE(p.client->Writable());
  EXPECT_GT(total, 0u);

  // The peer receives exactly the bytes counted, in order.
  size_t read = 0;
  std::vector<uint8_t> in(8192);
  // Ends when the counted bytes have come, or when nothing arrives for kWait; the comparison after
  // the loop then shows the shortfall.
  while (read < total && p.server->Readable(kWait)) {
    const IoResult r = p.server->Receive(in);
    ASSERT_TRUE(r.Ok());
    if (r.wouldBlock) continue;
    // The same formula as the writer's, with read as the stream position of in[0].
    for (size_t k = 0; k < r.count; ++k) ASSERT_EQ(in[k], static_cast<uint8_t>((read + k) % 251)) << read + k;
    read += r.count;
  }
  EXPECT_EQ(read, total);
  // Draining the peer has made room again, so the client that refused above takes data once more.
  EXPECT_TRUE(p.client->Writable(kWait));
}

TEST(TcpSocketTest, WriteAfterPeerResetIsAnErrorNotASignal) {
  TcpPair p;
  ASSERT_NE(p.server, nullptr);
  // Closing with a zero linger sends a reset.
  linger l{1, 0};
  ASSERT_EQ(::setsockopt(p.server->Handle(), SOL_SOCKET, SO_LINGER, &l, sizeof(l)), 0);
  p.server->Close();
  // Waits for the reset to arrive, so that the sends below meet a broken connection.
  ASSERT_TRUE(p.client->Readable(kWait));
  IoResult r;
  // The loop stops at the first error and gives up after ten sends. Which of the two errors comes
  // depends on whether the pending reset is reported first. A SIGPIPE with its default action
  // would end the whole test process here.
  for (int i = 0; i < 10 && r.Ok(); ++i) r = p.client->Send(Bytes("after reset"));
  EXPECT_TRUE(r.error == std::errc::connection_reset || r.error == std::errc::broken_pipe) << r.error.message();
  uint8_t buf[4];
  const IoResult after = p.client->Receive(buf);  // the reset was reported once; then the stream is over
  EXPECT_TRUE(after.error || after.closed);
}

TEST(TcpSocketTest, ShutdownWakesAReadableTest) {
  TcpPair p;
  ASSERT_NE(p.server, nullptr);
  EXPECT_FALSE(p.server->SetReceiveTimeout(10));
  uint8_t buf[4];
  EXPECT_TRUE(p.server->Receive(buf).wouldBlock);  // the time-out is not an error
  EXPECT_FALSE(p.server->Shutdown(ShutdownHow::Receive));
  // Shutting down the receiving side locally gives an end of stream too, without anything from the
  // peer.
  EXPECT_TRUE(p.server->Readable());
  EXPECT_TRUE(p.server->Receive(buf).closed);
  EXPECT_EQ(p.server->SetReceiveTimeout(-1), std::errc::invalid_argument);
}

// The members create both sockets before the constructor body binds them, each to its own port.
struct UdpPair {
  std::shared_ptr<ISocket> a = SocketFactory::Posix()->Create(SocketKind::Udp);
  std::shared_ptr<ISocket> b = SocketFactory::Posix()->Create(SocketKind::Udp);
  UdpPair() {
    EXPECT_FALSE(a->Bind(EndPoint::Loopback(0)));
    EXPECT_FALSE(b->Bind(EndPoint::Loopback(0)));
  }
};

TEST(UdpSocketTest, SendToReceiveFromAndConnected) {
  UdpPair p;
  EXPECT_EQ(p.a->Kind(), SocketKind::Udp);
  ASSERT_NE(p.a->LocalEndPoint().Port(), 0);
  EXPECT_EQ(p.a->RemoteEndPoint(), EndPoint());

  IoResult s = p.a->SendTo(Bytes("ping"), p.b->LocalEndPoint());
  EXPECT_EQ(s.count, 4u);
  ASSERT_TRUE(p.b->Readable(kWait));
  uint8_t buf[64];
  EndPoint from;
  IoResult r = p.b->ReceiveFrom(buf, from);
  EXPECT_EQ(std::string(buf, buf + r.count), "ping");
  // ReceiveFrom fills in the sender's address, which the reply below uses as its target.
  EXPECT_EQ(from, p.a->LocalEndPoint());
  EXPECT_FALSE(r.truncated);

  // An empty datagram is one datagram.
  p.b->SendTo({}, from);
  ASSERT_TRUE(p.a->Readable(kWait));
  r = p.a->ReceiveFrom(buf, from);
  EXPECT_TRUE(r.Ok());
  EXPECT_EQ(r.count, 0u);
  // On TCP a count of 0 came with closed set; a datagram socket has no end of stream, so closed
  // must stay false.
  EXPECT_FALSE(r.closed);

  // Connected: Send and Receive talk to the one peer.
  ASSERT_FALSE(p.a->Connect(p.b->LocalEndPoint()));
  EXPECT_EQ(p.a->RemoteEndPoint(), p.b->LocalEndPoint());
  p.a->Send(Bytes("a longer datagram"));
  ASSERT_TRUE(p.b->Readable(kWait));
  uint8_t small[4];
  r = p.b->Receive(small);
  // The datagram has 17 bytes and the buffer 4, so "a lo" is delivered and the other 13 are
  // dropped.
  EXPECT_EQ(r.count, 4u);
  EXPECT_TRUE(r.truncated);
  EXPECT_EQ(std::string(small, small + 4), "a lo");

  ASSERT_FALSE(p.a->SetNonBlocking(true));
  EXPECT_TRUE(p.a->Receive(buf).wouldBlock);
  ASSERT_FALSE(p.b->SetReceiveTimeout(10));
  // Also shows that the dropped 13 bytes are not kept for a later Receive.
  EXPECT_TRUE(p.b->Receive(buf).wouldBlock);
}

TEST(UdpSocketTest, BroadcastPermissionToTheConfiguredAddress) {
  UdpPair p;
  ScopedSetting<std::string> loop(SocketSettings::BroadcastAddress, "127.0.0.1");
  const EndPoint to = BroadcastEndPoint(p.b->LocalEndPoint().Port());
  ASSERT_FALSE(p.a->SetBroadcast(true));
  const IoResult s = p.a->SendTo(Bytes("who is there"), to);
  ASSERT_TRUE(s.Ok()) << s.error.message();
  ASSERT_TRUE(p.b->Readable(kWait));
  uint8_t buf[64];
  EndPoint from;
  const IoResult r = p.b->ReceiveFrom(buf, from);
  EXPECT_EQ(std::string(buf, buf + r.count), "who is there");

  // Without the permission the limited broadcast address is refused.
  ASSERT_FALSE(p.a->SetBroadcast(false));
  const IoResult refused = p.a->SendTo(Bytes("x"), EndPoint({255, 255, 255, 255}, to.Port()));
  EXPECT_TRUE(refused.error) << "sent " << refused.count;
}

}  // namespace
}  // namespace Net
