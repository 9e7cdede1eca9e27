#pragma once
// QueueSafe<T>: the lock-free first-in, first-out queue for handing work
// between threads. A chain of 32-slot blocks: appenders reserve a slot with
// one atomic increment of the tail block's m_high, removers win one with a
// compare-and-exchange of the head block's m_low. Items leave in the order
// their slots were reserved. Snapshots (ToArray, CopyTo, enumerators,
// TryPeek) raise m_numSnapshotTakers; while it is above 0 a removal leaves
// its item in the slot for them.
//
// T must be default-constructible, copyable, and nothrow move-constructible
// and move-assignable: Enqueue takes its item by value, so any copy happens
// before a slot is reserved, and fills the slot by a noexcept move.
//
// Blocks the head has passed are freed only once nothing can reach them
// (detail/epoch_reclaimer.h): short operations run inside an epoch guard;
// snapshots are covered by m_numSnapshotTakers. The head never passes the
// tail, so a block leaves both before it is retired.

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <type_traits>
#include <utility>
#include <vector>

#include "collections/detail/epoch_reclaimer.h"
#include "collections/detail/list_core.h"
#include "collections/throw_helper.h"
#include "platform/core/array.h"
#include "platform/core/errors.h"
#include "platform/threading/spin_wait.h"

namespace Net::System {

template <class T>
class QueueSafe {
 private:
  static_assert(std::is_default_constructible_v<T>, "QueueSafe items must be default-constructible");
  static_assert(std::is_copy_constructible_v<T> && std::is_copy_assignable_v<T>, "QueueSafe items must be copyable");
  static_assert(std::is_nothrow_move_constructible_v<T> && std::is_nothrow_move_assignable_v<T>,
                "QueueSafe items must move without throwing");

  static constexpr int32_t SEGMENT_SIZE = 32;
  class Block;
  using Reclaimer = detail::EpochReclaimer<Block>;

 public:
  using value_type = T;

  // Walks a snapshot taken when it is made, oldest first. Lowers the
  // snapshot count exactly once: at its end, or when destroyed or disposed.
  class Enumerator {
   public:
    Enumerator(Enumerator&& o) noexcept
        : q_(std::exchange(o.q_, nullptr)),
          block_(o.block_),
          tail_(o.tail_),
          index_(o.index_),
          tail_high_(o.tail_high_),
          current_(std::move(o.current_)) {}
    Enumerator& operator=(Enumerator&& o) noexcept {
      if (this != &o) {
        Dispose();
        q_ = std::exchange(o.q_, nullptr);
        block_ = o.block_;
        tail_ = o.tail_;
        index_ = o.index_;
        tail_high_ = o.tail_high_;
        current_ = std::move(o.current_);
      }
      return *this;
    }
    Enumerator(const Enumerator&) = delete;
    Enumerator& operator=(const Enumerator&) = delete;
    ~Enumerator() { Dispose(); }

    bool MoveNext() {
      if (q_ == nullptr) return false;
      for (;;) {
        const int32_t last = block_ == tail_ ? tail_high_ : SEGMENT_SIZE - 1;
        if (index_ <= last) break;
        if (block_ == tail_) {
          Dispose();
          return false;
        }
        block_ = block_->m_next.load();
        index_ = 0;
      }
      const int32_t i = index_++;
      SpinWait::SpinUntil([&] { return block_->m_state[i].load(); });
      current_ = block_->m_array[i];
      return true;
    }
    // The item yielded last.
    const T& Current() const noexcept { return current_; }
    [[noreturn]] void Reset() { throw NotSupportedError(); }
    void Dispose() noexcept {
      if (q_ != nullptr) std::exchange(q_, nullptr)->EndSnapshot();
    }

   private:
    friend class QueueSafe;
    explicit Enumerator(QueueSafe& q) : q_(&q) {
      q.BeginSnapshot();
      int32_t head_low = 0;
      q.GetHeadTailPositions(block_, tail_, head_low, tail_high_);
      index_ = head_low;
    }

    QueueSafe* q_;
    Block* block_ = nullptr;
    Block* tail_ = nullptr;
    int32_t index_ = 0;
    int32_t tail_high_ = -1;
    T current_{};
  };

