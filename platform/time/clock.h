#pragma once
// Injectable clocks. The millisecond tick is a wrapping uint32_t from a
// monotonic source; the wall clock gives UTC time and the UTC offset in
// effect at an instant, so time-zone rules live nowhere else. Code that needs
// a clock takes one, defaulting to the real process-wide instance; tests pass
// a manual clock and drive it.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

namespace Net {

// Milliseconds from a monotonic source, wrapping at 2^32.
class TickClock {
 public:
  virtual ~TickClock() = default;
  virtual uint32_t NowMs() const = 0;
};

// The process-wide monotonic tick.
TickClock& RealTickClock();

// A tick that only moves when a test sets or advances it.
class ManualTickClock final : public TickClock {
 public:
  explicit ManualTickClock(uint32_t start = 0) noexcept : now_(start) {}
  uint32_t NowMs() const override { return now_.load(std::memory_order_acquire); }
  void Set(uint32_t ms) noexcept { now_.store(ms, std::memory_order_release); }
  // Wraps at 2^32 like the real tick.
  void Advance(uint32_t ms) noexcept { now_.fetch_add(ms, std::memory_order_acq_rel); }

 private:
  std::atomic<uint32_t> now_;
};

// Deadlines on the tick compare by the signed 32-bit difference now - deadline,
// computed in unsigned arithmetic and then narrowed, so they keep their length
// across the wrap.
constexpr int32_t TickDifference(uint32_t now, uint32_t deadline) noexcept {
  return static_cast<int32_t>(now - deadline);
}
constexpr uint32_t DeadlineAfter(uint32_t now, uint32_t timeout_ms) noexcept { return now + timeout_ms; }
// Reached: now is at or after the deadline.
constexpr bool DeadlineReached(uint32_t now, uint32_t deadline) noexcept { return TickDifference(now, deadline) >= 0; }
// Passed: now is after the deadline.
constexpr bool DeadlinePassed(uint32_t now, uint32_t deadline) noexcept { return TickDifference(now, deadline) > 0; }

// 100 ns ticks in one second, and the ticks of 1970-01-01 00:00 counted from
// 0001-01-01 00:00.
inline constexpr int64_t kTicksPerSecond = 10'000'000;
inline constexpr int64_t kUnixEpochTicks = 621'355'968'000'000'000;

// System time and the local UTC offset. Times are 100 ns ticks since
// 0001-01-01 00:00 UTC.
class WallClock {
 public:
  virtual ~WallClock() = default;
  virtual int64_t UtcNowTicks() const = 0;
  // The offset of local time from UTC, in ticks, in effect at the UTC instant.
  virtual int64_t UtcOffsetTicks(int64_t utc_ticks) const = 0;
};

// The system clock and time zone (localtime_r, so TZ and tzset() apply).
WallClock& RealWallClock();

// A wall clock whose time and time-zone rule a test sets. The rule is a base
// offset and a list of changes, each giving the offset from a UTC instant on.
class ManualWallClock final : public WallClock {
 public:
  explicit ManualWallClock(int64_t utc_ticks = kUnixEpochTicks, int64_t offset_ticks = 0) noexcept
      : now_(utc_ticks), base_offset_(offset_ticks) {}

  int64_t UtcNowTicks() const override { return now_.load(std::memory_order_acquire); }
  int64_t UtcOffsetTicks(int64_t utc_ticks) const override;

  void Set(int64_t utc_ticks) noexcept { now_.store(utc_ticks, std::memory_order_release); }
  void Advance(int64_t ticks) noexcept { now_.fetch_add(ticks, std::memory_order_acq_rel); }
  // A fixed offset; clears the changes.
  void SetOffset(int64_t offset_ticks);
  // From the UTC instant `from_utc_ticks` on, the offset is `offset_ticks`.
  void AddOffsetChange(int64_t from_utc_ticks, int64_t offset_ticks);

 private:
  struct Change {
    int64_t from;
    int64_t offset;
  };
  std::atomic<int64_t> now_;
  mutable std::mutex lock_;
  int64_t base_offset_;
  std::vector<Change> changes_;  // sorted by `from`
};

}  // namespace Net
