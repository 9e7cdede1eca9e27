#pragma once
// Segment: a window on a shared byte array with one position for reading and
// writing, and the compact codec in which every frame and payload is
// written. Segments are held by std::shared_ptr and made only by factories
// (BufferPool::Take, Segment::Create, Segment2::Create).
//
// Integers, floats, dates, time spans, enumerations, strings and element
// counts go through the virtual operations Write(uint16_t/uint32_t/uint64_t/
// string_view), ReadUInt16/32/64, ReadString, so the packed segment changes
// every such form by overriding them. Bytes, booleans, decimals and raw
// blocks are copied directly.
//
// Every read and write is checked against the length of Buffer (reads never
// look at Count): a single value raises IndexOutOfRangeError, a block or the
// bytes of a string ArgumentError, a closed segment NullReferenceError. A
// failed operation leaves Position (and the packed record state) as it was;
// a failed single-value write leaves the bytes as they were too.
//
// No locks: one owner at a time. The flags are atomics because the pool
// changes them under its own lock from other threads.

#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "platform/core/array.h"
#include "platform/core/errors.h"
#include "platform/core/list.h"
#include "platform/reflection/type.h"
#include "platform/time/date_time.h"
#include "platform/time/decimal.h"
#include "platform/time/time_span.h"
#include "runtime/buffers/array_segment.h"

namespace Net::System {

class Segment;
template <typename S>
class SegmentWriter;
template <typename S>
class SegmentReader;

namespace detail {

template <typename T>
inline constexpr bool kCodecScalar =
    std::is_same_v<T, bool> || std::is_same_v<T, uint8_t> || std::is_same_v<T, int8_t> || std::is_same_v<T, int16_t> ||
    std::is_same_v<T, uint16_t> || std::is_same_v<T, char16_t> || std::is_same_v<T, int32_t> ||
    std::is_same_v<T, uint32_t> || std::is_same_v<T, float> || std::is_same_v<T, int64_t> ||
    std::is_same_v<T, uint64_t> || std::is_same_v<T, double> || std::is_same_v<T, Net::DateTime> ||
    std::is_same_v<T, Net::TimeSpan> || std::is_same_v<T, Net::Decimal> || std::is_same_v<T, std::string>;

// The element types of the collection codec: the primitive set and enumerations.
template <typename T>
concept CodecElement = kCodecScalar<T> || std::is_enum_v<T>;

// Elements copied as raw bytes, with their size on the wire.
template <typename T>
inline constexpr int kRawElementSize = (std::is_same_v<T, bool> || std::is_same_v<T, uint8_t> ||
                                        std::is_same_v<T, int8_t>)
                                           ? 1
                                       : std::is_same_v<T, Net::Decimal> ? 16
                                                                         : 0;

template <typename C>
concept CodecCollection = requires(const C& c) {
  typename C::value_type;
  c.begin();
  c.end();
}
&&CodecElement<typename C::value_type>;

template <typename C>
concept NullableHandle = requires(const C& c) {
  { c.IsNull() } -> std::convertible_to<bool>;
};

template <typename>
inline constexpr bool kDependentFalse = false;

// The fixed-width integer an enumeration's underlying type is written as.
template <typename U>
using EnumWire = std::conditional_t<
    sizeof(U) == 1, std::conditional_t<std::is_signed_v<U>, int8_t, uint8_t>,
    std::conditional_t<sizeof(U) == 2, std::conditional_t<std::is_signed_v<U>, int16_t, uint16_t>,
                       std::conditional_t<sizeof(U) == 4, std::conditional_t<std::is_signed_v<U>, int32_t, uint32_t>,
                                          std::conditional_t<std::is_signed_v<U>, int64_t, uint64_t>>>>;

// The peers' 32-bit hash code of an enumeration value.
template <typename E>
constexpr uint32_t EnumHashCode(E value) noexcept {
  using U = std::underlying_type_t<E>;
  if constexpr (sizeof(U) == 8) {
    auto u = static_cast<uint64_t>(value);
    return static_cast<uint32_t>(u) ^ static_cast<uint32_t>(u >> 32);
  } else if constexpr (std::is_signed_v<U> && sizeof(U) == 1) {
    auto u = static_cast<uint32_t>(static_cast<int32_t>(static_cast<U>(value)));
    return u ^ (u << 8);
  } else if constexpr (std::is_signed_v<U> && sizeof(U) == 2) {
    auto u = static_cast<uint32_t>(static_cast<int32_t>(static_cast<U>(value)));
    return (u & 0xFFFFu) | (u << 16);
  } else {
    return static_cast<uint32_t>(static_cast<std::make_unsigned_t<U>>(static_cast<U>(value)));
  }
}

// Bytes of the compact form's value part: 0 for 0, else up to the most
// significant non-zero byte.
constexpr int CompactBytes(uint64_t v) noexcept { return (64 - std::countl_zero(v) + 7) / 8; }

}  // namespace detail

class Segment : public std::enable_shared_from_this<Segment> {
 public:
  // The marker byte of a non-empty string and the number of length bytes behind it.
  static constexpr uint8_t StringRecordSize = 2;

