/*
 * Stores the elements in slots 0 up to _size - 1 of one block, with the top at _size - 1, and
 * replaces that block through Reallocate whenever the capacity changes. Both kinds of walker keep
 * only a pointer to the stack and an index, and read the block afresh at each step. The stack must
 * therefore outlive them and stay where it is, and nothing warns a walker that the stack has
 * changed.
 */
#pragma once
// GStack<T>: a last-in, first-out stack over a growing array. It takes no
// lock. An empty stack holds no block; the first push allocates 4 slots and
// each growth doubles. Slots above the top hold T{}. Iteration runs from the
// top down.

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <iterator>
#include <memory>
#include <mutex>
#include <ranges>
#include <type_traits>
#include <utility>

#include "collections/hash_code.h"
#include "collections/throw_helper.h"
#include "platform/core/array.h"

namespace Net::System {

template <typename T>
class GStack {
  static_assert(std::is_default_constructible_v<T>, "GStack needs T{} for its empty slots");

 public:
  using value_type = T;
  static constexpr int32_t _defaultCapacity = 4;

  // The C#-style enumerator: index -2 before the first step, -1 after the
  // end or Dispose, otherwise the position of the current element.
  class Enumerator {
   public:
    explicit Enumerator(const GStack* stack) : _stack(stack) {}
    bool MoveNext() {
      if (_index == -1) return false;
      if (_index == -2) {
        // The top is looked up on the first step, not when the enumerator is made, so pushes in
        // between are included. On an empty stack this leaves -1, the finished state.
        _index = _stack->_size - 1;
        if (_index < 0) return false;
        currentElement = _stack->_array[_index];
        return true;
      }
      // The index only moves down and isn't compared with _size again, so elements pushed above it
      // during the walk are not visited.
      if (--_index < 0) {
        currentElement = T{};
        return false;
      }
      currentElement = _stack->_array[_index];
      return true;
    }
    const T& Current() const noexcept { return currentElement; }
    // Ends the walk but leaves the current value in place; Reset clears it and allows a new walk.
    void Dispose() noexcept { _index = -1; }
    void Reset() {
      _index = -2;
      currentElement = T{};
    }

   private:
    const GStack* _stack;
    int32_t _index = -2;
    T currentElement{};
  };

  // STL iteration, top first, over the array as it is at each step.
  class iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using pointer = const T*;
    using reference = const T&;
    iterator() = default;
    // Goes through the stack each time, so the iterator itself survives a Push that replaces the
    // block. A reference obtained earlier does not.
    reference operator*() const { return stack_->_array[index_]; }
    pointer operator->() const { return &stack_->_array[index_]; }
    iterator& operator++() {
      if (index_ >= 0) --index_;
      return *this;
    }
    iterator operator++(int) {
      iterator old = *this;
      ++*this;
      return old;
    }
    friend bool operator==(const iterator& a, const iterator& b) noexcept {
      // A negative index means the end, whichever stack it came from. This is what lets begin() of
      // an empty stack, at -1, equal end(), which has no stack pointer at all.
      if (a.index_ < 0 || b.index_ < 0) return a.index_ < 0 && b.index_ < 0;
      return a.stack_ == b.stack_ && a.index_ == b.index_;
    }

   private:
    friend class GStack;
    iterator(const GStack* stack, int32_t index) : stack_(stack), index_(index) {}
    const GStack* stack_ = nullptr;
    int32_t index_ = -1;
  };
  using const_iterator = iterator;

  GStack() = default;
  explicit GStack(int32_t capacity) {
    if (capacity < 0)
      ThrowHelper::ThrowArgumentOutOfRangeException(ExceptionArgument::capacity,
                                                    ExceptionResource::ArgumentOutOfRange_NeedNonNegNum);
    Reallocate(capacity);
  }
  // The collection's elements, the first at the bottom and the last on top.
  template <typename R>
  requires std::ranges::input_range<const R&> &&
      (!std::is_same_v<std::remove_cvref_t<R>, GStack>)explicit GStack(const R& collection) {
    if constexpr (Net::detail::KeyIsNetArray<std::remove_cvref_t<R>>::value) {
      if (collection.IsNull()) ThrowHelper::ThrowArgumentNullException(ExceptionArgument::collection);
    }
    if constexpr (std::ranges::sized_range<const R&>) {
      // The block gets exactly n slots and the loop writes without a growth check, so the
      // collection must yield no more elements than its size reports.
      auto n = static_cast<int32_t>(std::ranges::size(collection));
      Reallocate(n);
      for (const auto& item : collection) _array[_size++] = item;
    } else {
      Reallocate(_defaultCapacity);
      for (const auto& item : collection) Push(item);
    }
  }
  // The block and the mutex each have a single owner. The collection constructor excludes GStack,
  // so it can't serve as a copy constructor by accident.
  GStack(const GStack&) = delete;
  GStack& operator=(const GStack&) = delete;
  GStack(GStack&& other) noexcept { Swap(other); }
  GStack& operator=(GStack&& other) noexcept {
    if (this != &other) {
      // The temporary takes over the contents of other, then receives the old contents of this
      // stack and frees them on leaving the scope. The source ends up empty, with no block and no
      // mutex.
      GStack tmp(std::move(other));
      Swap(tmp);
    }
    return *this;
  }
  ~GStack() { delete _syncRoot.load(std::memory_order_relaxed); }

  int32_t Count() const noexcept { return _size; }
  int32_t Capacity() const noexcept { return _capacity; }

