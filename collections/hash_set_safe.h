/*
 * Keeps unique elements in a table made of bucket heads and slots, where slots of one bucket are
 * chained by index and freed slots form a free list. An insertion masks the hash to 31 bits, walks
 * the bucket's chain for an equal element, then takes a free slot or the next unused one, growing
 * the table when it is full. Writers fill a slot before linking it, which is what lets lookups
 * walk the chains without the lock when slots are atomic. The set algebra is built on the same
 * lookup, insertion and removal, with bit sets of slot positions so that repeated items in a
 * sequence count once.
 */
#pragma once
// HashSetSafe<T, TComparer>: a hash set with comparer equality. Add and
// Remove run under a private re-entrant lock. Reads (Contains, TryGetValue,
// Count, CopyTo, ToArray, enumeration) take no lock when the element type has
// lock-free slots (a scalar with an always lock-free std::atomic),
// and the private lock for their own duration otherwise. Arrays replaced by
// growth, TrimExcess or deserialization are retired until destruction when
// the slots are lock-free, so an unlocked reader never touches released
// storage. The collection-interface add (AddNoLock), Clear, TrimExcess and
// the set algebra's walks and insertions take no lock and must not overlap
// another change.

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <ranges>
#include <type_traits>
#include <utility>
#include <vector>

#include "collections/hash_code.h"
#include "collections/hash_helpers.h"
#include "collections/my_dictionary.h"
#include "platform/core/array.h"
#include "platform/core/errors.h"

namespace Net::System {

// The default comparer: the key traits' hash code and equality.
template <typename T>
struct EqualityComparer {
  int32_t GetHashCode(const T& item) const { return HashCode<T>{}(item); }
  bool Equals(const T& a, const T& b) const { return KeyEquals<T>{}(a, b); }
  // The comparer has no state, so two of them always agree. Sets use this operator to decide
  // whether stored hash codes and lookups carry over from one set to the other; a custom comparer
  // must return true here only when both sides hash and compare alike.
  friend bool operator==(const EqualityComparer&, const EqualityComparer&) noexcept { return true; }
};

// A bit set of slot positions for the set algebra. The words belong to the
// caller (on its stack or in a heap vector) and start at 0; a position
// outside them is ignored.
class BitHelper {
 public:
  static constexpr uint8_t MarkedBitFlag = 1;
  static constexpr uint8_t IntSize = 32;

  BitHelper(int32_t* bitArrayPtr, int32_t length) noexcept
      : m_length(length), m_arrayPtr(bitArrayPtr), useStackAlloc(true) {}
  // Only the data pointer is kept, so the vector must outlive this helper and must not be resized
  // while it is in use.
  BitHelper(std::vector<int32_t>& bitArray, int32_t length) noexcept
      : m_length(length), m_arrayPtr(bitArray.data()), useStackAlloc(false) {}

  void MarkBit(int32_t bitPosition) noexcept {
    if (bitPosition < 0) return;
    // Position 40 falls in word 1, bit 8.
    int32_t word = bitPosition / IntSize;
    if (word < m_length) {
      // The shift is done unsigned so that position 31 of a word does not touch the sign bit of a
      // signed value.
      auto w = static_cast<uint32_t>(m_arrayPtr[word]) | (uint32_t{MarkedBitFlag} << (bitPosition % IntSize));
      m_arrayPtr[word] = static_cast<int32_t>(w);
    }
  }
  bool IsMarked(int32_t bitPosition) const noexcept {
    if (bitPosition < 0) return false;
    int32_t word = bitPosition / IntSize;
    if (word >= m_length) return false;
    return (static_cast<uint32_t>(m_arrayPtr[word]) & (uint32_t{MarkedBitFlag} << (bitPosition % IntSize))) != 0;
  }
  // Words for n positions.
  static int32_t ToIntArrayLength(int32_t n) noexcept { return n > 0 ? (n - 1) / IntSize + 1 : 0; }
  bool UseStackAlloc() const noexcept { return useStackAlloc; }

 private:
  int32_t m_length;
  int32_t* m_arrayPtr;
  bool useStackAlloc;
};

// Words for one bit set: up to StackWords in place (on the stack of the
// operation that owns it), a heap vector beyond.
template <int32_t StackWords>
class BitStorage {
 public:
  // The returned helper points into this object, which therefore has to stay in place for as long
  // as the marks are used. The words are cleared here because the in-place array starts
  // uninitialized. With StackWords at 100, sets using up to 3200 slots need no heap allocation.
  BitHelper Make(int32_t length) {
    if (length <= StackWords) {
      std::fill_n(stack_.data(), length, 0);
      return BitHelper(stack_.data(), length);
    }
    heap_.assign(static_cast<size_t>(length), 0);
    return BitHelper(heap_, length);
  }

 private:
  std::array<int32_t, static_cast<size_t>(StackWords)> stack_;
  std::vector<int32_t> heap_;
};

template <typename T, typename TComparer = EqualityComparer<T>>
class HashSetSafe {
  // One switch settles three things together: how a slot stores its element, whether Read takes
  // the lock, and whether Install asks for replaced tables to be retired. They depend on each
  // other and must not be decided separately.
  static constexpr bool kAtomicSlots = detail::kAtomicSlot<T>;

  template <typename V, bool Atomic>
  struct SlotValue {
    std::atomic<V> v{};
    // Relaxed order is enough for the element, because a writer stores it before the release store
    // of hashCode and a reader loads hashCode with acquire first.
    V Value() const noexcept { return v.load(std::memory_order_relaxed); }
    void SetValue(const V& x) noexcept { v.store(x, std::memory_order_relaxed); }
  };
  template <typename V>
  struct SlotValue<V, false> {
    V v{};
    // This returns a reference into the slot, so callers that go on to remove the element copy it
    // first; Remove overwrites the slot with a default value.
    const V& Value() const noexcept { return v; }
    void SetValue(const V& x) { v = x; }
  };