  // A window of `count` bytes at `index` of `buffer`; Offset = Position =
  // index. ArgumentNullError for a null buffer, ArgumentOutOfRangeError for
  // a window outside it.
  static std::shared_ptr<Segment> Create(Net::Array<uint8_t> buffer, int32_t index, int32_t count,
                                         bool isRecovery = true);
  // The whole array, flagged as pooled (the conversion from a byte array).
  static std::shared_ptr<Segment> Create(Net::Array<uint8_t> buffer);
  static std::shared_ptr<Segment> Create(Net::Array<uint8_t> buffer, bool isRecovery);

  Segment(const Segment&) = delete;
  Segment& operator=(const Segment&) = delete;
  virtual ~Segment() = default;

  // ---- window ----
  // The underlying array (not a copy); null after Close.
  const Net::Array<uint8_t>& Buffer() const noexcept { return buffer_; }
  void Buffer(Net::Array<uint8_t> value) noexcept { buffer_ = std::move(value); }
  int32_t Offset() const noexcept { return offset_; }
  void Offset(int32_t value) noexcept { offset_ = value; }
  int32_t Count() const noexcept { return count_; }
  void Count(int32_t value) noexcept { count_ = value; }
  int32_t Position() const noexcept { return position_; }
  void Position(int32_t value) noexcept { position_ = value; }
  int32_t Length() const noexcept { return length; }
  // The byte of Buffer at an absolute index.
  uint8_t& operator[](int32_t index) const;

  // ---- flags, changed by the pool under its lock ----
  std::atomic<bool> isDespose{false};
  int32_t length = 0;
  std::atomic<bool> isRecovery{false};
  std::atomic<int32_t> referenceCount{0};

  // ---- virtual operations ----
  // Pushes a pooled segment back to the pool; otherwise nothing.
  virtual void Dispose();
  // Offset, Count and Position become 0.
  virtual void Init();
  virtual void Write(uint16_t value);
  virtual void Write(uint32_t value);
  virtual void Write(uint64_t value);
  // A null or empty string is the byte 0; otherwise 2, the UTF-8 byte count
  // in 2 bytes, the bytes. More than 65535 UTF-8 bytes: ArgumentError.
  virtual void Write(std::string_view value);
  virtual uint16_t ReadUInt16();
  virtual uint32_t ReadUInt32();
  virtual uint64_t ReadUInt64();
  // Ill-formed UTF-8 becomes U+FFFD; a length of 0 gives "".
  virtual std::string ReadString();
  // Count rises to Position - Offset when that is greater; then, when
  // resetPos, Position goes back to Offset.
  virtual void Flush(bool resetPos = true);

