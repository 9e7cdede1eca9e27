/*
 * Checks the queue from one thread, where block, item and snapshot counts can be stated exactly.
 * Many cases sit around the 32-slot block size: 31 removals, or 32, 33 and 40 items, put the work
 * just before, on and past a boundary. Reference-counted items show whether a slot still holds its
 * item, and the test hooks show when the head moves and whether a snapshot gave back its count.
 */
#include "collections/queue_safe.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "collections/testdata/list_test_support.h"

namespace Net::System {
namespace {

using testing::ExpectRaises;
using testing::Raises;
using testing::ToVector;
using Ints = std::vector<int>;

// A record copied whole in and out, as the framework's message records.
struct Message {
  int32_t id = 0;
  std::string text;
  std::shared_ptr<int> body;
};

Ints Drain(QueueSafe<int>& q) {
  Ints out;
  int v = -1;
  while (q.TryDequeue(v)) out.push_back(v);
  return out;
}

TEST(QueueSafeTest, NewQueueIsEmpty) {
  QueueSafe<int> q;
  EXPECT_TRUE(q.IsEmpty());
  EXPECT_EQ(q.Count(), 0);
  // Starts away from 0 to show that a failed removal overwrites the argument with T{} instead of
  // leaving it alone.
  int v = 7;
  EXPECT_FALSE(q.TryDequeue(v));
  EXPECT_EQ(v, 0);
  v = 7;
  EXPECT_FALSE(q.TryPeek(v));
  EXPECT_EQ(v, 0);
  EXPECT_EQ(q.ToArray().Length(), 0);
  EXPECT_FALSE(q.ToArray().IsNull());
  EXPECT_EQ(q.BlockCountForTest(), 1);

  QueueSafe<Message> records;
  Message m{5, "x", std::make_shared<int>(1)};
  EXPECT_FALSE(records.TryDequeue(m));
  EXPECT_EQ(m.id, 0);
  EXPECT_EQ(m.text, "");
  EXPECT_EQ(m.body, nullptr);
}

TEST(QueueSafeTest, BlockShapeAtAndPastABoundary) {
  QueueSafe<int> q;
  for (int i = 0; i < 32; ++i) q.Enqueue(i);
  EXPECT_EQ(q.BlockCountForTest(), 2);  // the second block is empty and the tail
  EXPECT_EQ(q.Count(), 32);
  q.Enqueue(32);
  EXPECT_EQ(q.BlockCountForTest(), 2);
  // The count now spans two blocks: 32 - 0 slots from the head, no middle blocks, and 0 + 1 from
  // the tail, whose m_high is 0.
  EXPECT_EQ(q.Count(), 33);
  for (int i = 33; i < 70; ++i) q.Enqueue(i);
  EXPECT_EQ(q.Count(), 70);
  EXPECT_EQ(q.BlockCountForTest(), 3);
}

TEST(QueueSafeTest, HeadMovesOnABlocksLastRemoval) {
  QueueSafe<int> q;
  for (int i = 0; i < 40; ++i) q.Enqueue(i);
  int v = -1;
  // Takes slots 0 to 30 and leaves m_low at 31. The head stays put, because only the removal that
  // wins slot 31 moves it.
  for (int i = 0; i < 31; ++i) ASSERT_TRUE(q.TryDequeue(v));
  EXPECT_EQ(q.HeadIndexForTest(), 0);
  ASSERT_TRUE(q.TryDequeue(v));
  EXPECT_EQ(v, 31);
  EXPECT_EQ(q.HeadIndexForTest(), 1);  // the emptied first block left the chain
  EXPECT_EQ(q.BlockCountForTest(), 1);
  EXPECT_EQ(q.Count(), 8);
  EXPECT_EQ(Drain(q), (Ints{32, 33, 34, 35, 36, 37, 38, 39}));
  EXPECT_TRUE(q.IsEmpty());
}

TEST(QueueSafeTest, PeekLeavesTheOldestItem) {
  QueueSafe<std::string> q;
  q.Enqueue("a");
  q.Enqueue("b");
  std::string v;
  ASSERT_TRUE(q.TryPeek(v));
  EXPECT_EQ(v, "a");
  EXPECT_EQ(q.Count(), 2);
  ASSERT_TRUE(q.TryDequeue(v));
  EXPECT_EQ(v, "a");
  ASSERT_TRUE(q.TryPeek(v));
  EXPECT_EQ(v, "b");
  EXPECT_EQ(q.SnapshotTakersForTest(), 0);
}

// An enumerator walks the items present when it was taken, even after they
// are removed, and never later appends.
TEST(QueueSafeTest, EnumeratorKeepsItsSnapshot) {
  QueueSafe<std::shared_ptr<int>> q;
  // Forty items end the snapshot at slot 7 of the second block, so the walk has to cross a
  // boundary that the head has already passed.
  for (int i = 0; i < 40; ++i) q.Enqueue(std::make_shared<int>(i));
  auto e = q.GetEnumerator();
  EXPECT_EQ(q.SnapshotTakersForTest(), 1);
  std::shared_ptr<int> out;
  // The snapshot count is 1, so these removals copy and the slots keep their pointers. The drained
  // first block is retired but must stay allocated for the enumerator.
  while (q.TryDequeue(out)) {
  }
  // These land in slots 8 to 12 of the block where the snapshot ends; the enumerator's saved
  // tail_high_ of 7 keeps them out of the walk.
  for (int i = 0; i < 5; ++i) q.Enqueue(std::make_shared<int>(100 + i));
  std::vector<int> seen;
  while (e.MoveNext()) seen.push_back(*e.Current());
  ASSERT_EQ(seen.size(), 40u);
  for (int i = 0; i < 40; ++i) EXPECT_EQ(seen[static_cast<size_t>(i)], i);
  EXPECT_EQ(q.SnapshotTakersForTest(), 0);  // lowered at its end
  EXPECT_FALSE(e.MoveNext());
  EXPECT_EQ(q.SnapshotTakersForTest(), 0);  // exactly once
  ExpectRaises([&] { e.Reset(); }, Raises::NotSupported, "");
}

TEST(QueueSafeTest, UnstartedEnumeratorGivesBackItsCount) {
  QueueSafe<std::shared_ptr<int>> q;
  auto item = std::make_shared<int>(1);
  q.Enqueue(item);
  {
    auto e = q.GetEnumerator();
    EXPECT_EQ(q.SnapshotTakersForTest(), 1);
    // The move nulls the source's q_, so of the two destructors at the end of this scope only one
    // calls EndSnapshot.
    auto moved = std::move(e);  // moving hands over the count
    EXPECT_EQ(q.SnapshotTakersForTest(), 1);
  }
  EXPECT_EQ(q.SnapshotTakersForTest(), 0);
  // With no snapshot running, a removal resets its slot: the queue keeps no
  // reference.
  std::shared_ptr<int> out;
  ASSERT_TRUE(q.TryDequeue(out));
  out.reset();
  EXPECT_EQ(item.use_count(), 1);

  // While a snapshot runs, the removed item stays in its slot.
  q.Enqueue(item);
  auto e = q.GetEnumerator();
  ASSERT_TRUE(q.TryDequeue(out));
  out.reset();
  // One reference is item itself, the other is the pointer that the copying removal left in the
  // slot.
  EXPECT_EQ(item.use_count(), 2);
  e.Dispose();
  EXPECT_EQ(q.SnapshotTakersForTest(), 0);
}

TEST(QueueSafeTest, BuildingFromACollection) {
  std::vector<int> forty;
  for (int i = 0; i < 40; ++i) forty.push_back(i);
  QueueSafe<int> q(forty);
  EXPECT_EQ(q.Count(), 40);
  EXPECT_EQ(q.BlockCountForTest(), 2);
  EXPECT_EQ(ToVector(q.ToArray()), forty);
  EXPECT_EQ(Drain(q), forty);

  // The 32nd item brings n to SEGMENT_SIZE, so the constructor links an empty second block even
  // though no item follows.
  QueueSafe<int> exactly(Net::Array<int>(32));
  EXPECT_EQ(exactly.BlockCountForTest(), 2);  // the same shape as 32 Enqueue calls
  EXPECT_EQ(exactly.Count(), 32);
  exactly.Enqueue(1);
  EXPECT_EQ(exactly.Count(), 33);

  ExpectRaises([] { QueueSafe<int> bad(Net::Array<int>(nullptr)); }, Raises::Null, "collection");
}

TEST(QueueSafeTest, SnapshotsAndCopies) {
  QueueSafe<int> q;
  for (int i = 0; i < 3; ++i) q.Enqueue(i);
  Net::Array<int> a(5);
  q.CopyTo(a, 1);
  EXPECT_EQ(ToVector(a), (Ints{0, 0, 1, 2, 0}));
  ExpectRaises([&] { q.CopyTo(nullptr, 0); }, Raises::Null, "array");
  ExpectRaises([&] { q.CopyTo(a, -1); }, Raises::Range, "index");
  // Three items need three places from the index on: 5 - 3 = 2 is too few, while the earlier call
  // at index 1 had 4.
  ExpectRaises([&] { q.CopyTo(a, 3); }, Raises::Arg, "Arg_ArrayPlusOffTooSmall");
  std::vector<int> ranged;
  for (int v : q) ranged.push_back(v);
  EXPECT_EQ(ranged, (Ints{0, 1, 2}));
  EXPECT_EQ(q.SnapshotTakersForTest(), 0);
  EXPECT_TRUE(q.TryAdd(3));
  int v = -1;
  EXPECT_TRUE(q.TryTake(v));
  EXPECT_EQ(v, 0);
  EXPECT_EQ(Drain(q), (Ints{1, 2, 3}));
}

TEST(QueueSafeTest, SyncRootIsNotSupported) {
  QueueSafe<int> q;
  ExpectRaises([&] { q.SyncRoot(); }, Raises::NotSupported, "ConcurrentCollection_SyncRoot_NotSupported");
  EXPECT_FALSE(q.IsSynchronized());
}

// A copy that throws while a snapshot forces the copy path still leaves the
// head moved past a drained block.
struct Fragile {
  // Shared by every Fragile and read only by the two copy operations. Moves ignore it, as the
  // queue requires of its items, so a test can make just the copying path throw.
  static inline bool fail = false;
  int value = 0;
  Fragile() = default;
  explicit Fragile(int v) : value(v) {}
  Fragile(const Fragile& o) : value(o.value) {
    if (fail) throw std::runtime_error("copy");
  }
  Fragile& operator=(const Fragile& o) {
    if (fail) throw std::runtime_error("copy");
    value = o.value;
    return *this;
  }
  Fragile(Fragile&&) noexcept = default;
  Fragile& operator=(Fragile&&) noexcept = default;
};

TEST(QueueSafeTest, FailedCopyNeverStrandsTheQueue) {
  QueueSafe<Fragile> q;
  // Fills the first block and puts value 32 in the second. After the 31 removals below, the next
  // one takes slot 31 and must also move the head.
  for (int i = 0; i < 33; ++i) q.Enqueue(Fragile(i));
  Fragile out;
  for (int i = 0; i < 31; ++i) ASSERT_TRUE(q.TryDequeue(out));
  auto e = q.GetEnumerator();  // removals now copy
  Fragile::fail = true;
  // The slot is won and the head moved before the copy throws, so value 31 is gone and the queue
  // goes on with 32. The exception also skips TryDequeue's own Collect call.
  EXPECT_THROW(q.TryDequeue(out), std::runtime_error);
  Fragile::fail = false;
  EXPECT_EQ(q.HeadIndexForTest(), 1);
  // Ending the last snapshot runs Collect for the block retired above, and later removals move
  // their items again.
  e.Dispose();
  ASSERT_TRUE(q.TryDequeue(out));
  EXPECT_EQ(out.value, 32);
  EXPECT_TRUE(q.IsEmpty());
}

}  // namespace
}  // namespace Net::System