 public:
  // One entry: the masked hash (-1 when free), the next slot of its chain or
  // of the free list, and the element.
  struct Slot : SlotValue<T, kAtomicSlots> {
    std::atomic<int32_t> hashCode{-1};
    std::atomic<int32_t> next{-1};
  };

 private:
  // Bucket array and slot array have the same length, which stays fixed for the life of a table. A
  // reader that holds one Table pointer therefore has matching bounds, even while a larger table
  // is being installed.
  struct Table {
    explicit Table(int32_t n)
        : length(n),
          buckets(new std::atomic<int32_t>[static_cast<size_t>(n)]),
          slots(new Slot[static_cast<size_t>(n)]) {
      for (int32_t i = 0; i < n; ++i) buckets[i].store(0, std::memory_order_relaxed);
    }
    int32_t length;
    std::unique_ptr<std::atomic<int32_t>[]> buckets;  // 1 + first slot; 0 empty
    std::unique_ptr<Slot[]> slots;
  };

  // True only for exactly this element and comparer type. A set with another comparer type is
  // treated as a plain sequence.
  template <typename R>
  static constexpr bool kIsSet = std::is_same_v<std::remove_cvref_t<R>, HashSetSafe>;

 public:
  static constexpr int32_t Lower31BitMask = 0x7FFFFFFF;
  // Counted in 32-bit words, not in elements.
  static constexpr int32_t StackAllocThreshold = 100;
  static constexpr int32_t ShrinkThreshold = 3;
  static constexpr const char* CapacityName = "Capacity";
  static constexpr const char* ElementsName = "Elements";
  static constexpr const char* ComparerName = "Comparer";
  static constexpr const char* VersionName = "Version";

  using value_type = T;

  // The set in key-value form; a null Elements is an absent one.
  struct SerializationInfo {
    // The length of the slot array, not the number of elements; 0 stands for a set without a
    // table.
    int32_t Capacity = 0;
    Array<T> Elements;
    TComparer Comparer{};
    int32_t Version = 0;
  };

  // Counts of another sequence against the set.
  struct ElementCount {
    // Distinct slots of the set that the sequence hit. Repeated items add nothing here, while
    // unfoundCount goes up for each missing item, repeats included.
    int32_t uniqueCount = 0;
    int32_t unfoundCount = 0;
  };

  using Enumerator = detail::SlotEnumerator<HashSetSafe, T>;

  // STL iteration on (set, slot index); each step re-reads the slot and
  // copies the element.
  class iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using pointer = const T*;
    using reference = const T&;
    iterator() = default;
    reference operator*() const noexcept { return current_; }
    pointer operator->() const noexcept { return &current_; }
    iterator& operator++() {
      // SeekLive returns -1 when no live slot is left, which turns this iterator into the end
      // iterator.
      index_ = set_->SeekLive(index_ + 1, current_);
      return *this;
    }
    iterator operator++(int) {
      iterator old = *this;
      ++*this;
      return old;
    }
    friend bool operator==(const iterator& a, const iterator& b) noexcept {
      // A negative index means the end whichever set the iterator came from, so end() does not
      // need to record its set.
      if (a.index_ < 0 || b.index_ < 0) return a.index_ < 0 && b.index_ < 0;
      return a.set_ == b.set_ && a.index_ == b.index_;
    }

   private:
    friend class HashSetSafe;
    iterator(const HashSetSafe* set, int32_t from) : set_(set) { index_ = set_->SeekLive(from, current_); }
    const HashSetSafe* set_ = nullptr;
    int32_t index_ = -1;
    // Dereferencing yields this copy rather than the slot, so a reference obtained from the
    // iterator lasts until it is advanced or destroyed, even if the element is removed meanwhile.
    T current_{};
  };
  using const_iterator = iterator;

  HashSetSafe() = default;
  explicit HashSetSafe(int32_t capacity) : HashSetSafe(capacity, TComparer{}) {}
  HashSetSafe(int32_t capacity, const TComparer& comparer) : comparer_(comparer) {
    if (capacity < 0) ThrowHelper::ThrowArgumentOutOfRangeException(ExceptionArgument::capacity);
    // With capacity 0 no table exists yet; the first insertion creates one with three slots.
    if (capacity > 0) Initialize(capacity);
  }
  explicit HashSetSafe(const TComparer& comparer) : comparer_(comparer) {}
  template <typename R>
  requires std::ranges::input_range<const R&> &&
      (!std::is_same_v<std::remove_cvref_t<R>, SerializationInfo>)explicit HashSetSafe(const R& collection)
      : HashSetSafe(collection, TComparer{}) {}
  template <typename R>
  requires std::ranges::input_range<const R&> HashSetSafe(const R& collection, const TComparer& comparer)
      : comparer_(comparer) {
    if (IsNullSequence(collection)) ThrowHelper::ThrowArgumentNullException(ExceptionArgument::collection);
    if constexpr (kIsSet<R>) {
      // Stored hash codes and chains can be copied only if both comparers agree. Otherwise each
      // element is hashed again through UnionWith below.
      if (AreEqualityComparersEqual(*this, collection)) {
        CopyFrom(collection);
        return;
      }
    }
    int32_t suggested = 0;
    // The size counts duplicates, so it may be far above the final count. Ranges without a size
    // start at the smallest table and grow.
    if constexpr (std::ranges::sized_range<const R&>) suggested = static_cast<int32_t>(std::ranges::size(collection));
    Initialize(suggested);
    UnionWith(collection);
    const Table* t = Current();
    // Ten items with two distinct values start with 11 slots; 11 / 2 = 5 exceeds the threshold, so
    // the table is cut to 3. The count is tested first because it is the divisor.
    if (Count() > 0 && t->length / Count() > ShrinkThreshold) TrimExcess();
  }
  // Keeps the information; the set is usable after OnDeserialization.
  explicit HashSetSafe(const SerializationInfo& info) : siInfo_(info) {}

