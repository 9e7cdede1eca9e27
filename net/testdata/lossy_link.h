#pragma once
// Test support: a simulated lossy datagram link between two ends, in
// process. Direction 0 carries end A's datagrams to B, direction 1 B's to A.
// Per datagram, from one seeded generator: loss, duplication, reordering
// (an extra delay of up to one RTT), and a one-way delay of half an RTT
// drawn from [rttMin, rttMax] plus up to `jitter` ms. An optional rate cap
// (bytes per second each way) queues datagrams behind each other.
//
// The link runs on the clock it is given: a ManualTickClock in tests (the
// driver advances it to NextDelivery()), the real tick in benchmarks (a
// relay polls TakeDue()). It counts datagrams and bytes each way. Any
// thread; one small lock.

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <vector>

#include "platform/core/array.h"
#include "platform/time/clock.h"

namespace Net::Testing {

struct LinkOptions {
  double loss = 0;                                // 0 to 1, per datagram
  double duplicate = 0;                           // 0 to 1
  double reorder = 0;                             // 0 to 1
  uint32_t rttMin = 20, rttMax = 20, jitter = 0;  // ms
  int64_t rateCap = 0;                            // bytes per second each way; 0 for none
  uint64_t seed = 1;
};

struct LinkCounters {
  int64_t datagrams = 0, bytes = 0;  // offered to the link
  int64_t lost = 0, duplicated = 0, delivered = 0;
};

class LossyLink {
 public:
  LossyLink(const TickClock& clock, LinkOptions options);

  // Offers one datagram in `direction` (0: A to B, 1: B to A).
  void Send(int direction, Net::Array<uint8_t> datagram);
  // The datagrams whose delivery time has come, in delivery order.
  struct Due {
    int direction;
    Net::Array<uint8_t> datagram;
  };
  std::vector<Due> TakeDue();
  // The earliest pending delivery; none when nothing is in flight.
  std::optional<uint32_t> NextDelivery() const;
  size_t InFlight() const;
  LinkCounters Counters(int direction) const;
  const LinkOptions& Options() const noexcept { return options_; }

 private:
  uint32_t DelayMs();
  void Schedule(int direction, uint32_t at, Net::Array<uint8_t> datagram);

  const TickClock& clock_;
  const LinkOptions options_;
  mutable std::mutex lock_;
  std::mt19937_64 random_;
  // Keyed by (delivery time relative to the link's start, sequence).
  std::multimap<std::pair<uint64_t, uint64_t>, Due> pending_;
  uint64_t sequence_ = 0;
  uint32_t start_;
  uint64_t lastSeen_ = 0;  // widened clock: ms since start
  uint64_t rateFree_[2] = {0, 0};
  LinkCounters counters_[2];

  uint64_t Now();
};

}  // namespace Net::Testing
