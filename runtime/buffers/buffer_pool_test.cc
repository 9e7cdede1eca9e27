/*
 * Checks the pool's shared stacks from a single thread: class choice, reuse, ignored pushes,
 * sweeping, closed segments, the kind of new segments and leak reclaiming. The fixture turns the
 * thread cache off, so a push shows in the class stack at once and counts can be compared exactly.
 * Tests mostly take a count while their segment is out, then expect one more after it returns.
 * Stacks are last in, first out, so the order of pushes decides which segment the next Take
 * returns.
 */
#include "runtime/buffers/buffer_pool.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/buffers/buffer_settings.h"
#include "runtime/buffers/segment2.h"

// The pool is process-wide; ctest runs every test in its own process.
namespace Net::System {
namespace {

std::vector<std::string>& Logged() {
  static std::vector<std::string> lines;
  return lines;
}
// Copies the line into a string, since the view need not outlive the call. The vector has no lock,
// so this suits only tests that use the pool from one thread.
void Capture(std::string_view line) { Logged().emplace_back(line); }

class BufferPoolTest : public ::testing::Test {
 protected:
  // The shared stacks alone: every Take and Push under SyncRoot.
  void SetUp() override {
    // Must come before a test's first Push: a cached segment would not be counted by Waiting or
    // seen by Top.
    BufferSettings::ThreadCacheSize.Set(0);
    BufferPool::SetErrorLog(&Capture);
    Logged().clear();
  }
  void TearDown() override {
    BufferPool::Log(false);
    BufferPool::Version(SegmentVersion::Version1);
    BufferPool::Size(65536);
    BufferPool::SetErrorLog(nullptr);
    BufferSettings::ThreadCacheSize.Reset();
  }
  // Goes through ClassIndex, so a size between classes counts the class above it: 1000 reads the
  // 1024 stack. A size above 2^30 gives index -1 and must not be passed.
  static int32_t Waiting(int32_t classSize) {
    std::lock_guard<std::recursive_mutex> g(BufferPool::SyncRoot());
    return BufferPool::STACKS()[BufferPool::ClassIndex(classSize)].Count();
  }
  // Peek leaves the segment on the stack, so the result is a second owner of a segment that is
  // still waiting. Call it only when the class is known to be non-empty.
  static std::shared_ptr<Segment> Top(int32_t classSize) {
    std::lock_guard<std::recursive_mutex> g(BufferPool::SyncRoot());
    return BufferPool::STACKS()[BufferPool::ClassIndex(classSize)].Peek();
  }
};

TEST_F(BufferPoolTest, TableAndClassChoice) {
  const auto& t = BufferPool::TABLE();
  // Nine powers of two from 2^8 to 2^16 take indexes 0 to 8. From there 3 * 2^k and powers of two
  // alternate, 14 of each, which makes 37.
  EXPECT_EQ(t.size(), 37u);
  EXPECT_EQ(t[0], 256);
  EXPECT_EQ(t[8], 65536);
  EXPECT_EQ(t[9], 98304);
  EXPECT_EQ(t[10], 131072);
  EXPECT_EQ(t[35], 805306368);
  EXPECT_EQ(t[36], 1073741824);
  for (size_t i = 1; i < t.size(); ++i) EXPECT_LT(t[i - 1], t[i]);
  struct Case {
    int32_t request, classSize;
  } cases[] = {{INT32_MIN, 256},
               {-1, 256},
               {0, 256},
               {1, 256},
               {256, 256},
               {257, 512},
               {65536, 65536},
               {65537, 98304},
               {98305, 131072},
               {805306369, 1073741824},
               {1073741824, 1073741824}};
  // For example, 65537 is one byte too many for index 8 and goes to 98304, not straight to 131072.
  // Zero and negative requests fall into the smallest class.
  for (const Case& c : cases) EXPECT_EQ(t[BufferPool::ClassIndex(c.request)], c.classSize) << c.request;
  EXPECT_EQ(BufferPool::ClassIndex(1073741825), -1);
  EXPECT_EQ(BufferPool::ClassIndex(INT32_MAX), -1);
}

TEST_F(BufferPoolTest, TakeGivesAFreshWindowOfTheClass) {
  for (int32_t request : {0, -1, 1}) {
    auto s = BufferPool::Take(request);
    // Each pass may get back the segment the previous pass disposed, so the count can be above 1;
    // only its staying the same across Dispose is checked.
    const int32_t taken = s->referenceCount;
    EXPECT_EQ(s->Length(), 256);
    EXPECT_EQ(s->Buffer().Length(), 256);
    EXPECT_EQ(s->Offset(), 0);
    EXPECT_EQ(s->Count(), 0);
    EXPECT_EQ(s->Position(), 0);
    EXPECT_TRUE(s->isRecovery);
    EXPECT_FALSE(s->isDespose);
    EXPECT_GE(taken, 1);
    s->Dispose();
    EXPECT_EQ(s->referenceCount, taken);  // nothing decrements it
  }
  // These temporaries are never pushed; the segment's deleter reclaims them, silently because Log
  // is off.
  EXPECT_EQ(BufferPool::Take(257)->Length(), 512);
  EXPECT_EQ(BufferPool::Take(65537)->Length(), 98304);
  EXPECT_EQ(BufferPool::Take()->Length(), 65536);
  BufferPool::Size(1000);
  EXPECT_EQ(BufferPool::Take()->Length(), 1024);
}

TEST_F(BufferPoolTest, ReuseWithoutClearingAndDoublePush) {
  auto s = BufferPool::Take(300);
  s->Write(0x11223344u);
  s->Position(20);
  // The raw address stays meaningful after s.reset(), because the stack still owns the segment.
  Segment* raw = s.get();
  const int32_t taken = s->referenceCount;
  const int32_t before = Waiting(512);
  BufferPool::Push(s);
  BufferPool::Push(s);                       // ignored
  s->Dispose();                              // ignored
  EXPECT_EQ(s->ToArray(true).Length(), 20);  // copies, pushes nothing more
  EXPECT_EQ(Waiting(512), before + 1);
  EXPECT_TRUE(s->isDespose);
  s.reset();

  auto again = BufferPool::Take(512);
  EXPECT_EQ(again.get(), raw);
  EXPECT_EQ(again->Position(), 0);
  EXPECT_EQ(again->Count(), 0);
  EXPECT_EQ(again->ReadUInt32(), 0x11223344u);  // the old bytes are still there
  EXPECT_EQ(again->referenceCount, taken + 1);
  // On a segment in use, ToArray(true) also pushes it, so the count returns to one above the value
  // read while it was out.
  again->ToArray(true);
  EXPECT_EQ(Waiting(512), before + 1);
}

TEST_F(BufferPoolTest, ForeignPushesAreIgnored) {
  auto plain = Segment::Create(Net::Array<uint8_t>(256), false);
  const int32_t small = Waiting(256);
  BufferPool::Push(plain);
  BufferPool::Push(nullptr);
  // 1000 is not a class size, so Push flips the released flag but files the segment nowhere; the
  // 1024 stack must not grow.
  auto odd = Segment::Create(Net::Array<uint8_t>(1000));  // pooled flag, no class of 1000
  const int32_t waiting = Waiting(1024);
  BufferPool::Push(odd);
  EXPECT_TRUE(odd->isDespose);
  EXPECT_EQ(Waiting(1024), waiting);
  EXPECT_EQ(Waiting(256), small);
  // Pushed, yet still flagged as the pool's: reclaiming it reports a leak.
  BufferPool::Log(true);
  odd.reset();
  EXPECT_EQ(Logged().size(), 1u);
}

TEST_F(BufferPoolTest, BeyondTheLargestClassNoStackIsUsed) {
  // Leaves a segment waiting in class 0, so a request wrongly served from the smallest class would
  // change the count. The Take below allocates just over 1 GiB.
  BufferPool::Push(BufferPool::Take(1));
  const int32_t small = Waiting(256);
  auto big = BufferPool::Take(1073741825);
  EXPECT_EQ(big->Length(), 1073741825);
  EXPECT_EQ(big->Buffer().Length(), 1073741825);
  EXPECT_EQ(Waiting(256), small);
  BufferPool::Push(big);
  EXPECT_TRUE(big->isDespose);
  big.reset();
}

TEST_F(BufferPoolTest, SweepReleasesIdleBuffersAfterTwoSweeps) {
  auto idle = BufferPool::Take(4096);
  auto busy = BufferPool::Take(4096);
  auto buffer = idle->Buffer();
  BufferPool::Push(busy);
  // Pushed last, idle lies on top and is what the Take between the sweeps returns. That Take
  // carries it through the second sweep, while busy, untaken since the first, is closed there.
  BufferPool::Push(idle);
  EXPECT_TRUE(BufferPool::Sweep());
  EXPECT_FALSE(idle->Buffer().IsNull());  // survives the first sweep
  // Taken again between the sweeps: survives the second one too.
  auto t = BufferPool::Take(4096);
  EXPECT_EQ(t, idle);
  BufferPool::Push(t);
  EXPECT_TRUE(BufferPool::Sweep());
  EXPECT_FALSE(idle->Buffer().IsNull());
  EXPECT_TRUE(busy->Buffer().IsNull());
  EXPECT_FALSE(busy->isRecovery);
  EXPECT_TRUE(BufferPool::Sweep());
  EXPECT_TRUE(idle->Buffer().IsNull());
  EXPECT_EQ(buffer.Length(), 4096);  // a holder keeps the bytes
  // In-use segments are never touched.
  auto inUse = BufferPool::Take(4096);
  BufferPool::Sweep();
  BufferPool::Sweep();
  EXPECT_FALSE(inUse->Buffer().IsNull());
  EXPECT_NE(inUse, idle);
  EXPECT_NE(inUse, busy);
  inUse->Dispose();
}

TEST_F(BufferPoolTest, TakePopsPastClosedSegments) {
  auto a = BufferPool::Take(8192);
  auto b = BufferPool::Take(8192);
  BufferPool::Push(a);
  BufferPool::Push(b);
  // Closes b while it waits on top of a. Take must drop it and go on to a, and the count of 0
  // shows that b was not put back.
  b->Close();
  EXPECT_EQ(BufferPool::Take(8192), a);
  EXPECT_EQ(Waiting(8192), 0);
  a->Close();
  // Closed everywhere: a new one is made.
  auto c = BufferPool::Take(16384);
  BufferPool::Push(c);
  c->Close();
  auto d = BufferPool::Take(16384);
  // The test still holds c, so its address cannot be reused and the comparison is a real one.
  EXPECT_NE(d, c);
  EXPECT_FALSE(d->Buffer().IsNull());
  d->Dispose();
}

TEST_F(BufferPoolTest, VersionDecidesOnlyNewSegments) {
  auto plain = BufferPool::Take(2048);
  BufferPool::Push(plain);
  BufferPool::Version(SegmentVersion::Version2);
  EXPECT_EQ(BufferPool::Version(), SegmentVersion::Version2);
  auto reused = BufferPool::Take(2048);
  EXPECT_EQ(reused, plain);
  EXPECT_EQ(dynamic_cast<Segment2*>(reused.get()), nullptr);
  // With the plain segment out again the class is empty, so this Take has to make a segment, and
  // only now does Version2 matter.
  auto packed = BufferPool::Take(2048);
  ASSERT_NE(dynamic_cast<Segment2*>(packed.get()), nullptr);
  // Init clears the record state too.
  packed->Write(1u);
  packed->Dispose();
  // The plain segment is still out, so the packed one is the only one waiting. This is why reused
  // is disposed last.
  auto back = std::dynamic_pointer_cast<Segment2>(BufferPool::Take(2048));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->RecordIndex(), 0);
  EXPECT_EQ(back->RecordBitIndex(), 0);
  back->Dispose();
  reused->Dispose();
}

TEST_F(BufferPoolTest, LeakCheckLogsOnceAndReturnsTheBuffer) {
  for (SegmentVersion v : {SegmentVersion::Version1, SegmentVersion::Version2}) {
    BufferPool::Version(v);
    // A class of its own per kind, so that no segment of the other kind waits there.
    const int32_t size = v == SegmentVersion::Version1 ? 32768 : 196608;
    // The second pass takes the segment the first pass reclaimed and pushed, so a buffer can leak
    // and be reclaimed more than once.
    for (bool log : {true, false}) {
      Logged().clear();
      BufferPool::Log(log);
      std::weak_ptr<Segment> old;
      Net::Array<uint8_t> buffer;
      int32_t before = 0;
      {
        auto s = BufferPool::Take(size);
        // Read after Take, so it leaves out the leaked segment, and the reclaimed buffer must
        // raise it by exactly one.
        before = Waiting(size);
        s->Write(77);
        old = s;
        buffer = s->Buffer();
      }
      // The leaked object is really gone; what waits afterwards is a different segment around the
      // same buffer, of the same kind and length.
      EXPECT_TRUE(old.expired());
      EXPECT_EQ(Logged(),
                log ? std::vector<std::string>{"片段内存泄漏!请检查代码正确Push内存池!"} : std::vector<std::string>{});
      ASSERT_EQ(Waiting(size), before + 1);
      auto top = Top(size);
      EXPECT_TRUE(top->Buffer() == buffer);
      EXPECT_TRUE(top->isDespose);
      EXPECT_EQ(top->Length(), size);
      EXPECT_EQ(dynamic_cast<Segment2*>(top.get()) != nullptr, v == SegmentVersion::Version2);
      top.reset();
      auto again = BufferPool::Take(size);
      EXPECT_TRUE(again->Buffer() == buffer);
      // Take rewinds Position to 0 and clears nothing, so the value written before the leak is
      // read back.
      EXPECT_EQ(again->ReadInt32(), 77);
      BufferPool::Push(again);
    }
  }
  // A pushed segment of a class is held by the pool and never reclaimed.
  Logged().clear();
  BufferPool::Log(true);
  // The temporary handle dies here, but the stack holds another owner, so the deleter does not run
  // and nothing is logged.
  BufferPool::Push(BufferPool::Take(512));
  EXPECT_TRUE(Logged().empty());
}

}  // namespace
}  // namespace Net::System
