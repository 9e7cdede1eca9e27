#pragma once
// MyDictionary<TKey,TValue>: the framework's hash map. Separate chaining over
// two parallel arrays (bucket heads and entry slots) with a free list.
//
// Key identity: the 16-bit unsigned, 32-bit signed and 32-bit unsigned key
// types are identified by their masked 31-bit hash code alone (-1 and
// 2147483647 are one key); every other key type matches on masked hash and
// key equality, so colliding keys share a chain as distinct entries.
//
// SafeDictionary<TKey,TValue> (safe_dictionary.h) derives from it and runs
// insertions and removals under its own monitor. The storage is shared by
// both: slot fields are relaxed atomics when key and value are scalars
// with an always lock-free std::atomic, so that a SafeDictionary's
// unlocked reads are free of data races; for other types a SafeDictionary's
// reads take its monitor. A SafeDictionary retires replaced arrays until
// destruction, so an unlocked reader never touches released storage.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "collections/hash_code.h"
#include "collections/hash_helpers.h"
#include "collections/key_value_pair.h"
#include "collections/throw_helper.h"
#include "platform/core/array.h"
#include "platform/core/errors.h"
#include "platform/text/to_text.h"

namespace Net::System {

namespace detail {

template <typename T, bool = std::is_scalar_v<T>>
struct LockFreeSlot : std::false_type {};
template <typename T>
struct LockFreeSlot<T, true> : std::bool_constant<std::atomic<T>::is_always_lock_free> {};

// Whether a slot field of type T can be read concurrently with its writer
// without a lock: scalars (numbers, enums, raw pointers) with an always
// lock-free std::atomic. Records stay plain, since some compilers make
// their atomic loads library calls.
template <typename T>
inline constexpr bool kAtomicSlot = LockFreeSlot<T>::value;

// Key and value of a slot: relaxed atomics, or a plain pair.
template <typename K, typename V, bool Atomic>
struct EntryData {
  std::atomic<K> k{};
  std::atomic<V> v{};
  K Key() const noexcept { return k.load(std::memory_order_relaxed); }
  V Value() const noexcept { return v.load(std::memory_order_relaxed); }
  void SetKey(const K& x) noexcept { k.store(x, std::memory_order_relaxed); }
  void SetValue(const V& x) noexcept { v.store(x, std::memory_order_relaxed); }
  V TakeValue() noexcept { return Value(); }
};
template <typename K, typename V>
struct EntryData<K, V, false> {
  KeyValuePair<K, V> pair;
  const K& Key() const noexcept { return pair.key; }
  const V& Value() const noexcept { return pair.value; }
  void SetKey(const K& x) { pair.key = x; }
  void SetValue(const V& x) { pair.value = x; }
  V TakeValue() { return std::move(pair.value); }
};

inline constexpr int32_t kLower31BitMask = 0x7FFFFFFF;

// The C#-style enumerator of the hash containers: it holds the container and
// a slot index, no snapshot, and steps with the container's Step(index,
// current). Current is V{} before the first step and after the end.
template <typename Owner, typename V>
class SlotEnumerator {
 public:
  explicit SlotEnumerator(const Owner* owner) : owner_(owner) {}
  bool MoveNext() { return owner_->Step(index_, current_); }
  const V& Current() const noexcept { return current_; }
  void Reset() {
    index_ = 0;
    current_ = V{};
  }
  void Dispose() noexcept {}

 private:
  const Owner* owner_;
  int32_t index_ = 0;
  V current_{};
};

// Publishes `fresh` as the hash container's table. With `retire` the old
// table is kept in `retired` (an unlocked reader may still hold it);
// otherwise it is freed at once.
template <typename Table>
void InstallTable(std::atomic<Table*>& table, std::vector<std::unique_ptr<Table>>& retired,
                  std::unique_ptr<Table> fresh, bool retire) {
  if (retire) retired.reserve(retired.size() + 1);
  Table* old = table.exchange(fresh.release(), std::memory_order_acq_rel);
  if (old == nullptr) return;
  if (retire)
    retired.emplace_back(old);
  else
    delete old;
}

}  // namespace detail

template <typename TKey, typename TValue>
class SafeDictionary;

template <typename TKey, typename TValue>
class MyDictionary {
  static constexpr bool kAtomicSlots = detail::kAtomicSlot<TKey> && detail::kAtomicSlot<TValue>;

