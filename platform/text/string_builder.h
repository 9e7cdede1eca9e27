#pragma once
// A growable buffer of UTF-16 code units: the platform's string builder.
// Lengths and indices count code units; every index is checked.

#include <cstdint>
#include <string>
#include <string_view>

namespace Net {

class StringBuilder {
 public:
  StringBuilder() = default;
  explicit StringBuilder(int32_t capacity);
  StringBuilder(std::u16string_view text, int32_t capacity);

  int32_t Length() const noexcept { return static_cast<int32_t>(buf_.size()); }
  // Cuts the content or pads it with U+0000.
  void Length(int32_t length);
  int32_t Capacity() const noexcept { return static_cast<int32_t>(buf_.capacity()); }
  void EnsureCapacity(int32_t capacity);

  StringBuilder& Append(std::u16string_view text) {
    buf_.append(text);
    return *this;
  }
  StringBuilder& Append(char16_t c) {
    buf_.push_back(c);
    return *this;
  }
  StringBuilder& Append(std::u16string_view text, int32_t start, int32_t count);
  // ArgumentOutOfRangeError for an index outside 0..Length.
  StringBuilder& Insert(int32_t index, std::u16string_view text);
  StringBuilder& Insert(int32_t index, char16_t c);
  // ArgumentOutOfRangeError unless 0 <= start, 0 <= length, start + length <= Length.
  StringBuilder& Remove(int32_t start, int32_t length);
  StringBuilder& Clear() noexcept {
    buf_.clear();
    return *this;
  }

  // IndexOutOfRangeError outside 0..Length-1.
  char16_t operator[](int32_t index) const;
  void Set(int32_t index, char16_t c);

  std::u16string ToString() const { return buf_; }
  std::u16string ToString(int32_t start, int32_t length) const;
  std::u16string_view View() const noexcept { return buf_; }
  const char16_t* data() const noexcept { return buf_.data(); }

 private:
  std::u16string buf_;
};

}  // namespace Net
