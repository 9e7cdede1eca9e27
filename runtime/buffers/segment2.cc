/*
 * Stores integers and strings so that several values share one record byte, and reads the integers
 * back. The integer overloads go through WritePacked and ReadPacked; the string overload opens a
 * record itself, then lets WritePacked store its byte count. Writer and reader apply the same test
 * for a full record, so equal sequences of field widths place records at equal positions. State
 * changes come after the bounds checks.
 */
#include "runtime/buffers/segment2.h"

#include <cstring>
#include <string>

#include "platform/text/utf.h"
#include "runtime/buffers/codec_bytes.h"
#include "runtime/buffers/net_convert_base.h"

namespace Net::System {

using Net::Serialize::NetConvertBase;

Segment2::Segment2(Net::Array<uint8_t> buffer, int32_t index, int32_t count, bool recovery)
    : Segment(std::move(buffer), index, count, recovery) {
  recordIndex_ = index;
  recordBitIndex_ = 0;
}

std::shared_ptr<Segment2> Segment2::Make(Net::Array<uint8_t> buffer, int32_t index, int32_t count, bool recovery) {
  return std::shared_ptr<Segment2>(new Segment2(std::move(buffer), index, count, recovery), &Segment::Reclaim);
}

std::shared_ptr<Segment2> Segment2::Create(Net::Array<uint8_t> buffer, int32_t index, int32_t count, bool isRecovery) {
  CheckWindow(buffer, index, count);
  return Make(std::move(buffer), index, count, isRecovery);
}
std::shared_ptr<Segment2> Segment2::Create(Net::Array<uint8_t> buffer) { return Create(std::move(buffer), true); }
std::shared_ptr<Segment2> Segment2::Create(Net::Array<uint8_t> buffer, bool isRecovery) {
  if (buffer.IsNull()) throw ArgumentNullError("buffer");
  // The size is taken before the move, which may leave buffer without its array.
  auto n = static_cast<int32_t>(buffer.size());
  return Create(std::move(buffer), 0, n, isRecovery);
}

// The new handle covers the whole buffer from index 0. It takes over length, reference count and
// taken_, but not the record state.
std::shared_ptr<Segment> Segment2::Rewrap() const {
  auto s = Make(buffer_, 0, static_cast<int32_t>(buffer_.size()), true);
  s->length = length;
  s->referenceCount.store(referenceCount.load());
  s->taken_.store(taken_.load());
  return s;
}

void Segment2::Init() {
  Segment::Init();
  recordIndex_ = 0;
  recordBitIndex_ = 0;
}

void Segment2::Flush(bool resetPos) {
  Segment::Flush(resetPos);
  if (resetPos) {
    recordIndex_ = offset_;
    recordBitIndex_ = 0;
  }
}

int64_t Segment2::packedElementRoom() const noexcept {
  // One byte holds at most four elements: a record of four 2-bit fields, each with count 0. With 2
  // bytes left and bit index 3, the room is 8 + (9 - 3) / 2 = 11.
  int64_t room = 4 * bytesLeft();
  if (position_ != recordIndex_ && recordBitIndex_ >= 1 && recordBitIndex_ <= 9) room += (9 - recordBitIndex_) / 2;
  return room;
}

void Segment2::WritePacked(uint64_t value, int width) {
  uint8_t* b = bytes();
  const int64_t cap = capacity();
  const bool open = RecordFull(width);
  const int n = detail::CompactBytes(value);
  if (position_ < 0 || position_ + (open ? 1 : 0) + n > cap) ThrowIndex();
  if (!open && (recordIndex_ < 0 || recordIndex_ >= cap)) ThrowIndex();
  if (open) {
    recordIndex_ = position_;
    b[position_++] = 0;
    recordBitIndex_ = 1;
  }
  detail::StoreLow(b + position_, value, n);
  position_ += n;
  // Bits count from 1 and the end is exclusive. For 300 at bit index 3, n is 2: bits 3 to 5 take
  // it, adding 8 to the record byte, and the index moves to 6.
  NetConvertBase::SetByteBits(b[recordIndex_], recordBitIndex_, static_cast<uint8_t>(recordBitIndex_ + width),
                              static_cast<uint8_t>(n));
  recordBitIndex_ = static_cast<uint8_t>(recordBitIndex_ + width);
}

uint64_t Segment2::ReadPacked(int width, int wrap) {
  const uint8_t* b = bytes();
  const int64_t cap = capacity();
  const bool open = RecordFull(width);
  // The next state stays in locals until both bounds checks pass, so a throw leaves Position and
  // the record as they were.
  const int64_t rec = open ? position_ : recordIndex_;
  const int64_t pos = open ? static_cast<int64_t>(position_) + 1 : position_;
  const int bit = open ? 1 : recordBitIndex_;
  if (rec < 0 || rec >= cap || pos < 0) ThrowIndex();
  const int n = NetConvertBase::GetByteBits(b[rec], static_cast<uint8_t>(bit), static_cast<uint8_t>(bit + width));
  if (pos + n > cap) ThrowIndex();
  const uint64_t v = detail::LoadCompact(b + pos, n, wrap, pos + 8 <= cap);
  recordIndex_ = static_cast<int32_t>(rec);
  recordBitIndex_ = static_cast<uint8_t>(bit + width);
  position_ = static_cast<int32_t>(pos + n);
  return v;
}

void Segment2::Write(uint16_t value) { WritePacked(value, 2); }
void Segment2::Write(uint32_t value) { WritePacked(value, 3); }
void Segment2::Write(uint64_t value) { WritePacked(value, 4); }
uint16_t Segment2::ReadUInt16() { return static_cast<uint16_t>(ReadPacked(2, 4)); }
uint32_t Segment2::ReadUInt32() { return static_cast<uint32_t>(ReadPacked(3, 4)); }
uint64_t Segment2::ReadUInt64() { return ReadPacked(4, 8); }

void Segment2::Write(std::string_view value) {
  uint8_t* b = bytes();
  const int64_t cap = capacity();
  // The same test as RecordFull(3): bit index 6 is the last where 3 bits fit, as 6 + 3 = 9.
  const bool open = recordBitIndex_ == 0 || recordBitIndex_ > 6 || position_ == recordIndex_;
  if (!open && (recordIndex_ < 0 || recordIndex_ >= cap)) ThrowIndex();
  if (value.empty()) {
    if (position_ < 0 || position_ + (open ? 1 : 0) > cap) ThrowIndex();
    if (open) {
      recordIndex_ = position_;
      b[position_++] = 0;
      recordBitIndex_ = 1;
    }
    NetConvertBase::SetByteBits(b[recordIndex_], recordBitIndex_, static_cast<uint8_t>(recordBitIndex_ + 3), 0);
    recordBitIndex_ = static_cast<uint8_t>(recordBitIndex_ + 3);
    return;
  }
  std::string repaired;
  if (!IsValidUtf8(value)) {
    repaired = RepairUtf8(value);
    value = repaired;
  }
  const int64_t size = static_cast<int64_t>(value.size());
  const int n = detail::CompactBytes(static_cast<uint64_t>(size));
  // Room for the count and room for the text raise different errors, and both are checked before a
  // record opens. "ab" in a new record needs 1 + 1 + 2 = 4 bytes.
  if (size > UINT32_MAX || position_ < 0 || position_ + (open ? 1 : 0) + n > cap) ThrowIndex();
  if (position_ + (open ? 1 : 0) + n + size > cap) ThrowBlock();
  if (open) {
    recordIndex_ = position_;
    b[position_++] = 0;
    recordBitIndex_ = 1;
  }
  // Position is now past an open record with 3 free bits, so this call fills that record and opens
  // no other.
  WritePacked(static_cast<uint32_t>(size), 3);
  std::memcpy(b + position_, value.data(), static_cast<size_t>(size));
  position_ += static_cast<int32_t>(size);
}

}  // namespace Net::System