  struct Entry : detail::EntryData<TKey, TValue, kAtomicSlots> {
    std::atomic<int32_t> hashCode{-1};  // masked hash; -1 marks a free slot
    std::atomic<int32_t> next{-1};
  };

  // A bucket word: the chain's head slot in the low 32 bits (-1 when
  // empty); above it the head's masked hash, with bit 63 set when the chain
  // holds more than the head. A miss whose bucket has one entry of another
  // hash is settled without reading an entry.
  static constexpr uint64_t kEmptyBucket = 0xFFFFFFFFull;
  static constexpr uint64_t MakeBucket(int32_t head, int32_t hash, bool more) noexcept {
    return static_cast<uint64_t>(static_cast<uint32_t>(head)) |
           (static_cast<uint64_t>(static_cast<uint32_t>(hash) | (more ? 0x80000000u : 0u)) << 32);
  }
  static constexpr int32_t HeadOf(uint64_t w) noexcept { return static_cast<int32_t>(static_cast<uint32_t>(w)); }
  static constexpr int32_t HeadHash(uint64_t w) noexcept { return static_cast<int32_t>((w >> 32) & 0x7FFFFFFFu); }
  static constexpr bool MoreThanHead(uint64_t w) noexcept { return (w >> 63) != 0; }

  struct Table {
    explicit Table(int32_t n)
        : length(n),
          multiplier(~uint64_t{0} / static_cast<uint32_t>(n) + 1),
          buckets(new std::atomic<uint64_t>[static_cast<size_t>(n)]),
          entries(new Entry[static_cast<size_t>(n)]) {
      for (int32_t i = 0; i < n; ++i) buckets[i].store(kEmptyBucket, std::memory_order_relaxed);
    }
    // The bucket of a masked hash: h % length by the precomputed multiplier
    // (Lemire's fastmod; exact for 32-bit h and a divisor below 2^31).
    int32_t Bucket(int32_t h) const noexcept {
      const uint64_t low = multiplier * static_cast<uint32_t>(h);
      return static_cast<int32_t>((static_cast<unsigned __int128>(low) * static_cast<uint32_t>(length)) >> 64);
    }
    int32_t length;
    uint64_t multiplier;
    // One word per bucket (see MakeBucket), so that an unlocked reader
    // sees a head and its hash together.
    std::unique_ptr<std::atomic<uint64_t>[]> buckets;
    std::unique_ptr<Entry[]> entries;
  };

 public:
  using key_type = TKey;
  using mapped_type = TValue;
  using value_type = KeyValuePair<TKey, TValue>;

  // The C#-style enumerator over the pairs, in slot order. It holds the map
  // and a slot index, no snapshot; Current is the zero pair before the first
  // step and after the end.
  using Enumerator = detail::SlotEnumerator<MyDictionary, value_type>;

  // STL iteration on (map, slot index); each step re-reads the slot, so
  // iteration survives growth and sees additions. The reference stays valid
  // until the next change of the map.
  class iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = KeyValuePair<TKey, TValue>;
    using difference_type = std::ptrdiff_t;
    using pointer = const value_type*;
    using reference = const value_type&;

    iterator() = default;
    reference operator*() const { return ref_ ? *ref_ : copy_; }
    pointer operator->() const { return &**this; }
    iterator& operator++() {
      Seek(index_ + 1);
      return *this;
    }
    iterator operator++(int) {
      iterator old = *this;
      ++*this;
      return old;
    }
    friend bool operator==(const iterator& a, const iterator& b) noexcept {
      if (a.index_ < 0 || b.index_ < 0) return a.index_ < 0 && b.index_ < 0;
      return a.map_ == b.map_ && a.index_ == b.index_;
    }