  // The (sequence) constructor with the default comparer.
  HashSetSafe(const HashSetSafe& other) : HashSetSafe(other, TComparer{}) {}
  HashSetSafe& operator=(const HashSetSafe&) = delete;
  // The current table is owned through a raw pointer and must be deleted here; retired tables go
  // with their unique_ptr.
  ~HashSetSafe() { delete table_.load(std::memory_order_relaxed); }

  // Locked insertion; false when an equal element is present.
  bool Add(const T& item) {
    std::lock_guard<std::recursive_mutex> guard(syncRoot_);
    return AddIfNotPresent(item);
  }
  // The collection-interface add: the same insertion without the lock.
  void AddNoLock(const T& item) { AddIfNotPresent(item); }

  // Locked removal; false when no equal element is present.
  bool Remove(const T& item) {
    std::lock_guard<std::recursive_mutex> guard(syncRoot_);
    Table* t = table_.load(std::memory_order_relaxed);
    if (t == nullptr) return false;
    const int32_t h = InternalGetHashCode(item);
    const int32_t bucket = h % t->length;
    // Slot before i in the chain, or -1 while i is the head. It decides whether the bucket or the
    // previous slot has to be relinked.
    int32_t last = -1;
    for (int32_t i = t->buckets[bucket].load(std::memory_order_relaxed) - 1; i >= 0;
         last = i, i = t->slots[i].next.load(std::memory_order_relaxed)) {
      Slot& s = t->slots[i];
      if (s.hashCode.load(std::memory_order_relaxed) != h || !comparer_.Equals(s.Value(), item)) continue;
      // Read the link before it is reused for the free list. The slot is unhooked from its chain
      // first and then marked -1, a value no masked hash can equal, so an unlocked reader already
      // standing on it finds no match.
      const int32_t next = s.next.load(std::memory_order_relaxed);
      if (last < 0)
        t->buckets[bucket].store(next + 1, std::memory_order_release);
      else
        t->slots[last].next.store(next, std::memory_order_release);
      s.hashCode.store(-1, std::memory_order_release);
      s.SetValue(T{});
      s.next.store(m_freeList, std::memory_order_release);
      const int32_t count = m_count.load(std::memory_order_relaxed) - 1;
      m_count.store(count, std::memory_order_release);
      BumpVersion();
      // Once nothing is left, the whole used range is given up instead of keeping a long free
      // list, and insertion starts again at slot 0. Other code relies on an empty set having
      // m_lastIndex 0 and no free list.
      if (count == 0) {
        m_lastIndex.store(0, std::memory_order_release);
        m_freeList = -1;
      } else {
        // The last slot freed is reused first: after removing slots 2 and then 0, the next
        // insertions take 0 and then 2.
        m_freeList = i;
      }
      return true;
    }
    return false;
  }

  bool Contains(const T& item) const {
    return Read([&] { return InternalIndexOf(Current(), item) >= 0; });
  }
  // The stored element equal to `equalValue`.
  bool TryGetValue(const T& equalValue, T& actualValue) const {
    return Read([&] {
      // The value returned is the one compared: an unlocked reader must not
      // read the slot again, as a concurrent Remove and Add may reuse it.
      if (InternalIndexOf(Current(), equalValue, &actualValue) >= 0) return true;
      actualValue = T{};
      return false;
    });
  }

  // Keeps the table and its capacity. Slots at or past m_lastIndex hold no element, so only the
  // used range is wiped, but all buckets have to be emptied. The version advances even if the set
  // was already empty.
  void Clear() {
    Table* t = table_.load(std::memory_order_relaxed);
    const int32_t last = m_lastIndex.load(std::memory_order_relaxed);
    if (t != nullptr && last > 0) {
      for (int32_t i = 0; i < last; ++i) {
        Slot& s = t->slots[i];
        s.hashCode.store(-1, std::memory_order_release);
        s.next.store(-1, std::memory_order_relaxed);
        s.SetValue(T{});
      }
      for (int32_t i = 0; i < t->length; ++i) t->buckets[i].store(0, std::memory_order_release);
      m_lastIndex.store(0, std::memory_order_release);
      m_count.store(0, std::memory_order_release);
      m_freeList = -1;
    }
    BumpVersion();
  }

  int32_t Count() const noexcept { return m_count.load(std::memory_order_acquire); }
  size_t size() const noexcept { return static_cast<size_t>(Count()); }
  bool IsReadOnly() const noexcept { return false; }
  const TComparer& Comparer() const noexcept { return comparer_; }

  void CopyTo(const Array<T>& array) const { CopyTo(array, 0, Count()); }
  void CopyTo(const Array<T>& array, int32_t arrayIndex) const { CopyTo(array, arrayIndex, Count()); }
  void CopyTo(const Array<T>& array, int32_t arrayIndex, int32_t count) const {
    if (array.IsNull()) ThrowHelper::ThrowArgumentNullException(ExceptionArgument::array);
    if (arrayIndex < 0) throw ArgumentOutOfRangeError("arrayIndex", "");
    if (count < 0) throw ArgumentOutOfRangeError("count", "");
    // Subtracting instead of adding keeps the check clear of overflow. With length 10 and index 3,
    // a count of 8 fails because 8 > 7. An index equal to the length passes if the count is 0.
    if (arrayIndex > array.Length() || count > array.Length() - arrayIndex) throw ArgumentError("");
    Read([&] {
      const Table* t = Current();
      const int32_t n = Used(t);
      int32_t copied = 0;
      for (int32_t i = 0; i < n && copied < count; ++i) {
        const Slot& s = t->slots[i];
        if (s.hashCode.load(std::memory_order_acquire) >= 0) array[arrayIndex + copied++] = s.Value();
      }
    });
  }
  Array<T> ToArray() const {
    // CopyTo enters Read again from within this callback, so the lock has to be re-entrant.
    // Holding it across both steps keeps the array size and the copied elements consistent for
    // locked slots.
    return Read([&] {
      Array<T> out(static_cast<int64_t>(Count()));
      CopyTo(out, 0, out.Length());
      return out;
    });
  }

