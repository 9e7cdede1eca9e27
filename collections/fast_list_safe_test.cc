// ctest-labels: concurrency
#include "collections/fast_list_safe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "collections/testdata/list_test_support.h"

namespace Net::System {
namespace {

using testing::Elements;

static_assert(!FastListSafe<int64_t>::kReadsLock, "integers read lock-free");
static_assert(!FastListSafe<const char*>::kReadsLock, "raw pointers read lock-free");
static_assert(FastListSafe<std::shared_ptr<int>>::kReadsLock, "owning pointers read under the lock");
static_assert(!FastList<std::shared_ptr<int>>::kReadsLock, "the plain list never locks");

// A payload that a walker can check: a value read from released storage or a
// torn pointer shows up as a wrong tag (or as a sanitizer report).
struct Payload {
  int64_t value;
  int64_t tag;
};
constexpr int64_t kTag = 0x5eed;

// The two slot kinds: an integer (atomic slots) and an owning pointer (reads
// under SyncRoot).
struct IntegerSlots {
  using T = int64_t;
  static T Make(int64_t v) { return v + 1; }  // 0 stays the empty slot
  static int64_t Value(const T& t) { return t - 1; }
  static bool IsEmpty(const T& t) { return t == 0; }
};
struct SharedSlots {
  using T = std::shared_ptr<Payload>;
  static T Make(int64_t v) { return std::make_shared<Payload>(Payload{v, kTag}); }
  static int64_t Value(const T& t) {
    EXPECT_EQ(t->tag, kTag);
    return t->value;
  }
  static bool IsEmpty(const T& t) { return t == nullptr; }
};

template <class Kind>
class FastListSafeThreads : public ::testing::Test {};
using Kinds = ::testing::Types<IntegerSlots, SharedSlots>;
TYPED_TEST_SUITE(FastListSafeThreads, Kinds);

TYPED_TEST(FastListSafeThreads, ConcurrentAddsLandInDistinctSlots) {
  using K = TypeParam;
  constexpr int kThreads = 4;
  constexpr int kEach = 5000;
  FastListSafe<typename K::T> list;
  std::vector<std::vector<std::pair<int32_t, int64_t>>> slots(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        const int64_t v = int64_t{t} * kEach + i;
        int32_t index = -1;
        if (i % 2 == 0) {
          list.Add(K::Make(v), index);
          slots[t].emplace_back(index, v);
        } else {
          list.Add(K::Make(v));
        }
      }
    });
  }
  for (auto& th : threads) th.join();
  ASSERT_EQ(list.Count(), kThreads * kEach);
  std::set<int32_t> used;
  for (const auto& per : slots) {
    for (const auto& [index, v] : per) {
      EXPECT_TRUE(used.insert(index).second) << "slot " << index << " reported twice";
      EXPECT_EQ(K::Value(list[index]), v);
    }
  }
  std::vector<int64_t> all;
  for (int32_t i = 0; i < list.Count(); ++i) all.push_back(K::Value(list[i]));
  std::sort(all.begin(), all.end());
  for (int64_t i = 0; i < kThreads * kEach; ++i) ASSERT_EQ(all[static_cast<size_t>(i)], i);
}

// An unlocked walker over the indexer and Items() while other threads add,
// remove and force growth: it sees empty slots or live elements, never
// released storage.
TYPED_TEST(FastListSafeThreads, UnlockedWalkerNeverReadsReleasedStorage) {
  using K = TypeParam;
  FastListSafe<typename K::T> list;
  std::atomic<bool> stop{false};
  std::atomic<int64_t> seen{0};
  std::thread walker([&] {
    while (!stop.load()) {
      for (int32_t i = 0; i < list.Count(); ++i) {
        const typename K::T item = list[i];
        if (!K::IsEmpty(item)) {
          EXPECT_GE(K::Value(item), 0);
          seen.fetch_add(1, std::memory_order_relaxed);
        }
      }
      // Items() is read lock-free only where slots are atomic; otherwise its
      // readers hold SyncRoot.
      auto read_items = [&] {
        auto items = list.Items();
        for (int32_t i = 0; i < items.Length(); ++i) {
          const typename K::T item = items[i];
          if (!K::IsEmpty(item)) {
            EXPECT_GE(K::Value(item), 0);
          }
        }
      };
      if constexpr (FastListSafe<typename K::T>::kReadsLock) {
        std::lock_guard<std::recursive_mutex> held(list.SyncRoot());
        read_items();
      } else {
        read_items();
      }
    }
  });
  std::vector<std::thread> writers;
  for (int t = 0; t < 3; ++t) {
    writers.emplace_back([&, t] {
      for (int round = 0; round < 40; ++round) {
        for (int i = 0; i < 200; ++i) list.Add(K::Make(int64_t{t} * 1000000 + round * 1000 + i));
        for (int i = 0; i < 150; ++i) list.RemoveAt(list.Count() - 1);
        if (t == 0) list.GetRemoveRange(0, 50);
        if (t == 1) list.Remove(list[0]);
      }
    });
  }
  for (auto& th : writers) th.join();
  stop.store(true);
  walker.join();
  EXPECT_GT(list.RetiredBlocksForTest(), 0u);  // growth kept the old arrays for the walker
  list.TrimExcess();
  EXPECT_EQ(list.RetiredBlocksForTest(), 0u);  // an exclusive operation frees them
}

