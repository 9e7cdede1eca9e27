/*
 * Implements the plain segment: a cursor over a byte array that writes integers as a count byte
 * followed by their significant bytes, low byte first. Operations first obtain the array, which
 * raises on a closed segment, then check the room, and move the position once the bytes are
 * handled. Composite reads take a cursor mark and rewind when a later step fails. Segments from
 * the factories carry Reclaim as their deleter, so dropping the last owner can still return a
 * pooled buffer.
 */
#include "runtime/buffers/segment.h"

#include <string>

#include "platform/text/utf.h"
#include "runtime/buffers/codec_bytes.h"
#include "runtime/buffers/buffer_pool.h"

namespace Net::System {

namespace {
// The largest length that fits the two length bytes of a string record.
constexpr int32_t kMaxStringBytes = 65535;
}

void Segment::ThrowIndex() { throw IndexOutOfRangeError("Index was outside the bounds of the array."); }
void Segment::ThrowBlock() {
  throw ArgumentError(
      "Offset and length were out of bounds for the array or count is greater than the number of elements from "
      "index to the end of the source collection.");
}
void Segment::ThrowClosed() { throw NullReferenceError("Object reference not set to an instance of an object."); }
void Segment::ThrowNullReference() {
  throw NullReferenceError("Object reference not set to an instance of an object.");
}
void Segment::ThrowNotSerializable(std::string_view text) {
  throw GeneralError("错误!基类不能序列化这个类:" + std::string(text));
}
void Segment::ThrowNotBaseType() { throw GeneralError("错误!"); }
void Segment::ThrowNotPrimitiveCollection() { throw GeneralError("不是基础类型! 请联系作者解决!"); }

Segment::Segment(Net::Array<uint8_t> buffer, int32_t index, int32_t count, bool recovery)
    : buffer_(std::move(buffer)), offset_(index), count_(count), position_(index) {
  // Read from the member, since the parameter has already been moved from. Reclaim later compares
  // this length with the buffer's size.
  length = static_cast<int32_t>(buffer_.size());
  isRecovery.store(recovery, std::memory_order_relaxed);
  // A pooled segment starts as in use; one outside the pool starts with the flag already set.
  isDespose.store(!recovery, std::memory_order_relaxed);
}

void Segment::CheckWindow(const Net::Array<uint8_t>& buffer, int32_t index, int32_t count) {
  if (buffer.IsNull()) throw ArgumentNullError("buffer");
  if (index < 0) throw ArgumentOutOfRangeError("index", "Non-negative number required.");
  if (count < 0) throw ArgumentOutOfRangeError("count", "Non-negative number required.");
  // The sum is taken in 64 bits, because two large int32 values would overflow and could pass the
  // check.
  if (static_cast<int64_t>(index) + count > static_cast<int64_t>(buffer.size()))
    throw ArgumentOutOfRangeError("count", "Index and count must refer to a location within the buffer.");
}

std::shared_ptr<Segment> Segment::Create(Net::Array<uint8_t> buffer, int32_t index, int32_t count, bool isRecovery) {
  CheckWindow(buffer, index, count);
  return std::shared_ptr<Segment>(new Segment(std::move(buffer), index, count, isRecovery), &Segment::Reclaim);
}
std::shared_ptr<Segment> Segment::Create(Net::Array<uint8_t> buffer) { return Create(std::move(buffer), true); }
std::shared_ptr<Segment> Segment::Create(Net::Array<uint8_t> buffer, bool isRecovery) {
  if (buffer.IsNull()) throw ArgumentNullError("buffer");
  // The size has to be taken before the move, as the order in which call arguments are evaluated
  // is not fixed.
  auto n = static_cast<int32_t>(buffer.size());
  return Create(std::move(buffer), 0, n, isRecovery);
}

// Shares the same array under a window over all of it, and carries over the reference count and
// the taken mark so that the new object continues the old one's state.
std::shared_ptr<Segment> Segment::Rewrap() const {
  auto s =
      std::shared_ptr<Segment>(new Segment(buffer_, 0, static_cast<int32_t>(buffer_.size()), true), &Segment::Reclaim);
  s->length = length;
  s->referenceCount.store(referenceCount.load());
  s->taken_.store(taken_.load());
  return s;
}

// Runs when the last shared_ptr is gone, so shared_from_this can no longer revive this object and
// Rewrap must build another. The length comparison keeps out a segment whose buffer was replaced
// by one of another size. Exceptions are swallowed because one leaving a noexcept function would
// end the process.
void Segment::Reclaim(Segment* segment) noexcept {
  try {
    if (segment->isRecovery.load()) {
      if (BufferPool::Log()) BufferPool::LogError("片段内存泄漏!请检查代码正确Push内存池!");
      // Still in use: a fresh object of the same kind takes the buffer back
      // to its class. The old object is never handed out again.
      if (!segment->isDespose.load() && !segment->buffer_.IsNull() &&
          static_cast<int64_t>(segment->buffer_.size()) == segment->length)
        BufferPool::PushShared(segment->Rewrap());
    }
  } catch (...) {
  }
  delete segment;
}

uint8_t& Segment::operator[](int32_t index) const {
  if (buffer_.IsNull()) ThrowClosed();
  return buffer_[index];
}

// ---- virtual operations ----

void Segment::Dispose() {
  if (isRecovery.load()) BufferPool::Push(shared_from_this());
}

// Buffer and length stay as they are. A Count of 0 does not block writing, which is bounded by the
// array; Flush raises Count afterwards.
void Segment::Init() {
  offset_ = 0;
  count_ = 0;
  position_ = 0;
}

namespace {
// Writes the compact form of v at b[p]; the caller checked the room.
inline int32_t PutCompact(uint8_t* b, int64_t p, uint64_t v) {
  int n = detail::CompactBytes(v);
  // 300 is 0x012C and becomes 2, 0x2C, 0x01, three bytes in all; 0 is the single byte 0.
  b[p] = static_cast<uint8_t>(n);
  detail::StoreLow(b + p + 1, v, n);
  return n + 1;
}
}  // namespace

// The qualified call bypasses virtual dispatch, so an override of the 64-bit write does not affect
// this one. The bytes do not depend on the width: 5 is 1, 5 from any of the three.
void Segment::Write(uint16_t value) { Segment::Write(static_cast<uint64_t>(value)); }
void Segment::Write(uint32_t value) { Segment::Write(static_cast<uint64_t>(value)); }

void Segment::Write(uint64_t value) {
  uint8_t* b = bytes();
  int64_t need = detail::CompactBytes(value) + 1;
  if (position_ < 0 || position_ + need > capacity()) ThrowIndex();
  position_ += PutCompact(b, position_, value);
}

void Segment::Write(std::string_view value) {
  uint8_t* b = bytes();
  if (value.empty()) {
    PutRaw1(0);
    return;
  }
  // Declared outside the branch because value may point into it until the copy below.
  std::string repaired;
  if (!IsValidUtf8(value)) {
    repaired = RepairUtf8(value);
    value = repaired;
  }
  // Measured after the repair, which can change the number of bytes.
  if (value.size() > static_cast<size_t>(kMaxStringBytes))
    throw ArgumentError("A string of more than 65535 UTF-8 bytes cannot be written.", "value");
  if (position_ < 0 || position_ >= capacity()) ThrowIndex();
  if (position_ + 3 + static_cast<int64_t>(value.size()) > capacity()) ThrowBlock();
  // "abc" becomes 2, 3, 0 and the three letters. The marker doubles as the count byte of a compact
  // integer, which lets ReadString fetch the length with ReadUInt32.
  b[position_] = StringRecordSize;
  b[position_ + 1] = static_cast<uint8_t>(value.size());
  b[position_ + 2] = static_cast<uint8_t>(value.size() >> 8);
  std::memcpy(b + position_ + 3, value.data(), value.size());
  position_ += 3 + static_cast<int32_t>(value.size());
}

namespace {
// The compact read at b[p]: the count byte n, then n bytes, byte i shifted
// by 8 * (i mod wrap). Returns the bytes taken, or 0 when they do not fit.
inline int64_t GetCompact(const uint8_t* b, int64_t p, int64_t cap, int wrap, uint64_t& out) {
  // 0 is free to mean failure because a successful read takes at least the count byte.
  if (p < 0 || p >= cap) return 0;
  int n = b[p];
  if (p + 1 + n > cap) return 0;
  // The last argument tells whether the eight bytes after the count byte all lie inside the
  // buffer.
  out = detail::LoadCompact(b + p + 1, n, wrap, p + 9 <= cap);
  return n + 1;
}
}  // namespace

// Goes through the virtual 32-bit read and keeps the low 16 bits, so a stored 70000 comes back as
// 4464.
uint16_t Segment::ReadUInt16() { return static_cast<uint16_t>(ReadUInt32()); }

uint32_t Segment::ReadUInt32() {
  const uint8_t* b = bytes();
  uint64_t v = 0;
  int64_t took = GetCompact(b, position_, capacity(), 4, v);
  if (took == 0) ThrowIndex();
  position_ += static_cast<int32_t>(took);
  return static_cast<uint32_t>(v);
}

uint64_t Segment::ReadUInt64() {
  const uint8_t* b = bytes();
  uint64_t v = 0;
  int64_t took = GetCompact(b, position_, capacity(), 8, v);
  if (took == 0) ThrowIndex();
  position_ += static_cast<int32_t>(took);
  return v;
}

std::string Segment::ReadString() {
  const Cursor mark = cursor();
  uint32_t n = ReadUInt32();
  if (n == 0) return std::string();
  if (static_cast<int64_t>(n) > bytesLeft()) {
    // The length has already been consumed, so the cursor goes back in front of it before the
    // error is raised.
    rewind(mark);
    ThrowBlock();
  }
  const uint8_t* b = bytes() + position_;
  std::string_view raw(reinterpret_cast<const char*>(b), n);
  std::string out = IsValidUtf8(raw) ? std::string(raw) : RepairUtf8(raw);
  // Advances by the stored byte count, not by the size of out, which may differ after a repair.
  position_ += static_cast<int32_t>(n);
  return out;
}

// Count never shrinks here. With Offset 10 and Count 8, Position 25 raises Count to 15, while
// Position 12 leaves it at 8.
void Segment::Flush(bool resetPos) {
  int64_t used = static_cast<int64_t>(position_) - offset_;
  if (used > count_) count_ = static_cast<int32_t>(used);
  if (resetPos) position_ = offset_;
}

// ---- single values ----

void Segment::Write(const Net::Decimal& value) {
  uint8_t* b = bytes();
  if (position_ < 0 || position_ + 16 > capacity()) ThrowIndex();
  // The order is flags, high, low, middle, and ReadDecimal relies on the same one. Each word takes
  // four bytes, low byte first.
  const uint32_t words[4] = {value.Flags(), value.High(), value.Low(), value.Middle()};
  for (int w = 0; w < 4; ++w)
    for (int i = 0; i < 4; ++i) b[position_ + 4 * w + i] = static_cast<uint8_t>(words[w] >> (8 * i));
  position_ += 16;
}

Net::Decimal Segment::ReadDecimal() {
  const uint8_t* b = bytes();
  if (position_ < 0 || position_ + 16 > capacity()) ThrowIndex();
  uint32_t words[4] = {};
  for (int w = 0; w < 4; ++w)
    for (int i = 0; i < 4; ++i) words[w] |= static_cast<uint32_t>(b[position_ + 4 * w + i]) << (8 * i);
  position_ += 16;
  return Net::Decimal::FromWords(words[0], words[1], words[2], words[3]);
}

Net::DateTime Segment::ReadDateTime() {
  const Cursor mark = cursor();
  auto ticks = static_cast<int64_t>(ReadUInt64());
  // The ticks travel as an unsigned number, so a negative count reappears after the cast and is
  // rejected here.
  if (ticks < Net::DateTime::MinTicks || ticks > Net::DateTime::MaxTicks) {
    rewind(mark);
    throw ArgumentOutOfRangeError("ticks",
                                  "Ticks must be between DateTime.MinValue.Ticks and DateTime.MaxValue.Ticks.");
  }
  return Net::DateTime(ticks);
}

// ---- raw blocks ----

void Segment::WriteBlock(const void* data, int64_t n, bool withLength) {
  uint8_t* b = bytes();
  // The prefix is sized through a virtual call so that a derived segment can report its own cost.
  // Room for prefix and data is checked before either is written; 300 bytes with a plain prefix
  // need 303.
  int64_t head = withLength ? compactSize(static_cast<uint64_t>(n), 3) : 0;
  if (position_ < 0 || (head > 0 && position_ + head > capacity())) ThrowIndex();
  if (position_ + head + n > capacity()) ThrowBlock();
  if (withLength) Write(static_cast<uint32_t>(n));
  // Position has moved past the prefix by now. The guard avoids calling memcpy with a null
  // pointer, which is undefined even for zero bytes.
  if (n > 0) std::memcpy(b + position_, data, static_cast<size_t>(n));
  position_ += static_cast<int32_t>(n);
}

void Segment::Write(const void* ptr, int32_t count) {
  if (count < 0) throw ArgumentOutOfRangeError("count", "Non-negative number required.");
  if (ptr == nullptr && count > 0) throw ArgumentNullError("ptr");
  WriteBlock(ptr, count, false);
}

void Segment::Write(const Net::Array<uint8_t>& value, bool recordLength) {
  if (value.IsNull()) ThrowNullReference();
  WriteBlock(value.data(), static_cast<int64_t>(value.size()), recordLength);
}

void Segment::Write(const Net::Array<int8_t>& value, bool recordLength) {
  if (value.IsNull()) ThrowNullReference();
  WriteBlock(value.data(), static_cast<int64_t>(value.size()), recordLength);
}

// Nothing in the output tells the count, so the reader has to know it.
void Segment::Write(const Net::Array<uint8_t>& value, int32_t index, int32_t count) {
  if (value.IsNull()) throw ArgumentNullError("value");
  if (index < 0 || count < 0 || static_cast<int64_t>(index) + count > static_cast<int64_t>(value.size())) ThrowBlock();
  WriteBlock(value.data() + index, count, false);
}

Net::Array<uint8_t> Segment::Read(int32_t count) {
  const uint8_t* b = bytes();
  // Checked before the array is created, so an oversized count allocates nothing.
  if (count < 0 || position_ < 0 || position_ + static_cast<int64_t>(count) > capacity()) ThrowBlock();
  Net::Array<uint8_t> out(count);
  if (count > 0) std::memcpy(out.data(), b + position_, static_cast<size_t>(count));
  position_ += count;
  return out;
}

ArraySegment Segment::ReadAS(int32_t count) {
  // Called just for its check that the segment is not closed.
  bytes();
  if (count < 0 || position_ < 0 || position_ + static_cast<int64_t>(count) > capacity()) ThrowBlock();
  // The view shares the array, so later writes to those bytes show through it.
  ArraySegment view(buffer_, position_, count);
  position_ += count;
  return view;
}

// ---- window operations ----

void Segment::SetLength(int32_t len) {
  count_ = len;
  int64_t end = static_cast<int64_t>(offset_) + len;
  // With Offset 4 and Position 20, a length of 10 pulls Position back to 14; a Position within the
  // window stays.
  if (position_ > end) position_ = static_cast<int32_t>(end);
}

// Leaves Position at the window's end, so the next write appends and a Flush right away does not
// change Count.
void Segment::SetPositionLength(int32_t len) {
  count_ = len;
  position_ = static_cast<int32_t>(static_cast<int64_t>(offset_) + len);
}

Net::Array<uint8_t> Segment::ToArray(bool recovery, bool resetPos) {
  // Flushing first brings bytes written since the last flush into Count, and so into the copy.
  Flush(resetPos);
  const uint8_t* b = bytes();
  if (offset_ < 0 || count_ < 0 || static_cast<int64_t>(offset_) + count_ > capacity()) ThrowBlock();
  Net::Array<uint8_t> out(count_);
  if (count_ > 0) std::memcpy(out.data(), b + offset_, static_cast<size_t>(count_));
  // Comes after the copy, since the pool may hand the buffer to another user once it is pushed.
  if (recovery) BufferPool::Push(shared_from_this());
  return out;
}

std::string Segment::ToString() const {
  std::string s = "byte[";
  s += std::to_string(buffer_.size());
  s += "] index:";
  s += std::to_string(offset_);
  s += " count:";
  s += std::to_string(count_);
  s += " size:";
  s += std::to_string(static_cast<int64_t>(count_) - offset_);
  return s;
}

void Segment::Close() {
  // With this flag cleared, Dispose does nothing and Reclaim goes straight to the delete. Dropping
  // the array then makes later reads and writes raise the closed error.
  isRecovery.store(false);
  isDespose.store(true);
  buffer_ = nullptr;
}

}  // namespace Net::System