   private:
    friend class MyDictionary;
    iterator(const MyDictionary* map, int32_t from) : map_(map) { Seek(from); }
    void Seek(int32_t from) { index_ = map_->SeekLive(from, copy_, ref_); }
    const MyDictionary* map_ = nullptr;
    int32_t index_ = -1;  // the current slot; -1 at the end
    value_type copy_{};
    const value_type* ref_ = nullptr;
  };
  using const_iterator = iterator;

 private:
  // Live read-only views of the keys and of the values; they refuse changes.
  struct KeySide {
    using type = TKey;
    static const TKey& Of(const KeyValuePair<TKey, TValue>& p) noexcept { return p.key; }
    static void Copy(const Entry& e, TKey& out) { out = e.Key(); }
    static bool Contains(const MyDictionary& d, const TKey& item) { return d.ContainsKey(item); }
    static constexpr ExceptionResource kRefused = ExceptionResource::NotSupported_KeyCollectionSet;
  };
  struct ValueSide {
    using type = TValue;
    static const TValue& Of(const KeyValuePair<TKey, TValue>& p) noexcept { return p.value; }
    static void Copy(const Entry& e, TValue& out) { out = e.Value(); }
    static bool Contains(const MyDictionary& d, const TValue& item) { return d.ContainsValue(item); }
    static constexpr ExceptionResource kRefused = ExceptionResource::NotSupported_ValueCollectionSet;
  };
  template <class Side>
  class View {
    using E = typename Side::type;

   public:
    explicit View(MyDictionary* dictionary) : dictionary_(dictionary) {
      if (dictionary == nullptr) ThrowHelper::ThrowArgumentNullException(ExceptionArgument::dictionary);
    }
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    class Enumerator {
     public:
      explicit Enumerator(const MyDictionary* dictionary) : inner_(dictionary) {}
      bool MoveNext() { return inner_.MoveNext(); }
      const E& Current() const noexcept { return Side::Of(inner_.Current()); }
      void Reset() { inner_.Reset(); }
      void Dispose() noexcept {}

     private:
      typename MyDictionary::Enumerator inner_;
    };
    class iterator {
     public:
      using iterator_category = std::forward_iterator_tag;
      using value_type = E;
      using difference_type = std::ptrdiff_t;
      using pointer = const E*;
      using reference = const E&;
      iterator() = default;
      explicit iterator(typename MyDictionary::iterator it) : it_(std::move(it)) {}
      reference operator*() const { return Side::Of(*it_); }
      pointer operator->() const { return &Side::Of(*it_); }
      iterator& operator++() {
        ++it_;
        return *this;
      }
      iterator operator++(int) {
        iterator old = *this;
        ++it_;
        return old;
      }
      friend bool operator==(const iterator&, const iterator&) = default;

     private:
      typename MyDictionary::iterator it_;
    };

    int32_t Count() const { return dictionary_->Count(); }
    bool Contains(const E& item) const { return Side::Contains(*dictionary_, item); }
    void CopyTo(const Array<E>& array, int32_t index) const { dictionary_->CopyOut(array, index, &Side::Copy); }
    Enumerator GetEnumerator() const { return Enumerator(dictionary_); }
    iterator begin() const { return iterator(dictionary_->begin()); }
    iterator end() const { return iterator(dictionary_->end()); }
    [[noreturn]] void Add(const E&) { Refuse(); }
    [[noreturn]] bool Remove(const E&) { Refuse(); }
    [[noreturn]] void Clear() { Refuse(); }
    bool IsReadOnly() const noexcept { return true; }
    bool IsSynchronized() const noexcept { return false; }
    std::recursive_mutex& SyncRoot() const { return dictionary_->SyncRoot(); }

   private:
    [[noreturn]] static void Refuse() { ThrowHelper::ThrowNotSupportedException(Side::kRefused); }
    MyDictionary* dictionary_;
  };

