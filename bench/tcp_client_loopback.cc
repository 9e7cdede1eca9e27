// RPC round trips over loopback at 1, 10, 100 and 1000 connections, in one
// run, three sides with the same payload size and the same number of
// messages in flight per connection:
// - ours: TcpClient sends an RPC (sequence number, send time) through the
//   default codec to a minimal asio echo peer (hello, identify reply, then
//   every byte back); the echo reaches a command-10 method that checks the
//   sequence (a gap or duplicate fails the cell) and sends the next. At 100
//   and 1000 connections the clients are TcpClientTests ticked as the load
//   test ticks them (one thread per block of 1000).
// - asio: an asio client and echo server exchanging length-prefixed
//   messages of the same payload size (the socket path's baseline).
// - enet: ENet reliable packets to an ENet echo host.
// Only returned messages count. Before timing, each side runs a short
// checked round: every message must come back whole and in order.
// Without asio or ENet (BRENNICK_HAVE_ASIO / BRENNICK_HAVE_ENET) the cells
// that need them are skipped. BRENNICK_BENCH_SECONDS sets a cell's length.

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "net/client/tcp_client.h"
#include "net/net_types.h"
#include "net/rpc/rpc_mark.h"
#include "net/testdata/test_client.h"
#include "platform/reflection/registry.h"
#include "runtime/logging/n_debug.h"
#include "serialize/net_cmd.h"

#if BRENNICK_HAVE_ASIO
#include <asio.hpp>
#endif
#if BRENNICK_HAVE_ENET
#include <enet/enet.h>
#endif

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kWindow = 8;  // messages in flight per connection
constexpr uint16_t kEchoHash = 7101;

// The steady clock does not jump when the system time is set. Its values compare only on one
// machine, which suffices because each time stamp returns to the process that wrote it.
int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

double Seconds() {
  const char* s = std::getenv("BRENNICK_BENCH_SECONDS");
  // Text that is not a number reads as 0 and is raised to the 0.1 second minimum; an unset
  // variable gives one second.
  return s != nullptr ? std::max(0.1, std::atof(s)) : 1.0;
}

// What a cell measured.
struct Cell {
  // Stays false when a side was not compiled in, which Print reports as skipped rather than as a
  // rate of zero.
  bool ran = false;
  std::string error;
  uint64_t messages = 0;
  double seconds = 0;
  int payload = 0;
  std::vector<int64_t> latencies;  // ns
  double MessagesPerSecond() const { return seconds > 0 ? messages / seconds : 0; }
  // Counts each returned message once and the payload only, so the asio side's 4-byte length
  // prefix is not included.
  double BytesPerSecond() const { return MessagesPerSecond() * payload; }
  // Sorts the samples in place, which is why it is not const, and truncates to a lower index: with
  // 1000 samples, p = 0.99 gives 989.01 and so index 989. The result is in microseconds, or 0
  // without samples.
  double Percentile(double p) {
    if (latencies.empty()) return 0;
    std::sort(latencies.begin(), latencies.end());
    const size_t i = std::min(latencies.size() - 1, static_cast<size_t>(p * (latencies.size() - 1)));
    return latencies[i] / 1000.0;
  }
};

// Latency samples of one thread, merged at the end.
struct Samples {
  std::mutex lock;
  std::vector<int64_t> all;
  void Merge(std::vector<int64_t>& mine) {
    std::lock_guard<std::mutex> g(lock);
    all.insert(all.end(), mine.begin(), mine.end());
    mine.clear();
  }
};

// The payload of the peers: a sequence number, a send time and filler up to `size`.
std::vector<uint8_t> PeerMessage(uint32_t seq, int64_t ns, int size) {
  // Size must be at least 12: bytes 0 to 3 hold the sequence, 4 to 11 the time, and the filler
  // starts at 12. The clamp in main keeps it at 16 or more.
  std::vector<uint8_t> m(static_cast<size_t>(size), 0x5A);
  std::memcpy(m.data(), &seq, 4);
  std::memcpy(m.data() + 4, &ns, 8);
  return m;
}