  // ---- single values ----
  void WriteByte(uint8_t value) { PutRaw1(value); }
  void Write(uint8_t value) { PutRaw1(value); }
  void WriteSByte(int8_t value) { PutRaw1(static_cast<uint8_t>(value)); }
  void Write(int8_t value) { PutRaw1(static_cast<uint8_t>(value)); }
  void Write(bool value) { PutRaw1(value ? 1 : 0); }
  void Write(int16_t value) { Write(static_cast<uint16_t>(value)); }
  void Write(char16_t value) { Write(static_cast<uint16_t>(value)); }
  void Write(int32_t value) { Write(static_cast<uint32_t>(value)); }
  void Write(float value) { Write(std::bit_cast<uint32_t>(value)); }
  void Write(int64_t value) { Write(static_cast<uint64_t>(value)); }
  void Write(double value) { Write(std::bit_cast<uint64_t>(value)); }
  void Write(Net::DateTime value) { Write(static_cast<uint64_t>(value.Ticks())); }
  void Write(Net::TimeSpan value) { Write(static_cast<uint64_t>(value.Ticks())); }
  void Write(const Net::Decimal& value);
  void Write(const char* value) { Write(value == nullptr ? std::string_view() : std::string_view(value)); }
  void Write(const std::string& value) { Write(std::string_view(value)); }
  // nullopt is the null string.
  void Write(const std::optional<std::string>& value) { Write(value ? std::string_view(*value) : std::string_view()); }
  // An enumeration value: its 32-bit hash code.
  template <typename E>
  requires std::is_enum_v<E>
  void Write(const E& value) { Write(detail::EnumHashCode(value)); }

  uint8_t ReadByte() { return GetRaw1(); }
  int8_t ReadSByte() { return static_cast<int8_t>(GetRaw1()); }
  bool ReadBoolean() { return GetRaw1() == 1; }
  int16_t ReadInt16() { return static_cast<int16_t>(ReadUInt16()); }
  char16_t ReadChar() { return static_cast<char16_t>(ReadUInt16()); }
  int32_t ReadInt32() { return static_cast<int32_t>(ReadUInt32()); }
  float ReadFloat() { return std::bit_cast<float>(ReadUInt32()); }
  float ReadSingle() { return ReadFloat(); }
  int64_t ReadInt64() { return static_cast<int64_t>(ReadUInt64()); }
  double ReadDouble() { return std::bit_cast<double>(ReadUInt64()); }
  // Unspecified kind; ArgumentOutOfRangeError outside years 1 to 9999.
  Net::DateTime ReadDateTime();
  Net::TimeSpan ReadTimeSpan() { return Net::TimeSpan(static_cast<int64_t>(ReadUInt64())); }
  // The four words raw, unchecked.
  Net::Decimal ReadDecimal();
  // The value whose underlying number is a 32-bit read, narrowed.
  template <typename E>
  requires std::is_enum_v<E> E ReadEnum() {
    return static_cast<E>(static_cast<std::underlying_type_t<E>>(ReadUInt32()));
  }

  // ---- raw blocks ----
  void Write(const void* ptr, int32_t count);
  // With recordLength, the length in compact form first. A null array raises
  // NullReferenceError.
  void Write(const Net::Array<uint8_t>& value, bool recordLength = true);
  void Write(const Net::Array<int8_t>& value, bool recordLength = true);
  // value[index] to value[index + count - 1], with no length.
  void Write(const Net::Array<uint8_t>& value, int32_t index, int32_t count);
  // A new array of the next `count` bytes.
  Net::Array<uint8_t> Read(int32_t count);
  // A view {Buffer, Position, count} without copying.
  ArraySegment ReadAS(int32_t count);

  // ---- window operations ----
  // Count becomes length; Position is pulled back to Offset + length when beyond.
  void SetLength(int32_t length);
  // Count becomes length, Position Offset + length.
  void SetPositionLength(int32_t length);
  // Flush(resetPos), a copy of the Count bytes from Offset and, when
  // recovery, the segment back to the pool.
  Net::Array<uint8_t> ToArray(bool recovery = false, bool resetPos = false);
  // "byte[{0}] index:{1} count:{2} size:{3}".
  std::string ToString() const;
  // The segment leaves the pool for good and lets its array go.
  void Close();

  // ---- typed collections ----
  // Any collection of codec elements (Net::Array, Net::List, standard
  // containers): the count through Write(uint32_t), then the elements. An
  // enumeration element is its hash code. A null handle raises
  // NullReferenceError.
  template <typename C>
  requires detail::CodecCollection<C>
  void Write(const C& value) {
    if constexpr (detail::NullableHandle<C>) {
      if (value.IsNull()) ThrowNullReference();
    }
    const Cursor mark = cursor();
    try {
      Write(static_cast<uint32_t>(CollectionCount(value)));
      for (const auto& item : value) WriteElement(item);
    } catch (...) {
      rewind(mark);
      throw;
    }
  }

  // A bool, char or other type outside the codec picks no overload.
  template <typename T>
  void Write(const T&) = delete;

