#pragma once
// SegmentWriter<S> and SegmentReader<S>: the inline, non-virtual form of the
// compact codec for serializers, over a segment whose kind is known: S is
// Segment (plain) or Segment2 (packed). The bytes, the errors and the
// state a failed operation leaves are exactly those of the segment's own
// Write/Read operations (docs/WIRE.md); only the speed differs.
//
// Contract:
// - A writer or reader takes the segment's Position (and, packed, the open
//   record) when it is made and works on its own copy; Commit() stores it
//   back, and so does the destructor. Between its making and Commit() the
//   segment must not be used directly; after such use, Reload() takes its
//   state again. Make one per message and drop it
//   (or Commit) before handing the segment on.
// - The packed writer keeps the open record byte in a register and stores
//   it when the record closes or at Commit(); Buffer holds it from then.
// - Writer<Segment> over a segment whose dynamic kind is not exactly
//   Segment raises InvalidOperationError (its overrides would be skipped);
//   WriteWith/ReadWith pick the right kind at run time, once per message.
// - One owner, as for the segment itself.

#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>

#include "platform/core/errors.h"
#include "platform/text/utf.h"
#include "runtime/buffers/codec_bytes.h"
#include "runtime/buffers/segment.h"
#include "runtime/buffers/segment2.h"

namespace Net::System {

namespace detail {

template <typename S>
inline constexpr bool kCodecKind = std::is_same_v<S, Segment> || std::is_same_v<S, Segment2>;

// The writer's and reader's check of the segment's kind.
template <typename S>
void CheckCodecKind(const Segment& segment) {
  static_assert(kCodecKind<S>, "the inline codec serves Segment and Segment2");
  if constexpr (std::is_same_v<S, Segment>) {
    if (typeid(segment) != typeid(Segment))
      throw InvalidOperationError("The inline plain codec over another kind of segment.");
  }
}

}  // namespace detail

template <typename S>
class SegmentWriter {
  static constexpr bool kPacked = std::is_same_v<S, Segment2>;
  using Seg = Net::System::Segment;

 public:
  explicit SegmentWriter(S& segment) : seg_(segment) {
    detail::CheckCodecKind<S>(segment);
    Load();
  }
  SegmentWriter(const SegmentWriter&) = delete;
  SegmentWriter& operator=(const SegmentWriter&) = delete;
  ~SegmentWriter() { Commit(); }

  // Stores Position (and the packed record) back into the segment.
  void Commit() noexcept {
    seg_.position_ = static_cast<int32_t>(pos_);
    if constexpr (kPacked) {
      StoreRecord();
      seg_.recordIndex_ = static_cast<int32_t>(rec_);
      seg_.recordBitIndex_ = bit_;
    }
  }
  int32_t Position() const noexcept { return static_cast<int32_t>(pos_); }
  // Takes the segment's state again after it was used directly (following
  // a Commit()).
  void Reload() noexcept { Load(); }

  // ---- single values ----
  void WriteByte(uint8_t v) { Raw1(v); }
  void Write(uint8_t v) { Raw1(v); }
  void WriteSByte(int8_t v) { Raw1(static_cast<uint8_t>(v)); }
  void Write(int8_t v) { Raw1(static_cast<uint8_t>(v)); }
  void Write(bool v) { Raw1(v ? 1 : 0); }
  void Write(uint16_t v) { Compact(v, 2); }
  void Write(int16_t v) { Compact(static_cast<uint16_t>(v), 2); }
  void Write(char16_t v) { Compact(static_cast<uint16_t>(v), 2); }
  void Write(uint32_t v) { Compact(v, 3); }
  void Write(int32_t v) { Compact(static_cast<uint32_t>(v), 3); }
  void Write(float v) { Compact(std::bit_cast<uint32_t>(v), 3); }
  void Write(uint64_t v) { Compact(v, 4); }
  void Write(int64_t v) { Compact(static_cast<uint64_t>(v), 4); }
  void Write(double v) { Compact(std::bit_cast<uint64_t>(v), 4); }
  void Write(Net::DateTime v) { Compact(static_cast<uint64_t>(v.Ticks()), 4); }
  void Write(Net::TimeSpan v) { Compact(static_cast<uint64_t>(v.Ticks()), 4); }
  void Write(const Net::Decimal& v) {
    if (static_cast<uint64_t>(pos_) + 16 > static_cast<uint64_t>(cap_)) Fail(b_);
    uint8_t* p = b_ + pos_;
    StoreLE32(p, v.Flags());
    StoreLE32(p + 4, v.High());
    StoreLE32(p + 8, v.Low());
    StoreLE32(p + 12, v.Middle());
    pos_ += 16;
  }
  template <typename E>
  requires std::is_enum_v<E>
  void Write(const E& v) { Compact(detail::EnumHashCode(v), 3); }

