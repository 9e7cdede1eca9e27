#pragma once
// Net::Array<T>: the fixed-length array of the peers' type system. A nullable
// handle to one shared block; copies share the block, handle equality is
// identity, and every access is bounds-checked.

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/core/errors.h"

namespace Net {

namespace detail {
// An integer type for array lengths (bool is none).
template <typename I>
concept ArrayLength = std::integral<I> && !std::same_as<I, bool>;

[[noreturn]] void ThrowArrayIndex();
[[noreturn]] void ThrowArrayNegativeLength();
}  // namespace detail

template <typename T>
class Array {
 public:
  using value_type = T;
  using iterator = T*;
  using const_iterator = const T*;

  // Null.
  Array() noexcept = default;
  Array(std::nullptr_t) noexcept {}  // NOLINT: null converts implicitly, as in the peers

  // A new array of `length` elements, each T{}. A template, so that a
  // literal 0 picks this over the null constructor.
  template <detail::ArrayLength I>
  explicit Array(I length) {
    if constexpr (std::is_signed_v<I>) {
      if (length < 0) detail::ThrowArrayNegativeLength();
    }
    if (static_cast<std::make_unsigned_t<I>>(length) > static_cast<uint32_t>(INT32_MAX))
      detail::ThrowArrayNegativeLength();
    block_ = std::make_shared<T[]>(static_cast<size_t>(length));
    length_ = static_cast<int32_t>(length);
  }
  Array(std::initializer_list<T> items) : Array(static_cast<int64_t>(items.size())) {
    std::copy(items.begin(), items.end(), block_.get());
  }

  static Array FromSpan(std::span<const T> items) {
    Array a(static_cast<int64_t>(items.size()));
    std::copy(items.begin(), items.end(), a.block_.get());
    return a;
  }
  static Array FromVector(std::vector<T> items) {
    Array a(static_cast<int64_t>(items.size()));
    std::move(items.begin(), items.end(), a.block_.get());
    return a;
  }
  static Array Empty() { return Array(int64_t{0}); }

  bool IsNull() const noexcept { return block_ == nullptr; }
  // The shared block's address: what handle equality compares (null for null).
  const void* Identity() const noexcept { return block_.get(); }
  explicit operator bool() const noexcept { return block_ != nullptr; }

  // Length of the array; a null array raises IndexOutOfRangeError.
  int32_t Length() const {
    if (!block_) detail::ThrowArrayIndex();
    return length_;
  }
  // Length, or 0 for null.
  size_t size() const noexcept { return static_cast<size_t>(length_); }
  bool empty() const noexcept { return size() == 0; }

  T& operator[](int64_t index) const {
    if (index < 0 || index >= length_) detail::ThrowArrayIndex();
    return block_[static_cast<size_t>(index)];
  }

  T* data() const noexcept { return block_.get(); }
  std::span<T> span() const noexcept { return std::span<T>(block_.get(), size()); }
  T* begin() const noexcept { return data(); }
  T* end() const noexcept { return data() + size(); }

  // Identity, as with the peers' arrays.
  friend bool operator==(const Array& a, const Array& b) noexcept { return a.block_ == b.block_; }
  friend bool operator==(const Array& a, std::nullptr_t) noexcept { return a.block_ == nullptr; }

 private:
  std::shared_ptr<T[]> block_;
  int32_t length_ = 0;
};

// Element-wise equality of contents; two nulls are equal, null and empty are not.
template <typename T>
bool ContentEquals(const Array<T>& a, const Array<T>& b) {
  if (a.IsNull() || b.IsNull()) return a.IsNull() == b.IsNull();
  return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

}  // namespace Net