  // Removes, through Remove, every element that `match` accepts.
  int32_t RemoveWhere(const std::function<bool(const T&)>& match) {
    if (!match) ThrowHelper::ThrowArgumentNullException(ExceptionArgument::match);
    int32_t removed = 0;
    // The bound is loaded on each pass because removing the last element sets m_lastIndex to 0,
    // which ends the loop.
    for (int32_t i = 0; i < m_lastIndex.load(std::memory_order_acquire); ++i) {
      const Table* t = Current();
      if (t == nullptr || i >= t->length) break;
      const Slot& s = t->slots[i];
      if (s.hashCode.load(std::memory_order_acquire) < 0) continue;
      // Copied because Remove clears the slot, which would change its own argument if it were a
      // reference to the element.
      T value = s.Value();
      if (match(value) && Remove(value)) ++removed;
    }
    return removed;
  }

  // Shrinks the arrays to the smallest prime size for the count; drops them
  // when the set is empty.
  void TrimExcess() {
    if (Count() == 0) {
      // An empty set already has m_lastIndex 0 and no free list, so dropping the table needs no
      // further reset.
      Install(nullptr);
      BumpVersion();
      return;
    }
    const Table* t = table_.load(std::memory_order_relaxed);
    const int32_t newSize = HashHelpers::GetPrime(Count());
    auto fresh = std::make_unique<Table>(newSize);
    // Live elements are packed to the front, so their positions change and the free list vanishes.
    // With slots 0, 2 and 5 live, they move to 0, 1 and 2.
    int32_t newIndex = 0;
    const int32_t last = m_lastIndex.load(std::memory_order_relaxed);
    for (int32_t i = 0; i < last; ++i) {
      const Slot& s = t->slots[i];
      const int32_t h = s.hashCode.load(std::memory_order_relaxed);
      if (h < 0) continue;
      Slot& to = fresh->slots[newIndex];
      to.SetValue(s.Value());
      // Stored hash codes are carried over, so trimming never calls the comparer.
      to.hashCode.store(h, std::memory_order_relaxed);
      const int32_t bucket = h % newSize;
      to.next.store(fresh->buckets[bucket].load(std::memory_order_relaxed) - 1, std::memory_order_relaxed);
      fresh->buckets[bucket].store(newIndex + 1, std::memory_order_relaxed);
      ++newIndex;
    }
    Install(std::move(fresh));
    // Between the install and this store the old, larger index is still visible; Used limits it to
    // the length of the new table.
    m_lastIndex.store(newIndex, std::memory_order_release);
    m_freeList = -1;
  }

  template <typename R>
  void UnionWith(const R& other) {
    CheckOther(other);
    for (const auto& item : other) AddIfNotPresent(item);
  }

  template <typename R>
  void IntersectWith(const R& other) {
    CheckOther(other);
    if (Count() == 0) return;
    if constexpr (std::ranges::sized_range<const R&>) {
      if (std::ranges::size(other) == 0) {
        Clear();
        return;
      }
      if constexpr (kIsSet<R>) {
        // With equal comparers each own element can be looked up in the other set directly.
        // Without that, the lookup must run in this set under its own comparer, which needs the
        // marking pass.
        if (AreEqualityComparersEqual(*this, other)) {
          IntersectWithHashSetWithSameEC(other);
          return;
        }
      }
    }
    IntersectWithEnumerable(other);
  }

  template <typename R>
  void ExceptWith(const R& other) {
    CheckOther(other);
    if (Count() == 0) return;
    // Removing elements while iterating over the same set is avoided, since the result is known to
    // be empty.
    if (IsSelf(other)) {
      Clear();
      return;
    }
    for (const auto& item : other) Remove(item);
  }

  template <typename R>
  void SymmetricExceptWith(const R& other) {
    CheckOther(other);
    if (Count() == 0) {
      UnionWith(other);
      return;
    }
    if (IsSelf(other)) {
      Clear();
      return;
    }
    if constexpr (kIsSet<R>) {
      // Toggling item by item is correct only if the other side has no duplicates by this set's
      // equality. For a plain sequence such as 1, 1 against {1} it would remove the element and
      // then add it back.
      if (AreEqualityComparersEqual(*this, other)) {
        for (const auto& item : other)
          if (!Remove(item)) AddIfNotPresent(item);
        return;
      }
    }
    SymmetricExceptWithEnumerable(other);
  }

  template <typename R>
  bool IsSubsetOf(const R& other) const {
    CheckOther(other);
    if (Count() == 0) return true;
    if constexpr (kIsSet<R>) {
      if (AreEqualityComparersEqual(*this, other)) {
        if (Count() > other.Count()) return false;
        return IsSubsetOfHashSetWithSameEC(other);
      }
    }
    // The scan must not stop at a missing item, because later items may still match. For {1, 2}
    // against 2, 1, 1, 9 it finds uniqueCount 2 and unfoundCount 1, so this is a subset.
    ElementCount r = CheckUniqueAndUnfoundElements(other, false);
    return r.uniqueCount == Count() && r.unfoundCount >= 0;
  }

