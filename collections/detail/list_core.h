#pragma once
// Storage shared by FastList, FastListSafe and ListSafe: the slot block, the
// count, growth, retired blocks and the SyncRoot made on first use.
//
// The concurrent form keeps the contract of the locked lists: a read without
// the lock that overlaps a locked change never touches released storage. Its
// Count is atomic (release on write, acquire on read) and a block replaced by
// a locked growth is retired, not freed, until destruction or an exclusive
// operation (Capacity or Items write, TrimExcess). Slots are std::atomic<T>
// with relaxed access when T is a scalar with a lock-free std::atomic; for
// any other T (records included) the lists
// take SyncRoot for their reads (kReadsLock). The plain form pays nothing.

#include <algorithm>
#include <atomic>
#include <compare>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <ranges>
#include <type_traits>
#include <utility>
#include <vector>

#include "collections/throw_helper.h"
#include "platform/core/array.h"

namespace Net::System::detail {

// The largest array the lists grow to.
inline constexpr int32_t kMaxArrayLength = 0x7FEFFFFF;

// 32-bit arithmetic with the peers' wrap.
constexpr int32_t Sub32(int32_t a, int32_t b) noexcept {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
constexpr int32_t Add32(int32_t a, int32_t b) noexcept {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
constexpr bool Above(int32_t index, int32_t limit) noexcept {  // (uint)index > (uint)limit
  return static_cast<uint32_t>(index) > static_cast<uint32_t>(limit);
}

// Scalars only, as the hash containers: a record's std::atomic may be a
// library call (__atomic_load) that the toolchain does not link.
template <class T>
constexpr bool LockFreeSlotsFor() {
  if constexpr (std::is_scalar_v<T>) {
    return std::atomic<T>::is_always_lock_free;
  } else {
    return false;
  }
}
// Whether a locked list of T reads its slots lock-free.
template <class T>
inline constexpr bool kLockFreeSlots = LockFreeSlotsFor<T>();

// The default ordering: <=> where T has it, else <.
template <class T>
int DefaultCompare(const T& a, const T& b) {
  if constexpr (std::three_way_comparable<T>) {
    auto c = a <=> b;
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
  } else {
    return a < b ? -1 : (b < a ? 1 : 0);
  }
}

// The lock object for callers, made on first use with a compare-and-swap.
class SyncRootHolder {
 public:
  SyncRootHolder() = default;
  SyncRootHolder(const SyncRootHolder&) = delete;
  SyncRootHolder& operator=(const SyncRootHolder&) = delete;
  ~SyncRootHolder() { delete root_.load(std::memory_order_acquire); }

  std::recursive_mutex& Get() const {
    std::recursive_mutex* r = root_.load(std::memory_order_acquire);
    if (r != nullptr) return *r;
    auto* fresh = new std::recursive_mutex;
    if (root_.compare_exchange_strong(r, fresh, std::memory_order_acq_rel, std::memory_order_acquire)) {
      return *fresh;
    }
    delete fresh;
    return *r;
  }

 private:
  mutable std::atomic<std::recursive_mutex*> root_{nullptr};
};

// Holds a lock when given one.
class [[nodiscard]] MaybeLock {
 public:
  explicit MaybeLock(std::recursive_mutex* m) : m_(m) {
    if (m_ != nullptr) m_->lock();
  }
  MaybeLock(const MaybeLock&) = delete;
  MaybeLock& operator=(const MaybeLock&) = delete;
  ~MaybeLock() {
    if (m_ != nullptr) m_->unlock();
  }

 private:
  std::recursive_mutex* m_;
};

// The slot block: its length is the list's Capacity.
template <class Slot>
struct SlotBlock {
  explicit SlotBlock(int32_t n)
      : length(n), slots(n > 0 ? std::make_unique<Slot[]>(static_cast<size_t>(n)) : nullptr) {}
  int32_t length;
  std::unique_ptr<Slot[]> slots;
};

// A read view over a whole block (the list's Items). It does not own the
// block. In a locked list it stays readable while the list lives, until an
// exclusive operation (Capacity or Items write, TrimExcess); a plain list
// frees a block as soon as it replaces it, so its view lasts until the next
// growth.
template <class T, class Slot>
class ItemsView {
 public:
  ItemsView() = default;
  explicit ItemsView(const SlotBlock<Slot>* block) : block_(block) {}

  int32_t Length() const noexcept { return block_ == nullptr ? 0 : block_->length; }
  // A bounds-checked read; IndexOutOfRangeError outside the block.
  T operator[](int64_t index) const {
    if (index < 0 || index >= Length()) Net::detail::ThrowArrayIndex();
    if constexpr (std::is_same_v<Slot, T>) {
      return block_->slots[static_cast<size_t>(index)];
    } else {
      return block_->slots[static_cast<size_t>(index)].load(std::memory_order_relaxed);
    }
  }

 private:
  const SlotBlock<Slot>* block_ = nullptr;
};

template <class T, bool kConcurrent>
class ListCore {
 public:
  static constexpr bool kAtomicSlots = kConcurrent && kLockFreeSlots<T>;
  // Reads of a locked list of this T take SyncRoot.
  static constexpr bool kReadsLock = kConcurrent && !kAtomicSlots;
  using Slot = std::conditional_t<kAtomicSlots, std::atomic<T>, T>;
  using Block = SlotBlock<Slot>;
  using Items = ItemsView<T, Slot>;

  ListCore() = default;
  ListCore(const ListCore&) = delete;
  ListCore& operator=(const ListCore&) = delete;
  // Exclusive: the source is left empty; SyncRoot is not carried over.
  ListCore(ListCore&& o) noexcept : block_(o.CurrentBlock()), size_(o.Count()), retired_(std::move(o.retired_)) {
    o.block_ = &EmptyBlock();
    o.SetCount(0);
    o.retired_.clear();
  }
  ~ListCore() {
    Free(CurrentBlock());
    for (Block* b : retired_) delete b;
  }

  std::recursive_mutex& SyncRoot() const { return root_.Get(); }
  std::recursive_mutex* RootIf(bool take) const { return take ? &root_.Get() : nullptr; }

  int32_t Count() const noexcept {
    if constexpr (kConcurrent) {
      return size_.load(std::memory_order_acquire);
    } else {
      return size_;
    }
  }
  void SetCount(int32_t n) noexcept {
    if constexpr (kConcurrent) {
      size_.store(n, std::memory_order_release);
    } else {
      size_ = n;
    }
  }
  Block* CurrentBlock() const noexcept {
    if constexpr (kConcurrent) {
      return block_.load(std::memory_order_acquire);
    } else {
      return block_;
    }
  }
  int32_t Capacity() const noexcept { return CurrentBlock()->length; }
  Items View() const noexcept { return Items(CurrentBlock()); }

  static T Load(const Slot& s) {
    if constexpr (kAtomicSlots) {
      return s.load(std::memory_order_relaxed);
    } else {
      return s;
    }
  }
  static void Store(Slot& s, T v) {
    if constexpr (kAtomicSlots) {
      s.store(v, std::memory_order_relaxed);
    } else {
      s = std::move(v);
    }
  }

  // Slot access for code that knows the index is inside the block.
  T Get(int32_t i) const { return Load(CurrentBlock()->slots[static_cast<size_t>(i)]); }
  void Put(int32_t i, T v) { Store(CurrentBlock()->slots[static_cast<size_t>(i)], std::move(v)); }

  // A read that may race with locked changes: false when slot i is outside
  // the count or the block seen.
  bool TryGet(int32_t i, T& out) const {
    if (i < 0 || i >= Count()) return false;
    const Block* b = CurrentBlock();
    if (i >= b->length) return false;
    out = Load(b->slots[static_cast<size_t>(i)]);
    return true;
  }

  void Reset(int32_t from, int32_t n) {
    Slot* s = CurrentBlock()->slots.get();
    for (int32_t i = 0; i < n; ++i) Store(s[from + i], T{});
  }
  // Moves n slots from src to dst; the ranges may overlap.
  void Move(int32_t src, int32_t dst, int32_t n) {
    if (n <= 0 || src == dst) return;
    Slot* s = CurrentBlock()->slots.get();
    if constexpr (kAtomicSlots) {
      if (dst < src) {
        for (int32_t i = 0; i < n; ++i) Store(s[dst + i], Load(s[src + i]));
      } else {
        for (int32_t i = n - 1; i >= 0; --i) Store(s[dst + i], Load(s[src + i]));
      }
    } else if (dst < src) {
      std::move(s + src, s + src + n, s + dst);
    } else {
      std::move_backward(s + src, s + src + n, s + dst + n);
    }
  }
  // Copies n slots from src to dst; the ranges do not overlap.
  void Copy(int32_t src, int32_t dst, int32_t n) {
    Slot* s = CurrentBlock()->slots.get();
    for (int32_t i = 0; i < n; ++i) Store(s[dst + i], Load(s[src + i]));
  }

  // Growth for an append or insert needing `min` slots.
  void EnsureCapacity(int32_t min) {
    const int32_t cap = Capacity();
    if (cap >= min) return;
    int64_t n = cap == 0 ? 4 : int64_t{cap} * 2;
    if (n > kMaxArrayLength) n = kMaxArrayLength;
    if (n < min) n = min;
    Replace(static_cast<int32_t>(n), /*exclusive=*/false);
  }

  // A new block of n slots holding the first Count elements. A growth
  // retires the old block in the concurrent form; an exclusive replacement
  // frees it and every retired block.
  void Replace(int32_t n, bool exclusive) {
    Block* old = CurrentBlock();
    Block* fresh = n > 0 ? new Block(n) : &EmptyBlock();
    const int32_t keep = std::min(Count(), n);
    for (int32_t i = 0; i < keep; ++i)
      Store(fresh->slots[static_cast<size_t>(i)], Load(old->slots[static_cast<size_t>(i)]));
    Install(old, fresh, exclusive);
  }

  // Replaces the block with a copy of `a` (the Items write).
  void ReplaceWith(const Net::Array<T>& a) {
    Block* old = CurrentBlock();
    const int32_t n = a.Length();
    Block* fresh = n > 0 ? new Block(n) : &EmptyBlock();
    for (int32_t i = 0; i < n; ++i) Store(fresh->slots[static_cast<size_t>(i)], a[i]);
    Install(old, fresh, /*exclusive=*/true);
  }

  // Test hook: blocks kept for unlocked readers.
  size_t RetiredCount() const noexcept { return retired_.size(); }

 private:
  static Block& EmptyBlock() {
    static Block* empty = new Block(0);  // shared by every empty list of T; never freed
    return *empty;
  }
  static void Free(Block* b) {
    if (b != &EmptyBlock()) delete b;
  }

  void Install(Block* old, Block* fresh, bool exclusive) {
    if constexpr (kConcurrent) {
      block_.store(fresh, std::memory_order_release);
      if (exclusive) {
        Free(old);
        for (Block* b : retired_) delete b;
        retired_.clear();
      } else if (old != &EmptyBlock()) {
        try {
          retired_.push_back(old);
        } catch (...) {
          // Without room to record it the old block is kept alive for good:
          // a reader may still hold it.
        }
      }
    } else {
      block_ = fresh;
      Free(old);
    }
  }

  std::conditional_t<kConcurrent, std::atomic<Block*>, Block*> block_{&EmptyBlock()};
  std::conditional_t<kConcurrent, std::atomic<int32_t>, int32_t> size_{0};
  std::vector<Block*> retired_;
  SyncRootHolder root_;
};

// Adapts an Enumerator (MoveNext/Current) to range-for.
template <class E>
class EnumeratorIterator {
 public:
  using difference_type = std::ptrdiff_t;
  using value_type = std::remove_cvref_t<decltype(std::declval<const E&>().Current())>;

  explicit EnumeratorIterator(E e) : e_(std::move(e)) { done_ = !e_.MoveNext(); }
  decltype(auto) operator*() const { return e_.Current(); }
  EnumeratorIterator& operator++() {
    done_ = !e_.MoveNext();
    return *this;
  }
  void operator++(int) { ++*this; }
  bool operator==(std::default_sentinel_t) const noexcept { return done_; }

 private:
  E e_;
  bool done_ = false;
};

// The sources that AddRange, InsertRange and the collection constructors take
// besides Net::Array and the list's own type.
template <class R, class T>
concept SourceRange =
    std::ranges::input_range<const R> && std::convertible_to<std::ranges::range_reference_t<const R>, T>;

// Copies a source into a temporary array; a source that reports no count
// is refused here (the caller walks it instead).
template <class T, class R>
std::vector<T> CopySource(const R& r) {
  std::vector<T> out;
  if constexpr (std::ranges::sized_range<const R>) out.reserve(std::ranges::size(r));
  for (auto&& v : r) out.push_back(static_cast<T>(v));
  return out;
}

}  // namespace Net::System::detail
