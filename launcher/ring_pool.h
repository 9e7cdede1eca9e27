#pragma once
// A fixed-capacity FIFO of owned objects: the idle lists of the toolkit's
// pools. Taking and returning never allocate.

#include <array>
#include <cstddef>
#include <memory>

template <typename T, size_t N>
class RingPool {
 public:
  size_t Count() const noexcept { return count_; }
  bool Full() const noexcept { return count_ == N; }
  // The oldest object, or null when empty.
  std::unique_ptr<T> TakeOldest() noexcept {
    if (count_ == 0) return nullptr;
    std::unique_ptr<T> p = std::move(items_[head_]);
    head_ = (head_ + 1) % N;
    --count_;
    return p;
  }
  // Keeps `p` when there is room; otherwise `p` is dropped. Returns whether kept.
  bool Put(std::unique_ptr<T> p) noexcept {
    if (count_ == N) return false;
    items_[(head_ + count_) % N] = std::move(p);
    ++count_;
    return true;
  }
  void Clear() noexcept {
    while (count_) TakeOldest();
  }

 private:
  std::array<std::unique_ptr<T>, N> items_{};
  size_t head_ = 0;
  size_t count_ = 0;
};