  template <typename T>
  requires detail::CodecElement<T> Net::Array<T> ReadArrayOf();
  template <typename T>
  requires detail::CodecElement<T> Net::List<T> ReadListOf();
  // Any C that can append (Add, push_back or insert), made by C::New() when
  // it has one, else C{}.
  template <typename T, typename C>
  requires detail::CodecElement<T> C ReadGenericOf();

#define BRENNICK_SEGMENT_READS(Name, T)                          \
  Net::Array<T> Read##Name##Array() { return ReadArrayOf<T>(); } \
  Net::List<T> Read##Name##List() { return ReadListOf<T>(); }
  BRENNICK_SEGMENT_READS(Byte, uint8_t)
  BRENNICK_SEGMENT_READS(SByte, int8_t)
  BRENNICK_SEGMENT_READS(Boolean, bool)
  BRENNICK_SEGMENT_READS(Int16, int16_t)
  BRENNICK_SEGMENT_READS(UInt16, uint16_t)
  BRENNICK_SEGMENT_READS(Char, char16_t)
  BRENNICK_SEGMENT_READS(Int32, int32_t)
  BRENNICK_SEGMENT_READS(UInt32, uint32_t)
  BRENNICK_SEGMENT_READS(Float, float)
  BRENNICK_SEGMENT_READS(Single, float)
  BRENNICK_SEGMENT_READS(Int64, int64_t)
  BRENNICK_SEGMENT_READS(UInt64, uint64_t)
  BRENNICK_SEGMENT_READS(Double, double)
  BRENNICK_SEGMENT_READS(DateTime, Net::DateTime)
  BRENNICK_SEGMENT_READS(TimeSpan, Net::TimeSpan)
  BRENNICK_SEGMENT_READS(Decimal, Net::Decimal)
  BRENNICK_SEGMENT_READS(String, std::string)
#undef BRENNICK_SEGMENT_READS

#define BRENNICK_SEGMENT_GENERIC(Name, T) \
  template <typename C>                   \
  C Read##Name##Generic() {               \
    return ReadGenericOf<T, C>();         \
  }
  BRENNICK_SEGMENT_GENERIC(Boolean, bool)
  BRENNICK_SEGMENT_GENERIC(Byte, uint8_t)
  BRENNICK_SEGMENT_GENERIC(SByte, int8_t)
  BRENNICK_SEGMENT_GENERIC(Char, char16_t)
  BRENNICK_SEGMENT_GENERIC(Int16, int16_t)
  BRENNICK_SEGMENT_GENERIC(UInt16, uint16_t)
  BRENNICK_SEGMENT_GENERIC(Int32, int32_t)
  BRENNICK_SEGMENT_GENERIC(UInt32, uint32_t)
  BRENNICK_SEGMENT_GENERIC(Single, float)
  BRENNICK_SEGMENT_GENERIC(Int64, int64_t)
  BRENNICK_SEGMENT_GENERIC(UInt64, uint64_t)
  BRENNICK_SEGMENT_GENERIC(Double, double)
  BRENNICK_SEGMENT_GENERIC(DateTime, Net::DateTime)
  BRENNICK_SEGMENT_GENERIC(TimeSpan, Net::TimeSpan)
  BRENNICK_SEGMENT_GENERIC(Decimal, Net::Decimal)
  BRENNICK_SEGMENT_GENERIC(String, std::string)
#undef BRENNICK_SEGMENT_GENERIC

  // ---- forms chosen at run time (segment_objects.cc) ----
  // A boxed value of a codec type in its single-value form; null, a time
  // span or any other type raise "错误!基类不能序列化这个类:{0}".
  void WriteValue(const Net::Object& value);
  // A boxed array of the primitive set (an enumeration array in its
  // underlying form); anything else raises "错误!基类不能序列化这个类:{0}".
  void WriteArray(const Net::Object& value);
  // A boxed list (or a class derived from one) of the primitive set or of an
  // enumeration (hash codes); anything else raises the same error.
  void WriteList(const Net::Object& value);
  // A boxed array or list of the primitive set; anything else writes nothing.
  void WriteGeneric(const Net::Object& value);
  // An array of the type code's element type; another code raises "错误!".
  Net::Object ReadArray(Net::TypeCode type);
  Net::Object ReadArray(const Net::Type* type);
  // A list of `type`: the element types ReadArray reads and enumerations
  // over int and uint; others raise "错误!".
  Net::Object ReadList(const Net::Type* type);
  // A new collection of `type` filled with the elements read; a collection
  // of no type of the primitive set raises "不是基础类型! 请联系作者解决!".
  Net::Object ReadGeneric(const Net::Type* type);
  // One value of the type code; another code gives null and reads nothing.
  Net::Object ReadValue(Net::TypeCode type);
  Net::Object ReadValue(const Net::Type* type);
  // The value of enumeration `type` whose underlying number is a 32-bit read.
  Net::Object ReadEnum(const Net::Type* type);

