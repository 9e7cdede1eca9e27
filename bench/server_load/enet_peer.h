/*
 * Runs both ends of an ENet measurement: a server loop that services its host and closes ticks,
 * and two client drives against it. In the echo drive one thread bounces a message per peer, and
 * each reply releases the next; in the fan-out drive several threads send on a fixed schedule and
 * add the batches they receive to per-peer tallies. Each ENet host is serviced by a single thread,
 * so per-peer records need no lock, and the fan-out threads coordinate through atomics and two
 * barriers. The order to keep is connect, send, stop, drain, then reset the peers and destroy the
 * host.
 */
#pragma once
// The ENet peer of the load test: an ENet host on 127.0.0.1 that echoes every
// packet back on the reliable channel, and the driver's ENet client side
// (many peers on one client host, one echo in flight per peer, sequence
// numbers checked). One ENet host holds at most 4095 peers.
// Broadcast: a packet on channel 1 is one operation body; the host collects
// them and every 33 ms broadcasts the tick's batch (load_fanout.h's payload)
// reliably on channel 1 to every peer. The echo stays on channel 0.
// The fan-out client side runs several client hosts, one per thread.
// Benchmarks only.

#include <enet/enet.h>

#include <atomic>
#include <barrier>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "bench/server_load/load_fanout.h"
#include "server/testdata/fanout_driver.h"

namespace Net::Bench {

inline constexpr uint8_t kEnetEchoChannel = 0, kEnetOperationChannel = 1;

// Serves until waitEnd returns, then stops the loop thread and returns 0; returns 3 if ENet or the
// host cannot be set up.
inline int RunEnetPeer(void (*waitEnd)(const std::function<std::string(bool)>&)) {
  if (enet_initialize() != 0) return 3;
  ENetAddress address{};
  enet_address_set_host(&address, "127.0.0.1");
  address.port = 0;
  ENetHost* host = enet_host_create(&address, 4095, 2, 0, 0);
  if (!host) return 3;
  ENetAddress bound{};
  // Port 0 let the system choose a port, so the real one has to be read back from the socket
  // before it is announced.
  enet_socket_get_address(host->socket, &bound);
  std::printf("READY %u\n", static_cast<unsigned>(bound.port));
  // The parent process waits for this line, so it must not stay in a stdio buffer.
  std::fflush(stdout);
  std::atomic<bool> stop{false};
  TickRecorder ticks;
  std::thread loop([&] {
    ENetEvent e;
    std::vector<uint8_t> bodies;
    uint64_t count = 0;
    uint32_t frame = 0;
    auto next = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTickMs);
    while (!stop.load()) {
      // Waits at most 1 ms for an event, so a quiet host still gets back to the tick check and the
      // stop flag.
      while (enet_host_service(host, &e, 1) > 0) {
        if (e.type != ENET_EVENT_TYPE_RECEIVE) continue;
        if (e.channelID == kEnetOperationChannel) {
          bodies.insert(bodies.end(), e.packet->data, e.packet->data + e.packet->dataLength);
          // One packet is one operation, so count must grow in step with bodies; both go into the
          // same batch and are cleared together.
          ++count;
        } else {
          ENetPacket* p = enet_packet_create(e.packet->data, e.packet->dataLength, ENET_PACKET_FLAG_RELIABLE);
          enet_peer_send(e.peer, kEnetEchoChannel, p);
        }
        // A received packet belongs to the receiver. The echo above sent its own copy, so this one
        // can be released on either path.
        enet_packet_destroy(e.packet);
        // Under steady traffic the inner loop might never run dry; leaving it once the tick is due
        // keeps the batches on time.
        if (std::chrono::steady_clock::now() >= next) break;
      }
      const auto now = std::chrono::steady_clock::now();
      if (now < next) continue;
      next += std::chrono::milliseconds(kTickMs);
      // A small delay is caught up, a long one is dropped. With a 33 ms period and a tick due at
      // 100, running at 140 sets next to 133, so another tick follows at once; running at 170
      // would leave next 37 ms behind, so it restarts at 203.
      if (now - next > std::chrono::milliseconds(kTickMs)) next = now + std::chrono::milliseconds(kTickMs);
      if (count != 0) {
        // The frame number advances only when a batch is sent, so clients see 1, 2, 3 without
        // holes even when empty ticks lie between.
        const auto payload = BatchPayload(++frame, count, bodies);
        enet_host_broadcast(host, kEnetOperationChannel,
                            enet_packet_create(payload.data(), payload.size(), ENET_PACKET_FLAG_RELIABLE));
        // Sends the queued batch now instead of at the next service call, which also puts the
        // sending inside the measured tick time.
        enet_host_flush(host);
        bodies.clear();
        count = 0;
      }
      ticks.Add(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - now).count());
    }
  });
  waitEnd([&](bool reset) {
    if (reset) {
      ticks.Reset();
      return std::string();
    }
    return ticks.Line(ticks.TicksLastSecond(), " drops=0");
  });
  stop.store(true);
  // The loop thread uses host, so it must have ended before the host is destroyed.
  loop.join();
  enet_host_destroy(host);
  enet_deinitialize();
  return 0;
}