// ---------------------------------------------------------------- asio

#if BRENNICK_HAVE_ASIO
// Echoes every byte back; with `hello`, first reads our client's hello and
// answers with the identify reply.
class AsioEcho {
 public:
  // Port 0 lets the system choose a free port, which Port() then reports. The first accept is
  // queued before the thread starts, because io_.run() returns at once when it has no work.
  AsioEcho(bool hello, std::vector<uint8_t> identify)
      : acceptor_(io_, asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)),
        hello_(hello),
        identify_(std::move(identify)) {
    acceptor_.listen(4096);
    Accept();
    thread_ = std::thread([this] { io_.run(); });
  }
  ~AsioEcho() {
    // The context is stopped before the join; the pending accept would otherwise keep run() going
    // and the join would never return.
    io_.stop();
    thread_.join();
  }
  uint16_t Port() const { return acceptor_.local_endpoint().port(); }

 private:
  // A session is owned by its pending handlers. When a read or write fails, no new handler is
  // queued, the last reference goes and the socket closes.
  struct Session : std::enable_shared_from_this<Session> {
    explicit Session(asio::ip::tcp::socket s) : socket(std::move(s)) {}
    asio::ip::tcp::socket socket;
    std::vector<uint8_t> buffer = std::vector<uint8_t>(65536);
    uint8_t helloCount = 0;
    void Read() {
      auto self = shared_from_this();
      socket.async_read_some(asio::buffer(buffer), [self](std::error_code ec, size_t n) {
        if (ec) return;
        // The next read starts only after the whole chunk is written. Both use the one buffer, so
        // reading earlier could overwrite bytes still being sent, and the echo would lose its
        // order.
        asio::async_write(self->socket, asio::buffer(self->buffer.data(), n), [self](std::error_code ec2, size_t) {
          if (!ec2) self->Read();
        });
      });
    }
  };
  void Accept() {
    acceptor_.async_accept([this](std::error_code ec, asio::ip::tcp::socket socket) {
      if (!ec) {
        // Turns off Nagle's algorithm, so small echoes are not held back to be merged, which would
        // show up as latency.
        socket.set_option(asio::ip::tcp::no_delay(true));
        auto s = std::make_shared<Session>(std::move(socket));
        if (!hello_) {
          s->Read();
        } else {
          // The first byte tells how many hello bytes follow: a 3 means three more are read. Above
          // 4 the session is dropped. Both reads take exact sizes, so anything sent after the
          // hello is left for the echo.
          asio::async_read(s->socket, asio::buffer(&s->helloCount, 1), [this, s](std::error_code e1, size_t) {
            if (e1 || s->helloCount > 4) return;
            asio::async_read(s->socket, asio::buffer(s->buffer.data(), s->helloCount), [this, s](std::error_code e2, size_t) {
              if (e2) return;
              asio::async_write(s->socket, asio::buffer(identify_), [s](std::error_code e3, size_t) {
                if (!e3) s->Read();
              });
            });
          });
        }
      }
      // Queues the next accept after a failure as well as a success, so one bad connection does
      // not end the echo server.
      Accept();
    });
  }

  // Declared first because the acceptor is built on it, and members are destroyed in reverse
  // order, so the context outlives the acceptor.
  asio::io_context io_;
  asio::ip::tcp::acceptor acceptor_;
  bool hello_;
  std::vector<uint8_t> identify_;
  std::thread thread_;
};