  template <typename R>
  bool IsProperSubsetOf(const R& other) const {
    CheckOther(other);
    if constexpr (std::ranges::sized_range<const R&>) {
      if (Count() == 0) return std::ranges::size(other) > 0;
      if constexpr (kIsSet<R>) {
        if (AreEqualityComparersEqual(*this, other)) {
          if (Count() >= other.Count()) return false;
          return IsSubsetOfHashSetWithSameEC(other);
        }
      }
    }
    ElementCount r = CheckUniqueAndUnfoundElements(other, false);
    // At least one item outside the set makes the subset proper: {1, 2} against 1, 2, 2 gives 2
    // and 0, hence false.
    return r.uniqueCount == Count() && r.unfoundCount > 0;
  }

  template <typename R>
  bool IsSupersetOf(const R& other) const {
    CheckOther(other);
    if constexpr (std::ranges::sized_range<const R&>) {
      if (std::ranges::size(other) == 0) return true;
      if constexpr (kIsSet<R>) {
        // Comparing counts is valid only with equal comparers. Under another equality the larger
        // set may hold several elements that this set regards as one.
        if (AreEqualityComparersEqual(*this, other) && other.Count() > Count()) return false;
      }
    }
    return ContainsAllElements(other);
  }

  template <typename R>
  bool IsProperSupersetOf(const R& other) const {
    CheckOther(other);
    if (Count() == 0) return false;
    if constexpr (std::ranges::sized_range<const R&>) {
      if (std::ranges::size(other) == 0) return true;
      if constexpr (kIsSet<R>) {
        if (AreEqualityComparersEqual(*this, other)) {
          if (other.Count() >= Count()) return false;
          return ContainsAllElements(other);
        }
      }
    }
    // One missing item already settles the answer, so the scan may stop there. For {1, 2, 3}
    // against 1, 1, 2 the counts are 2 and 0, which makes this a proper superset.
    ElementCount r = CheckUniqueAndUnfoundElements(other, true);
    return r.uniqueCount < Count() && r.unfoundCount == 0;
  }

  template <typename R>
  bool Overlaps(const R& other) const {
    CheckOther(other);
    if (Count() == 0) return false;
    for (const auto& item : other)
      if (Contains(item)) return true;
    return false;
  }

  template <typename R>
  bool SetEquals(const R& other) const {
    CheckOther(other);
    if constexpr (kIsSet<R>) {
      if (AreEqualityComparersEqual(*this, other)) {
        // Equal counts plus containment in one direction are enough, since neither set holds
        // duplicates under the shared comparer.
        if (Count() != other.Count()) return false;
        return ContainsAllElements(other);
      }
    }
    if constexpr (std::ranges::sized_range<const R&>) {
      if (Count() == 0 && std::ranges::size(other) > 0) return false;
    }
    ElementCount r = CheckUniqueAndUnfoundElements(other, true);
    // Duplicates do not matter: {1, 2} equals the sequence 2, 1, 2, with uniqueCount 2 and
    // unfoundCount 0.
    return r.uniqueCount == Count() && r.unfoundCount == 0;
  }

  Enumerator GetEnumerator() const { return Enumerator(this); }
  iterator begin() const { return iterator(this, 0); }
  iterator end() const { return iterator(); }

  // Writes "Version", "Comparer", "Capacity" and, when the set has arrays,
  // "Elements" in slot order.
  void GetObjectData(SerializationInfo* info) const {
    if (info == nullptr) ThrowHelper::ThrowArgumentNullException(ExceptionArgument::info);
    Read([&] {
      const Table* t = Current();
      info->Version = m_version.load(std::memory_order_relaxed);
      info->Comparer = comparer_;
      info->Capacity = t == nullptr ? 0 : t->length;
      if (t != nullptr) {
        info->Elements = Array<T>(static_cast<int64_t>(Count()));
        CopyTo(info->Elements, 0, info->Elements.Length());
      } else {
        info->Elements = Array<T>();
      }
    });
  }

  // Rebuilds the set from the information kept by the serialization
  // constructor: exactly the saved capacity, then each element in order.
  void OnDeserialization([[maybe_unused]] const void* sender = nullptr) {
    // Does nothing on a set built any other way, or on a second call, since the information is
    // dropped at the end.
    if (!siInfo_) return;
    const int32_t capacity = siInfo_->Capacity;
    if (capacity < 0) throw OverflowError("Arithmetic operation resulted in an overflow.");
    // The comparer has to be in place before the first insertion, because it produces the hash
    // codes that are stored.
    comparer_ = siInfo_->Comparer;
    m_freeList = -1;
    if (capacity != 0) {
      if (siInfo_->Elements.IsNull()) throw SerializationError();
      // Installed directly because Initialize would round the capacity up to a prime from the
      // table, for example 10 to 11. If there are more elements than slots, the insertions below
      // grow the table.
      Install(std::make_unique<Table>(capacity));
      for (const T& item : siInfo_->Elements) AddIfNotPresent(item);
    } else {
      Install(nullptr);
    }
    // Restored last, as each insertion above has advanced the version.
    m_version.store(siInfo_->Version, std::memory_order_relaxed);
    siInfo_.reset();
  }

  // Whether two sets hold the same elements; with unequal comparers each
  // element of set2 must have an element of set1 that `comparer` calls equal.
  static bool HashSetEquals(const HashSetSafe* set1, const HashSetSafe* set2, const TComparer& comparer) {
    if (set1 == nullptr) return set2 == nullptr;
    if (set2 == nullptr) return false;
    if (AreEqualityComparersEqual(*set1, *set2)) {
      if (set1->Count() != set2->Count()) return false;
      for (const T& item : *set2)
        if (!set1->Contains(item)) return false;
      return true;
    }
    // The sets hash by different rules, so neither can serve lookups for the other. Every pair may
    // have to be compared, at a cost of the product of both counts.
    for (const T& item2 : *set2) {
      bool found = false;
      for (const T& item1 : *set1) {
        if (comparer.Equals(item2, item1)) {
          found = true;
          break;
        }
      }
      if (!found) return false;
    }
    return true;
  }

