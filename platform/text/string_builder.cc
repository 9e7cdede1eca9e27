/*
 * Implements the checked edits of a UTF-16 buffer held in a single std::u16string. Each method
 * validates its arguments before touching the buffer, so a rejected call leaves the content as it
 * was. Editing calls return the builder itself, which allows chaining.
 */
#include "platform/text/string_builder.h"

#include "platform/core/errors.h"

namespace Net {
namespace {

// Takes the name of the offending argument; noreturn lets callers go on as if the check had
// passed.
[[noreturn]] void ThrowRange(const char* param) {
  throw ArgumentOutOfRangeError(
      param, "Index was out of range. Must be non-negative and less than the size of the collection.");
}

}  // namespace

StringBuilder::StringBuilder(int32_t capacity) {
  if (capacity < 0) ThrowRange("capacity");
  buf_.reserve(static_cast<size_t>(capacity));
}

// Delegating runs the capacity check first. Capacity is only a reservation: a longer text still
// fits, because append grows the buffer.
StringBuilder::StringBuilder(std::u16string_view text, int32_t capacity) : StringBuilder(capacity) {
  buf_.append(text);
}

void StringBuilder::Length(int32_t length) {
  if (length < 0) ThrowRange("value");
  buf_.resize(static_cast<size_t>(length), u'\0');
}

void StringBuilder::EnsureCapacity(int32_t capacity) {
  if (capacity < 0) ThrowRange("capacity");
  // Never shrinks: a request within the current capacity leaves the storage in place.
  if (static_cast<size_t>(capacity) > buf_.capacity()) buf_.reserve(static_cast<size_t>(capacity));
}

StringBuilder& StringBuilder::Append(std::u16string_view text, int32_t start, int32_t count) {
  if (start < 0) ThrowRange("startIndex");
  if (count < 0) ThrowRange("count");
  // Added in 64 bits, since start 1 with count 2147483647 would overflow int32_t and could slip
  // past the check.
  if (static_cast<int64_t>(start) + count > static_cast<int64_t>(text.size())) ThrowRange("count");
  buf_.append(text.substr(static_cast<size_t>(start), static_cast<size_t>(count)));
  return *this;
}

StringBuilder& StringBuilder::Insert(int32_t index, std::u16string_view text) {
  // An index equal to Length is valid here and appends.
  if (index < 0 || index > Length()) ThrowRange("index");
  buf_.insert(static_cast<size_t>(index), text);
  return *this;
}

StringBuilder& StringBuilder::Insert(int32_t index, char16_t c) {
  if (index < 0 || index > Length()) ThrowRange("index");
  buf_.insert(buf_.begin() + index, c);
  return *this;
}

StringBuilder& StringBuilder::Remove(int32_t start, int32_t length) {
  if (start < 0) ThrowRange("startIndex");
  if (length < 0) ThrowRange("length");
  if (static_cast<int64_t>(start) + length > Length()) ThrowRange("length");
  buf_.erase(static_cast<size_t>(start), static_cast<size_t>(length));
  return *this;
}

char16_t StringBuilder::operator[](int32_t index) const {
  // Unlike Insert, reading at Length is refused, and with a different error type from the range
  // checks above.
  if (index < 0 || index >= Length()) throw IndexOutOfRangeError("Index was outside the bounds of the array.");
  return buf_[static_cast<size_t>(index)];
}

void StringBuilder::Set(int32_t index, char16_t c) {
  if (index < 0 || index >= Length()) throw IndexOutOfRangeError("Index was outside the bounds of the array.");
  buf_[static_cast<size_t>(index)] = c;
}

std::u16string StringBuilder::ToString(int32_t start, int32_t length) const {
  if (start < 0) ThrowRange("startIndex");
  // A negative length and a range running past the end both name "length".
  if (length < 0 || static_cast<int64_t>(start) + length > Length()) ThrowRange("length");
  return buf_.substr(static_cast<size_t>(start), static_cast<size_t>(length));
}

}  // namespace Net