// Length-prefixed messages, kWindow in flight per connection, one asio
// thread with asynchronous reads and writes.
Cell RunAsioPair(int connections, int payload, double seconds, bool check) {
  Cell cell;
  cell.ran = true;
  cell.payload = payload;
  AsioEcho echo(false, {});
  asio::io_context io;
  const int frame = 4 + payload;
  // Plain variables are enough: the client handlers run only inside io.run_for on this thread,
  // while the echo server has its own context and thread.
  bool counting = false, closing = false;
  std::vector<int64_t> lat;
  struct Conn : std::enable_shared_from_this<Conn> {
    asio::ip::tcp::socket socket;
    std::vector<uint8_t> in, buf = std::vector<uint8_t>(65536);
    uint32_t nextSeq = 0, expect = 0;
    explicit Conn(asio::io_context& io) : socket(io) {}
  };
  std::vector<std::shared_ptr<Conn>> conns;
  std::function<void(const std::shared_ptr<Conn>&)> sendOne = [&](const std::shared_ptr<Conn>& c) {
    // The message lives in a shared buffer that the completion handler holds, because async_write
    // may still read it after sendOne has returned.
    auto out = std::make_shared<std::vector<uint8_t>>(static_cast<size_t>(frame));
    const uint32_t len = static_cast<uint32_t>(payload);
    std::memcpy(out->data(), &len, 4);
    auto m = PeerMessage(c->nextSeq++, NowNs(), payload);
    std::memcpy(out->data() + 4, m.data(), m.size());
    asio::async_write(c->socket, asio::buffer(*out), [out](std::error_code, size_t) {});
  };
  std::function<void(const std::shared_ptr<Conn>&)> read = [&](const std::shared_ptr<Conn>& c) {
    c->socket.async_read_some(asio::buffer(c->buf), [&, c](std::error_code ec, size_t n) {
      if (ec) {
        // Closing the sockets at the end makes the pending reads fail as well; the flag keeps
        // those expected errors from marking the cell as failed.
        if (!closing && cell.error.empty()) cell.error = ec.message();
        return;
      }
      c->in.insert(c->in.end(), c->buf.begin(), c->buf.begin() + static_cast<std::ptrdiff_t>(n));
      size_t at = 0;
      // TCP keeps no message borders, so only whole frames are taken. With a payload of 16 a frame
      // is 20 bytes: 50 buffered bytes yield two messages and leave 10 for the next read.
      while (c->in.size() - at >= static_cast<size_t>(frame)) {
        uint32_t len, seq;
        int64_t sent;
        std::memcpy(&len, c->in.data() + at, 4);
        std::memcpy(&seq, c->in.data() + at + 4, 4);
        std::memcpy(&sent, c->in.data() + at + 8, 8);
        // The expected message is rebuilt from the received sequence and time and compared in
        // full, so changed filler is noticed as well as a wrong length or order.
        if (check && (len != static_cast<uint32_t>(payload) || seq != c->expect ||
                      std::memcmp(c->in.data() + at + 4, PeerMessage(seq, sent, payload).data(),
                                  static_cast<size_t>(payload)) != 0))
          cell.error = "asio echo out of order or changed";
        ++c->expect;
        if (counting) {
          ++cell.messages;
          lat.push_back(NowNs() - sent);
        }
        at += static_cast<size_t>(frame);
        // Each echo releases one new message, which keeps kWindow messages in flight without a
        // timer.
        sendOne(c);
      }
      // The consumed bytes are removed once per read, not once per message, so the remainder is
      // moved only once.
      c->in.erase(c->in.begin(), c->in.begin() + static_cast<std::ptrdiff_t>(at));
      read(c);
    });
  };
  for (int i = 0; i < connections; ++i) {
    auto c = std::make_shared<Conn>(io);
    c->socket.connect(asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), echo.Port()));
    c->socket.set_option(asio::ip::tcp::no_delay(true));
    conns.push_back(c);
  }
  for (auto& c : conns) {
    for (int w = 0; w < kWindow; ++w) sendOne(c);
    read(c);
  }
  // Set before the context first runs, so every echo handled during the run is counted, including
  // those of the opening window.
  counting = true;
  const auto start = Clock::now();
  io.run_for(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(seconds)));
  cell.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  counting = false;
  // Must be set before the sockets close; the short run after that lets the aborted reads reach
  // their handlers.
  closing = true;
  for (auto& c : conns) c->socket.close();
  io.run_for(std::chrono::milliseconds(10));
  cell.latencies = std::move(lat);
  return cell;
}
#endif

