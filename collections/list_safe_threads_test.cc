// ctest-labels: concurrency
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "collections/list_safe.h"
#include "platform/core/errors.h"

namespace Net::System {
namespace {

// Stress-tests ListSafe under concurrent use, once with integer elements, whose reads take no
// lock, and once with shared_ptr elements, whose reads do; the assertions here pin that split.
// Both tests build elements through a slot kind, which packs a producer and sequence number into
// an element and reads them back. The first test checks that a single drainer loses, repeats and
// reorders nothing. The second keeps a reader walking while writers grow and shrink the list, then
// checks that replaced blocks were kept until the capacity is reset.
static_assert(!ListSafe<int64_t>::kReadsLock);
static_assert(ListSafe<std::shared_ptr<int>>::kReadsLock);

struct Item {
  int32_t producer;
  int32_t seq;
};

// Atomic slots: producer and sequence packed in one integer (0 is empty).
struct IntegerSlots {
  using T = int64_t;
  // The producer is stored plus one so that no item equals the empty value: Make(0, 0) is 1 << 32.
  // The cast to uint32_t keeps a sequence of -1 from sign-extending over the producer half.
  static T Make(int32_t p, int32_t s) { return (int64_t{p + 1} << 32) | static_cast<uint32_t>(s); }
  static Item Read(const T& t) { return Item{static_cast<int32_t>(t >> 32) - 1, static_cast<int32_t>(t & 0xffffffff)}; }
  static bool IsEmpty(const T& t) { return t == 0; }
};
// The lock fallback: an owning pointer.
struct SharedSlots {
  using T = std::shared_ptr<Item>;
  static T Make(int32_t p, int32_t s) { return std::make_shared<Item>(Item{p, s}); }
  static Item Read(const T& t) { return *t; }
  static bool IsEmpty(const T& t) { return t == nullptr; }
};

template <class Kind>
class ListSafeThreads : public ::testing::Test {};
using Kinds = ::testing::Types<IntegerSlots, SharedSlots>;
TYPED_TEST_SUITE(ListSafeThreads, Kinds);

// Many producers Add (and AddRange) while one thread drains with
// GetRemoveRange(0, n): every item comes out once, each producer's in order.
TYPED_TEST(ListSafeThreads, ProducersAndOneDrainer) {
  using K = TypeParam;
  constexpr int kProducers = 4;
  constexpr int kEach = 4000;
  ListSafe<typename K::T> list;
  std::atomic<int> running{kProducers};
  std::vector<std::thread> producers;
  for (int p = 0; p < kProducers; ++p) {
    producers.emplace_back([&, p] {
      for (int s = 0; s < kEach;) {
        // Sequences 0-4 go in as a block, 5-9 singly, 10-14 as a block again; kEach is a multiple
        // of 10, so no block overruns it.
        if (p == 0 && s % 10 == 0) {  // one producer appends blocks
          Net::Array<typename K::T> block(5);
          for (int i = 0; i < 5; ++i) block[i] = K::Make(p, s + i);
          list.AddRange(block);
          s += 5;
        } else {
          list.Add(K::Make(p, s++));
        }
      }
      running.fetch_sub(1);
    });
  }
  std::vector<int32_t> next(kProducers, 0);
  int64_t total = 0;
  for (;;) {
    // Must be read before the count: once it is true every item has been added, so an empty list
    // afterwards is final.
    const bool done = running.load() == 0;
    const int32_t pending = list.Count();
    for (int32_t left = pending; left > 0;) {
      // A pending count of 1200 is taken as 500, 500 and 200.
      Net::Array<typename K::T> chunk = list.GetRemoveRange(0, std::min(left, 500));
      ASSERT_FALSE(chunk.IsNull());
      if (chunk.Length() == 0) break;
      left -= chunk.Length();
      for (const auto& t : chunk) {
        ASSERT_FALSE(K::IsEmpty(t));
        const Item item = K::Read(t);
        ASSERT_EQ(item.seq, next[static_cast<size_t>(item.producer)]) << "producer " << item.producer;
        ++next[static_cast<size_t>(item.producer)];
        ++total;
      }
    }
    if (done && list.Count() == 0) break;
    std::this_thread::yield();
  }
  for (auto& th : producers) th.join();
  EXPECT_EQ(total, int64_t{kProducers} * kEach);
  for (int p = 0; p < kProducers; ++p) EXPECT_EQ(next[static_cast<size_t>(p)], kEach);
}

// An unlocked walker over the indexer and Items() while other threads add,
// remove and force growth.
TYPED_TEST(ListSafeThreads, UnlockedWalkerNeverReadsReleasedStorage) {
  using K = TypeParam;
  ListSafe<typename K::T> list;
  std::atomic<bool> stop{false};
  std::thread walker([&] {
    while (!stop.load()) {
      for (int32_t i = 0; i < list.Count(); ++i) {
        try {
          // Count() and the indexer are separate calls, so i may be out of range by now.
          const typename K::T t = list[i];
          if (!K::IsEmpty(t)) {
            EXPECT_GE(K::Read(t).producer, 0);
          }
        } catch (const ArgumentOutOfRangeError&) {
          // The list shrank under the walker.
        }
      }
      auto walk_items = [&] {
        auto items = list.Items();
        for (int32_t i = 0; i < items.Length(); ++i) {
          const typename K::T t = items[i];
          if (!K::IsEmpty(t)) {
            EXPECT_LT(K::Read(t).producer, 3);
          }
        }
      };
      // Held for the whole walk, since shared_ptr slots cannot be read while a writer changes
      // them.
      if constexpr (ListSafe<typename K::T>::kReadsLock) {
        std::lock_guard<std::recursive_mutex> held(list.SyncRoot());
        walk_items();
      } else {
        walk_items();
      }
    }
  });
  std::vector<std::thread> writers;
  for (int p = 0; p < 3; ++p) {
    writers.emplace_back([&, p] {
      for (int round = 0; round < 30; ++round) {
        for (int s = 0; s < 300; ++s) list.Add(K::Make(p, s));
        // A writer's own balance per round runs 300, 200, 50, 51, 41, so removals never outrun the
        // additions.
        for (int s = 0; s < 100; ++s) list.RemoveAt(0);
        list.GetRemoveRange(0, 150);
        list.Insert(0, K::Make(p, -1));
        list.RemoveRange(0, 10);
      }
    });
  }
  for (auto& th : writers) th.join();
  // Stopped only after the writers finish, so the walker overlaps all their changes.
  stop.store(true);
  walker.join();
  EXPECT_GT(list.RetiredBlocksForTest(), 0u);
  list.Capacity(list.Count());
  EXPECT_EQ(list.RetiredBlocksForTest(), 0u);
}

}  // namespace
}  // namespace Net::System