// Figures of one echo run: sent equals answered plus wrong plus the replies still missing at the
// end, and rttUs has one sample per correct reply.
struct EnetStats {
  int connected = 0;
  int64_t sent = 0, answered = 0, wrong = 0;
  std::vector<double> rttUs;
};

// Connects `count` peers (at most 4095) and echoes for `seconds`; then waits
// up to 10 s for the replies still owed.
inline EnetStats DriveEnet(uint16_t port, int count, int seconds, int payload) {
  using Clock = std::chrono::steady_clock;
  EnetStats st;
  enet_initialize();
  ENetHost* client = enet_host_create(nullptr, static_cast<size_t>(count), 1, 0, 0);
  ENetAddress to{};
  enet_address_set_host(&to, "127.0.0.1");
  to.port = port;
  struct Slot {
    ENetPeer* peer = nullptr;
    uint64_t seq = 0;
    bool inFlight = false;
    Clock::time_point at;
  };
  // Sized once and never grown, because each peer's data pointer holds the address of its slot.
  std::vector<Slot> slots(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    slots[i].peer = enet_host_connect(client, &to, 1, 0);
    if (slots[i].peer) slots[i].peer->data = &slots[i];
  }
  // Stamps the next sequence number into the first 8 bytes, low byte first (258 gives 2, 1, 0,
  // ...), so payload must be at least 8. The remaining bytes are a fixed pattern.
  auto send = [&](Slot& s) {
    std::vector<uint8_t> b(static_cast<size_t>(payload));
    ++s.seq;
    for (int k = 0; k < 8; ++k) b[k] = static_cast<uint8_t>(s.seq >> (8 * k));
    for (size_t k = 8; k < b.size(); ++k) b[k] = static_cast<uint8_t>(k);
    enet_peer_send(s.peer, 0, enet_packet_create(b.data(), b.size(), ENET_PACKET_FLAG_RELIABLE));
    s.inFlight = true;
    s.at = Clock::now();
    ++st.sent;
  };
  bool echoing = false;
  auto service = [&](int ms) {
    ENetEvent e;
    while (enet_host_service(client, &e, static_cast<enet_uint32>(ms)) > 0) {
      // Only the first call may wait; the events already queued are then taken without blocking.
      ms = 0;
      Slot* s = e.peer ? static_cast<Slot*>(e.peer->data) : nullptr;
      if (e.type == ENET_EVENT_TYPE_CONNECT) ++st.connected;
      if (e.type == ENET_EVENT_TYPE_RECEIVE && s) {
        bool match = e.packet->dataLength == static_cast<size_t>(payload);
        // The length test comes first, so a reply of another size is counted as wrong without its
        // bytes being read.
        for (int k = 0; match && k < 8; ++k) match = e.packet->data[k] == static_cast<uint8_t>(s->seq >> (8 * k));
        enet_packet_destroy(e.packet);
        s->inFlight = false;
        if (match) {
          ++st.answered;
          st.rttUs.push_back(std::chrono::duration<double, std::micro>(Clock::now() - s->at).count());
        } else {
          ++st.wrong;
        }
        // Closes the loop: the reply just handled, right or wrong, triggers the peer's next
        // message, so one message at most is in flight per peer.
        if (echoing) send(*s);
      }
    }
  };
  const auto connectUntil = Clock::now() + std::chrono::seconds(30);
  while (st.connected < count && Clock::now() < connectUntil) service(1);
  echoing = true;
  // Primes each connected peer with one message; replies keep it going from there. A peer that
  // connects later is counted as connected but sends nothing.
  for (auto& s : slots)
    if (s.peer && s.peer->state == ENET_PEER_STATE_CONNECTED) send(s);
  const auto until = Clock::now() + std::chrono::seconds(seconds);
  while (Clock::now() < until) service(1);
  // Cleared before the drain, so late replies are still counted but start no new messages.
  echoing = false;
  const auto drain = Clock::now() + std::chrono::seconds(10);
  auto owed = [&] {
    for (auto& s : slots)
      if (s.inFlight) return true;
    return false;
  };
  while (owed() && Clock::now() < drain) service(1);
  // A reset drops the peer locally without notifying the other side, so closing needs no further
  // exchange.
  for (auto& s : slots)
    if (s.peer) enet_peer_reset(s.peer);
  enet_host_destroy(client);
  enet_deinitialize();
  return st;
}