// ---------------------------------------------------------------- enet

#if BRENNICK_HAVE_ENET
Cell RunEnet(int connections, int payload, double seconds, bool check) {
  Cell cell;
  cell.ran = true;
  cell.payload = payload;
  ENetAddress address{};
  enet_address_set_host(&address, "127.0.0.1");
  address.port = 0;
  ENetHost* server = enet_host_create(&address, static_cast<size_t>(connections), 1, 0, 0);
  ENetHost* client = enet_host_create(nullptr, static_cast<size_t>(connections), 1, 0, 0);
  if (server == nullptr || client == nullptr) {
    cell.error = "enet host create failed";
    return cell;
  }
  // The server was bound to port 0, so the real port has to be read back before the clients can
  // connect.
  enet_socket_get_address(server->socket, &address);
  std::atomic<bool> stop{false};
  // ENet hosts are not thread-safe, so this thread alone uses the server host until it is joined.
  // The 1 ms wait lets it notice the stop flag when no events arrive.
  std::thread echo([&] {
    ENetEvent e;
    while (!stop.load()) {
      while (enet_host_service(server, &e, 1) > 0) {
        if (e.type == ENET_EVENT_TYPE_RECEIVE) {
          // Creating the packet copies the data, so the received packet can be destroyed right
          // after. A packet queued for sending belongs to ENet.
          enet_peer_send(e.peer, 0, enet_packet_create(e.packet->data, e.packet->dataLength, ENET_PACKET_FLAG_RELIABLE));
          enet_packet_destroy(e.packet);
        }
      }
      enet_host_flush(server);
    }
  });
  struct Peer {
    uint32_t nextSeq = 0, expect = 0;
  };
  // Sized once and never resized, because each ENet peer keeps a raw pointer to its element.
  std::vector<Peer> peers(static_cast<size_t>(connections));
  for (int i = 0; i < connections; ++i) {
    ENetPeer* p = enet_host_connect(client, &address, 1, static_cast<uint32_t>(i));
    p->data = &peers[static_cast<size_t>(i)];
  }
  auto sendOne = [&](ENetPeer* p) {
    auto& st = *static_cast<Peer*>(p->data);
    auto m = PeerMessage(st.nextSeq++, NowNs(), payload);
    enet_peer_send(p, 0, enet_packet_create(m.data(), m.size(), ENET_PACKET_FLAG_RELIABLE));
  };
  ENetEvent e;
  int up = 0;
  bool counting = false;
  std::vector<int64_t> lat;
  // Connects and echoes are handled alike: an echo that comes back while
  // others still connect sends the next message too.
  auto handle = [&](ENetEvent& ev) {
    if (ev.type == ENET_EVENT_TYPE_CONNECT) {
      // The window is sent as soon as a peer connects, so early peers already exchange messages
      // while others are connecting. Those echoes are checked but not counted.
      ++up;
      for (int w = 0; w < kWindow; ++w) sendOne(ev.peer);
      return;
    }
    if (ev.type != ENET_EVENT_TYPE_RECEIVE) return;
    auto& st = *static_cast<Peer*>(ev.peer->data);
    uint32_t seq;
    int64_t sent;
    std::memcpy(&seq, ev.packet->data, 4);
    std::memcpy(&sent, ev.packet->data + 4, 8);
    // The length is tested first, so the memcmp runs only when both sides have exactly the payload
    // size.
    if (check && (ev.packet->dataLength != static_cast<size_t>(payload) || seq != st.expect ||
                  std::memcmp(ev.packet->data, PeerMessage(seq, sent, payload).data(), ev.packet->dataLength) != 0))
      cell.error = "enet echo out of order or changed";
    ++st.expect;
    if (counting) {
      ++cell.messages;
      lat.push_back(NowNs() - sent);
    }
    enet_packet_destroy(ev.packet);
    sendOne(ev.peer);
  };
  const auto connectLimit = Clock::now() + std::chrono::seconds(20);
  while (up < connections && Clock::now() < connectLimit) {
    while (enet_host_service(client, &e, 1) > 0) handle(e);
  }
  // The error makes the timed loop end before its first pass, while the thread and hosts are still
  // shut down in the normal way.
  if (up < connections) cell.error = "enet connect timed out";
  counting = true;
  const auto start = Clock::now();
  const auto end = start + std::chrono::duration<double>(seconds);
  while (cell.error.empty() && Clock::now() < end) {
    while (enet_host_service(client, &e, 0) > 0) handle(e);
    enet_host_flush(client);
  }
  counting = false;
  cell.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  stop.store(true);
  // The echo thread uses the server host, so it has to end before that host is destroyed.
  echo.join();
  enet_host_destroy(client);
  enet_host_destroy(server);
  cell.latencies = std::move(lat);
  return cell;
}
#endif

