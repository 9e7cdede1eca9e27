#pragma once
// SegmentGuard: holds a segment taken from BufferPool and pushes it back on
// scope exit, a throw included. Move-only; a moved-from guard pushes
// nothing. Release() hands the segment on without a push (for the forms
// that return a pooled segment to their caller). Pushing a segment that is
// not the pool's, or one already returned, is ignored by the pool, so a
// guard may also hold an unpooled segment.
//
// UnpooledSegment(buffer, index, count): the wrapper over received or
// caller's bytes, never pooled, of the pool's kind (Segment under Version1,
// Segment2 under Version2, BufferPool::Version()). Its window is Offset()
// to Offset() + Count(); decoders treat that as the end, not the end of the
// array. ArgumentNullError for a null buffer, ArgumentOutOfRangeError for a
// window outside it.
//
// One owner at a time, like the segment itself.

#include <cstdint>
#include <memory>
#include <utility>

#include "runtime/buffers/buffer_pool.h"
#include "runtime/buffers/segment.h"
#include "runtime/buffers/segment2.h"

namespace Net::System {

class SegmentGuard {
 public:
  SegmentGuard() noexcept = default;
  // Takes BufferPool::Take(size).
  static SegmentGuard Take(int32_t size) { return SegmentGuard(BufferPool::Take(size)); }
  static SegmentGuard Take() { return SegmentGuard(BufferPool::Take()); }
  explicit SegmentGuard(std::shared_ptr<Segment> segment) noexcept : segment_(std::move(segment)) {}
  SegmentGuard(SegmentGuard&& other) noexcept : segment_(std::move(other.segment_)) { other.segment_ = nullptr; }
  SegmentGuard& operator=(SegmentGuard&& other) noexcept {
    if (this != &other) {
      Reset();
      segment_ = std::move(other.segment_);
      other.segment_ = nullptr;
    }
    return *this;
  }
  SegmentGuard(const SegmentGuard&) = delete;
  SegmentGuard& operator=(const SegmentGuard&) = delete;
  ~SegmentGuard() { Reset(); }

  const std::shared_ptr<Segment>& Get() const noexcept { return segment_; }
  Segment* operator->() const noexcept { return segment_.get(); }
  Segment& operator*() const noexcept { return *segment_; }
  explicit operator bool() const noexcept { return segment_ != nullptr; }

  // The segment, no longer guarded: the caller pushes it.
  std::shared_ptr<Segment> Release() noexcept {
    std::shared_ptr<Segment> s = std::move(segment_);
    segment_ = nullptr;
    return s;
  }

 private:
  void Reset() noexcept {
    if (segment_ != nullptr) {
      std::shared_ptr<Segment> s = std::move(segment_);
      segment_ = nullptr;
      try {
        BufferPool::Push(s);
      } catch (...) {
        // Push only fails on a pool fault; a destructor must not throw.
      }
    }
  }
  std::shared_ptr<Segment> segment_;
};

inline std::shared_ptr<Segment> UnpooledSegment(Net::Array<uint8_t> buffer, int32_t index, int32_t count) {
  if (BufferPool::Version() == SegmentVersion::Version2)
    return Segment2::Create(std::move(buffer), index, count, false);
  return Segment::Create(std::move(buffer), index, count, false);
}

}  // namespace Net::System