  // ---- strings: as Segment::Write(std::string_view) of the kind ----
  void Write(std::string_view v);
  void Write(const char* v) { Write(v == nullptr ? std::string_view() : std::string_view(v)); }
  void Write(const std::string& v) { Write(std::string_view(v)); }
  void Write(const std::optional<std::string>& v) { Write(v ? std::string_view(*v) : std::string_view()); }

  // ---- raw bytes, no length ----
  void Write(const void* ptr, int32_t count) {
    if (count < 0) throw ArgumentOutOfRangeError("count", "Non-negative number required.");
    if (ptr == nullptr && count > 0) throw ArgumentNullError("ptr");
    if (b_ == nullptr) Seg::ThrowClosed();
    if (pos_ < 0) Seg::ThrowIndex();
    if (pos_ + count > cap_) Seg::ThrowBlock();
    if (count > 0) std::memcpy(b_ + pos_, ptr, static_cast<size_t>(count));
    pos_ += count;
  }

  // ---- collections: the count, then the elements; rewinds on failure ----
  template <typename C>
  requires detail::CodecCollection<C>
  void Write(const C& value) {
    if constexpr (detail::NullableHandle<C>) {
      if (value.IsNull()) Seg::ThrowNullReference();
    }
    const Mark mark = mark_();
    try {
      if constexpr (requires { value.Count(); })
        Write(static_cast<uint32_t>(value.Count()));
      else
        Write(static_cast<uint32_t>(std::size(value)));
      for (const auto& item : value) {
        if constexpr (std::is_same_v<std::decay_t<decltype(item)>, std::string>)
          Write(std::string_view(item));
        else
          Write(item);
      }
    } catch (...) {
      rewind_(mark);
      throw;
    }
  }

  template <typename T>
  void Write(const T&) = delete;

 private:
  struct Mark {
    int64_t pos, rec;
    uint8_t bit;
  };
  Mark mark_() const noexcept { return {pos_, rec_, bit_}; }
  // As Segment::rewind: Position and the record go back, the bytes stay.
  void rewind_(const Mark& m) noexcept {
    if constexpr (kPacked) StoreRecord();
    pos_ = m.pos;
    rec_ = m.rec;
    bit_ = m.bit;
    if constexpr (kPacked) LoadRecord();
  }

  static void StoreLE32(uint8_t* p, uint32_t v) noexcept { detail::StoreLE32(p, v); }

  void Load() noexcept {
    const Net::Array<uint8_t>& buf = seg_.buffer_;
    b_ = buf.IsNull() ? nullptr : buf.data();
    cap_ = buf.IsNull() ? 0 : static_cast<int64_t>(buf.size());
    pos_ = seg_.position_;
    if constexpr (kPacked) {
      rec_ = seg_.recordIndex_;
      bit_ = seg_.recordBitIndex_;
      LoadRecord();
    }
  }
  // The open record byte is held in recByte_ while it lies before Position;
  // a record elsewhere (set by hand) is changed in Buffer directly.
  void LoadRecord() noexcept {
    held_ = bit_ != 0 && rec_ >= 0 && rec_ < pos_ && rec_ < cap_;
    recByte_ = held_ ? b_[rec_] : 0;
  }
  void StoreRecord() noexcept {
    if (held_) b_[rec_] = recByte_;
  }

  // A refused single value: closed, else past the end. Static, so that the
  // writer's address never escapes and its state can live in registers.
  [[noreturn]] static void Fail(const void* bytes) {
    if (bytes == nullptr) Seg::ThrowClosed();
    Seg::ThrowIndex();
  }

  void Raw1(uint8_t v) {
    if (static_cast<uint64_t>(pos_) >= static_cast<uint64_t>(cap_)) Fail(b_);
    b_[pos_++] = v;
  }

