#pragma once
// SpinWait: the backing-off wait. The first steps spin on the processor with
// its pause hint, each twice as long as the one before; later steps yield
// the thread.

#include <atomic>
#include <cstdint>
#include <thread>
#include <utility>

namespace Net {

// One processor pause hint: lets the other hardware thread of the core run
// and saves power while spinning.
inline void CpuRelax() noexcept {
#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
  __builtin_ia32_pause();
#elif defined(__aarch64__) && (defined(__GNUC__) || defined(__clang__))
  asm volatile("yield" ::: "memory");
#else
  std::atomic_signal_fence(std::memory_order_seq_cst);
#endif
}

class SpinWait {
 public:
  // Steps before this one spin; from this one on, each step yields.
  static constexpr int kYieldThreshold = 10;

  // Steps taken since construction or Reset.
  int Count() const noexcept { return count_; }
  // True when the next SpinOnce yields the thread instead of spinning.
  bool NextSpinWillYield() const noexcept { return count_ >= kYieldThreshold; }

  // One step: 2^Count pause hints during the first kYieldThreshold steps,
  // then a yield of the thread.
  void SpinOnce() noexcept {
    if (count_ >= kYieldThreshold) {
      std::this_thread::yield();
    } else {
      for (uint32_t i = 0, n = 1u << count_; i < n; ++i) CpuRelax();
    }
    if (count_ < INT32_MAX) ++count_;
  }

  void Reset() noexcept { count_ = 0; }

  // Spins with a fresh counter until `condition()` is true.
  template <typename Condition>
  static void SpinUntil(Condition&& condition) {
    SpinWait wait;
    while (!condition()) wait.SpinOnce();
  }

 private:
  int count_ = 0;
};

}  // namespace Net