 public:
  class KeyCollection : public View<KeySide> {
   public:
    using View<KeySide>::View;
  };
  class ValueCollection : public View<ValueSide> {
   public:
    using View<ValueSide>::View;
  };

  // 3 buckets.
  MyDictionary() : MyDictionary(1) {}
  // 0: unsized until the first insertion; negative: ArgumentOutOfRangeError.
  explicit MyDictionary(int32_t capacity) : keys_(this), values_(this) {
    if (capacity < 0) ThrowHelper::ThrowArgumentOutOfRangeException(ExceptionArgument::capacity);
    if (capacity > 0) Initialize(capacity);
  }
  // Sized for the source's count, then every pair of the source added with
  // Add in the source's order; a null source raises ArgumentNullError.
  explicit MyDictionary(const MyDictionary* dictionary) : MyDictionary(SourceCount(dictionary)) {
    for (auto it = dictionary->begin(); it != dictionary->end(); ++it) Add(it->key, it->value);
  }
  MyDictionary(const MyDictionary& dictionary) : MyDictionary(&dictionary) {}
  MyDictionary& operator=(const MyDictionary&) = delete;

  virtual ~MyDictionary() {
    delete table_.load(std::memory_order_relaxed);
    delete syncRoot_.load(std::memory_order_relaxed);
  }

  int32_t Count() const noexcept {
    int32_t n = count_.load(std::memory_order_acquire) - freeCount_.load(std::memory_order_relaxed);
    return n < 0 ? 0 : n;
  }
  KeyCollection& Keys() noexcept { return keys_; }
  ValueCollection& Values() noexcept { return values_; }
  const KeyCollection& Keys() const noexcept { return keys_; }
  const ValueCollection& Values() const noexcept { return values_; }

  // Indexer read: the stored value; a missing key raises KeyNotFoundError.
  TValue Get(const TKey& key) const {
    TValue value{};
    if (!TryGetValue(key, value)) ThrowHelper::ThrowKeyNotFoundException();
    return value;
  }
  TValue operator[](const TKey& key) const { return Get(key); }
  // Indexer write: replaces the value of a present key, else adds.
  void Set(const TKey& key, const TValue& value) {
    TValue old{};
    Insert(key, value, false, old);
  }
  // A present key raises GeneralError "已经有{0}键存在!, 添加失败!".
  void Add(const TKey& key, const TValue& value) {
    TValue old{};
    Insert(key, value, true, old);
  }
  void Add(const value_type& pair) { Add(pair.key, pair.value); }
  // True when added; false when the key was present and its value replaced.
  bool TryAdd(const TKey& key, const TValue& value) {
    TValue old{};
    return Insert(key, value, false, old);
  }
  bool TryAdd(const TKey& key, const TValue& value, TValue& oldValue) { return Insert(key, value, false, oldValue); }

  bool ContainsKey(const TKey& key) const {
    CheckKey(key);
    return Read([&] { return FindEntry(Current(), key) >= 0; });
  }
  bool ContainsValue(const TValue& value) const {
    return Read([&] {
      const Table* t = Current();
      int32_t n = Used(t);
      for (int32_t i = 0; i < n; ++i) {
        const Entry& e = t->entries[i];
        if (e.hashCode.load(std::memory_order_acquire) >= 0 && KeyEquals<TValue>{}(e.Value(), value)) return true;
      }
      return false;
    });
  }
  bool TryGetValue(const TKey& key, TValue& value) const {
    int32_t index;
    return TryGetValue(key, value, index);
  }
  bool TryGetValue(const TKey& key, TValue& value, int32_t& index) const {
    CheckKey(key);
    // Lock-free slots need no monitor: the lookup runs inline, in locals.
    if constexpr (kAtomicSlots) {
      return Lookup(key, value, index);
    } else {
      return Read([&] { return Lookup(key, value, index); });
    }
  }
  TValue GetValueOrDefault(const TKey& key) const {
    TValue value{};
    TryGetValue(key, value);
    return value;
  }
  // True when the key is present with a value equal to the pair's.
  bool Contains(const value_type& pair) const {
    TValue value{};
    return TryGetValue(pair.key, value) && KeyEquals<TValue>{}(value, pair.value);
  }

