/*
 * Decides each datagram's fate when it is sent and keeps the survivors in a map ordered by due
 * time. Nothing moves by itself: datagrams leave when a caller runs TakeDue after the clock has
 * reached their time. The public calls that touch changing state take the lock, while Now, DelayMs
 * and Schedule rely on the caller holding it.
 */
#include "net/testdata/lossy_link.h"

#include <algorithm>

namespace Net::Testing {

LossyLink::LossyLink(const TickClock& clock, LinkOptions options)
    : clock_(clock), options_(options), random_(options.seed), start_(clock.NowMs()) {}

uint64_t LossyLink::Now() {
  // The tick wraps; the link keeps a widened, monotonic copy.
  const uint32_t since = clock_.NowMs() - start_;
  const uint32_t last = static_cast<uint32_t>(lastSeen_);
  // Adds the unsigned distance since the last call, so a wrap is harmless: from 4294967295 to 5
  // adds 6. Calls must come less than 2^32 ms apart, or a whole turn goes unnoticed.
  lastSeen_ += static_cast<uint32_t>(since - last);
  return lastSeen_;
}

uint32_t LossyLink::DelayMs() {
  std::uniform_int_distribution<uint32_t> rtt(options_.rttMin, std::max(options_.rttMin, options_.rttMax));
  uint32_t delay = rtt(random_) / 2;
  if (options_.jitter > 0) delay += std::uniform_int_distribution<uint32_t>(0, options_.jitter)(random_);
  return delay;
}

void LossyLink::Schedule(int direction, uint32_t delay, Net::Array<uint8_t> datagram) {
  const uint64_t now = Now();
  uint64_t at = now + delay;
  if (options_.rateCap > 0) {
    // Serialisation at the cap: each datagram leaves after the one before.
    const uint64_t begin = std::max(now, rateFree_[direction]);
    // Cost is in milliseconds: 1500 bytes at 100000 bytes per second take 15, so a second such
    // datagram sent at the same moment begins at 15 and ends at 30.
    const uint64_t cost = static_cast<uint64_t>(datagram.Length()) * 1000 / static_cast<uint64_t>(options_.rateCap);
    rateFree_[direction] = begin + cost;
    at = begin + cost + delay;
  }
  // The sequence number keeps datagrams with equal due times in the order they were scheduled.
  pending_.emplace(std::make_pair(at, sequence_++), Due{direction, std::move(datagram)});
}

void LossyLink::Send(int direction, Net::Array<uint8_t> datagram) {
  std::lock_guard<std::mutex> g(lock_);
  const int d = direction == 0 ? 0 : 1;
  LinkCounters& c = counters_[d];
  ++c.datagrams;
  c.bytes += datagram.IsNull() ? 0 : datagram.Length();
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  // Draws lie in [0, 1), so a probability of 0 never fires and 1 always does.
  const double lose = unit(random_), dup = unit(random_), reorder = unit(random_);
  if (lose < options_.loss) {
    ++c.lost;
    return;
  }
  // With an RTT of 20 and no jitter this adds 21 to the usual 10, enough to fall behind a datagram
  // sent 20 ms later.
  const uint32_t extra = reorder < options_.reorder ? DelayMs() * 2 + 1 : 0;
  if (dup < options_.duplicate) {
    ++c.duplicated;
    // The copy draws its own delay and may arrive first. Both count as delivered, so that total
    // can exceed the datagrams offered.
    Schedule(d, DelayMs() + extra, datagram);
  }
  Schedule(d, DelayMs() + extra, std::move(datagram));
}

std::vector<LossyLink::Due> LossyLink::TakeDue() {
  std::lock_guard<std::mutex> g(lock_);
  std::vector<Due> out;
  const uint64_t now = Now();
  while (!pending_.empty() && pending_.begin()->first.first <= now) {
    out.push_back(std::move(pending_.begin()->second));
    pending_.erase(pending_.begin());
    ++counters_[out.back().direction].delivered;
  }
  return out;
}

std::optional<uint32_t> LossyLink::NextDelivery() const {
  std::lock_guard<std::mutex> g(lock_);
  if (pending_.empty()) return std::nullopt;
  return start_ + static_cast<uint32_t>(pending_.begin()->first.first);
}

size_t LossyLink::InFlight() const {
  std::lock_guard<std::mutex> g(lock_);
  return pending_.size();
}

LinkCounters LossyLink::Counters(int direction) const {
  std::lock_guard<std::mutex> g(lock_);
  return counters_[direction == 0 ? 0 : 1];
}

}  // namespace Net::Testing
