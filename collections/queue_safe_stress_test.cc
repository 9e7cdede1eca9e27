// ctest-labels: concurrency
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "collections/queue_safe.h"

namespace Net::System {
namespace {

struct Item {
  int32_t producer;
  int32_t seq;
};

struct IntegerItems {
  using T = int64_t;
  // The producer fills the high 32 bits and the sequence the low ones; the cast to uint32_t keeps
  // the sign bits of s out of the producer half. Make(2, 5) gives 0x200000005, which Read splits
  // back into {2, 5}.
  static T Make(int32_t p, int32_t s) { return (int64_t{p} << 32) | static_cast<uint32_t>(s); }
  static Item Read(const T& t) { return Item{static_cast<int32_t>(t >> 32), static_cast<int32_t>(t & 0xffffffff)}; }
};
struct SharedItems {
  using T = std::shared_ptr<Item>;
  static T Make(int32_t p, int32_t s) { return std::make_shared<Item>(Item{p, s}); }
  // Dereferences without a test, so it may be given only items that a queue delivered: a
  // default-made T is null.
  static Item Read(const T& t) { return *t; }
};

template <class Kind>
class QueueSafeStress : public ::testing::Test {};
using Kinds = ::testing::Types<IntegerItems, SharedItems>;
TYPED_TEST_SUITE(QueueSafeStress, Kinds);

// Checks that each producer's items appear in increasing order.
template <class K, class Seq>
bool InProducerOrder(const Seq& items, int producers) {
  // Starting at -1 lets sequence 0 pass. A repeat or a step back fails, while a gap passes,
  // because a snapshot can start after older items have gone.
  std::vector<int32_t> last(static_cast<size_t>(producers), -1);
  for (const auto& t : items) {
    const Item it = K::Read(t);
    if (it.seq <= last[static_cast<size_t>(it.producer)]) return false;
    last[static_cast<size_t>(it.producer)] = it.seq;
  }
  return true;
}

// Many producers and consumers, while observers take Count, IsEmpty,
// ToArray, TryPeek and enumerators throughout: every item comes out exactly
// once, each consumer sees each producer's items in order.
TYPED_TEST(QueueSafeStress, ManyProducersManyConsumers) {
  using K = TypeParam;
  constexpr int kProducers = 4;
  constexpr int kConsumers = 4;
  constexpr int kEach = 20000;
  constexpr int64_t kTotal = int64_t{kProducers} * kEach;
  QueueSafe<typename K::T> q;
  // Sized once here, since atomics can be neither copied nor moved and the vector could not grow
  // later.
  std::vector<std::atomic<uint8_t>> taken(static_cast<size_t>(kTotal));
  std::atomic<int64_t> consumed{0};
  std::atomic<bool> observers_stop{false};
  std::atomic<int> failures{0};

  std::vector<std::thread> threads;
  for (int p = 0; p < kProducers; ++p) {
    threads.emplace_back([&, p] {
      for (int s = 0; s < kEach; ++s) q.Enqueue(K::Make(p, s));
    });
  }
  for (int c = 0; c < kConsumers; ++c) {
    threads.emplace_back([&] {
      // Each consumer keeps its own record. Two consumers may handle their items in either order
      // after removing them, so only the order within one consumer is fixed.
      std::vector<int32_t> last(kProducers, -1);
      typename K::T t{};
      // An empty queue does not end the loop, as producers may still be appending; only the shared
      // count does. A lost item would thus show as a run that never ends.
      while (consumed.load() < kTotal) {
        if (!q.TryDequeue(t)) {
          std::this_thread::yield();
          continue;
        }
        const Item it = K::Read(t);
        if (it.seq <= last[static_cast<size_t>(it.producer)]) failures.fetch_add(1);
        last[static_cast<size_t>(it.producer)] = it.seq;
        // Gives each item its own counter: producer 2, sequence 5 lands at 2 * 20000 + 5 = 40005.
        taken[static_cast<size_t>(int64_t{it.producer} * kEach + it.seq)].fetch_add(1);
        consumed.fetch_add(1);
      }
    });
  }
  std::thread observer([&] {
    while (!observers_stop.load()) {
      const int32_t n = q.Count();
      if (n < 0 || n > kTotal) failures.fetch_add(1);
      (void)q.IsEmpty();
      Net::Array<typename K::T> snap = q.ToArray();
      if (!InProducerOrder<K>(snap, kProducers)) failures.fetch_add(1);
      typename K::T peeked{};
      (void)q.TryPeek(peeked);
      std::vector<typename K::T> walked;
      auto e = q.GetEnumerator();
      // The cap of 100 can leave the walk before its end, and then e's destructor must lower the
      // snapshot count; the zero expected after the joins depends on it.
      for (int i = 0; i < 100 && e.MoveNext(); ++i) walked.push_back(e.Current());
      if (!InProducerOrder<K>(walked, kProducers)) failures.fetch_add(1);
    }
  });
  for (auto& th : threads) th.join();
  // Set only after the workers are joined, so that observation goes on for as long as they run.
  observers_stop.store(true);
  observer.join();

  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(consumed.load(), kTotal);
  for (int64_t i = 0; i < kTotal; ++i) ASSERT_EQ(taken[static_cast<size_t>(i)].load(), 1) << "item " << i;
  EXPECT_TRUE(q.IsEmpty());
  EXPECT_EQ(q.Count(), 0);
  EXPECT_EQ(q.SnapshotTakersForTest(), 0);
}

// Appenders racing across block boundaries: every item stored once, in slot
// order.
TEST(QueueSafeStressTest, AppendersAcrossBoundaries) {
  constexpr int kThreads = 8;
  constexpr int kEach = 1000;
  QueueSafe<int64_t> q;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) q.Enqueue(IntegerItems::Make(t, i));
    });
  }
  for (auto& th : threads) th.join();
  ASSERT_EQ(q.Count(), kThreads * kEach);
  // 8000 / 32 = 250 full blocks, plus the empty one linked by the append that filled the last slot
  // of the 250th.
  EXPECT_EQ(q.BlockCountForTest(), kThreads * kEach / 32 + 1);
  std::vector<int64_t> out;
  int64_t v = 0;
  while (q.TryDequeue(v)) out.push_back(v);
  ASSERT_EQ(out.size(), static_cast<size_t>(kThreads * kEach));
  EXPECT_TRUE(InProducerOrder<IntegerItems>(out, kThreads));
}