  bool Remove(const TKey& key) {
    TValue value{};
    return TryRemove(key, value);
  }
  // The value test runs first, then Remove(key).
  bool Remove(const value_type& pair) {
    if (!Contains(pair)) return false;
    return Remove(pair.key);
  }
  virtual bool TryRemove(const TKey& key, TValue& value) { return RemoveCore(key, value); }

  // Empties the map, keeping its arrays.
  void Clear() {
    Table* t = table_.load(std::memory_order_relaxed);
    int32_t c = count_.load(std::memory_order_relaxed);
    if (t == nullptr || c <= 0) return;
    for (int32_t i = 0; i < t->length; ++i) t->buckets[i].store(kEmptyBucket, std::memory_order_relaxed);
    for (int32_t i = 0; i < c && i < t->length; ++i) {
      Entry& e = t->entries[i];
      e.hashCode.store(-1, std::memory_order_release);
      e.next.store(-1, std::memory_order_relaxed);
      e.SetKey(TKey{});
      e.SetValue(TValue{});
    }
    count_.store(0, std::memory_order_release);
    freeList_ = -1;
    freeCount_.store(0, std::memory_order_relaxed);
  }

  // The live pairs in slot order, from `index` on.
  void CopyTo(const Array<value_type>& array, int32_t index) const {
    CopyOut(array, index, [](const Entry& e, value_type& out) { out = value_type{e.Key(), e.Value()}; });
  }

  Enumerator GetEnumerator() const { return Enumerator(this); }
  iterator begin() const { return iterator(this, 0); }
  iterator end() const { return iterator(); }

  // A separate object, created on first request; locking it excludes no
  // insertion.
  std::recursive_mutex& SyncRoot() const {
    std::recursive_mutex* m = syncRoot_.load(std::memory_order_acquire);
    if (m != nullptr) return *m;
    auto fresh = std::make_unique<std::recursive_mutex>();
    std::recursive_mutex* expected = nullptr;
    if (syncRoot_.compare_exchange_strong(expected, fresh.get(), std::memory_order_acq_rel)) return *fresh.release();
    return *expected;
  }
  bool IsSynchronized() const noexcept { return false; }
  bool IsReadOnly() const noexcept { return false; }
  bool IsFixedSize() const noexcept { return false; }

 protected:
  struct SafeTag {};
  // For SafeDictionary: `monitor` guards insertions and removals and, for
  // key or value types without lock-free slots, the reads.
  MyDictionary(SafeTag, std::recursive_mutex* monitor) : MyDictionary(1) { monitor_ = monitor; }

  // The single insertion path. tryAdd: a present key raises the duplicate
  // error; otherwise its value is replaced (oldValue gets the old one) and
  // the answer is false.
  virtual bool Insert(const TKey& key, const TValue& value, bool tryAdd, TValue& oldValue) {
    return InsertCore(key, value, tryAdd, oldValue);
  }

  // The length of the bucket and slot arrays; 0 while unsized.
  int32_t BucketCount() const noexcept {
    const Table* t = Current();
    return t == nullptr ? 0 : t->length;
  }

 private:
  friend class SafeDictionary<TKey, TValue>;
  friend class detail::SlotEnumerator<MyDictionary, value_type>;

  static int32_t SourceCount(const MyDictionary* dictionary) {
    if (dictionary == nullptr) ThrowHelper::ThrowArgumentNullException(ExceptionArgument::dictionary);
    return dictionary->Count();
  }