 private:
  friend class detail::SlotEnumerator<HashSetSafe, T>;

  template <typename R>
  static bool IsNullSequence(const R& r) noexcept {
    if constexpr (Net::detail::KeyIsNetArray<std::remove_cvref_t<R>>::value)
      return r.IsNull();
    else
      return false;
  }
  template <typename R>
  static void CheckOther(const R& other) {
    if (IsNullSequence(other)) throw ArgumentNullError("other");
  }
  template <typename R>
  bool IsSelf(const R& other) const noexcept {
    if constexpr (kIsSet<R>)
      return &other == this;
    else
      return false;
  }
  static bool AreEqualityComparersEqual(const HashSetSafe& a, const HashSetSafe& b) {
    return a.comparer_ == b.comparer_;
  }

  // Runs f under the lock or without it, depending on the slot kind. Callbacks return values,
  // never references into slots, because the protection ends when this function returns. Nested
  // calls are allowed.
  template <typename F>
  decltype(auto) Read(F&& f) const {
    if constexpr (!kAtomicSlots) {
      std::lock_guard<std::recursive_mutex> guard(syncRoot_);
      return f();
    } else {
      return f();
    }
  }

  const Table* Current() const noexcept { return table_.load(std::memory_order_acquire); }
  int32_t Used(const Table* t) const noexcept {
    if (t == nullptr) return 0;
    // The table pointer and m_lastIndex are stored separately, so an unlocked reader may pair a
    // new, shorter table with an old index. Taking the minimum keeps the walk inside the array.
    return std::min(m_lastIndex.load(std::memory_order_acquire), t->length);
  }
  void BumpVersion() noexcept {
    // Unsigned addition lets the version wrap from 2147483647 to -2147483648 without signed
    // overflow. The separate load and store rely on changes not overlapping.
    m_version.store(static_cast<int32_t>(static_cast<uint32_t>(m_version.load(std::memory_order_relaxed)) + 1u),
                    std::memory_order_relaxed);
  }

  int32_t InternalGetHashCode(const T& item) const {
    if constexpr (kNullableKey<T>) {
      // Null elements get hash 0 without asking the comparer, so its GetHashCode never sees a
      // null. Its Equals still can, once a stored hash is also 0.
      if (IsNullKey(item)) return 0;
    }
    // Clearing the sign bit makes the hash usable with % as a bucket index and keeps -1 free as
    // the mark of an unused slot: a hash code of -1 becomes 2147483647.
    return comparer_.GetHashCode(item) & Lower31BitMask;
  }

  // The slot holding `item`, or -1; `found`, when given, receives the value
  // that compared equal.
  int32_t InternalIndexOf(const Table* t, const T& item, T* found = nullptr) const {
    if (t == nullptr) return -1;
    const int32_t h = InternalGetHashCode(item);
    int32_t i = t->buckets[h % t->length].load(std::memory_order_acquire) - 1;
    // The step bound keeps an unlocked reader finite while links change.
    for (int32_t steps = 0; i >= 0 && i < t->length && steps <= t->length; ++steps) {
      const Slot& s = t->slots[i];
      if (s.hashCode.load(std::memory_order_acquire) == h) {
        // Taken once, so that the value compared is also the value handed back even if the slot is
        // reused in between.
        T value = s.Value();
        if (comparer_.Equals(value, item)) {
          if (found != nullptr) *found = std::move(value);
          return i;
        }
      }
      i = s.next.load(std::memory_order_acquire);
    }
    return -1;
  }

  bool Step(int32_t& index, T& current) const {
    return Read([&] {
      const Table* t = Current();
      const int32_t n = Used(t);
      while (index < n) {
        // The index moves on before the slot is tested, so on return it already names the next
        // slot to look at.
        const Slot& s = t->slots[index++];
        if (s.hashCode.load(std::memory_order_acquire) >= 0) {
          current = s.Value();
          return true;
        }
      }
      // Leaves the index beyond the used range and resets the current element to its default.
      index = m_lastIndex.load(std::memory_order_acquire) + 1;
      current = T{};
      return false;
    });
  }
  // Unlike Step, this returns the slot index itself, and -1 at the end, which the iterators keep
  // as their position.
  int32_t SeekLive(int32_t from, T& current) const {
    return Read([&] {
      const Table* t = Current();
      const int32_t n = Used(t);
      for (int32_t i = from; i < n; ++i) {
        const Slot& s = t->slots[i];
        if (s.hashCode.load(std::memory_order_acquire) >= 0) {
          current = s.Value();
          return i;
        }
      }
      current = T{};
      return -1;
    });
  }

  // Rounds up through GetPrime, so 0 gives 3 slots and 8 gives 11. The count and m_lastIndex are
  // not touched; it is meant for a set that holds nothing yet.
  void Initialize(int32_t capacity) {
    Install(std::make_unique<Table>(HashHelpers::GetPrime(capacity)));
    m_freeList = -1;
  }

  // Publishes new arrays (or none). With lock-free slots the old ones are
  // retired, since an unlocked reader may still hold them.
  void Install(std::unique_ptr<Table> fresh) { detail::InstallTable(table_, retired_, std::move(fresh), kAtomicSlots); }