  // The compact form of v; `width` is its packed field width. The state is
  // copied to locals first: a byte store may alias any member of a writer
  // that is reached through a reference, and would force reloads.
  void Compact(uint64_t v, int width) {
    const int n = detail::CompactBytes(v);
    uint8_t* const b = b_;
    const int64_t cap = cap_;
    int64_t pos = pos_;
    if constexpr (!kPacked) {
      (void)width;
      if (static_cast<uint64_t>(pos) + static_cast<uint64_t>(n + 1) > static_cast<uint64_t>(cap)) Fail(b);
      b[pos] = static_cast<uint8_t>(n);
      detail::StoreLow(b + pos + 1, v, n);
      pos_ = pos + n + 1;
    } else {
      int64_t rec = rec_;
      int bit = bit_;
      unsigned record = recByte_;
      const bool open = bit == 0 || bit + width > 9 || pos == rec;
      if (static_cast<uint64_t>(pos) + static_cast<uint64_t>(n + (open ? 1 : 0)) > static_cast<uint64_t>(cap)) Fail(b);
      if (open) {
        if (held_) b[rec] = static_cast<uint8_t>(record);
        rec = pos++;
        record = 0;
        bit = 1;
        held_ = true;
      } else if (!held_) [[unlikely]] {
        // A record set by hand at or after Position: changed in Buffer.
        if (rec < 0 || rec >= cap) Fail(b);
        detail::StoreLow(b + pos, v, n);
        pos_ = pos + n;
        Field(width, static_cast<uint8_t>(n));
        return;
      }
      detail::StoreLow(b + pos, v, n);
      const unsigned mask = ((1u << width) - 1u) << (bit - 1);
      record = (record & ~mask) | ((static_cast<unsigned>(n) << (bit - 1)) & mask);
      pos_ = pos + n;
      rec_ = rec;
      bit_ = static_cast<uint8_t>(bit + width);
      recByte_ = static_cast<uint8_t>(record);
    }
  }
  // A new record byte at Position, 0 until its fields are set.
  void Open() noexcept {
    StoreRecord();
    rec_ = pos_++;
    held_ = true;
    recByte_ = 0;
    bit_ = 1;
  }
  // Bits bit_ to bit_ + width - 1 of the record take n.
  void Field(int width, uint8_t n) noexcept {
    const unsigned mask = ((1u << width) - 1u) << (bit_ - 1);
    const unsigned bits = (static_cast<unsigned>(n) << (bit_ - 1)) & mask;
    if (held_)
      recByte_ = static_cast<uint8_t>((recByte_ & ~mask) | bits);
    else
      b_[rec_] = static_cast<uint8_t>((b_[rec_] & ~mask) | bits);
    bit_ = static_cast<uint8_t>(bit_ + width);
  }

  S& seg_;
  uint8_t* b_ = nullptr;
  int64_t cap_ = 0;
  int64_t pos_ = 0;
  int64_t rec_ = 0;
  uint8_t bit_ = 0;
  uint8_t recByte_ = 0;
  bool held_ = false;  // recByte_ stands for Buffer[rec_]
};

template <typename S>
void SegmentWriter<S>::Write(std::string_view value) {
  if (b_ == nullptr) Seg::ThrowClosed();
  if constexpr (!kPacked) {
    if (value.empty()) {
      Raw1(0);
      return;
    }
    std::string repaired;
    if (!IsValidUtf8(value)) {
      repaired = RepairUtf8(value);
      value = repaired;
    }
    if (value.size() > 65535u)
      throw ArgumentError("A string of more than 65535 UTF-8 bytes cannot be written.", "value");
    if (pos_ < 0 || pos_ >= cap_) Seg::ThrowIndex();
    const auto size = static_cast<int64_t>(value.size());
    if (pos_ + 3 + size > cap_) Seg::ThrowBlock();
    uint8_t* p = b_ + pos_;
    p[0] = Seg::StringRecordSize;
    detail::StoreLE16(p + 1, static_cast<uint16_t>(size));
    std::memcpy(p + 3, value.data(), value.size());
    pos_ += 3 + size;
  } else {
    const bool open = bit_ == 0 || bit_ > 6 || pos_ == rec_;
    if (!open && !held_ && (rec_ < 0 || rec_ >= cap_)) Seg::ThrowIndex();
    if (value.empty()) {
      if (pos_ < 0 || pos_ + (open ? 1 : 0) > cap_) Seg::ThrowIndex();
      if (open) Open();
      Field(3, 0);
      return;
    }
    std::string repaired;
    if (!IsValidUtf8(value)) {
      repaired = RepairUtf8(value);
      value = repaired;
    }
    const auto size = static_cast<int64_t>(value.size());
    const int n = detail::CompactBytes(static_cast<uint64_t>(size));
    if (size > UINT32_MAX || pos_ < 0 || pos_ + (open ? 1 : 0) + n > cap_) Seg::ThrowIndex();
    if (pos_ + (open ? 1 : 0) + n + size > cap_) Seg::ThrowBlock();
    if (open) Open();
    detail::StoreLow(b_ + pos_, static_cast<uint64_t>(size), n);
    pos_ += n;
    Field(3, static_cast<uint8_t>(n));
    std::memcpy(b_ + pos_, value.data(), static_cast<size_t>(size));
    pos_ += size;
  }
}

template <typename S>
class SegmentReader {
  static constexpr bool kPacked = std::is_same_v<S, Segment2>;
  using Seg = Net::System::Segment;