  static void CheckKey(const TKey& key) {
    if constexpr (kNullableKey<TKey>) {
      if (IsNullKey(key)) ThrowHelper::ThrowArgumentNullException(ExceptionArgument::key);
    }
  }
  static int32_t MaskedHash(const TKey& key) { return HashCode<TKey>{}(key)&detail::kLower31BitMask; }
  static bool Matches(const Entry& e, int32_t h, const TKey& key) {
    if (e.hashCode.load(std::memory_order_acquire) != h) return false;
    if constexpr (kHashIdentifiesKey<TKey>)
      return true;
    else
      return KeyEquals<TKey>{}(e.Key(), key);
  }

  // Runs a read under the monitor when the slots are not lock-free and this
  // is a SafeDictionary.
  template <typename F>
  decltype(auto) Read(F&& f) const {
    if constexpr (!kAtomicSlots) {
      if (monitor_ != nullptr) {
        std::lock_guard<std::recursive_mutex> guard(*monitor_);
        return f();
      }
    }
    return f();
  }

  const Table* Current() const noexcept { return table_.load(std::memory_order_acquire); }
  // Slots in use, bounded by the table's length (a reader may hold a table
  // that growth has since replaced).
  int32_t Used(const Table* t) const noexcept {
    if (t == nullptr) return 0;
    return std::min(count_.load(std::memory_order_acquire), t->length);
  }

  bool Lookup(const TKey& key, TValue& value, int32_t& index) const {
    const Table* t = Current();
    const int32_t i = FindEntry(t, key);
    index = i;
    if (i >= 0) {
      value = t->entries[i].Value();
      return true;
    }
    value = TValue{};
    return false;
  }

  int32_t FindEntry(const Table* t, const TKey& key) const {
    if (t == nullptr) return -1;
    // A table's length and arrays never change: locals, so that the acquire
    // loads below do not force them to be read again.
    const int32_t length = t->length;
    const Entry* const entries = t->entries.get();
    const int32_t h = MaskedHash(key);
    const uint64_t w = t->buckets[t->Bucket(h)].load(std::memory_order_acquire);
    int32_t i = HeadOf(w);
    if (i < 0 || (HeadHash(w) != h && !MoreThanHead(w))) return -1;
    // The step bound keeps an unlocked reader finite while links change.
    for (int32_t steps = 0; i < length && steps <= length; ++steps) {
      const Entry& e = entries[i];
      if (Matches(e, h, key)) return i;
      i = e.next.load(std::memory_order_acquire);
      if (i < 0) break;
    }
    return -1;
  }

  // One enumerator step from `index`.
  bool Step(int32_t& index, value_type& current) const {
    return Read([&] {
      const Table* t = Current();
      int32_t n = Used(t);
      while (index < n) {
        const Entry& e = t->entries[index++];
        if (e.hashCode.load(std::memory_order_acquire) >= 0) {
          current = value_type{e.Key(), e.Value()};
          return true;
        }
      }
      index = count_.load(std::memory_order_acquire) + 1;
      current = value_type{};
      return false;
    });
  }

  // The first live slot from `from`, or -1. A MyDictionary with plain slots
  // hands out a reference into the slot; otherwise the pair is copied.
  int32_t SeekLive(int32_t from, value_type& copy, const value_type*& ref) const {
    return Read([&] {
      const Table* t = Current();
      int32_t n = Used(t);
      for (int32_t i = from; i < n; ++i) {
        const Entry& e = t->entries[i];
        if (e.hashCode.load(std::memory_order_acquire) < 0) continue;
        if constexpr (!kAtomicSlots) {
          if (monitor_ == nullptr) {
            ref = &PairOf(e);
            return i;
          }
        }
        copy = value_type{e.Key(), e.Value()};
        ref = nullptr;
        return i;
      }
      copy = value_type{};
      ref = nullptr;
      return -1;
    });
  }
  // Plain slots keep key and value side by side as a pair.
  static const value_type& PairOf(const Entry& e) noexcept {
    static_assert(!kAtomicSlots);
    return e.pair;
  }