  void CopyFrom(const HashSetSafe& source) {
    const int32_t count = source.Count();
    if (count == 0) return;
    const Table* st = source.Current();
    const int32_t sourceLast = source.Used(st);
    const int32_t capacity = st->length;
    // Decides between an exact copy and a compact rebuild. With 3 elements the limit is
    // ExpandPrime(4) = 11: a source of 11 slots or fewer is copied as it stands, while one of 17
    // is rebuilt with 3.
    const int32_t threshold = HashHelpers::ExpandPrime(count + 1);
    if (threshold >= capacity) {
      auto fresh = std::make_unique<Table>(capacity);
      // All slots are copied, not only live ones, because the source's free list runs through the
      // next links of its free slots and is taken over below.
      for (int32_t i = 0; i < capacity; ++i) {
        fresh->buckets[i].store(st->buckets[i].load(std::memory_order_relaxed), std::memory_order_relaxed);
        const Slot& s = st->slots[i];
        Slot& to = fresh->slots[i];
        to.hashCode.store(s.hashCode.load(std::memory_order_relaxed), std::memory_order_relaxed);
        to.next.store(s.next.load(std::memory_order_relaxed), std::memory_order_relaxed);
        to.SetValue(s.Value());
      }
      Install(std::move(fresh));
      m_lastIndex.store(sourceLast, std::memory_order_release);
      m_freeList = source.m_freeList;
    } else {
      Initialize(count);
      Table* t = table_.load(std::memory_order_relaxed);
      int32_t index = 0;
      for (int32_t i = 0; i < sourceLast; ++i) {
        const Slot& s = st->slots[i];
        const int32_t h = s.hashCode.load(std::memory_order_relaxed);
        if (h < 0) continue;
        // Stored hash codes are reused and no duplicate check is made, since the source is already
        // free of duplicates under an equal comparer.
        AddValue(t, index, h, s.Value());
        ++index;
      }
      m_lastIndex.store(index, std::memory_order_release);
    }
    m_count.store(count, std::memory_order_release);
  }

  // Places an element into slot `index` at the head of its bucket's chain.
  static void AddValue(Table* t, int32_t index, int32_t hashCode, const T& value) {
    const int32_t bucket = hashCode % t->length;
    Slot& s = t->slots[index];
    s.SetValue(value);
    s.next.store(t->buckets[bucket].load(std::memory_order_relaxed) - 1, std::memory_order_relaxed);
    s.hashCode.store(hashCode, std::memory_order_release);
    t->buckets[bucket].store(index + 1, std::memory_order_release);
  }

  bool AddIfNotPresent(const T& value) {
    int32_t location;
    return AddOrGetLocation(value, location);
  }

  // Inserts the element unless an equal one is present; `location` is its
  // slot either way.
  bool AddOrGetLocation(const T& value, int32_t& location) {
    if (table_.load(std::memory_order_relaxed) == nullptr) Initialize(0);
    Table* t = table_.load(std::memory_order_relaxed);
    const int32_t h = InternalGetHashCode(value);
    int32_t bucket = h % t->length;
    for (int32_t i = t->buckets[bucket].load(std::memory_order_relaxed) - 1; i >= 0;
         i = t->slots[i].next.load(std::memory_order_relaxed)) {
      const Slot& s = t->slots[i];
      if (s.hashCode.load(std::memory_order_relaxed) == h && comparer_.Equals(s.Value(), value)) {
        location = i;
        return false;
      }
    }
    int32_t index;
    const bool fromFree = m_freeList >= 0;
    if (fromFree) {
      index = m_freeList;
    } else {
      // No free slot is left at this point, so slots are handed out in order up to the table
      // length.
      index = m_lastIndex.load(std::memory_order_relaxed);
      if (index == t->length) {
        IncreaseCapacity();
        // Growth replaced the table, so the pointer and the bucket are stale. The index still
        // holds, because growing keeps each element in its position.
        t = table_.load(std::memory_order_relaxed);
        bucket = h % t->length;
      }
    }
    Slot& s = t->slots[index];
    // Must be read before next is overwritten with the chain link, or the rest of the free list
    // would be lost.
    const int32_t nextFree = s.next.load(std::memory_order_relaxed);
    // Copying the element may throw. The slot is not linked yet and neither the free list nor the
    // counters have changed, so the set keeps its former contents.
    try {
      s.SetValue(value);
    } catch (...) {
      s.SetValue(T{});
      throw;
    }
    // Element, link, hash and finally bucket head: the slot becomes reachable only once it is
    // complete. Storing the head earlier would lead an unlocked reader to a half-written slot.
    s.next.store(t->buckets[bucket].load(std::memory_order_relaxed) - 1, std::memory_order_relaxed);
    s.hashCode.store(h, std::memory_order_release);
    t->buckets[bucket].store(index + 1, std::memory_order_release);
    if (fromFree)
      m_freeList = nextFree;
    else
      m_lastIndex.store(index + 1, std::memory_order_release);
    m_count.store(m_count.load(std::memory_order_relaxed) + 1, std::memory_order_release);
    BumpVersion();
    location = index;
    return true;
  }

  // Reached only when all slots are in use, so the count equals the table length and sizes go 3,
  // 7, 17. If doubling wraps to a negative number, GetPrime throws before anything has changed.
  void IncreaseCapacity() {
    const int32_t count = Count();
    const int32_t newSize = HashHelpers::ExpandPrime(count);
    if (newSize <= count) throw ArgumentError();
    SetCapacity(newSize, false);
  }

