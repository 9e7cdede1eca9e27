// RlpKernel against ENet through the same simulated lossy link, on the real
// clock. Each cell runs a bounded workload (small messages at a fixed rate,
// or one bulk transfer) from A to B and reports throughput, average and
// largest latency, wire bytes per payload byte (a kernel segment counted
// as the datagram a UDP client sends: frame and entry heads included),
// retransmissions, and whether every message arrived once, in order and
// intact. ENet's sockets and clock cannot be replaced, so its datagrams go
// through the link object relayed between loopback sockets inside the
// process; the kernel runs through the same link on the real clock.
//
// Before the cells, each transport is checked to deliver exactly its
// input. Without ENet (BRENNICK_HAVE_ENET) its cells are skipped.
//
// A bench program: run by hand, e.g. bench_rlp_kernel [seconds per cell]
// [only this loss, e.g. 0.3].
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "net/protocol/frame_codec.h"
#include "net/rlp/rlp_kernel.h"
#include "net/testdata/lossy_link.h"
#include "net/testdata/test_client.h"
#include "platform/net/socket.h"
#include "runtime/buffers/segment_guard.h"
#include "serialize/net_cmd.h"

#if defined(BRENNICK_HAVE_ENET)
#include <enet/enet.h>
#endif

namespace {

using Net::Share::FlowControlMode;
using Net::Share::RlpKernel;
using Net::Testing::LinkOptions;
using Net::Testing::LossyLink;
using Clock = std::chrono::steady_clock;

struct Workload {
  const char* name;
  int32_t messages;
  int32_t size;
  int32_t perSecond;  // 0: all at once (bulk)
};

struct Result {
  bool complete = false, inOrder = true;
  double seconds = 0, avgLatencyMs = 0, maxLatencyMs = 0;
  int64_t payload = 0, wire = 0, retransmissions = 0;
  int32_t delivered = 0;
};

std::vector<uint8_t> MessageOf(int32_t k, int32_t size) {
  std::vector<uint8_t> m(static_cast<size_t>(size));
  for (int32_t i = 0; i < size; ++i) m[i] = static_cast<uint8_t>(k * 31 + i);
  if (size >= 4) std::memcpy(m.data(), &k, 4);
  return m;
}

// The send schedule and the receive check shared by both transports.
struct Run {
  Run(Workload workload, double limit) : w(workload), limitSeconds(limit) {}
  Workload w;
  double limitSeconds;
  Clock::time_point start = Clock::now();
  std::vector<Clock::time_point> sentAt;
  int32_t next = 0;
  Result r;
  double latencySum = 0;