  template <typename T, typename Out>
  void CopyOut(const Array<T>& array, int32_t index, Out out) const {
    if (array.IsNull()) ThrowHelper::ThrowArgumentNullException(ExceptionArgument::array);
    if (index < 0 || index > array.Length()) ThrowHelper::ThrowArgumentOutOfRangeException(ExceptionArgument::index);
    if (array.Length() - index < Count())
      ThrowHelper::ThrowArgumentException(ExceptionResource::Arg_ArrayPlusOffTooSmall);
    Read([&] {
      const Table* t = Current();
      int32_t n = Used(t);
      int32_t pos = index;
      for (int32_t i = 0; i < n && pos < array.Length(); ++i) {
        const Entry& e = t->entries[i];
        if (e.hashCode.load(std::memory_order_acquire) >= 0) out(e, array[pos++]);
      }
    });
  }

  void Initialize(int32_t capacity) {
    Install(std::make_unique<Table>(HashHelpers::GetPrime(capacity)));
    freeList_ = -1;
  }

  // Publishes a new table. A SafeDictionary with lock-free slots retires
  // the old one (an unlocked reader may still hold it); otherwise it is
  // freed at once.
  void Install(std::unique_ptr<Table> fresh) {
    detail::InstallTable(table_, retired_, std::move(fresh), monitor_ != nullptr && kAtomicSlots);
  }

  void Resize() { Resize(HashHelpers::ExpandPrime(count_.load(std::memory_order_relaxed)), false); }

  // New arrays of newSize with the first `count` slots copied and the
  // chains relinked in ascending slot order; built before anything is
  // replaced.
  void Resize(int32_t newSize, bool forceNewHashCodes) {
    const Table* t = table_.load(std::memory_order_relaxed);
    const int32_t c = count_.load(std::memory_order_relaxed);
    auto fresh = std::make_unique<Table>(newSize);
    for (int32_t i = 0; i < c; ++i) {
      const Entry& from = t->entries[i];
      Entry& to = fresh->entries[i];
      to.hashCode.store(from.hashCode.load(std::memory_order_relaxed), std::memory_order_relaxed);
      to.next.store(from.next.load(std::memory_order_relaxed), std::memory_order_relaxed);
      to.SetKey(from.Key());
      to.SetValue(from.Value());
    }
    if (forceNewHashCodes) {
      for (int32_t i = 0; i < c; ++i) {
        Entry& e = fresh->entries[i];
        if (e.hashCode.load(std::memory_order_relaxed) != -1)
          e.hashCode.store(MaskedHash(e.Key()), std::memory_order_relaxed);
      }
    }
    for (int32_t i = 0; i < c; ++i) {
      Entry& e = fresh->entries[i];
      int32_t h = e.hashCode.load(std::memory_order_relaxed);
      if (h < 0) continue;
      int32_t b = fresh->Bucket(h);
      const int32_t head = HeadOf(fresh->buckets[b].load(std::memory_order_relaxed));
      e.next.store(head, std::memory_order_relaxed);
      fresh->buckets[b].store(MakeBucket(i, h, head >= 0), std::memory_order_relaxed);
    }
    Install(std::move(fresh));
  }

  [[noreturn]] static void ThrowDuplicate(const TKey& key) {
    throw GeneralError("已经有" + ToText(key) + "键存在!, 添加失败!");
  }