TYPED_TEST(FastListSafeThreads, ReverseWhileAnotherThreadShrinks) {
  using K = TypeParam;
  FastListSafe<typename K::T> list;
  for (int i = 0; i < 2000; ++i) list.Add(K::Make(i));
  std::thread shrinker([&] {
    while (list.Count() > 0) list.RemoveAt(list.Count() - 1);
  });
  for (int i = 0; i < 200; ++i) list.Reverse();
  shrinker.join();
  EXPECT_EQ(list.Count(), 0);
}

// Reversing under the lock reverses exactly the elements present when it
// takes the lock.
TEST(FastListSafeTest, ReverseCountsUnderTheLock) {
  FastListSafe<int> list;
  for (int i = 0; i < 5; ++i) list.Add(i);
  std::thread other;
  {
    std::lock_guard<std::recursive_mutex> held(list.SyncRoot());
    other = std::thread([&] { list.Reverse(); });
    list.RemoveAt(4);  // before the other thread can take the lock
    list.RemoveAt(3);
  }
  other.join();
  EXPECT_EQ(Elements(list), (std::vector<int>{2, 1, 0}));
}

TEST(FastListSafeTest, CallbacksMayReenterOnTheSameThread) {
  FastListSafe<int> list;
  list.Add(1);
  list.Add(2);
  std::vector<int> seen;
  list.ForEach([&](const int& v) {
    seen.push_back(v);
    if (v == 2) list.Add(3);  // locked Add inside the locked ForEach
  });
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));

  FastListSafe<std::shared_ptr<int>> shared;
  shared.Add(std::make_shared<int>(1));
  shared.Add(std::make_shared<int>(2));
  // The fallback's reads lock too; inside RemoveAll they nest.
  EXPECT_EQ(shared.RemoveAll([&](const std::shared_ptr<int>& p) { return shared.IndexOf(p) == 0; }), 1);
  shared.Sort([&](const std::shared_ptr<int>& a, const std::shared_ptr<int>& b) {
    EXPECT_EQ(shared.Count(), 1);
    return *a - *b;
  });
  EXPECT_EQ(*shared[0], 2);
}

TEST(FastListSafeTest, TwoThreadsAddingTenThousandEach) {
  FastListSafe<int32_t> list;
  std::thread a([&] {
    for (int i = 0; i < 10000; ++i) list.Add(i);
  });
  std::thread b([&] {
    for (int i = 10000; i < 20000; ++i) list.Add(i);
  });
  a.join();
  b.join();
  ASSERT_EQ(list.Count(), 20000);
  std::vector<int32_t> all = testing::ToVector(list.ToArray());
  std::sort(all.begin(), all.end());
  for (int i = 0; i < 20000; ++i) ASSERT_EQ(all[static_cast<size_t>(i)], i);
}

TEST(FastListSafeTest, VacatedSlotReadsEmpty) {
  FastListSafe<int*> list;
  int a = 1;
  int b = 2;
  list.Add(&a);
  list.Add(&b);
  auto items = list.Items();
  list.RemoveAt(1);
  EXPECT_EQ(items[1], nullptr);
  EXPECT_EQ(list[1], nullptr);
  list.RemoveAt(list.Count());  // quiet, as in the plain list
  EXPECT_EQ(list.Count(), 1);
}

}  // namespace
}  // namespace Net::System