 public:
  explicit SegmentReader(S& segment) : seg_(segment) {
    detail::CheckCodecKind<S>(segment);
    Reload();
  }
  SegmentReader(const SegmentReader&) = delete;
  SegmentReader& operator=(const SegmentReader&) = delete;
  ~SegmentReader() { Commit(); }

  void Commit() noexcept {
    seg_.position_ = static_cast<int32_t>(pos_);
    if constexpr (kPacked) {
      seg_.recordIndex_ = static_cast<int32_t>(rec_);
      seg_.recordBitIndex_ = bit_;
    }
  }
  int32_t Position() const noexcept { return static_cast<int32_t>(pos_); }
  // Takes the segment's state again after it was used directly (following
  // a Commit()).
  void Reload() noexcept {
    const Net::Array<uint8_t>& buf = seg_.buffer_;
    b_ = buf.IsNull() ? nullptr : buf.data();
    cap_ = buf.IsNull() ? 0 : static_cast<int64_t>(buf.size());
    pos_ = seg_.position_;
    if constexpr (kPacked) {
      rec_ = seg_.recordIndex_;
      bit_ = seg_.recordBitIndex_;
      recByte_ = rec_ >= 0 && rec_ < cap_ ? b_[rec_] : 0;
    }
  }
  // Bytes from Position to the end of Buffer.
  int64_t BytesLeft() const noexcept { return (pos_ < 0 || pos_ > cap_) ? 0 : cap_ - pos_; }

  uint8_t ReadByte() { return Raw1(); }
  int8_t ReadSByte() { return static_cast<int8_t>(Raw1()); }
  bool ReadBoolean() { return Raw1() == 1; }
  uint16_t ReadUInt16() { return static_cast<uint16_t>(Compact(2, 4)); }
  int16_t ReadInt16() { return static_cast<int16_t>(ReadUInt16()); }
  char16_t ReadChar() { return static_cast<char16_t>(ReadUInt16()); }
  uint32_t ReadUInt32() { return static_cast<uint32_t>(Compact(3, 4)); }
  int32_t ReadInt32() { return static_cast<int32_t>(ReadUInt32()); }
  float ReadFloat() { return std::bit_cast<float>(ReadUInt32()); }
  float ReadSingle() { return ReadFloat(); }
  uint64_t ReadUInt64() { return Compact(4, 8); }
  int64_t ReadInt64() { return static_cast<int64_t>(ReadUInt64()); }
  double ReadDouble() { return std::bit_cast<double>(ReadUInt64()); }
  Net::TimeSpan ReadTimeSpan() { return Net::TimeSpan(static_cast<int64_t>(ReadUInt64())); }
  Net::DateTime ReadDateTime() {
    const Mark m = mark_();
    auto ticks = static_cast<int64_t>(ReadUInt64());
    if (ticks < Net::DateTime::MinTicks || ticks > Net::DateTime::MaxTicks) {
      rewind_(m);
      throw ArgumentOutOfRangeError("ticks",
                                    "Ticks must be between DateTime.MinValue.Ticks and DateTime.MaxValue.Ticks.");
    }
    return Net::DateTime(ticks);
  }
  Net::Decimal ReadDecimal() {
    if (static_cast<uint64_t>(pos_) + 16 > static_cast<uint64_t>(cap_)) Fail(b_);
    const uint8_t* p = b_ + pos_;
    auto word = [p](int i) {
      uint32_t w;
      std::memcpy(&w, p + 4 * i, 4);
      if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap32(w);
      return w;
    };
    pos_ += 16;
    return Net::Decimal::FromWords(word(0), word(1), word(2), word(3));
  }
  template <typename E>
  requires std::is_enum_v<E> E ReadEnum() {
    return static_cast<E>(static_cast<std::underlying_type_t<E>>(ReadUInt32()));
  }
  // Ill-formed UTF-8 becomes U+FFFD; a length of 0 gives "".
  std::string ReadString() {
    const Mark m = mark_();
    const uint32_t n = ReadUInt32();
    if (n == 0) return std::string();
    if (static_cast<int64_t>(n) > BytesLeft()) {
      rewind_(m);
      Seg::ThrowBlock();
    }
    std::string_view raw(reinterpret_cast<const char*>(b_ + pos_), n);
    std::string out = IsValidUtf8(raw) ? std::string(raw) : RepairUtf8(raw);
    pos_ += n;
    return out;
  }