// ---------------------------------------------------------------- ours

// One connection's RPC target: checks the echoed sequence and sends the next.
struct EchoTarget {
  // A borrowed pointer: RunOurs keeps the client in its own list for as long as the target is
  // used.
  Net::Client::ClientBase* client = nullptr;
  uint32_t nextSeq = 0, expect = 0;
  // Set by the main thread while echoes arrive, hence atomic. It carries no other data, so Echo
  // reads it with relaxed order.
  std::atomic<bool> counting{false};
  std::atomic<uint64_t> returned{0};
  std::atomic<bool> broken{false};
  std::vector<int64_t> lat;
  void Echo(uint32_t seq, int64_t sentNs) {
    // Broken stays set once a sequence is wrong, and expect follows what arrived: if 6 comes when
    // 5 is due, the flag is set and 7 is expected next, so traffic goes on and the cell fails at
    // the end.
    if (seq != expect) broken.store(true);
    expect = seq + 1;
    if (counting.load(std::memory_order_relaxed)) {
      returned.fetch_add(1, std::memory_order_relaxed);
      lat.push_back(NowNs() - sentNs);
    }
    SendNext();
  }
  void SendNext() {
    Net::Array<Net::Object> pars(2);
    // Order and types must match Echo's parameters, a uint32_t sequence and an int64_t time,
    // because the echoed bytes are decoded as a call to that method.
    pars[0] = Net::Object::Box(nextSeq++);
    pars[1] = Net::Object::Box(NowNs());
    client->Send(Net::Share::NetCmd::ThreadRpc, Net::Share::RpcHash(kEchoHash), std::move(pars));
  }
};

void RegisterEcho() {
  static const bool once = [] {
    Net::Registry::LoadModule("TcpLoopbackBench", [](Net::ModuleBuilder& m) {
      m.Type<EchoTarget>("TcpLoopbackBench.EchoTarget")
          .DefaultCtor()
          .Method("Echo", &EchoTarget::Echo, Net::Share::RPC{.cmd = 10, .hash = kEchoHash});
    });
    return true;
  }();
  (void)once;
}

// Serializes one call of the same shape as SendNext's on a client that never connects. This one
// length stands for every message in the rates and also sets the peers' payload.
int OurPayloadSize() {
  auto probe = std::make_shared<Net::Client::TcpClientTest>();
  Net::Array<Net::Object> pars(2);
  pars[0] = Net::Object::Box(uint32_t{123456});
  pars[1] = Net::Object::Box(NowNs());
  Net::Share::RPCModel model(Net::Share::NetCmd::ThreadRpc, std::nullopt, pars, true, true,
                             Net::Share::RpcHash(kEchoHash));
  return probe->OnSerializeRpcInternal(model).Length();
}

