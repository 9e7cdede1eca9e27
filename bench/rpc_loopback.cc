// RPC over TCP on loopback, end to end: a TcpClient sends batches of 'D'
// entries calling "Echo" with a byte array; a peer thread echoes the bytes
// back unchanged, so every entry returns through the client's receive path,
// the default RPC codec and the RPC dispatch to a command-10 method. Peers
// in the same run: a plain asio echo (blocking sockets, the same bytes per
// batch) for bytes/s, and ENet reliable packets echoed by an ENet host for
// messages/s. Each iteration moves one batch there and back; the ratios
// below are time ratios for the same work.
//
// Before timing, each variant checks that every message came back whole
// (ours: the method ran with the sent length, as many times as sent).

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include "bench/ratio_reporter.h"
#include "net/client/tcp_client.h"
#include "net/net_types.h"
#include "net/rpc/rpc_mark.h"
#include "net/testdata/tcp_test_peer.h"
#include "platform/net/socket_factory.h"
#include "platform/reflection/registry.h"
#include "platform/threading/executor.h"
#include "platform/time/clock.h"
#include "serialize/net_cmd.h"

#if defined(BRENNICK_HAVE_ASIO)
#include <asio.hpp>
#endif
#if defined(BRENNICK_HAVE_ENET)
#include <enet/enet.h>
#endif

namespace {

// Number of messages sent before any reply is awaited. The three echo benchmarks share it, so
// their work per iteration stays equal.
constexpr int kBatch = 32;

void Fail(const char* what) {
  std::fprintf(stderr, "rpc_loopback: %s\n", what);
  std::abort();
}

// Batch polls calls between NetworkTick calls without synchronization, so Echo has to run on the
// thread that ticks the client.
struct EchoTarget {
  int64_t calls = 0;
  int64_t bytes = 0;
  void Echo(Net::Array<uint8_t> data) {
    ++calls;
    // A null array still counts as a call but adds no bytes, so for a nonzero size the byte total
    // in BM_OursEcho would expose a lost payload.
    bytes += data.IsNull() ? 0 : data.Length();
  }
};

void Register() {
  static const bool once = [] {
    Net::NetTypesModule();
    Net::Registry::LoadModule("RpcLoopbackBench", [](Net::ModuleBuilder& m) {
      m.Type<EchoTarget>("RpcLoopbackBench.EchoTarget")
          .DefaultCtor()
          .Method("Echo", &EchoTarget::Echo, Net::Share::RPC{.cmd = Net::Share::NetCmd::ThreadRpc});
    });
    return true;
  }();
  (void)once;
}

// Our client against a byte-echo peer.
struct Ours {
  // The clock and executor are passed to the client by address. They are declared before it, so
  // they are destroyed after it; keep that order. The clock moves during the handshake loop, and
  // nothing in this struct advances it afterwards.
  Net::ManualTickClock clock{1};
  Net::ManualExecutor executor;
  Net::Testing::TcpTestPeer peer;
  std::shared_ptr<Net::Client::TcpClient> client;
  std::shared_ptr<EchoTarget> target = std::make_shared<EchoTarget>();
  std::atomic<bool> stop{false};
  std::thread echo;
  Net::Array<Net::Object> pars{1};