// Under sustained traffic, with snapshots coming and going, the blocks
// allocated and not yet freed level off.
TEST(QueueSafeStressTest, MemoryLevelsOffUnderSustainedTraffic) {
  constexpr int kRounds = 8;
  constexpr int kPerRound = 20000;
  constexpr int32_t kBacklog = 1000;
  QueueSafe<std::shared_ptr<Item>> q;
  std::vector<int64_t> after_round;
  // A plain integer is enough: one sampler runs at a time, and it is joined before the next starts
  // or the value is read.
  int64_t peak = 0;
  for (int round = 0; round < kRounds; ++round) {
    std::atomic<int> produced{0};
    std::atomic<int> consumed{0};
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    for (int p = 0; p < 2; ++p) {
      threads.emplace_back([&, p] {
        for (int s = 0; s < kPerRound; ++s) {
          while (q.Count() > kBacklog) std::this_thread::yield();
          // The check above and this append are separate steps, so both producers can see 1000 and
          // leave 1002 items. The backlog is a soft limit.
          q.Enqueue(SharedItems::Make(p, s));
          produced.fetch_add(1);
        }
      });
    }
    for (int c = 0; c < 2; ++c) {
      threads.emplace_back([&] {
        std::shared_ptr<Item> t;
        while (consumed.load() < 2 * kPerRound) {
          if (q.TryDequeue(t)) {
            consumed.fetch_add(1);
          } else {
            std::this_thread::yield();
          }
        }
      });
    }
    std::thread sampler([&] {
      while (!stop.load()) {
        peak = std::max(peak, q.AllocatedBlocksForTest());
        {
          auto e = q.GetEnumerator();  // held briefly: blocks retired meanwhile wait for it
          (void)e.MoveNext();
        }
        std::this_thread::yield();
      }
    });
    for (auto& th : threads) th.join();
    stop.store(true);
    sampler.join();
    // A quiet pass of the reclaimer: one block filled and drained.
    std::shared_ptr<Item> t;
    while (q.TryDequeue(t)) {
    }
    // Wherever the tail stands in its block, 32 appends cross exactly one block boundary, so
    // draining them makes one removal retire a block and run Collect.
    for (int i = 0; i < 32; ++i) q.Enqueue(SharedItems::Make(0, i));
    while (q.TryDequeue(t)) {
    }
    after_round.push_back(q.AllocatedBlocksForTest());
  }
  // Held memory stays below one round's traffic (1250 blocks), and a quiet
  // pass frees all but the live blocks, round after round.
  EXPECT_LT(peak, 2 * kPerRound / 32);
  // After the drain, head and tail share one block, so the bound leaves room for one more.
  for (int64_t n : after_round) EXPECT_LE(n, 2);
}

}  // namespace
}  // namespace Net::System