  void Push(const T& item) {
    // Growth happens only when the block is full: 0 goes to 4, then 8, then 16.
    if (_size == _capacity) Reallocate(_capacity == 0 ? _defaultCapacity : 2 * _capacity);
    _array[_size++] = item;
  }
  void Push(T&& item) {
    if (_size == _capacity) Reallocate(_capacity == 0 ? _defaultCapacity : 2 * _capacity);
    _array[_size++] = std::move(item);
  }
  // The top element, removed; an empty stack raises InvalidOperationError.
  T Pop() {
    if (_size == 0) ThrowHelper::ThrowInvalidOperationException(ExceptionResource::InvalidOperation_EmptyStack);
    T item = std::move(_array[--_size]);
    // Drops whatever a moved-from element may still hold and restores the rule that slots above
    // the top are T{}.
    _array[_size] = T{};
    return item;
  }
  bool TryPop(T& item) {
    if (_size <= 0) {
      // On failure the caller's variable is overwritten with T{}, not left as it was.
      item = T{};
      return false;
    }
    item = Pop();
    return true;
  }
  const T& Peek() const {
    if (_size == 0) ThrowHelper::ThrowInvalidOperationException(ExceptionResource::InvalidOperation_EmptyStack);
    return _array[_size - 1];
  }
  bool Contains(const T& item) const {
    for (int32_t i = _size - 1; i >= 0; --i) {
      // For types that have a null, a null item matches only null slots and null slots are skipped
      // for other items, so KeyEquals is not called with a null on either side.
      if constexpr (kNullableKey<T>) {
        if (IsNullKey(item)) {
          if (IsNullKey(_array[i])) return true;
          continue;
        }
        if (IsNullKey(_array[i])) continue;
      }
      if (KeyEquals<T>{}(_array[i], item)) return true;
    }
    return false;
  }
  void Clear() {
    // Releases what the elements hold but keeps the block, so later pushes need no allocation
    // until it is full.
    for (int32_t i = 0; i < _size; ++i) _array[i] = T{};
    _size = 0;
  }
  // Top first.
  Array<T> ToArray() const {
    Array<T> out(static_cast<int64_t>(_size));
    for (int32_t i = 0; i < _size; ++i) out[i] = _array[_size - 1 - i];
    return out;
  }
  // Top first, into `array` from `arrayIndex`.
  void CopyTo(const Array<T>& array, int32_t arrayIndex) const {
    if (array.IsNull()) ThrowHelper::ThrowArgumentNullException(ExceptionArgument::array);
    // A position equal to the length gets past this check. It then succeeds only for an empty
    // stack, because the next check finds no room for even one element.
    if (arrayIndex < 0 || arrayIndex > array.Length())
      ThrowHelper::ThrowArgumentOutOfRangeException(ExceptionArgument::arrayIndex,
                                                    ExceptionResource::ArgumentOutOfRange_NeedNonNegNum);
    if (array.Length() - arrayIndex < _size)
      ThrowHelper::ThrowArgumentException(ExceptionResource::Argument_InvalidOffLen);
    for (int32_t i = 0; i < _size; ++i) array[arrayIndex + i] = _array[_size - 1 - i];
  }
  // Shrinks to exactly Count when Count is below 90% of the capacity.
  void TrimExcess() {
    // The product is truncated: a capacity of 4 gives 3, so three elements keep the block and two
    // shrink it to 2.
    auto threshold = static_cast<int32_t>(static_cast<double>(_capacity) * 0.9);
    if (_size < threshold) Reallocate(_size);
  }

  Enumerator GetEnumerator() const { return Enumerator(this); }
  iterator begin() const { return iterator(this, _size - 1); }
  iterator end() const { return iterator(); }

  bool IsSynchronized() const noexcept { return false; }
  // Created on first request; the stack itself never locks it.
  std::recursive_mutex& SyncRoot() const {
    std::recursive_mutex* m = _syncRoot.load(std::memory_order_acquire);
    if (m != nullptr) return *m;
    auto fresh = std::make_unique<std::recursive_mutex>();
    std::recursive_mutex* expected = nullptr;
    // If two threads get here together, one installs its mutex and gives up ownership to
    // _syncRoot. The other finds the winner's pointer in expected, and its own mutex is freed with
    // fresh. The release on success pairs with the acquire load above, so a thread that sees the
    // pointer also sees a constructed mutex.
    if (_syncRoot.compare_exchange_strong(expected, fresh.get(), std::memory_order_acq_rel)) return *fresh.release();
    return *expected;
  }

 private:
  // The capacity must be at least _size, since all elements are moved across. The new block is
  // allocated before the old one is touched, so a failed allocation leaves the stack as it was.
  void Reallocate(int32_t capacity) {
    std::unique_ptr<T[]> fresh;
    if (capacity > 0) {
      // make_unique value-initialises the array, which gives the spare slots their T{}.
      fresh = std::make_unique<T[]>(static_cast<size_t>(capacity));
      for (int32_t i = 0; i < _size; ++i) fresh[i] = std::move(_array[i]);
    }
    _array = std::move(fresh);
    _capacity = capacity;
  }
  void Swap(GStack& other) noexcept {
    std::swap(_array, other._array);
    std::swap(_size, other._size);
    std::swap(_capacity, other._capacity);
    // The two pointers are exchanged in separate relaxed steps, not as one atomic action, so no
    // other thread may be using either stack during a move.
    std::recursive_mutex* mine = _syncRoot.load(std::memory_order_relaxed);
    _syncRoot.store(other._syncRoot.load(std::memory_order_relaxed), std::memory_order_relaxed);
    other._syncRoot.store(mine, std::memory_order_relaxed);
  }

  std::unique_ptr<T[]> _array;  // null while the capacity is 0
  int32_t _size = 0;
  int32_t _capacity = 0;
  // An owning raw pointer, deleted by the destructor. It is mutable so that SyncRoot can create
  // the mutex on a const stack.
  mutable std::atomic<std::recursive_mutex*> _syncRoot{nullptr};
};

}  // namespace Net::System