  QueueSafe() {
    Block* b = NewBlock(0);
    m_tail.store(b);
    m_head.store(b);
  }
  // The collection's items, in its order. A null array raises
  // ArgumentNullError "collection".
  explicit QueueSafe(const Net::Array<T>& collection) {
    if (collection.IsNull()) ThrowHelper::ThrowArgumentNullException(ExceptionArgument::collection);
    InitializeFromCollection(collection);
  }
  template <detail::SourceRange<T> R>
  explicit QueueSafe(const R& collection) {
    InitializeFromCollection(collection);
  }
  QueueSafe(const QueueSafe&) = delete;
  QueueSafe& operator=(const QueueSafe&) = delete;
  ~QueueSafe() {
    Block* b = m_head.load();
    while (b != nullptr) {
      Block* next = b->m_next.load();
      delete b;
      b = next;
    }
  }

  void Enqueue(T item) {
    typename Reclaimer::Guard g(reclaimer_);
    SpinWait spin;
    for (;;) {
      if (m_tail.load()->TryAppend(item)) return;
      spin.SpinOnce();
    }
  }
  // Removes the oldest item; false and T{} when the queue is empty.
  bool TryDequeue(T& result) {
    bool retired = false;
    bool found = false;
    {
      typename Reclaimer::Guard g(reclaimer_);
      while (!IsEmptyU()) {
        if (m_head.load()->TryRemove(result, retired)) {
          found = true;
          break;
        }
      }
    }
    if (retired) Collect();
    if (!found) result = T{};
    return found;
  }
  // The oldest item without removing it; false and T{} when empty.
  bool TryPeek(T& result) {
    SnapshotScope scope(*this);
    while (!IsEmptyU()) {
      if (m_head.load()->TryPeek(result)) return true;
    }
    result = T{};
    return false;
  }
  // The number of items at one consistent instant.
  int32_t Count() {
    typename Reclaimer::Guard g(reclaimer_);
    Block* head;
    Block* tail;
    int32_t head_low;
    int32_t tail_high;
    GetHeadTailPositions(head, tail, head_low, tail_high);
    if (head == tail) return tail_high - head_low + 1;
    const auto middle = static_cast<uint32_t>(tail->m_index - head->m_index - 1);
    return static_cast<int32_t>(static_cast<uint32_t>(SEGMENT_SIZE - head_low) + SEGMENT_SIZE * middle +
                                static_cast<uint32_t>(tail_high + 1));
  }
  bool IsEmpty() {
    typename Reclaimer::Guard g(reclaimer_);
    return IsEmptyU();
  }
  // A snapshot of the items, oldest first.
  Net::Array<T> ToArray() { return Net::Array<T>::FromVector(ToList()); }
  void CopyTo(const Net::Array<T>& array, int32_t index) {
    if (array.IsNull()) ThrowHelper::ThrowArgumentNullException(ExceptionArgument::array);
    std::vector<T> items = ToList();
    if (index < 0) ThrowHelper::ThrowArgumentOutOfRangeException(ExceptionArgument::index);
    if (array.Length() - index < static_cast<int64_t>(items.size())) {
      ThrowHelper::ThrowArgumentException(ExceptionResource::Arg_ArrayPlusOffTooSmall);
    }
    for (size_t i = 0; i < items.size(); ++i) array[index + static_cast<int64_t>(i)] = items[i];
  }
  Enumerator GetEnumerator() { return Enumerator(*this); }
  detail::EnumeratorIterator<Enumerator> begin() { return detail::EnumeratorIterator<Enumerator>(Enumerator(*this)); }
  std::default_sentinel_t end() const noexcept { return {}; }

  bool TryAdd(T item) {
    Enqueue(std::move(item));
    return true;
  }
  bool TryTake(T& item) { return TryDequeue(item); }

  // Always raises NotSupportedError "ConcurrentCollection_SyncRoot_NotSupported".
  [[noreturn]] std::recursive_mutex& SyncRoot() const {
    throw NotSupportedError("ConcurrentCollection_SyncRoot_NotSupported");
  }
  bool IsSynchronized() const noexcept { return false; }