#if BRENNICK_HAVE_ASIO
Cell RunOurs(int connections, double seconds, bool check, bool& loadTestClients) {
  Cell cell;
  cell.ran = true;
  cell.payload = OurPayloadSize();
  loadTestClients = connections >= 100;
  // One identify frame is built up front and sent to every client, so all of them get the same
  // reply.
  auto identify = Net::Testing::BuildFrame({{false, Net::Share::NetCmd::Identify, Net::Testing::IdentifyReply(1, "b")}});
  AsioEcho echo(true, std::vector<uint8_t>(identify.data(), identify.data() + identify.Length()));
  std::vector<std::shared_ptr<Net::Client::TcpClient>> clients;
  std::vector<std::shared_ptr<EchoTarget>> targets;
  for (int i = 0; i < connections; ++i) {
    std::shared_ptr<Net::Client::TcpClient> c;
    if (loadTestClients)
      c = std::make_shared<Net::Client::TcpClientTest>();
    else
      c = std::make_shared<Net::Client::TcpClient>();
    auto t = std::make_shared<EchoTarget>();
    t->client = c.get();
    // The target is added before connecting, so the method is in place before any echo can arrive.
    c->AddRpc(Net::Object::Box(t));
    auto task = c->Connect("127.0.0.1", echo.Port());
    if (!task.Result()) {
      cell.error = "connect failed";
      return cell;
    }
    clients.push_back(c);
    targets.push_back(t);
  }
  std::atomic<bool> stop{false};
  std::vector<std::thread> ticks;
  if (loadTestClients) {
    for (int from = 0; from < connections; from += 1000)
      ticks.emplace_back([&, from] {
        // Each thread ticks its own block: 1000 connections need one thread, while 2500 would need
        // three, the last covering 2000 to 2499. The start index is captured by value because the
        // loop goes on changing it.
        const int to = std::min(connections, from + 1000);
        while (!stop.load(std::memory_order_relaxed))
          for (int i = from; i < to; ++i) clients[static_cast<size_t>(i)]->NetworkTick();
      });
  }
  // Identify replies first, then the window goes out.
  for (auto& c : clients)
    while (c->UID() == 0) std::this_thread::yield();
  for (auto& t : targets)
    for (int w = 0; w < kWindow; ++w) t->SendNext();
  // Counting starts after the opening windows are sent, so echoes that return during the start-up
  // are left out.
  for (auto& t : targets) t->counting.store(true);
  const auto start = Clock::now();
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  for (auto& t : targets) t->counting.store(false);
  cell.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  // The tick threads are joined before any client is closed, so none of them ticks a client during
  // its shutdown.
  stop.store(true);
  for (auto& t : ticks) t.join();
  for (auto& c : clients) c->Close(false, 0);
  for (auto& t : targets) {
    if (check && t->broken.load()) cell.error = "sequence gap or duplicate";
    cell.messages += t->returned.load();
    cell.latencies.insert(cell.latencies.end(), t->lat.begin(), t->lat.end());
  }
  // A side that returned nothing would pass the sequence check, since no echo ever ran it, so an
  // empty result counts as a failure.
  if (check && cell.messages == 0) cell.error = "nothing came back";
  return cell;
}
#endif

// Both ends of each connection live in this process, so 1000 connections need over 2000
// descriptors, more than a common soft limit of 1024. Raising the soft limit to the hard one needs
// no privileges.
void RaiseDescriptorLimit() {
  rlimit r{};
  if (getrlimit(RLIMIT_NOFILE, &r) == 0 && r.rlim_cur < r.rlim_max) {
    r.rlim_cur = r.rlim_max;
    setrlimit(RLIMIT_NOFILE, &r);
  }
}