  // ---- generic single values and arrays ----
  // One value of a codec type in its single-value form. A time span and a
  // null string raise "错误!基类不能序列化这个类:{0}".
  template <typename T>
  void WriteValue(const T& value);
  template <typename T>
  T ReadValue();
  // An array with its count; an enumeration array in the form of its
  // underlying type. A null array raises "错误!基类不能序列化这个类:".
  template <typename T>
  void WriteArray(const Net::Array<T>& array);
  // What WriteArray wrote; a time span array raises "错误!".
  template <typename T>
  Net::Array<T> ReadArray();
  template <typename T>
  Net::List<T> ReadList();

 protected:
  Segment(Net::Array<uint8_t> buffer, int32_t index, int32_t count, bool recovery);
  // The factories' check of a window.
  static void CheckWindow(const Net::Array<uint8_t>& buffer, int32_t index, int32_t count);

  // Where reading or writing stands; a failed operation goes back to it.
  struct Cursor {
    int32_t position;
    int32_t recordIndex;
    uint8_t recordBitIndex;
  };
  Cursor cursor() const noexcept { return {position_, recordIndex_, recordBitIndex_}; }
  void rewind(const Cursor& c) noexcept {
    position_ = c.position;
    recordIndex_ = c.recordIndex;
    recordBitIndex_ = c.recordBitIndex;
  }

  // The bytes of Buffer and their number; a closed segment raises NullReferenceError.
  uint8_t* bytes() const {
    if (buffer_.IsNull()) ThrowClosed();
    return buffer_.data();
  }
  int64_t capacity() const noexcept { return static_cast<int64_t>(buffer_.size()); }
  // Bytes from Position to the end of Buffer; 0 when Position lies outside.
  int64_t bytesLeft() const noexcept { return (position_ < 0 || position_ > capacity()) ? 0 : capacity() - position_; }
  // Most elements of the compact forms that the bytes left can hold.
  virtual int64_t packedElementRoom() const noexcept { return bytesLeft(); }
  // Bytes that Write(uint16_t/uint32_t/uint64_t) of `value` adds at Position;
  // `width` is the packed field width of that write (2, 3 or 4).
  virtual int64_t compactSize(uint64_t value, int width) const noexcept {
    (void)width;
    return detail::CompactBytes(value) + 1;
  }

  [[noreturn]] static void ThrowIndex();
  [[noreturn]] static void ThrowBlock();
  [[noreturn]] static void ThrowClosed();
  [[noreturn]] static void ThrowNullReference();
  [[noreturn]] static void ThrowNotSerializable(std::string_view text);
  [[noreturn]] static void ThrowNotBaseType();
  [[noreturn]] static void ThrowNotPrimitiveCollection();

  // The pooled object that takes over this segment's buffer when the last
  // owner drops it still in use.
  virtual std::shared_ptr<Segment> Rewrap() const;
  // The deleter of every segment: the leak check, then delete.
  static void Reclaim(Segment* segment) noexcept;
  friend class BufferPool;
  template <typename S>
  friend class SegmentWriter;
  template <typename S>
  friend class SegmentReader;

  Net::Array<uint8_t> buffer_;
  int32_t offset_ = 0;
  int32_t count_ = 0;
  int32_t position_ = 0;
  // The packed segment's open record; unused by the plain one.
  int32_t recordIndex_ = 0;
  uint8_t recordBitIndex_ = 0;
  // Handed out by BufferPool::Take and not yet pushed (BufferPool::Outstanding).
  std::atomic<bool> taken_{false};

