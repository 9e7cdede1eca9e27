#pragma once
// ArraySegment: a copy-free view of `count` bytes of `array` from `position`.
// The indexer is relative to `position` and checked against the array.

#include <cstdint>

#include "platform/core/array.h"

namespace Net::System {

struct ArraySegment {
  Net::Array<uint8_t> array;
  int32_t position = 0;
  int32_t count = 0;

  ArraySegment() = default;
  ArraySegment(Net::Array<uint8_t> a, int32_t pos, int32_t cnt) : array(std::move(a)), position(pos), count(cnt) {}

  // A view of the whole array (position 0, count its length; 0 for null).
  static ArraySegment FromArray(Net::Array<uint8_t> a) {
    auto n = static_cast<int32_t>(a.size());
    return ArraySegment(std::move(a), 0, n);
  }

  int32_t Position() const noexcept { return position; }
  void Position(int32_t value) noexcept { position = value; }
  int32_t Length() const noexcept { return count; }

  uint8_t& operator[](int32_t index) const { return array[static_cast<int64_t>(position) + index]; }

  explicit operator Net::Array<uint8_t>() const { return array; }
};

}  // namespace Net::System