  // Elements keep their slot index, so m_lastIndex stays valid. Links of free slots are not
  // carried over, which is fine because growth happens only when the free list is empty.
  void SetCapacity(int32_t newSize, bool forceNewHashCodes) {
    const Table* t = table_.load(std::memory_order_relaxed);
    const int32_t last = m_lastIndex.load(std::memory_order_relaxed);
    auto fresh = std::make_unique<Table>(newSize);
    for (int32_t i = 0; i < last; ++i) {
      const Slot& s = t->slots[i];
      Slot& to = fresh->slots[i];
      to.SetValue(s.Value());
      to.hashCode.store(s.hashCode.load(std::memory_order_relaxed), std::memory_order_relaxed);
    }
    if (forceNewHashCodes) {
      for (int32_t i = 0; i < last; ++i) {
        Slot& s = fresh->slots[i];
        if (s.hashCode.load(std::memory_order_relaxed) != -1)
          s.hashCode.store(InternalGetHashCode(s.Value()), std::memory_order_relaxed);
      }
    }
    for (int32_t i = 0; i < last; ++i) {
      Slot& s = fresh->slots[i];
      const int32_t h = s.hashCode.load(std::memory_order_relaxed);
      if (h < 0) continue;
      // Chains must be rebuilt since the bucket depends on the length: hash 10 lies in bucket 1 of
      // 3 but in bucket 3 of 7.
      const int32_t bucket = h % newSize;
      s.next.store(fresh->buckets[bucket].load(std::memory_order_relaxed) - 1, std::memory_order_relaxed);
      fresh->buckets[bucket].store(i + 1, std::memory_order_relaxed);
    }
    Install(std::move(fresh));
  }

  template <typename R>
  bool ContainsAllElements(const R& other) const {
    for (const auto& item : other)
      if (!Contains(item)) return false;
    return true;
  }
  bool IsSubsetOfHashSetWithSameEC(const HashSetSafe& other) const {
    for (const T& item : *this)
      if (!other.Contains(item)) return false;
    return true;
  }
  // Removal never moves other elements, so a single pass over the original range visits each one.
  void IntersectWithHashSetWithSameEC(const HashSetSafe& other) {
    const int32_t last = m_lastIndex.load(std::memory_order_relaxed);
    for (int32_t i = 0; i < last; ++i) {
      const Slot& s = table_.load(std::memory_order_relaxed)->slots[i];
      if (s.hashCode.load(std::memory_order_relaxed) < 0) continue;
      T item = s.Value();
      if (!other.Contains(item)) Remove(item);
    }
  }
  template <typename R>
  void IntersectWithEnumerable(const R& other) {
    const int32_t originalLastIndex = m_lastIndex.load(std::memory_order_relaxed);
    BitStorage<StackAllocThreshold> storage;
    BitHelper marks = storage.Make(BitHelper::ToIntArrayLength(originalLastIndex));
    for (const auto& item : other) {
      // The item is looked up here under this set's own comparer. Removal waits until the whole
      // sequence has been read, because only then is it known which slots were never hit.
      int32_t index = InternalIndexOf(Current(), item);
      if (index >= 0) marks.MarkBit(index);
    }
    for (int32_t i = 0; i < originalLastIndex; ++i) {
      const Slot& s = table_.load(std::memory_order_relaxed)->slots[i];
      if (s.hashCode.load(std::memory_order_relaxed) >= 0 && !marks.IsMarked(i)) {
        T item = s.Value();
        Remove(item);
      }
    }
  }
  template <typename R>
  void SymmetricExceptWithEnumerable(const R& other) {
    const int32_t originalLastIndex = m_lastIndex.load(std::memory_order_relaxed);
    const int32_t words = BitHelper::ToIntArrayLength(originalLastIndex);
    // Two bit sets are alive at once, so each gets half of the in-place words.
    BitStorage<StackAllocThreshold / 2> removeStorage;
    BitStorage<StackAllocThreshold / 2> addedStorage;
    BitHelper itemsToRemove = removeStorage.Make(words);
    BitHelper itemsAddedFromOther = addedStorage.Make(words);
    for (const auto& item : other) {
      int32_t location = 0;
      if (AddOrGetLocation(item, location)) {
        itemsAddedFromOther.MarkBit(location);
      } else if (location < originalLastIndex && !itemsAddedFromOther.IsMarked(location)) {
        itemsToRemove.MarkBit(location);
      }
    }
    for (int32_t i = 0; i < originalLastIndex; ++i) {
      if (!itemsToRemove.IsMarked(i)) continue;
      T item = table_.load(std::memory_order_relaxed)->slots[i].Value();
      Remove(item);
    }
  }
  template <typename R>
  ElementCount CheckUniqueAndUnfoundElements(const R& other, bool returnIfUnfound) const {
    ElementCount result;
    // An empty set reports 1 for any non-empty sequence instead of the full number of misses. That
    // suffices, as callers only ask whether unfoundCount is zero.
    if (Count() == 0) {
      for ([[maybe_unused]] const auto& item : other) {
        result.unfoundCount = 1;
        break;
      }
      return result;
    }
    const int32_t originalLastIndex = m_lastIndex.load(std::memory_order_acquire);
    BitStorage<StackAllocThreshold> storage;
    BitHelper marks = storage.Make(BitHelper::ToIntArrayLength(originalLastIndex));
    for (const auto& item : other) {
      int32_t index = Read([&] { return InternalIndexOf(Current(), item); });
      if (index >= 0) {
        // Counts a slot the first time it is hit, so uniqueCount can be compared with the number
        // of elements.
        if (!marks.IsMarked(index)) {
          marks.MarkBit(index);
          ++result.uniqueCount;
        }
      } else {
        ++result.unfoundCount;
        if (returnIfUnfound) break;
      }
    }
    return result;
  }

  std::atomic<Table*> table_{nullptr};
  std::atomic<int32_t> m_count{0};
  // Slots from here on are unused. Below it, each slot is either live or on the free list, so
  // m_count equals this value minus the length of that list.
  std::atomic<int32_t> m_lastIndex{0};
  // Head of the free list, or -1. It needs no atomic because lookups never read it.
  int32_t m_freeList = -1;
  TComparer comparer_{};
  std::atomic<int32_t> m_version{0};
  // Mutable because const reads lock it when the slots are not lock-free.
  mutable std::recursive_mutex syncRoot_;
  std::optional<SerializationInfo> siInfo_;
  std::vector<std::unique_ptr<Table>> retired_;
};

}  // namespace Net::System