 private:
  void PutRaw1(uint8_t v) {
    uint8_t* b = bytes();
    if (position_ < 0 || position_ >= capacity()) ThrowIndex();
    b[position_++] = v;
  }
  uint8_t GetRaw1() {
    const uint8_t* b = bytes();
    if (position_ < 0 || position_ >= capacity()) ThrowIndex();
    return b[position_++];
  }
  void WriteBlock(const void* data, int64_t n, bool withLength);

  // Helpers of the run-time forms (segment_objects.cc). `code` is the
  // element's type code (an enumeration's is its underlying one); TimeSpan
  // travels as TypeCode::Object.
  void WriteBoxedElements(const Net::Object& collection, const Net::Type* holder, Net::TypeCode code, bool enumHash);
  void WriteBoxed(const Net::Object& value, Net::TypeCode code, bool enumHash);
  void CheckBoxedCount(Net::TypeCode code, int64_t n) const;

  template <typename C>
  static int64_t CollectionCount(const C& c) {
    if constexpr (requires { c.Count(); })
      return static_cast<int64_t>(c.Count());
    else
      return static_cast<int64_t>(std::size(c));
  }
  // Raises the past-the-end error for a count the bytes left cannot hold.
  template <typename T>
  void CheckElementCount(int64_t n) const {
    constexpr int raw = detail::kRawElementSize<T>;
    int64_t room = raw > 0 ? bytesLeft() / raw : packedElementRoom();
    if (n > room) ThrowIndex();
  }

  template <typename T>
  void WriteElement(const T& v) {
    if constexpr (std::is_enum_v<T>)
      Write(detail::EnumHashCode(v));
    else if constexpr (std::is_same_v<T, std::string>)
      Write(std::string_view(v));
    else
      Write(v);
  }
  template <typename T>
  T ReadElement() {
    if constexpr (std::is_enum_v<T>)
      return ReadEnum<T>();
    else if constexpr (std::is_same_v<T, bool>)
      return ReadBoolean();
    else if constexpr (std::is_same_v<T, uint8_t>)
      return ReadByte();
    else if constexpr (std::is_same_v<T, int8_t>)
      return ReadSByte();
    else if constexpr (std::is_same_v<T, int16_t>)
      return ReadInt16();
    else if constexpr (std::is_same_v<T, uint16_t>)
      return ReadUInt16();
    else if constexpr (std::is_same_v<T, char16_t>)
      return ReadChar();
    else if constexpr (std::is_same_v<T, int32_t>)
      return ReadInt32();
    else if constexpr (std::is_same_v<T, uint32_t>)
      return ReadUInt32();
    else if constexpr (std::is_same_v<T, float>)
      return ReadFloat();
    else if constexpr (std::is_same_v<T, int64_t>)
      return ReadInt64();
    else if constexpr (std::is_same_v<T, uint64_t>)
      return ReadUInt64();
    else if constexpr (std::is_same_v<T, double>)
      return ReadDouble();
    else if constexpr (std::is_same_v<T, Net::DateTime>)
      return ReadDateTime();
    else if constexpr (std::is_same_v<T, Net::TimeSpan>)
      return ReadTimeSpan();
    else if constexpr (std::is_same_v<T, Net::Decimal>)
      return ReadDecimal();
    else
      return ReadString();
  }
  // The raw elements: bytes copied as they are, booleans true only for 1.
  template <typename T>
  void ReadRawInto(T* out, int32_t n) {
    const uint8_t* b = bytes() + position_;
    if constexpr (std::is_same_v<T, bool>) {
      for (int32_t i = 0; i < n; ++i) out[i] = b[i] == 1;
    } else {
      std::memcpy(out, b, static_cast<size_t>(n));
    }
    position_ += n;
  }
};

// ---- template bodies ----

template <typename T>
requires detail::CodecElement<T> Net::Array<T> Segment::ReadArrayOf() {
  const Cursor mark = cursor();
  try {
    auto n = static_cast<int32_t>(ReadUInt32());
    if (n < 0) return Net::Array<T>(n);  // raises OverflowError, as array creation does
    CheckElementCount<T>(n);
    Net::Array<T> out(n);
    if constexpr (detail::kRawElementSize<T> == 1) {
      ReadRawInto(out.data(), n);
    } else {
      T* p = out.data();
      for (int32_t i = 0; i < n; ++i) p[i] = ReadElement<T>();
    }
    return out;
  } catch (...) {
    rewind(mark);
    throw;
  }
}

