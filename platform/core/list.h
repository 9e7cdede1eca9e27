#pragma once
// Net::List<T>: the peers' growable list. A nullable handle to one shared
// list: default-constructed is null, New() is empty, copies share the list
// and == is identity. Every use of a null handle raises NullReferenceError;
// the indexer is checked (ArgumentOutOfRangeError); a change while the list
// is being enumerated makes the enumeration raise InvalidOperationError. No
// locks: one thread at a time.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "platform/core/array.h"
#include "platform/core/errors.h"

namespace Net {

namespace detail {
[[noreturn]] void ThrowNullReference();
[[noreturn]] void ThrowCollectionModified();
[[noreturn]] void ThrowListIndex();
[[noreturn]] void ThrowListInsertIndex();
[[noreturn]] void ThrowNegativeCapacity();
[[noreturn]] void ThrowNullCollection();
}  // namespace detail

template <typename T>
class List {
  // Elements live in cells so that List<bool> hands out real references.
  struct Cell {
    T value;
  };
  struct Body {
    std::vector<Cell> items;
    uint32_t version = 0;  // wraps; only equality matters
  };

 public:
  using value_type = T;

  struct Sentinel {};
  class iterator {
   public:
    iterator() = default;
    T& operator*() const { return body_->items[index_].value; }
    T* operator->() const { return &body_->items[index_].value; }
    iterator& operator++() {
      if (body_->version != version_) detail::ThrowCollectionModified();
      ++index_;
      return *this;
    }
    friend bool operator==(const iterator& it, Sentinel) noexcept { return it.index_ >= it.body_->items.size(); }

   private:
    friend class List;
    iterator(std::shared_ptr<Body> body) : body_(std::move(body)), version_(body_->version) {}
    std::shared_ptr<Body> body_;
    size_t index_ = 0;
    uint32_t version_ = 0;
  };

  // Null.
  List() noexcept = default;
  List(std::nullptr_t) noexcept {}  // NOLINT: null converts implicitly, as in the peers
  // A new list holding `items`.
  List(std::initializer_list<T> items) : body_(std::make_shared<Body>()) {
    body_->items.reserve(items.size());
    for (const T& v : items) body_->items.push_back(Cell{v});
  }

  // A new empty list.
  static List New() {
    List l;
    l.body_ = std::make_shared<Body>();
    return l;
  }
  static List New(int32_t capacity) {
    if (capacity < 0) detail::ThrowNegativeCapacity();
    List l = New();
    l.body_->items.reserve(static_cast<size_t>(capacity));
    return l;
  }

  bool IsNull() const noexcept { return body_ == nullptr; }
  // The shared block's address: what handle equality compares (null for null).
  const void* Identity() const noexcept { return body_.get(); }
  explicit operator bool() const noexcept { return body_ != nullptr; }

  int32_t Count() const { return static_cast<int32_t>(Live().items.size()); }

  // The element at `index`, for reading or changing in place.
  T& operator[](int32_t index) const {
    Body& b = Live();
    if (index < 0 || static_cast<size_t>(index) >= b.items.size()) detail::ThrowListIndex();
    return b.items[static_cast<size_t>(index)].value;
  }
  // The indexer's write: replaces the element, which counts as a change.
  void Set(int32_t index, T value) const {
    (*this)[index] = std::move(value);
    ++body_->version;
  }

  void Add(T item) const {
    Body& b = Live();
    b.items.push_back(Cell{std::move(item)});
    ++b.version;
  }
  void AddRange(std::span<const T> items) const {
    Body& b = Live();
    // A copy first, as the items may be this list's own.
    std::vector<Cell> add;
    add.reserve(items.size());
    for (const T& v : items) add.push_back(Cell{v});
    b.items.insert(b.items.end(), std::make_move_iterator(add.begin()), std::make_move_iterator(add.end()));
    ++b.version;
  }
  // ArgumentNullError for a null collection.
  void AddRange(const List& other) const {
    Live();
    if (other.IsNull()) detail::ThrowNullCollection();
    std::vector<T> copy;
    copy.reserve(other.body_->items.size());
    for (const Cell& c : other.body_->items) copy.push_back(c.value);
    AddRange(std::span<const T>(copy));
  }
  void AddRange(const Array<T>& other) const {
    Live();
    if (other.IsNull()) detail::ThrowNullCollection();
    AddRange(std::span<const T>(other.data(), other.size()));
  }
  // 0 <= index <= Count, otherwise ArgumentOutOfRangeError.
  void Insert(int32_t index, T item) const {
    Body& b = Live();
    if (index < 0 || static_cast<size_t>(index) > b.items.size()) detail::ThrowListInsertIndex();
    b.items.insert(b.items.begin() + index, Cell{std::move(item)});
    ++b.version;
  }
  void RemoveAt(int32_t index) const {
    Body& b = Live();
    if (index < 0 || static_cast<size_t>(index) >= b.items.size()) detail::ThrowListIndex();
    b.items.erase(b.items.begin() + index);
    ++b.version;
  }
  // Removes the first equal element; false when there is none.
  bool Remove(const T& item) const {
    int32_t i = IndexOf(item);
    if (i < 0) return false;
    RemoveAt(i);
    return true;
  }
  void Clear() const {
    Body& b = Live();
    b.items.clear();
    ++b.version;
  }
  int32_t IndexOf(const T& item) const {
    Body& b = Live();
    for (size_t i = 0; i < b.items.size(); ++i)
      if (b.items[i].value == item) return static_cast<int32_t>(i);
    return -1;
  }
  bool Contains(const T& item) const { return IndexOf(item) >= 0; }

  iterator begin() const {
    Live();
    return iterator(body_);
  }
  Sentinel end() const noexcept { return {}; }

  // Identity, as with the peers' lists.
  friend bool operator==(const List& a, const List& b) noexcept { return a.body_ == b.body_; }
  friend bool operator==(const List& a, std::nullptr_t) noexcept { return a.body_ == nullptr; }

 private:
  Body& Live() const {
    if (!body_) detail::ThrowNullReference();
    return *body_;
  }

  std::shared_ptr<Body> body_;
};

}  // namespace Net
