#pragma once
// Net::Dictionary<K,V>: the peers' hash dictionary. A nullable handle to one
// shared table: default-constructed is null, New() is empty, copies share
// the table and == is identity. Keys go by their own equality and hash.
//
// Entries sit in slots, and enumeration walks the slots in order: insertion
// order while nothing is removed; a removed entry frees its slot, and the
// next insertion takes the slot freed last. That order reaches the wire.
//
// A null handle raises NullReferenceError; a change while the table is being
// enumerated makes the enumeration raise InvalidOperationError. No locks.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/core/errors.h"
#include "platform/core/list.h"

namespace Net {

namespace detail {
[[noreturn]] void ThrowDuplicateKey();
[[noreturn]] void ThrowKeyNotFound();
}  // namespace detail

template <typename K, typename V, typename Hash = std::hash<K>, typename Eq = std::equal_to<K>>
class Dictionary {
  struct Entry {
    size_t hash = 0;
    int32_t next = -1;                  // chain in a bucket; for a free slot, the next free slot
    std::optional<std::pair<K, V>> kv;  // empty for a free slot
  };
  struct Body {
    std::vector<int32_t> buckets;  // first slot of each chain, -1 for none
    std::vector<Entry> slots;
    int32_t free_list = -1;
    int32_t free_count = 0;
    uint32_t version = 0;  // wraps; only equality matters
    int shift = 64;        // 64 - log2(bucket count)
    Hash hash;
    Eq eq;

    size_t BucketOf(size_t h) const noexcept {
      return static_cast<size_t>((static_cast<uint64_t>(h) * 0x9E3779B97F4A7C15ull) >> shift);
    }
    void Rehash(size_t count) {
      int bits = 0;
      while ((size_t{1} << bits) < count) ++bits;
      shift = 64 - bits;
      buckets.assign(size_t{1} << bits, -1);
      for (size_t i = 0; i < slots.size(); ++i) {
        if (!slots[i].kv) continue;
        size_t b = bits == 0 ? 0 : BucketOf(slots[i].hash);
        slots[i].next = buckets[b];
        buckets[b] = static_cast<int32_t>(i);
      }
      // Free slots keep their list; only live chains were rebuilt.
    }
    size_t Bucket(size_t h) const noexcept { return shift == 64 ? 0 : BucketOf(h); }
    int32_t Find(const K& key, size_t h) const {
      if (buckets.empty()) return -1;
      for (int32_t i = buckets[Bucket(h)]; i >= 0; i = slots[static_cast<size_t>(i)].next) {
        const Entry& e = slots[static_cast<size_t>(i)];
        if (e.hash == h && eq(e.kv->first, key)) return i;
      }
      return -1;
    }
  };

  template <typename Project>
  class Iter {
   public:
    Iter() = default;
    decltype(auto) operator*() const { return Project()(*body_->slots[index_].kv); }
    Iter& operator++() {
      if (body_->version != version_) detail::ThrowCollectionModified();
      ++index_;
      Skip();
      return *this;
    }
    friend bool operator==(const Iter& it, typename List<K>::Sentinel) noexcept {
      return it.index_ >= it.body_->slots.size();
    }

   private:
    friend class Dictionary;
    Iter(std::shared_ptr<Body> body) : body_(std::move(body)), version_(body_->version) { Skip(); }
    void Skip() noexcept {
      while (index_ < body_->slots.size() && !body_->slots[index_].kv) ++index_;
    }
    std::shared_ptr<Body> body_;
    size_t index_ = 0;
    uint32_t version_ = 0;
  };
  struct PairOf {
    std::pair<const K&, V&> operator()(std::pair<K, V>& kv) const noexcept { return {kv.first, kv.second}; }
  };
  struct KeyOf {
    const K& operator()(std::pair<K, V>& kv) const noexcept { return kv.first; }
  };
  struct ValueOf {
    V& operator()(std::pair<K, V>& kv) const noexcept { return kv.second; }
  };

 public:
  using Sentinel = typename List<K>::Sentinel;
  using iterator = Iter<PairOf>;

  // The keys or the values, in slot order, as a live view of the table.
  template <typename Project>
  class View {
   public:
    int32_t Count() const { return static_cast<int32_t>(body_->slots.size()) - body_->free_count; }
    Iter<Project> begin() const { return Iter<Project>(body_); }
    Sentinel end() const noexcept { return {}; }

   private:
    friend class Dictionary;
    explicit View(std::shared_ptr<Body> body) : body_(std::move(body)) {}
    std::shared_ptr<Body> body_;
  };

  // Null.
  Dictionary() noexcept = default;
  Dictionary(std::nullptr_t) noexcept {}  // NOLINT: null converts implicitly, as in the peers
  // A new table with these entries, added in order (ArgumentError for a repeated key).
  Dictionary(std::initializer_list<std::pair<K, V>> items) : body_(std::make_shared<Body>()) {
    for (const auto& kv : items) Add(kv.first, kv.second);
  }

