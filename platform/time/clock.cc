/*
 * Backs the clock interfaces with the system's monotonic and real-time clocks, and answers offset
 * queries for the manual wall clock. The real clocks are created on first use and never destroyed,
 * so code running late in process exit can still read them. The manual clock keeps its offset
 * changes sorted under a lock, and insertion and lookup rely on the same order.
 */
#include "platform/time/clock.h"

#include <time.h>

#include <algorithm>
#include <chrono>

namespace Net {

namespace {

class SteadyTickClock final : public TickClock {
 public:
  uint32_t NowMs() const override {
    auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch());
    // Keeps the low 32 bits, so the value wraps about every 49.7 days.
    return static_cast<uint32_t>(static_cast<uint64_t>(ms.count()));
  }
};

class SystemWallClock final : public WallClock {
 public:
  int64_t UtcNowTicks() const override {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return kUnixEpochTicks + static_cast<int64_t>(ts.tv_sec) * kTicksPerSecond + ts.tv_nsec / 100;
  }

  int64_t UtcOffsetTicks(int64_t utc_ticks) const override {
    // Floor division, so instants before 1970 fall in the right second.
    int64_t rel = utc_ticks - kUnixEpochTicks;
    int64_t secs = rel / kTicksPerSecond;
    // Division truncates toward zero: rel = -1 gives second 0, which this corrects to -1. An exact
    // -10,000,000 has no remainder and stays at -1.
    if (rel % kTicksPerSecond < 0) --secs;
    time_t t = static_cast<time_t>(secs);
    tm local{};
    if (localtime_r(&t, &local) == nullptr) return 0;
    return static_cast<int64_t>(local.tm_gmtoff) * kTicksPerSecond;
  }
};

}  // namespace

TickClock& RealTickClock() {
  static auto* clock = new SteadyTickClock();
  return *clock;
}

WallClock& RealWallClock() {
  static auto* clock = new SystemWallClock();
  return *clock;
}

int64_t ManualWallClock::UtcOffsetTicks(int64_t utc_ticks) const {
  std::lock_guard<std::mutex> g(lock_);
  // Finds the first change after the instant; the one before it is in effect. A change that starts
  // exactly at the instant already counts.
  auto it = std::upper_bound(changes_.begin(), changes_.end(), utc_ticks,
                             [](int64_t t, const Change& c) { return t < c.from; });
  if (it == changes_.begin()) return base_offset_;
  return std::prev(it)->offset;
}

void ManualWallClock::SetOffset(int64_t offset_ticks) {
  std::lock_guard<std::mutex> g(lock_);
  base_offset_ = offset_ticks;
  changes_.clear();
}

void ManualWallClock::AddOffsetChange(int64_t from_utc_ticks, int64_t offset_ticks) {
  std::lock_guard<std::mutex> g(lock_);
  // Inserts after any change with the same start, so the one added last wins in the lookup.
  auto it = std::upper_bound(changes_.begin(), changes_.end(), from_utc_ticks,
                             [](int64_t t, const Change& c) { return t < c.from; });
  changes_.insert(it, Change{from_utc_ticks, offset_ticks});
}

}  // namespace Net