  // Test hooks: blocks from head to tail, the head block's number, and the
  // blocks allocated and not yet freed.
  int32_t BlockCountForTest() {
    typename Reclaimer::Guard g(reclaimer_);
    int32_t n = 1;
    for (Block* b = m_head.load(); b != m_tail.load(); b = b->m_next.load()) ++n;
    return n;
  }
  int64_t HeadIndexForTest() {
    typename Reclaimer::Guard g(reclaimer_);
    return m_head.load()->m_index;
  }
  int64_t AllocatedBlocksForTest() const noexcept { return allocated_.load(); }
  int64_t RetiredBlocksForTest() const noexcept { return reclaimer_.Held(); }
  int32_t SnapshotTakersForTest() const noexcept { return m_numSnapshotTakers.load(); }

 private:
  class Block {
   public:
    Block(int64_t index, QueueSafe* source) : m_index(index), m_source(source) {}

    int32_t Low() const noexcept { return std::min(m_low.load(), SEGMENT_SIZE); }
    int32_t High() const noexcept { return std::min(m_high.load(), SEGMENT_SIZE - 1); }
    bool IsEmpty() const noexcept { return Low() > High(); }

    // Fills a reserved slot by a noexcept move; false when the block was full.
    bool TryAppend(T& value) noexcept {
      if (m_high.load() >= SEGMENT_SIZE - 1) return false;
      const int32_t slot = m_high.fetch_add(1) + 1;
      if (slot <= SEGMENT_SIZE - 1) {
        m_array[slot] = std::move(value);
        m_state[slot].store(true);
      }
      if (slot == SEGMENT_SIZE - 1) Grow();
      return slot <= SEGMENT_SIZE - 1;
    }

    // `retired` is set when this call moved the head past the block.
    bool TryRemove(T& result, bool& retired) {
      SpinWait spin;
      int32_t low = Low();
      int32_t high = High();
      while (low <= high) {
        int32_t expected = low;
        if (m_low.compare_exchange_strong(expected, low + 1)) {
          SpinWait::SpinUntil([&] { return m_state[low].load(); });
          if (low + 1 >= SEGMENT_SIZE) {
            // Move the head before anything that can throw. The appender
            // that filled the last slot links the next block, then moves the
            // tail to it; the head waits for both, so once the block is
            // retired neither the head nor the tail leads to it.
            SpinWait::SpinUntil([&] { return m_next.load() != nullptr && m_source->m_tail.load() != this; });
            m_source->m_head.store(m_next.load());
            m_source->reclaimer_.Retire(this);
            retired = true;
          }
          if (m_source->m_numSnapshotTakers.load() <= 0) {
            result = std::move(m_array[low]);
            if constexpr (std::is_nothrow_default_constructible_v<T>) m_array[low] = T{};
          } else {
            result = m_array[low];  // a snapshot may still read the slot
          }
          return true;
        }
        spin.SpinOnce();
        low = Low();
        high = High();
      }
      return false;
    }

    bool TryPeek(T& result) {
      const int32_t low = Low();
      if (low > High()) return false;
      SpinWait::SpinUntil([&] { return m_state[low].load(); });
      result = m_array[low];
      return true;
    }

    void AddToList(std::vector<T>& out, int32_t start, int32_t end) const {
      for (int32_t i = start; i <= end; ++i) {
        SpinWait::SpinUntil([&] { return m_state[i].load(); });
        out.push_back(m_array[i]);
      }
    }

    // Links the next block and makes it the tail. Out of memory here would
    // strand the queue, so it ends the process instead.
    void Grow() noexcept {
      Block* next = m_source->NewBlock(m_index + 1);
      m_next.store(next);
      m_source->m_tail.store(next);
    }
    // Single-threaded building: no other thread can see the queue yet.
    void UnsafeAdd(T value) {
      const int32_t slot = m_high.load() + 1;
      m_array[slot] = std::move(value);
      m_state[slot].store(true);
      m_high.store(slot);
    }
    Block* UnsafeGrow() {
      Block* next = m_source->NewBlock(m_index + 1);
      m_next.store(next);
      return next;
    }