// The fan-out on ENet: `clients` peers over `threads` client hosts (each at
// most 4095 peers, one thread each); each peer sends one operation per
// period, counts the batches as the TCP driver does; peer 0 decodes them.
inline Net::Testing::FanoutStats DriveEnetFanout(uint16_t port, const Net::Testing::FanoutOptions& o,
                                                 const std::function<void(const Net::Testing::FanoutLive&)>& onSecond) {
  using Clock = std::chrono::steady_clock;
  using namespace Net::Testing;
  enet_initialize();
  // Clamped so that no thread is left without a client: 3 clients with 8 threads asked for run on
  // 3.
  const int clients = o.clients, threads = std::max(1, std::min(o.threads, clients));
  const FanoutOperation op;
  FanoutLive live;
  BatchCheck check(clients);
  ENetAddress to{};
  enet_address_set_host(&to, "127.0.0.1");
  to.port = port;
  struct Peer {
    ENetPeer* peer = nullptr;
    uint32_t client = 0, seq = 0;
    bool connected = false;
    Clock::time_point next;
    BatchTally tally;
  };
  std::vector<std::vector<Peer>> share(static_cast<size_t>(threads));
  for (int i = 0; i < clients; ++i) {
    Peer p;
    p.client = static_cast<uint32_t>(i);
    // Deals clients out in turn: 10 clients on 4 threads give shares of 3, 3, 2 and 2. The shares
    // must be complete before the threads start, since ENet peers will point at their elements.
    share[static_cast<size_t>(i % threads)].push_back(std::move(p));
  }
  const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / o.hz));
  std::atomic<int64_t> startNs{0}, sentTotal{0}, expected{0}, connected{0};
  std::atomic<int> finished{0};
  // The completion step runs once, after the last thread arrives and before any is released, so
  // all threads read the same start, set 20 ms ahead.
  std::barrier joined(threads, [&]() noexcept {
    startNs.store((Clock::now() + std::chrono::milliseconds(20)).time_since_epoch().count());
  });
  // Each thread adds its sends to sentTotal before arriving here, so expected is the full total
  // when the drain begins.
  std::barrier stopped(threads, [&]() noexcept { expected.store(sentTotal.load()); });
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t) {
    pool.emplace_back([&, t] {
      auto& peers = share[static_cast<size_t>(t)];
      ENetHost* host = enet_host_create(nullptr, peers.size(), 2, 0, 0);
      for (auto& p : peers) {
        p.peer = host ? enet_host_connect(host, &to, 2, 0) : nullptr;
        if (p.peer) p.peer->data = &p;
      }
      const auto body = op.Body();
      std::vector<uint8_t> packet(body.begin(), body.end());
      // op.stampAt counts from the start of op.list, but the packet holds only the operation. The
      // list bytes in front of it are subtracted: a 40-byte list with a 36-byte operation and
      // stampAt 10 gives 6.
      const size_t stampAt = op.stampAt - (op.list.size() - op.operationSize);
      int64_t sent = 0;
      auto service = [&](int ms) {
        ENetEvent e;
        while (host && enet_host_service(host, &e, static_cast<enet_uint32>(ms)) > 0) {
          ms = 0;
          Peer* p = e.peer ? static_cast<Peer*>(e.peer->data) : nullptr;
          if (!p) continue;
          if (e.type == ENET_EVENT_TYPE_CONNECT) {
            p->connected = true;
            connected.fetch_add(1);
          } else if (e.type == ENET_EVENT_TYPE_DISCONNECT) {
            p->connected = false;
          } else if (e.type == ENET_EVENT_TYPE_RECEIVE && e.channelID != kEnetOperationChannel) {
            enet_packet_destroy(e.packet);
          } else if (e.type == ENET_EVENT_TYPE_RECEIVE) {
            // The tally is cumulative, so the difference across Add is what this packet
            // contributed to the shared live count.
            const int64_t before = p->tally.operations;
            p->tally.Add(e.packet->data, e.packet->dataLength);
            live.operations.fetch_add(p->tally.operations - before, std::memory_order_relaxed);
            live.bytesIn.fetch_add(static_cast<int64_t>(e.packet->dataLength), std::memory_order_relaxed);
            // Client 0 is always dealt to thread 0, so a single thread calls Decode.
            if (p->client == 0) check.Decode(e.packet->data, e.packet->dataLength, FanoutOperation::NowUs());
            enet_packet_destroy(e.packet);
          }
        }
      };
      const auto connectUntil = Clock::now() + o.rampDeadline;
      auto all = [&] {
        for (auto& p : peers)
          if (!p.connected) return false;
        return true;
      };
      while (!all() && Clock::now() < connectUntil) service(1);
      // The barrier expects every thread, so one whose peers did not all connect by the deadline
      // still arrives here and goes on with those it has.
      joined.arrive_and_wait();
      const Clock::time_point start{Clock::duration(startNs.load())};
      const auto until = start + o.duration;
      // Spreads first sends over one period to avoid a burst: of 1000 clients at 30 Hz, client 500
      // starts about 16.7 ms after client 0.
      for (auto& p : peers) p.next = start + period * p.client / std::max(clients, 1);
      while (Clock::now() < until) {
        service(1);
        const auto now = Clock::now();
        for (auto& p : peers) {
          if (!p.connected || now < p.next || now >= until) continue;
          // Keeps the cadence after a small delay but skips missed sends after a long one. With a
          // period of 33 ms and a send due at 100, sending at 110 sets 133, and sending at 150
          // sets 183.
          p.next = now - p.next > period ? now + period : p.next + period;
          // The one packet buffer is restamped for every send; enet_packet_create copies it, so
          // queued packets keep their own stamps.
          FanoutOperation::Stamp(packet.data() + stampAt, p.client, ++p.seq, FanoutOperation::NowUs());
          enet_peer_send(p.peer, kEnetOperationChannel,
                         enet_packet_create(packet.data(), packet.size(), ENET_PACKET_FLAG_RELIABLE));
          ++sent;
          live.sent.fetch_add(1, std::memory_order_relaxed);
        }
        enet_host_flush(host);
      }
      sentTotal.fetch_add(sent);
      stopped.arrive_and_wait();
      const auto drainUntil = Clock::now() + o.drain;
      auto owed = [&] {
        // Every operation comes back to every peer, its sender included, so each connected peer is
        // owed the total of all threads: 4 peers sending 10 each means 40 apiece. Disconnected
        // peers are not waited for.
        for (auto& p : peers)
          if (p.connected && p.tally.operations < expected.load()) return true;
        return false;
      };
      while (owed() && Clock::now() < drainUntil) service(1);
      for (auto& p : peers)
        if (p.peer) enet_peer_reset(p.peer);
      if (host) enet_host_destroy(host);
      finished.fetch_add(1);
    });
  }
  WatchSeconds(finished, threads, startNs, live, onSecond);
  // The tallies are plain fields written by the pool threads; joining first makes it sound to read
  // them below without locks.
  for (auto& th : pool) th.join();
  enet_deinitialize();
  FanoutStats st;
  st.operationSize = op.operationSize;
  st.sendSeconds = std::chrono::duration<double>(o.duration).count();
  // Counts connect events, so a peer that dropped out later is still included.
  st.loggedIn = connected.load();
  st.sent = sentTotal.load();
  std::vector<const BatchTally*> tallies;
  for (auto& peers : share)
    for (auto& p : peers) tallies.push_back(&p.tally);
  st.bytesIn = live.bytesIn.load();
  Conclude(st, tallies, check);
  return st;
}

}  // namespace Net::Bench
