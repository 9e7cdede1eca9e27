#pragma once
// The ENet peer of the load test: an ENet host on 127.0.0.1 that echoes every
// packet back on the reliable channel, and the driver's ENet client side
// (many peers on one client host, one echo in flight per peer, sequence
// numbers checked). One ENet host holds at most 4095 peers. Benchmarks only.

#include <enet/enet.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

namespace Net::Bench {

inline int RunEnetPeer(void (*waitEnd)()) {
  if (enet_initialize() != 0) return 3;
  ENetAddress address{};
  enet_address_set_host(&address, "127.0.0.1");
  address.port = 0;
  ENetHost* host = enet_host_create(&address, 4095, 1, 0, 0);
  if (!host) return 3;
  ENetAddress bound{};
  enet_socket_get_address(host->socket, &bound);
  std::printf("READY %u\n", static_cast<unsigned>(bound.port));
  std::fflush(stdout);
  std::atomic<bool> stop{false};
  std::thread loop([&] {
    ENetEvent e;
    while (!stop.load()) {
      while (enet_host_service(host, &e, 1) > 0) {
        if (e.type == ENET_EVENT_TYPE_RECEIVE) {
          ENetPacket* p = enet_packet_create(e.packet->data, e.packet->dataLength, ENET_PACKET_FLAG_RELIABLE);
          enet_peer_send(e.peer, 0, p);
          enet_packet_destroy(e.packet);
        }
      }
    }
  });
  waitEnd();
  stop.store(true);
  loop.join();
  enet_host_destroy(host);
  enet_deinitialize();
  return 0;
}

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
  std::vector<Slot> slots(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    slots[i].peer = enet_host_connect(client, &to, 1, 0);
    if (slots[i].peer) slots[i].peer->data = &slots[i];
  }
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
      ms = 0;
      Slot* s = e.peer ? static_cast<Slot*>(e.peer->data) : nullptr;
      if (e.type == ENET_EVENT_TYPE_CONNECT) ++st.connected;
      if (e.type == ENET_EVENT_TYPE_RECEIVE && s) {
        bool match = e.packet->dataLength == static_cast<size_t>(payload);
        for (int k = 0; match && k < 8; ++k) match = e.packet->data[k] == static_cast<uint8_t>(s->seq >> (8 * k));
        enet_packet_destroy(e.packet);
        s->inFlight = false;
        if (match) {
          ++st.answered;
          st.rttUs.push_back(std::chrono::duration<double, std::micro>(Clock::now() - s->at).count());
        } else {
          ++st.wrong;
        }
        if (echoing) send(*s);
      }
    }
  };
  const auto connectUntil = Clock::now() + std::chrono::seconds(30);
  while (st.connected < count && Clock::now() < connectUntil) service(1);
  echoing = true;
  for (auto& s : slots)
    if (s.peer && s.peer->state == ENET_PEER_STATE_CONNECTED) send(s);
  const auto until = Clock::now() + std::chrono::seconds(seconds);
  while (Clock::now() < until) service(1);
  echoing = false;
  const auto drain = Clock::now() + std::chrono::seconds(10);
  auto owed = [&] {
    for (auto& s : slots)
      if (s.inFlight) return true;
    return false;
  };
  while (owed() && Clock::now() < drain) service(1);
  for (auto& s : slots)
    if (s.peer) enet_peer_reset(s.peer);
  enet_host_destroy(client);
  enet_deinitialize();
  return st;
}

}  // namespace Net::Bench