  bool InsertCore(const TKey& key, const TValue& value, bool tryAdd, TValue& oldValue) {
    CheckKey(key);
    if (table_.load(std::memory_order_relaxed) == nullptr) Initialize(0);
    Table* t = table_.load(std::memory_order_relaxed);
    const int32_t h = MaskedHash(key);
    int32_t b = t->Bucket(h);
    int32_t collisions = 0;
    for (int32_t i = HeadOf(t->buckets[b].load(std::memory_order_relaxed)); i >= 0;
         i = t->entries[i].next.load(std::memory_order_relaxed)) {
      Entry& e = t->entries[i];
      if (Matches(e, h, key)) {
        if (tryAdd) ThrowDuplicate(key);
        oldValue = e.Value();
        e.SetValue(value);
        return false;
      }
      ++collisions;
    }

    const int32_t freeCount = freeCount_.load(std::memory_order_relaxed);
    const bool fromFree = freeCount > 0;
    int32_t index;
    if (fromFree) {
      index = freeList_;
    } else {
      index = count_.load(std::memory_order_relaxed);
      if (index == t->length) {
        Resize();
        t = table_.load(std::memory_order_relaxed);
        b = t->Bucket(h);
      }
    }
    Entry& e = t->entries[index];
    try {
      e.SetKey(key);
      e.SetValue(value);
    } catch (...) {
      e.SetKey(TKey{});
      e.SetValue(TValue{});
      throw;
    }
    const int32_t nextFree = e.next.load(std::memory_order_relaxed);
    const int32_t head = HeadOf(t->buckets[b].load(std::memory_order_relaxed));
    e.next.store(head, std::memory_order_relaxed);
    e.hashCode.store(h, std::memory_order_release);
    t->buckets[b].store(MakeBucket(index, h, head >= 0), std::memory_order_release);
    if (fromFree) {
      freeList_ = nextFree;
      freeCount_.store(freeCount - 1, std::memory_order_relaxed);
    } else {
      count_.store(index + 1, std::memory_order_release);
    }

    // The same-size rebuild takes fresh hash codes. A SafeDictionary with
    // lock-free slots skips it: its keys are scalars whose hash codes cannot
    // change, so it would rebuild the same chains and retire a whole table
    // each time.
    if (collisions > HashHelpers::HashCollisionThreshold && !(kAtomicSlots && monitor_ != nullptr))
      Resize(t->length, true);
    oldValue = TValue{};
    return true;
  }

  bool RemoveCore(const TKey& key, TValue& value) {
    CheckKey(key);
    Table* t = table_.load(std::memory_order_relaxed);
    if (t == nullptr) {
      value = TValue{};
      return false;
    }
    const int32_t h = MaskedHash(key);
    const int32_t b = t->Bucket(h);
    int32_t last = -1;
    const uint64_t word = t->buckets[b].load(std::memory_order_relaxed);
    const int32_t head = HeadOf(word);
    for (int32_t i = head; i >= 0; last = i, i = t->entries[i].next.load(std::memory_order_relaxed)) {
      Entry& e = t->entries[i];
      if (!Matches(e, h, key)) continue;
      value = e.TakeValue();
      const int32_t next = e.next.load(std::memory_order_relaxed);
      if (last < 0) {
        const Entry* n = next >= 0 ? &t->entries[next] : nullptr;
        t->buckets[b].store(n == nullptr ? kEmptyBucket
                                         : MakeBucket(next, n->hashCode.load(std::memory_order_relaxed),
                                                      n->next.load(std::memory_order_relaxed) >= 0),
                            std::memory_order_release);
      } else {
        t->entries[last].next.store(next, std::memory_order_release);
        // Only the head left: a miss in this bucket is settled by the word again.
        if (last == head && next < 0)
          t->buckets[b].store(MakeBucket(head, HeadHash(word), false), std::memory_order_release);
      }
      e.hashCode.store(-1, std::memory_order_release);
      e.next.store(freeList_, std::memory_order_release);
      e.SetKey(TKey{});
      e.SetValue(TValue{});
      freeList_ = i;
      freeCount_.store(freeCount_.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
      return true;
    }
    value = TValue{};
    return false;
  }

  std::atomic<Table*> table_{nullptr};
  std::atomic<int32_t> count_{0};
  int32_t freeList_ = -1;
  std::atomic<int32_t> freeCount_{0};
  KeyCollection keys_;
  ValueCollection values_;
  mutable std::atomic<std::recursive_mutex*> syncRoot_{nullptr};
  std::recursive_mutex* monitor_ = nullptr;
  std::vector<std::unique_ptr<Table>> retired_;
};

}  // namespace Net::System
