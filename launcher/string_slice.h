#pragma once
// StringSlice: a view of a range of a text or of a string builder, like
// std::u16string_view. It copies no characters and owns nothing: the caller
// keeps the source alive while the slice is used. A slice over a builder
// reads the builder's current characters; its range stays as it was made.
// Every character read is checked against the source's current length
// (IndexOutOfRangeError). Main thread only: the list pool has no lock.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "launcher/ring_pool.h"
#include "platform/text/string_builder.h"

class StringSlice {
 public:
  using SliceList = std::vector<StringSlice>;
  static constexpr size_t kMaxPooledLists = 10;

  StringSlice() = default;
  // The whole text; a null (default) view counts as "".
  StringSlice(std::u16string_view str);  // NOLINT: a text converts to its slice
  StringSlice(std::u16string_view str, int32_t start, int32_t end);
  // The whole builder at its current length; a null builder is a caller error.
  explicit StringSlice(const Net::StringBuilder* sb);
  StringSlice(const Net::StringBuilder* sb, int32_t start, int32_t end);

  int32_t Length() const noexcept { return length_; }
  bool HasValue() const noexcept { return length_ > 0; }
  char16_t operator[](int32_t i) const { return At(_start + i); }

  StringSlice Substring(int32_t start, int32_t length) const;
  StringSlice Substring(int32_t start) const;
  StringSlice TrimStart() const;
  std::u16string ToString() const;

  int32_t IndexOf(std::u16string_view str) const;
  int32_t IndexOf(const StringSlice& str) const;
  int32_t IndexOf(char16_t c) const;
  // Position counted from the start of the source.
  int32_t IndexOf2(char16_t c) const;
  int32_t IndexOfAny(std::span<const char16_t> options) const;
  bool StartsWith(std::u16string_view expected) const;
  bool StartsWith(const StringSlice& expected) const;
  // Whether `expected` stands in the source from source position `loc`.
  bool OccursAt(std::u16string_view expected, int32_t loc) const;
  bool OccursAt(const StringSlice& expected, int32_t loc) const;

  std::unique_ptr<SliceList> SplitPoolList(char16_t separator, int32_t max = 100) const;
  std::vector<StringSlice> Split(char16_t separator, int32_t max = 100) const;
  static std::unique_ptr<SliceList> PoolSliceList();
  static void DelSliceList(std::unique_ptr<SliceList>& listslice);
  static RingPool<SliceList, kMaxPooledLists>& ListSlicePool();

  bool Equals(const StringSlice& other) const;
  bool Equals(std::u16string_view other) const { return Equals(StringSlice(other)); }
  // A null value equals an empty slice.
  bool Equals(std::nullptr_t) const noexcept { return length_ <= 0; }
  int32_t GetHashCode() const;
  static int32_t Compare(const StringSlice& a, const StringSlice& b);

  int32_t ToInt32() const;
  int64_t ToInt64() const;
  uint64_t ToUInt64() const;
  double ToDouble() const;

  const Net::StringBuilder* SourceBuilder() const noexcept { return _sb; }
  int32_t Start() const noexcept { return _start; }
  int32_t End() const noexcept { return _end; }

 private:
  StringSlice(const Net::StringBuilder* sb, std::u16string_view str, int32_t start, int32_t end)
      : _sb(sb), _str(str), _start(start), _end(end), length_(end - start) {}
  // The character at a source position, checked against the source's
  // current length.
  char16_t At(int32_t pos) const;
  int32_t FirstPoint() const;
  template <typename U>
  U ParseIntegral() const;
  template <typename Out>
  void SplitInto(char16_t separator, int32_t max, bool listLimit, Out& out) const;

  const Net::StringBuilder* _sb = nullptr;
  std::u16string_view _str;
  int32_t _start = 0;
  int32_t _end = 0;
  int32_t length_ = 0;
};