  bool Due() const {
    if (next >= w.messages) return false;
    if (w.perSecond == 0) return true;
    return std::chrono::duration<double>(Clock::now() - start).count() * w.perSecond >= next;
  }
  std::vector<uint8_t> Take() {
    sentAt.push_back(Clock::now());
    return MessageOf(next++, w.size);
  }
  void Got(const uint8_t* data, size_t n) {
    const int32_t k = r.delivered;
    const std::vector<uint8_t> want = MessageOf(k, w.size);
    if (n != want.size() || std::memcmp(data, want.data(), n) != 0) r.inOrder = false;
    if (k < static_cast<int32_t>(sentAt.size())) {
      const double ms = std::chrono::duration<double, std::milli>(Clock::now() - sentAt[k]).count();
      latencySum += ms;
      r.maxLatencyMs = std::max(r.maxLatencyMs, ms);
    }
    ++r.delivered;
    r.payload += static_cast<int64_t>(n);
  }
  bool Done() const { return r.delivered >= w.messages; }
  bool Expired() const { return std::chrono::duration<double>(Clock::now() - start).count() > limitSeconds; }
  Result Finish() {
    r.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    r.complete = Done();
    r.avgLatencyMs = r.delivered ? latencySum / r.delivered : 0;
    return r;
  }
};

Result RunKernel(const LinkOptions& options, const Workload& w, FlowControlMode mode, int32_t mtps, double limit) {
  LossyLink link(Net::RealTickClock(), options);
  RlpKernel a, b;
  RlpKernel* ends[2] = {&a, &b};
  for (int side = 0; side < 2; ++side) {
    ends[side]->FlowControl(mode);
    ends[side]->MTPS(mtps);
    ends[side]->MaxMessageLength(16 << 20);
    // Each segment travels as the datagram a UDP client sends.
    ends[side]->OnSender([&link, side](Net::Array<uint8_t> s) {
      Net::System::SegmentGuard frame = Net::System::SegmentGuard::Take(s.Length() + 32);
      Net::Share::FrameCodec::Begin(*frame, 0);
      Net::Share::FrameCodec::WriteEntry(*frame, false, Net::Share::NetCmd::ReliableTransport,
                                         std::span<const uint8_t>(s.data(), static_cast<size_t>(s.Length())));
      link.Send(side, Net::Array<uint8_t>::FromSpan(
                          std::span<const uint8_t>(frame->Buffer().data(), static_cast<size_t>(frame->Position()))));
    });
  }
  Run run(w, limit);
  while (!run.Done() && !run.Expired()) {
    while (run.Due()) {
      auto m = run.Take();
      a.Send(Net::Array<uint8_t>::FromVector(std::move(m)));
    }
    for (auto& due : link.TakeDue()) {
      const int32_t n = due.datagram.Length();
      // Past the frame prefix and the entry head (kind, command, the length's
      // count byte and its bytes).
      const int32_t head = 8 + due.datagram[7];
      ends[due.direction == 0 ? 1 : 0]->Input(due.datagram, head, n - head);
    }
    a.Update();
    b.Update();
    for (;;) {
      Net::System::SegmentGuard m;
      if (b.Receive(m) <= 0) break;
      run.Got(m->Buffer().data() + m->Offset(), static_cast<size_t>(m->Count()));
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  Result r = run.Finish();
  r.wire = link.Counters(0).bytes + link.Counters(1).bytes;
  r.retransmissions = a.Retransmissions();
  return r;
}

#if defined(BRENNICK_HAVE_ENET)
// The link between two loopback relay sockets: the client talks to relay
// 0, the server hears relay 1.
Result RunEnet(const LinkOptions& options, const Workload& w, double limit) {
  LossyLink link(Net::RealTickClock(), options);
  ENetAddress serverAddress{};
  enet_address_set_host(&serverAddress, "127.0.0.1");
  serverAddress.port = 0;
  ENetHost* server = enet_host_create(&serverAddress, 4, 1, 0, 0);
  ENetHost* client = enet_host_create(nullptr, 1, 1, 0, 0);
  if (!server || !client) {
    std::fprintf(stderr, "enet host create failed\n");
    std::exit(1);
  }
  // Fragments of about the kernel's 1300 bytes.
  server->mtu = client->mtu = 1300 + 28;
  enet_socket_get_address(server->socket, &serverAddress);
  Net::PosixSocket relay0(Net::SocketKind::Udp), relay1(Net::SocketKind::Udp);
  (void)relay0.Bind(Net::EndPoint::Loopback(0));
  (void)relay1.Bind(Net::EndPoint::Loopback(0));
  (void)relay1.Connect(Net::EndPoint::Loopback(serverAddress.port));
  ENetAddress relayAddress{};
  enet_address_set_host(&relayAddress, "127.0.0.1");
  relayAddress.port = relay0.LocalEndPoint().Port();
  ENetPeer* peer = enet_host_connect(client, &relayAddress, 1, 0);
  enet_peer_timeout(peer, 1024, 120000, 300000);
  Net::EndPoint clientPoint;
  bool connected = false;
  Run run(w, limit);
  std::vector<uint8_t> buffer(65536);
  auto pumpRelay = [&] {
    for (Net::PosixSocket* s : {&relay0, &relay1}) {
      while (s->Readable(0)) {
        Net::EndPoint from;
        auto got = s->ReceiveFrom(buffer, from);
        if (!got.Ok() || got.wouldBlock) break;
        if (s == &relay0) clientPoint = from;
        link.Send(s == &relay0 ? 0 : 1,
                  Net::Array<uint8_t>::FromSpan(std::span<const uint8_t>(buffer.data(), got.count)));
      }
    }
    for (auto& due : link.TakeDue()) {
      std::span<const uint8_t> bytes(due.datagram.data(), static_cast<size_t>(due.datagram.Length()));
      if (due.direction == 0)
        relay1.Send(bytes);
      else
        relay0.SendTo(bytes, clientPoint);
    }
  };
  ENetEvent event;
  while (!run.Done() && !run.Expired()) {
    if (connected) {
      while (run.Due()) {
        auto m = run.Take();
        enet_peer_send(peer, 0, enet_packet_create(m.data(), m.size(), ENET_PACKET_FLAG_RELIABLE));
      }
    }
    while (enet_host_service(client, &event, 0) > 0) {
      if (event.type == ENET_EVENT_TYPE_CONNECT) {
        connected = true;
        run.start = Clock::now();
      }
      if (event.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(event.packet);
    }
    while (enet_host_service(server, &event, 0) > 0) {
      if (event.type == ENET_EVENT_TYPE_CONNECT) enet_peer_timeout(event.peer, 1024, 120000, 300000);
      if (event.type == ENET_EVENT_TYPE_RECEIVE) {
        run.Got(event.packet->data, event.packet->dataLength);
        enet_packet_destroy(event.packet);
      }
    }
    enet_host_flush(client);
    enet_host_flush(server);
    pumpRelay();
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  Result r = run.Finish();
  r.wire = link.Counters(0).bytes + link.Counters(1).bytes;
  r.retransmissions = peer->packetsLost;
  enet_peer_reset(peer);
  enet_host_destroy(client);
  enet_host_destroy(server);
  return r;
}
#endif

void Print(const char* transport, const char* cell, const Result& r, int64_t cap, int32_t total) {
  const double mibs = r.seconds > 0 ? static_cast<double>(r.payload) / r.seconds / (1 << 20) : 0;
  std::printf(
      "%-14s %-34s %9.3f MiB/s  lat avg %8.1f max %8.1f ms  wire/payload %5.2f  retrans %6lld  %d/%d %s  cap %s\n",
      transport, cell, mibs, r.avgLatencyMs, r.maxLatencyMs,
      r.payload ? static_cast<double>(r.wire) / static_cast<double>(r.payload) : 0.0,
      static_cast<long long>(r.retransmissions), r.delivered, total, r.inOrder ? "in order" : "OUT OF ORDER",
      cap > 0 ? (std::to_string(cap >> 20) + " MiB/s").c_str() : "none");
  std::fflush(stdout);
}

double Throughput(const Result& r) { return r.seconds > 0 ? static_cast<double>(r.payload) / r.seconds : 0; }

}  // namespace

int main(int argc, char** argv) {
  const double limit = argc > 1 ? std::atof(argv[1]) : 20.0;
  const double onlyLoss = argc > 2 ? std::atof(argv[2]) : -1.0;
#if defined(BRENNICK_HAVE_ENET)
  if (enet_initialize() != 0) return 1;
  const bool haveEnet = true;
#else
  const bool haveEnet = false;
  std::printf("ENet not found: its cells are skipped\n");
#endif
  constexpr int32_t kDefaultMtps = 1048576;
  // Each transport first delivers exactly its input.
  {
    LinkOptions clean;
    clean.rttMin = clean.rttMax = 2;
    const Workload check{"check", 40, 3000, 0};
    for (FlowControlMode mode : {FlowControlMode::Normal, FlowControlMode::Quick}) {
      Result r = RunKernel(clean, check, mode, kDefaultMtps, 30);
      if (!r.complete || !r.inOrder || r.delivered != check.messages) {
        std::printf("kernel check failed\n");
        return 1;
      }
    }
#if defined(BRENNICK_HAVE_ENET)
    Result r = RunEnet(clean, check, 30);
    if (!r.complete || !r.inOrder || r.delivered != check.messages) {
      std::printf("ENet check failed\n");
      return 1;
    }
#endif
    std::printf("check: every transport delivered its input exactly, in order\n\n");
  }
  const Workload small{"small 200x100B @100/s", 200, 100, 100};
  const Workload bulk{"bulk 64x4KiB", 64, 4096, 0};
  struct Rtt {
    uint32_t min, max, jitter;
  } rtts[] = {{10, 30, 5}, {80, 160, 20}};
  for (double loss : {0.0, 0.1, 0.3}) {
    if (onlyLoss >= 0 && std::abs(loss - onlyLoss) > 1e-9) continue;
    for (const Rtt& rtt : rtts) {
      for (const Workload& w : {small, bulk}) {
        LinkOptions o;
        o.loss = loss;
        o.rttMin = rtt.min;
        o.rttMax = rtt.max;
        o.jitter = rtt.jitter;
        o.seed = 7;
        char cell[96];
        std::snprintf(cell, sizeof cell, "loss %2.0f%% rtt %u-%u+%u %s", loss * 100, rtt.min, rtt.max, rtt.jitter,
                      w.name);
        Print("rlp Normal", cell, RunKernel(o, w, FlowControlMode::Normal, kDefaultMtps, limit), 0, w.messages);
        Print("rlp Quick", cell, RunKernel(o, w, FlowControlMode::Quick, kDefaultMtps, limit), 0, w.messages);
#if defined(BRENNICK_HAVE_ENET)
        Print("enet", cell, RunEnet(o, w, limit), 0, w.messages);
#endif
      }
    }
  }
  // The 0 % bulk cell against its target: Quick with MTPS above what either
  // side reaches, and the default configuration beside it.
  LinkOptions fast;
  fast.rttMin = 10;
  fast.rttMax = 30;
  fast.jitter = 5;
  fast.seed = 9;
  const Workload big{"bulk 256x16KiB", 256, 16384, 0};
  std::printf("\n0 %% loss bulk, link without a rate cap:\n");
  Result quick = RunKernel(fast, big, FlowControlMode::Quick, 0x7FFFFFFF, limit);
  Print("rlp Quick max", big.name, quick, 0, big.messages);
  Result normal = RunKernel(fast, big, FlowControlMode::Normal, kDefaultMtps, limit);
  Print("rlp default", big.name, normal, 0, big.messages);
  if (haveEnet) {
#if defined(BRENNICK_HAVE_ENET)
    Result enet = RunEnet(fast, big, limit);
    Print("enet", big.name, enet, 0, big.messages);
    const double e = Throughput(enet);
    std::printf("\nratio kernel/ENet bulk throughput: Quick, MTPS unbounded %.2f (target >= 1); default %.2f\n",
                e > 0 ? Throughput(quick) / e : 0.0, e > 0 ? Throughput(normal) / e : 0.0);
    enet_deinitialize();
#endif
  }
  return 0;
}