template <typename T>
requires detail::CodecElement<T> Net::List<T> Segment::ReadListOf() {
  const Cursor mark = cursor();
  try {
    auto n = static_cast<int32_t>(ReadUInt32());
    if (n <= 0) return Net::List<T>::New();
    CheckElementCount<T>(n);
    auto out = Net::List<T>::New(n);
    for (int32_t i = 0; i < n; ++i) out.Add(ReadElement<T>());
    return out;
  } catch (...) {
    rewind(mark);
    throw;
  }
}

template <typename T, typename C>
requires detail::CodecElement<T> C Segment::ReadGenericOf() {
  const Cursor mark = cursor();
  try {
    auto n = static_cast<int32_t>(ReadUInt32());
    C out = [] {
      if constexpr (requires { C::New(); })
        return C::New();
      else
        return C{};
    }();
    if (n <= 0) return out;
    CheckElementCount<T>(n);
    for (int32_t i = 0; i < n; ++i) {
      T v = ReadElement<T>();
      if constexpr (requires { out.Add(std::move(v)); })
        out.Add(std::move(v));
      else if constexpr (requires { out.push_back(std::move(v)); })
        out.push_back(std::move(v));
      else
        out.insert(std::move(v));
    }
    return out;
  } catch (...) {
    rewind(mark);
    throw;
  }
}

template <typename T>
void Segment::WriteValue(const T& value) {
  if constexpr (std::is_same_v<T, Net::TimeSpan>) {
    ThrowNotSerializable(value.ToString());
  } else if constexpr (std::is_same_v<T, std::optional<std::string>>) {
    if (!value) ThrowNotSerializable({});
    Write(std::string_view(*value));
  } else if constexpr (std::is_same_v<T, std::string_view> || std::is_same_v<T, const char*>) {
    Write(value);
  } else if constexpr (detail::CodecElement<T>) {
    WriteElement(value);
  } else {
    static_assert(detail::kDependentFalse<T>, "not a codec value type");
  }
}

template <typename T>
T Segment::ReadValue() {
  if constexpr (std::is_same_v<T, Net::TimeSpan>) {
    // No type code reads a time span: the null read cannot become a value.
    ThrowNullReference();
  } else if constexpr (detail::CodecElement<T>) {
    return ReadElement<T>();
  } else {
    static_assert(detail::kDependentFalse<T>, "not a codec value type");
  }
}

template <typename T>
void Segment::WriteArray(const Net::Array<T>& array) {
  static_assert(detail::CodecElement<T>, "not a codec element type");
  if (array.IsNull()) ThrowNotSerializable({});
  if constexpr (std::is_same_v<T, uint8_t>) {
    Write(array, true);
  } else if constexpr (std::is_enum_v<T>) {
    using U = std::underlying_type_t<T>;
    const Cursor mark = cursor();
    try {
      Write(static_cast<uint32_t>(array.size()));
      if constexpr (sizeof(U) == 1) {
        Write(static_cast<const void*>(array.data()), static_cast<int32_t>(array.size()));
      } else {
        for (const T& v : array) Write(static_cast<detail::EnumWire<U>>(v));
      }
    } catch (...) {
      rewind(mark);
      throw;
    }
  } else {
    Write(array);
  }
}

template <typename T>
Net::Array<T> Segment::ReadArray() {
  static_assert(detail::CodecElement<T>, "not a codec element type");
  if constexpr (std::is_same_v<T, Net::TimeSpan>) {
    ThrowNotBaseType();
  } else if constexpr (std::is_enum_v<T>) {
    using U = std::underlying_type_t<T>;
    using W = detail::EnumWire<U>;
    Net::Array<W> raw = ReadArrayOf<W>();
    Net::Array<T> out(static_cast<int64_t>(raw.size()));
    for (size_t i = 0; i < raw.size(); ++i) out.data()[i] = static_cast<T>(raw.data()[i]);
    return out;
  } else {
    return ReadArrayOf<T>();
  }
}

template <typename T>
Net::List<T> Segment::ReadList() {
  Net::Array<T> a = ReadArray<T>();
  auto out = Net::List<T>::New(static_cast<int32_t>(a.size()));
  out.AddRange(a);
  return out;
}

}  // namespace Net::System