    std::array<T, SEGMENT_SIZE> m_array{};
    std::array<std::atomic<bool>, SEGMENT_SIZE> m_state{};
    std::atomic<Block*> m_next{nullptr};
    const int64_t m_index;
    alignas(64) std::atomic<int32_t> m_low{0};
    alignas(64) std::atomic<int32_t> m_high{-1};
    QueueSafe* const m_source;

    // Reclamation bookkeeping.
    Block* reclaim_next = nullptr;
    uint64_t reclaim_epoch = 0;
    bool reclaim_clear = false;

    ~Block() { m_source->allocated_.fetch_sub(1); }
  };
  friend class detail::EpochReclaimer<Block>;

  struct SnapshotScope {
    explicit SnapshotScope(QueueSafe& q) : q_(q) { q_.BeginSnapshot(); }
    SnapshotScope(const SnapshotScope&) = delete;
    SnapshotScope& operator=(const SnapshotScope&) = delete;
    ~SnapshotScope() { q_.EndSnapshot(); }
    QueueSafe& q_;
  };

  Block* NewBlock(int64_t index) {
    Block* b = new Block(index, this);
    allocated_.fetch_add(1);
    return b;
  }

  template <class R>
  void InitializeFromCollection(const R& collection) {
    Block* current = NewBlock(0);
    m_head.store(current);
    int32_t n = 0;
    try {
      for (auto&& v : collection) {
        current->UnsafeAdd(static_cast<T>(v));
        if (++n == SEGMENT_SIZE) {
          current = current->UnsafeGrow();
          n = 0;
        }
      }
    } catch (...) {
      for (Block* b = m_head.load(); b != nullptr;) {
        Block* next = b->m_next.load();
        delete b;
        b = next;
      }
      throw;
    }
    m_tail.store(current);
  }

  void BeginSnapshot() noexcept { m_numSnapshotTakers.fetch_add(1); }
  void EndSnapshot() noexcept {
    if (m_numSnapshotTakers.fetch_sub(1) == 1) Collect();
  }
  void Collect() noexcept {
    reclaimer_.Collect([this] { return m_numSnapshotTakers.load() <= 0; });
  }

  // Caller holds a guard or a snapshot.
  bool IsEmptyU() {
    Block* head = m_head.load();
    if (!head->IsEmpty()) return false;
    if (head->m_next.load() == nullptr) return true;
    SpinWait spin;
    while (head->IsEmpty()) {
      if (head->m_next.load() == nullptr) return true;
      spin.SpinOnce();
      head = m_head.load();
    }
    return false;
  }

  // Caller holds a guard or a snapshot.
  void GetHeadTailPositions(Block*& head, Block*& tail, int32_t& head_low, int32_t& tail_high) {
    head = m_head.load();
    tail = m_tail.load();
    head_low = head->Low();
    tail_high = tail->High();
    SpinWait spin;
    while (head != m_head.load() || tail != m_tail.load() || head_low != head->Low() || tail_high != tail->High() ||
           head->m_index > tail->m_index) {
      spin.SpinOnce();
      head = m_head.load();
      tail = m_tail.load();
      head_low = head->Low();
      tail_high = tail->High();
    }
  }

  std::vector<T> ToList() {
    SnapshotScope scope(*this);
    std::vector<T> out;
    Block* head;
    Block* tail;
    int32_t head_low;
    int32_t tail_high;
    GetHeadTailPositions(head, tail, head_low, tail_high);
    if (head == tail) {
      head->AddToList(out, head_low, tail_high);
    } else {
      head->AddToList(out, head_low, SEGMENT_SIZE - 1);
      for (Block* b = head->m_next.load(); b != tail; b = b->m_next.load()) b->AddToList(out, 0, SEGMENT_SIZE - 1);
      tail->AddToList(out, 0, tail_high);
    }
    return out;
  }

  std::atomic<int64_t> allocated_{0};
  alignas(64) std::atomic<Block*> m_head{nullptr};
  alignas(64) std::atomic<Block*> m_tail{nullptr};
  alignas(64) std::atomic<int32_t> m_numSnapshotTakers{0};
  Reclaimer reclaimer_;
};

}  // namespace Net::System