  // Plays both ends of the handshake on one thread: start the connect, accept and read the hello
  // on the peer, send the identity, then step the client until its task is done. The echo thread
  // starts last, so it cannot take handshake bytes from the socket.
  explicit Ours(int size) {
    Register();
    client = std::make_shared<Net::Client::TcpClient>(
        false, Net::Client::ClientServices{&clock, &executor, Net::SocketFactory::Posix()});
    client->IsMultiThread(false);
    Net::Task<bool> task = client->Connect("127.0.0.1", peer.Port());
    executor.RunOne();
    if (!peer.Accept() || !peer.ReadHello()) Fail("no connection");
    peer.SendIdentify(5, "bench");
    // The limit of 10,000 steps makes a stuck handshake end in Fail instead of a hang. Time and
    // executor advance together, one unit and one step per round.
    for (int i = 0; i < 10000 && !task.IsDone(); ++i) {
      clock.Advance(1);
      executor.RunOne();
    }
    if (!task.IsDone() || !task.Result()) Fail("not identified");
    client->AddRpc(target);
    Net::PosixSocket* s = peer.Socket();
    // The thread captures this and the peer's socket, so the object must not move and the
    // destructor must join before the members go away.
    echo = std::thread([this, s] {
      std::vector<uint8_t> buffer(1 << 16);
      while (!stop.load(std::memory_order_acquire)) {
        // The bounded wait returns to the loop condition when no data has come, which lets the
        // thread notice stop on an idle connection.
        if (!s->Readable(20)) continue;
        Net::IoResult r = s->Receive(buffer);
        if (!r.Ok() || r.closed) return;
        size_t sent = 0;
        // Send may take fewer bytes than offered, so the rest is sent again from the new offset.
        // If 5,000 bytes were read and Send takes 3,000, the next call starts at offset 3,000 with
        // 2,000 left.
        while (sent < r.count) {
          Net::IoResult w = s->Send(std::span<const uint8_t>(buffer.data() + sent, r.count - sent));
          if (!w.Ok()) return;
          sent += w.count;
        }
      }
    });
    auto data = Net::Array<uint8_t>(size);
    // The cast keeps the low eight bits, so the pattern repeats every 256 bytes, four times in a
    // 1,024-byte message.
    for (int i = 0; i < size; ++i) data[i] = static_cast<uint8_t>(i);
    pars[0] = Net::Object::Box(data);
  }
  // The join comes first because the thread uses the peer and the stop flag, and because
  // destroying a joinable std::thread terminates the program. The client is closed once no echo is
  // running.
  ~Ours() {
    stop = true;
    echo.join();
    client->Close(false, 0);
  }
  void Batch() {
    // The goal is relative to the current count, so batches can follow each other: after the first
    // one calls is 32 and the next goal is 64.
    const int64_t want = target->calls + kBatch;
    for (int i = 0; i < kBatch; ++i) client->Send("Echo", pars);
    while (target->calls < want) client->NetworkTick();
  }
};

void BM_OursEcho(benchmark::State& state) {
  const int size = static_cast<int>(state.range(0));
  Ours o(size);
  o.Batch();
  // The counts are exact because this is the first batch on a fresh target. For size 1,024 the
  // expected total is 32 * 1,024 = 32,768 bytes.
  if (o.target->calls != kBatch || o.target->bytes != int64_t{kBatch} * size) Fail("ours: an echo was lost");
  for (auto _ : state) o.Batch();
  // Counts the payload in one direction; framing and the returned copy are not included. The other
  // two benchmarks count the same way.
  state.SetBytesProcessed(state.iterations() * kBatch * size);
  state.SetItemsProcessed(state.iterations() * kBatch);
}

#if defined(BRENNICK_HAVE_ASIO)
void BM_AsioEcho(benchmark::State& state) {
  const size_t size = static_cast<size_t>(state.range(0));
  asio::io_context io;
  // Port 0 lets the system pick a free port. The acceptor is already listening before the server
  // thread starts, so the client's connect need not wait for accept to be reached.
  asio::ip::tcp::acceptor acceptor(io, asio::ip::tcp::endpoint(asio::ip::address_v4::loopback(), 0));
  const auto port = acceptor.local_endpoint().port();
  std::thread server([&] {
    asio::ip::tcp::socket peer = acceptor.accept();
    // Without this option on both ends, Nagle's algorithm could hold back small writes and the
    // time would include that delay.
    peer.set_option(asio::ip::tcp::no_delay(true));
    std::vector<uint8_t> buffer(1 << 16);
    asio::error_code ec;
    for (;;) {
      // The error code overload reports the client's close as an error and ends the thread
      // normally. The throwing form would let an exception leave the thread function and terminate
      // the process.
      const size_t n = peer.read_some(asio::buffer(buffer), ec);
      if (ec) return;
      asio::write(peer, asio::buffer(buffer.data(), n), ec);
      if (ec) return;
    }
  });
  asio::ip::tcp::socket client(io);
  client.connect(asio::ip::tcp::endpoint(asio::ip::address_v4::loopback(), port));
  client.set_option(asio::ip::tcp::no_delay(true));
  std::vector<uint8_t> out(size * kBatch), in(size * kBatch);
  for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<uint8_t>(i);
  // The whole batch is written before any of it is read back, so the echoed bytes have to fit in
  // the buffers on the way. The largest batch here is 32,768 bytes; keep this in mind when raising
  // kBatch or the sizes.
  auto batch = [&] {
    asio::write(client, asio::buffer(out));
    asio::read(client, asio::buffer(in));
  };
  batch();
  if (in != out) Fail("asio: the echo differs");
  for (auto _ : state) batch();
  state.SetBytesProcessed(state.iterations() * kBatch * static_cast<int64_t>(size));
  state.SetItemsProcessed(state.iterations() * kBatch);
  // Closing the client is what ends the server's read loop, so it must come before the join.
  client.close();
  server.join();
}
BENCHMARK(BM_AsioEcho)->Arg(16)->Arg(1024)->UseRealTime();
#endif

#if defined(BRENNICK_HAVE_ENET)
void BM_EnetEcho(benchmark::State& state) {
  const size_t size = static_cast<size_t>(state.range(0));
  // The static runs the library's setup once per process, however often the benchmark function is
  // entered.
  static const bool init = enet_initialize() == 0;
  if (!init) Fail("enet_initialize");
  ENetAddress address{};
  enet_address_set_host(&address, "127.0.0.1");
  address.port = 0;
  ENetHost* server = enet_host_create(&address, 4, 1, 0, 0);
  ENetHost* client = enet_host_create(nullptr, 1, 1, 0, 0);
  if (!server || !client) Fail("enet host create");
  // The host was bound to port 0, so the port actually chosen is read back here for the client to
  // connect to.
  enet_socket_get_address(server->socket, &address);
  ENetPeer* peer = enet_host_connect(client, &address, 1, 0);
  ENetEvent event;
  bool connected = false;
  // Both hosts live on this thread and make progress when serviced, so the loop must serve each in
  // turn. The server's events are dropped; the client's connect event ends the loop.
  while (!connected) {
    while (enet_host_service(server, &event, 0) > 0) {
    }
    while (enet_host_service(client, &event, 1) > 0) {
      if (event.type == ENET_EVENT_TYPE_CONNECT) connected = true;
    }
  }
  std::vector<uint8_t> out(size);
  for (size_t i = 0; i < size; ++i) out[i] = static_cast<uint8_t>(i);
  int64_t got = 0, gotBytes = 0;
  auto batch = [&] {
    const int64_t want = got + kBatch;
    for (int i = 0; i < kBatch; ++i) {
      enet_peer_send(peer, 0, enet_packet_create(out.data(), out.size(), ENET_PACKET_FLAG_RELIABLE));
    }
    // Sending just queues the packets; the flush puts them on the wire without waiting for the
    // next service call.
    enet_host_flush(client);
    while (got < want) {
      while (enet_host_service(server, &event, 0) > 0) {
        if (event.type == ENET_EVENT_TYPE_RECEIVE) {
          // Creating a packet with this flag copies the data, so the received packet can be
          // destroyed right after. The receiver owns a received packet and must destroy it, while
          // a successfully sent one belongs to ENet.
          enet_peer_send(event.peer, 0,
                         enet_packet_create(event.packet->data, event.packet->dataLength, ENET_PACKET_FLAG_RELIABLE));
          enet_packet_destroy(event.packet);
        }
      }
      enet_host_flush(server);
      while (enet_host_service(client, &event, 0) > 0) {
        if (event.type == ENET_EVENT_TYPE_RECEIVE) {
          ++got;
          gotBytes += static_cast<int64_t>(event.packet->dataLength);
          enet_packet_destroy(event.packet);
        }
      }
    }
  };
  batch();
  if (got != kBatch || gotBytes != kBatch * static_cast<int64_t>(size)) Fail("enet: an echo was lost");
  for (auto _ : state) batch();
  state.SetBytesProcessed(state.iterations() * kBatch * static_cast<int64_t>(size));
  state.SetItemsProcessed(state.iterations() * kBatch);
  // The reset drops the connection without telling the other side, and it has to happen while the
  // client host that owns the peer still exists.
  enet_peer_reset(peer);
  enet_host_destroy(client);
  enet_host_destroy(server);
}
BENCHMARK(BM_EnetEcho)->Arg(16)->Arg(1024)->UseRealTime();
#endif

// Part of the work runs on the echo thread, which the main thread's CPU time would miss, so wall
// time is used. This also adds /real_time to the names listed in the ratio pairs.
BENCHMARK(BM_OursEcho)->Arg(16)->Arg(1024)->UseRealTime();

}  // namespace

// Equal work per iteration: a time ratio below 1.25 meets the bytes/s goal
// against asio (>= 0.8x), one at or below 0.5 the messages/s goal against
// ENet (>= 2x).
BRENNICK_BENCH_MAIN({{"BM_OursEcho/1024/real_time", "BM_AsioEcho/1024/real_time"},
                     {"BM_OursEcho/16/real_time", "BM_AsioEcho/16/real_time"},
                     {"BM_OursEcho/16/real_time", "BM_EnetEcho/16/real_time"},
                     {"BM_OursEcho/1024/real_time", "BM_EnetEcho/1024/real_time"}})