 private:
  struct Mark {
    int64_t pos, rec;
    uint8_t bit, recByte;
  };
  Mark mark_() const noexcept { return {pos_, rec_, bit_, recByte_}; }
  void rewind_(const Mark& m) noexcept {
    pos_ = m.pos;
    rec_ = m.rec;
    bit_ = m.bit;
    recByte_ = m.recByte;
  }
  [[noreturn]] static void Fail(const void* bytes) {
    if (bytes == nullptr) Seg::ThrowClosed();
    Seg::ThrowIndex();
  }
  uint8_t Raw1() {
    if (static_cast<uint64_t>(pos_) >= static_cast<uint64_t>(cap_)) Fail(b_);
    return b_[pos_++];
  }

  uint64_t Compact(int width, int wrap) {
    if constexpr (!kPacked) {
      (void)width;
      if (static_cast<uint64_t>(pos_) >= static_cast<uint64_t>(cap_)) Fail(b_);
      const int n = b_[pos_];
      const int64_t at = pos_ + 1;
      if (at + n > cap_) Fail(b_);
      const uint64_t v = detail::LoadCompact(b_ + at, n, wrap, at + 8 <= cap_);
      pos_ = at + n;
      return v;
    } else {
      const bool open = bit_ == 0 || bit_ + width > 9 || pos_ == rec_;
      const int64_t rec = open ? pos_ : rec_;
      const int64_t at = open ? pos_ + 1 : pos_;
      const int bit = open ? 1 : bit_;
      if (rec < 0 || rec >= cap_ || at < 0) Fail(b_);
      const uint8_t record = open ? b_[rec] : recByte_;
      const int n = (record >> (bit - 1)) & ((1 << width) - 1);
      if (at + n > cap_) Fail(b_);
      const uint64_t v = detail::LoadCompact(b_ + at, n, wrap, at + 8 <= cap_);
      rec_ = rec;
      recByte_ = record;
      bit_ = static_cast<uint8_t>(bit + width);
      pos_ = at + n;
      return v;
    }
  }

  S& seg_;
  const uint8_t* b_ = nullptr;
  int64_t cap_ = 0;
  int64_t pos_ = 0;
  int64_t rec_ = 0;
  uint8_t bit_ = 0;
  uint8_t recByte_ = 0;
};

// Calls f(SegmentWriter<Segment>&) or f(SegmentWriter<Segment2>&) after the
// segment's kind; the writer commits when f returns or throws. Another kind
// raises InvalidOperationError.
template <typename F>
decltype(auto) WriteWith(Segment& segment, F&& f) {
  if (typeid(segment) == typeid(Segment2)) {
    SegmentWriter<Segment2> w(static_cast<Segment2&>(segment));
    return f(w);
  }
  SegmentWriter<Segment> w(segment);
  return f(w);
}
template <typename F>
decltype(auto) ReadWith(Segment& segment, F&& f) {
  if (typeid(segment) == typeid(Segment2)) {
    SegmentReader<Segment2> r(static_cast<Segment2&>(segment));
    return f(r);
  }
  SegmentReader<Segment> r(segment);
  return f(r);
}

}  // namespace Net::System