// Takes the cell by non-const reference because Percentile sorts its samples. A skipped or failed
// cell prints its state in place of figures.
void Print(const char* side, int connections, Cell& c, const char* note = "") {
  if (!c.ran) {
    std::printf("%-6s %5d  skipped (peer library absent)\n", side, connections);
    return;
  }
  if (!c.error.empty()) {
    std::printf("%-6s %5d  FAILED: %s\n", side, connections, c.error.c_str());
    return;
  }
  std::printf("%-6s %5d  %10.0f msg/s %12.0f B/s  p50 %8.1f  p99 %8.1f  p99.9 %8.1f  max %9.1f us %s\n", side,
              connections, c.MessagesPerSecond(), c.BytesPerSecond(), c.Percentile(0.5), c.Percentile(0.99),
              c.Percentile(0.999), c.Percentile(1.0), note);
}

}  // namespace

int main() {
  Net::NDebug::LogMax(0);
  Net::NDebug::LogWarningMax(0);
  Net::NetTypesModule();
  RegisterEcho();
  RaiseDescriptorLimit();
  const double seconds = Seconds();
  // The peers use our measured size kept within 16 to 64 bytes: 10 would become 16. Our own cells
  // keep the unclamped size for their byte rate.
  const int payload = std::clamp(OurPayloadSize(), 16, 64);
  std::printf("payload %d bytes, %d in flight per connection, %.1f s per cell\n", payload, kWindow, seconds);
#if BRENNICK_HAVE_ENET
  if (enet_initialize() != 0) return 1;
#endif
  // The checked round: each side delivers exactly what it sent, in order.
  {
    bool lt = false;
#if BRENNICK_HAVE_ASIO
    // A short round with one connection per side; a failure here ends the program with status 1
    // before any table row is printed.
    Cell a = RunOurs(1, 0.2, true, lt);
    Cell b = RunAsioPair(1, payload, 0.2, true);
    if (!a.error.empty() || !b.error.empty()) {
      std::printf("check failed: ours '%s' asio '%s'\n", a.error.c_str(), b.error.c_str());
      return 1;
    }
#endif
#if BRENNICK_HAVE_ENET
    Cell e = RunEnet(1, payload, 0.2, true);
    if (!e.error.empty()) {
      std::printf("check failed: enet '%s'\n", e.error.c_str());
      return 1;
    }
#endif
    (void)lt;
  }
  std::printf("%-6s %5s\n", "side", "conns");
  struct Row {
    int connections;
    Cell ours, asio, enet;
  };
  std::vector<Row> rows;
  for (int connections : {1, 10, 100, 1000}) {
    // The cells start with ran false, so a side left out of the build is printed as skipped. The
    // sides run one after another and do not compete for the processor.
    Row row{connections, {}, {}, {}};
    bool loadTest = false;
#if BRENNICK_HAVE_ASIO
    row.ours = RunOurs(connections, seconds, true, loadTest);
    row.asio = RunAsioPair(connections, payload, seconds, true);
#endif
#if BRENNICK_HAVE_ENET
    row.enet = RunEnet(connections, payload, seconds, true);
#endif
    Print("ours", connections, row.ours, loadTest ? "(TcpClientTest, ticked as the load test ticks them)" : "");
    Print("asio", connections, row.asio);
    Print("enet", connections, row.enet);
    rows.push_back(std::move(row));
  }
  std::printf("\n%5s  %-28s %-28s\n", "conns", "ours B/s / asio B/s (>=0.8)", "ours msg/s / enet msg/s (>=2)");
  for (auto& r : rows) {
    // A side without a rate would divide by zero, so its ratio is shown as 0. The targets in the
    // heading are only printed; the exit status does not depend on them.
    const double a = r.asio.BytesPerSecond() > 0 ? r.ours.BytesPerSecond() / r.asio.BytesPerSecond() : 0;
    const double e = r.enet.MessagesPerSecond() > 0 ? r.ours.MessagesPerSecond() / r.enet.MessagesPerSecond() : 0;
    std::printf("%5d  %-28.2f %-28.2f\n", r.connections, a, e);
  }
#if BRENNICK_HAVE_ENET
  enet_deinitialize();
#endif
  return 0;
}
