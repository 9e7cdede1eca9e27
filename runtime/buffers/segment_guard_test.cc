/*
 * Checks when a guarded segment goes back to the pool, reading the pool's returned mark through a
 * second shared_ptr kept outside the guard. The cases cover leaving a scope, unwinding from a
 * throw, Release(), move assignment and a segment the pool does not own. The last case switches
 * the pool's static version and puts it back to Version1 before it ends.
 */
#include "runtime/buffers/segment_guard.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace Net::System {
namespace {

// A pushed segment is marked returned (isDespose) by the pool.
bool Returned(const std::shared_ptr<Segment>& s) { return s->isDespose.load(); }

TEST(SegmentGuardTest, PushesOnScopeExitAndOnThrow) {
  std::shared_ptr<Segment> kept;
  {
    SegmentGuard g = SegmentGuard::Take(256);
    kept = g.Get();
    EXPECT_FALSE(Returned(kept));
  }
  EXPECT_TRUE(Returned(kept));

  std::shared_ptr<Segment> thrown;
  try {
    SegmentGuard g = SegmentGuard::Take(256);
    thrown = g.Get();
    throw std::runtime_error("x");
  } catch (const std::runtime_error&) {
  }
  EXPECT_TRUE(Returned(thrown));
}

TEST(SegmentGuardTest, ReleaseAndMoveHandTheSegmentOnWithoutAPush) {
  std::shared_ptr<Segment> released;
  {
    SegmentGuard g = SegmentGuard::Take(256);
    released = g.Release();
    EXPECT_FALSE(g);
  }
  EXPECT_FALSE(Returned(released));
  // Release() passed the duty to push on to the caller, so the test does it by hand.
  BufferPool::Push(released);

  SegmentGuard outer;
  std::shared_ptr<Segment> moved;
  {
    SegmentGuard inner = SegmentGuard::Take(256);
    moved = inner.Get();
    outer = std::move(inner);
  }
  EXPECT_FALSE(Returned(moved)) << "a moved-from guard pushes nothing";
  EXPECT_EQ(outer.Get(), moved);
  // Assigning an empty guard resets outer first, and that reset pushes the segment it held.
  outer = SegmentGuard();
  EXPECT_TRUE(Returned(moved));
}

TEST(SegmentGuardTest, UnpooledSegmentIsIgnoredByThePoolAndOfThePoolsKind) {
  Net::Array<uint8_t> bytes{1, 2, 3, 4, 5, 6};
  for (SegmentVersion v : {SegmentVersion::Version1, SegmentVersion::Version2}) {
    BufferPool::Version(v);
    std::shared_ptr<Segment> s = UnpooledSegment(bytes, 2, 3);
    EXPECT_EQ(dynamic_cast<Segment2*>(s.get()) != nullptr, v == SegmentVersion::Version2);
    EXPECT_FALSE(s->isRecovery.load());
    EXPECT_EQ(s->Offset(), 2);
    EXPECT_EQ(s->Position(), 2);
    EXPECT_EQ(s->Count(), 3);
    // An unpooled segment may carry the returned mark from the start, so the test compares before
    // and after.
    const bool before = Returned(s);
    { SegmentGuard g(s); }
    EXPECT_EQ(Returned(s), before);
    EXPECT_FALSE(s->isRecovery.load());
  }
  BufferPool::Version(SegmentVersion::Version1);
  // The window would end at 4 + 3 = 7, past the six bytes.
  EXPECT_THROW(UnpooledSegment(bytes, 4, 3), ArgumentOutOfRangeError);
  EXPECT_THROW(UnpooledSegment(nullptr, 0, 0), ArgumentNullError);
}

}  // namespace
}  // namespace Net::System
