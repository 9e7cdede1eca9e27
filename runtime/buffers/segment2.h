#pragma once
// Segment2: the packed segment. The byte counts of its compact integers sit
// in bit fields of shared record bytes (2 bits for a 16-bit value, 3 for a
// 32-bit one, 4 for a 64-bit one) instead of a count byte before each
// value. A record byte stands where the first packed value after it was
// due. Writer and reader must run the same sequence of packed operations.
// Both ends of a connection must use the same kind of segment.
//
// A writer sets a record byte to 0 when it opens it, so no leftover bytes of
// an earlier user of a pooled buffer reach the wire. A record bit index of 0
// means that no record is open, so raw bytes written before the first packed
// value after Init are never taken for a record.

#include <cstdint>
#include <memory>

#include "runtime/buffers/segment.h"

namespace Net::System {

class Segment2 final : public Segment {
 public:
  static std::shared_ptr<Segment2> Create(Net::Array<uint8_t> buffer, int32_t index, int32_t count,
                                          bool isRecovery = true);
  static std::shared_ptr<Segment2> Create(Net::Array<uint8_t> buffer);
  static std::shared_ptr<Segment2> Create(Net::Array<uint8_t> buffer, bool isRecovery);

  // The index in Buffer of the open record byte; no record is open when it
  // equals Position.
  int32_t RecordIndex() const noexcept { return recordIndex_; }
  void RecordIndex(int32_t value) noexcept { recordIndex_ = value; }
  // The first free bit of the open record, 1 to 8 (9 when all are used).
  uint8_t RecordBitIndex() const noexcept { return recordBitIndex_; }
  void RecordBitIndex(uint8_t value) noexcept { recordBitIndex_ = value; }

  using Segment::Write;
  void Init() override;
  void Write(uint16_t value) override;
  void Write(uint32_t value) override;
  void Write(uint64_t value) override;
  // The UTF-8 byte count as a packed 32-bit value, then the bytes; a null or
  // empty string is a 3-bit field holding 0.
  void Write(std::string_view value) override;
  uint16_t ReadUInt16() override;
  uint32_t ReadUInt32() override;
  uint64_t ReadUInt64() override;
  // As the base; a rewinding flush also restarts the record state at Offset.
  void Flush(bool resetPos = true) override;

 protected:
  int64_t packedElementRoom() const noexcept override;
  int64_t compactSize(uint64_t value, int width) const noexcept override {
    return detail::CompactBytes(value) + (RecordFull(width) ? 1 : 0);
  }
  std::shared_ptr<Segment> Rewrap() const override;

 private:
  friend class BufferPool;
  Segment2(Net::Array<uint8_t> buffer, int32_t index, int32_t count, bool recovery);
  static std::shared_ptr<Segment2> Make(Net::Array<uint8_t> buffer, int32_t index, int32_t count, bool recovery);

  // A packed value opens a new record when none is open (bit index 0, or
  // Position at RecordIndex) or its field does not fit in the open one.
  bool RecordFull(int width) const noexcept {
    return recordBitIndex_ == 0 || recordBitIndex_ + width > 9 || position_ == recordIndex_;
  }
  void WritePacked(uint64_t value, int width);
  uint64_t ReadPacked(int width, int wrap);
};

}  // namespace Net::System