  static Dictionary New() {
    Dictionary d;
    d.body_ = std::make_shared<Body>();
    return d;
  }
  static Dictionary New(int32_t capacity) {
    if (capacity < 0) detail::ThrowNegativeCapacity();
    Dictionary d = New();
    if (capacity > 0) {
      d.body_->slots.reserve(static_cast<size_t>(capacity));
      d.body_->Rehash(static_cast<size_t>(capacity));
    }
    return d;
  }

  bool IsNull() const noexcept { return body_ == nullptr; }
  // The shared block's address: what handle equality compares (null for null).
  const void* Identity() const noexcept { return body_.get(); }
  explicit operator bool() const noexcept { return body_ != nullptr; }

  int32_t Count() const {
    Body& b = Live();
    return static_cast<int32_t>(b.slots.size()) - b.free_count;
  }

  // ArgumentError when the key is present.
  void Add(K key, V value) const { Insert(std::move(key), std::move(value), true); }
  // The indexer's write: adds or replaces.
  void Set(K key, V value) const { Insert(std::move(key), std::move(value), false); }
  // The indexer's read (also for changing the value in place);
  // KeyNotFoundError when the key is missing.
  V& operator[](const K& key) const {
    Body& b = Live();
    int32_t i = b.Find(key, b.hash(key));
    if (i < 0) detail::ThrowKeyNotFound();
    return b.slots[static_cast<size_t>(i)].kv->second;
  }
  bool TryGetValue(const K& key, V& value) const {
    Body& b = Live();
    int32_t i = b.Find(key, b.hash(key));
    if (i < 0) {
      value = V{};
      return false;
    }
    value = b.slots[static_cast<size_t>(i)].kv->second;
    return true;
  }
  bool ContainsKey(const K& key) const {
    Body& b = Live();
    return b.Find(key, b.hash(key)) >= 0;
  }
  // Frees the key's slot; false when the key is missing.
  bool Remove(const K& key) const {
    Body& b = Live();
    if (b.buckets.empty()) return false;
    size_t h = b.hash(key);
    size_t bucket = b.Bucket(h);
    int32_t prev = -1;
    for (int32_t i = b.buckets[bucket]; i >= 0; prev = i, i = b.slots[static_cast<size_t>(i)].next) {
      Entry& e = b.slots[static_cast<size_t>(i)];
      if (e.hash != h || !b.eq(e.kv->first, key)) continue;
      if (prev < 0)
        b.buckets[bucket] = e.next;
      else
        b.slots[static_cast<size_t>(prev)].next = e.next;
      e.kv.reset();
      e.hash = 0;
      e.next = b.free_list;
      b.free_list = i;
      ++b.free_count;
      ++b.version;
      return true;
    }
    return false;
  }
  void Clear() const {
    Body& b = Live();
    if (b.slots.empty()) return;
    b.slots.clear();
    std::fill(b.buckets.begin(), b.buckets.end(), -1);
    b.free_list = -1;
    b.free_count = 0;
    ++b.version;
  }

  View<KeyOf> Keys() const { return View<KeyOf>(LiveBody()); }
  View<ValueOf> Values() const { return View<ValueOf>(LiveBody()); }

  // Yields std::pair<const K&, V&>: `for (auto [key, value] : dict)`.
  iterator begin() const { return iterator(LiveBody()); }
  Sentinel end() const noexcept { return {}; }

  friend bool operator==(const Dictionary& a, const Dictionary& b) noexcept { return a.body_ == b.body_; }
  friend bool operator==(const Dictionary& a, std::nullptr_t) noexcept { return a.body_ == nullptr; }

 private:
  Body& Live() const {
    if (!body_) detail::ThrowNullReference();
    return *body_;
  }
  const std::shared_ptr<Body>& LiveBody() const {
    Live();
    return body_;
  }

  void Insert(K key, V value, bool add) const {
    Body& b = Live();
    size_t h = b.hash(key);
    int32_t found = b.Find(key, h);
    if (found >= 0) {
      if (add) detail::ThrowDuplicateKey();
      b.slots[static_cast<size_t>(found)].kv->second = std::move(value);
      ++b.version;
      return;
    }
    int32_t index;
    if (b.free_count > 0) {
      index = b.free_list;
      b.free_list = b.slots[static_cast<size_t>(index)].next;
      --b.free_count;
    } else {
      if (b.slots.size() >= b.buckets.size()) b.Rehash(b.buckets.empty() ? 4 : b.buckets.size() * 2);
      index = static_cast<int32_t>(b.slots.size());
      b.slots.emplace_back();
    }
    Entry& e = b.slots[static_cast<size_t>(index)];
    size_t bucket = b.Bucket(h);
    e.hash = h;
    e.kv.emplace(std::move(key), std::move(value));
    e.next = b.buckets[bucket];
    b.buckets[bucket] = index;
    ++b.version;
  }

  std::shared_ptr<Body> body_;
};

}  // namespace Net
