// ctest-labels: concurrency
#include "collections/safe_dictionary.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "collections/hash_set_safe.h"

namespace Net::System {
namespace {

using ::testing::ElementsAre;

// Writer w owns keys w * 400 to w * 400 + 399, so no two writers touch the same key and each can
// predict its own results. Together they cover 1200 keys.
constexpr int kWriters = 3;
constexpr int kPerWriter = 400;

// valueOk judges a value read while writers run, without knowing its key's state. same compares
// final values, and is passed in because equal shared pointers and equal contents are different
// things.
template <typename K, typename V, typename MakeK, typename MakeV, typename Check, typename Same>
void Hammer(MakeK makeKey, MakeV makeValue, Check valueOk, Same same) {
  SafeDictionary<K, V> dict;
  std::atomic<bool> done{false};
  std::atomic<int> bad{0};
  std::vector<std::thread> threads;
  for (int w = 0; w < kWriters; ++w) {
    threads.emplace_back([&, w] {
      for (int round = 0; round < 3; ++round) {
        // Add throws on a key already present, and an exception leaving a thread function ends the
        // process, so each round has to finish with all of this writer's keys removed.
        for (int i = 0; i < kPerWriter; ++i) dict.Add(makeKey(w * kPerWriter + i), makeValue(w * kPerWriter + i));
        for (int i = 0; i < kPerWriter; i += 2) {
          V old{};
          if (!dict.TryRemove(makeKey(w * kPerWriter + i), old)) bad.fetch_add(1);
        }
        // Puts back the even offsets just removed, so that the removal loop below starts from all
        // 400 keys again.
        for (int i = 0; i < kPerWriter; i += 2) dict.Set(makeKey(w * kPerWriter + i), makeValue(w * kPerWriter + i));
        for (int i = 0; i < kPerWriter; ++i) dict.Remove(makeKey(w * kPerWriter + i));
      }
      for (int i = 0; i < kPerWriter; ++i) dict.Add(makeKey(w * kPerWriter + i), makeValue(w * kPerWriter + i));
    });
  }
  for (int r = 0; r < 2; ++r) {
    threads.emplace_back([&, r] {
      while (!done.load()) {
        for (int k = r; k < kWriters * kPerWriter; k += 7) {
          V v{};
          // A missing key is no failure, since its writer may have removed it at that moment; only
          // a found key with a bad value counts.
          if (dict.TryGetValue(makeKey(k), v) && !valueOk(v)) bad.fetch_add(1);
          dict.ContainsKey(makeKey(k));
        }
        int n = 0;
        for (const auto& p : dict)
          if (valueOk(p.value)) ++n;
        auto e = dict.GetEnumerator();
        while (e.MoveNext()) (void)e.Current();
        // Only 1200 distinct keys exist, so a larger n would mean that some key was yielded twice.
        // Smaller numbers are normal while writers are removing.
        if (n > kWriters * kPerWriter || dict.Count() < 0) bad.fetch_add(1);
      }
    });
  }
  // Threads 0 to 2 are the writers and the rest are readers. The readers loop until done is set,
  // so joining them first would wait for ever.
  for (int w = 0; w < kWriters; ++w) threads[static_cast<size_t>(w)].join();
  done = true;
  for (size_t i = kWriters; i < threads.size(); ++i) threads[i].join();
  EXPECT_EQ(bad.load(), 0);
  ASSERT_EQ(dict.Count(), kWriters * kPerWriter);
  for (int k = 0; k < kWriters * kPerWriter; ++k) EXPECT_TRUE(same(dict.Get(makeKey(k)), makeValue(k))) << k;
}

TEST(SafeDictionaryConcurrencyTest, AtomicSlots) {
  // Key 7 stores 70, and readers accept any multiple of 10.
  Hammer<int32_t, int64_t>([](int k) { return k; }, [](int k) { return int64_t{k} * 10; },
                           [](int64_t v) { return v % 10 == 0; }, [](int64_t a, int64_t b) { return a == b; });
}

TEST(SafeDictionaryConcurrencyTest, LockedReadsForTextAndSharedValues) {
  // makeValue creates a new object at each call, so the final comparison looks at the pointed-to
  // numbers and not at the pointers.
  Hammer<std::string, std::shared_ptr<int>>(
      [](int k) { return "Method_" + std::to_string(k); }, [](int k) { return std::make_shared<int>(k); },
      [](const std::shared_ptr<int>& v) { return v != nullptr; },
      [](const std::shared_ptr<int>& a, const std::shared_ptr<int>& b) { return a && b && *a == *b; });
}

TEST(SafeDictionaryConcurrencyTest, UsableByOtherThreadsAfterFailedAdd) {
  SafeDictionary<std::string, int> dict;
  dict.Add("k", 1);
  std::thread t([&] { EXPECT_THROW(dict.Add("k", 2), GeneralError); });
  t.join();
  // A second thread is needed: the monitor is re-entrant, so a lock left held by the failed Add
  // would go unnoticed on the thread that took it, but would block this one.
  std::thread u([&] { dict.Add("j", 3); });
  u.join();
  EXPECT_EQ(dict.Count(), 2);
  EXPECT_EQ(dict.Get("k"), 1);
  {
    std::lock_guard<SafeDictionary<std::string, int>> guard(dict);  // BasicLockable, re-entrant
    dict.Add("i", 4);
  }
  EXPECT_EQ(dict.Count(), 3);
}

// Through a MyDictionary&, a SafeDictionary's insertions still run under
// its monitor: another thread cannot take the lock meanwhile.
struct Probing {
  int id = 0;
  // Called from GetHashCode, which lets a test run code in the middle of a dictionary operation.
  static inline std::function<void()> onHash;
  int32_t GetHashCode() const {
    if (onHash) onHash();
    return id;
  }
  bool Equals(const Probing& o) const { return id == o.id; }
};

TEST(SafeDictionaryTest, InsertionsThroughBaseReferenceHoldTheMonitor) {
  SafeDictionary<Probing, int> safe;
  MyDictionary<Probing, int>& base = safe;
  std::vector<bool> lockedElsewhere;
  Probing::onHash = [&] {
    bool got = true;
    // The attempt needs its own thread, because try_lock on a recursive mutex succeeds for the
    // thread that already holds it.
    std::thread t([&] {
      got = safe.try_lock();
      if (got) safe.unlock();
    });
    // Joining first makes got safe to read and keeps the probe inside the dictionary call.
    t.join();
    lockedElsewhere.push_back(!got);
  };
  base.Add({1}, 1);
  base.Set({2}, 2);
  EXPECT_TRUE(base.Remove(Probing{1}));
  // The hook is static and refers to this test's locals, so it must be cleared before they go out
  // of scope.
  Probing::onHash = nullptr;
  EXPECT_THAT(lockedElsewhere, ElementsAre(true, true, true));
  EXPECT_FALSE(safe.IsSynchronized());
  EXPECT_NE(static_cast<void*>(&safe.SyncRoot()), static_cast<void*>(&safe));
}

template <typename T, typename Make>
void HammerSet(Make make) {
  HashSetSafe<T> set;
  std::atomic<bool> done{false};
  std::atomic<int> bad{0};
  std::vector<std::thread> threads;
  for (int w = 0; w < kWriters; ++w) {
    threads.emplace_back([&, w] {
      for (int round = 0; round < 3; ++round) {
        // Add has to report true for each key here, because the previous round removed them all
        // and no other writer uses this range.
        for (int i = 0; i < kPerWriter; ++i)
          if (!set.Add(make(w * kPerWriter + i))) bad.fetch_add(1);
        for (int i = 0; i < kPerWriter; ++i)
          if (!set.Remove(make(w * kPerWriter + i))) bad.fetch_add(1);
      }
      for (int i = 0; i < kPerWriter; ++i) set.Add(make(w * kPerWriter + i));
    });
  }
  threads.emplace_back([&] {
    while (!done.load()) {
      for (int k = 0; k < kWriters * kPerWriter; k += 5) {
        T actual{};
        if (set.TryGetValue(make(k), actual) && !(actual == make(k))) bad.fetch_add(1);
        set.Contains(make(k));
      }
      int n = 0;
      for (const auto& item : set) {
        (void)item;
        ++n;
      }
      Array<T> copy = set.ToArray();
      if (n > kWriters * kPerWriter || copy.size() > static_cast<size_t>(kWriters * kPerWriter)) bad.fetch_add(1);
    }
  });
  for (int w = 0; w < kWriters; ++w) threads[static_cast<size_t>(w)].join();
  done = true;
  // The reader was added last, so back() is that thread; it stops only once done is set.
  threads.back().join();
  EXPECT_EQ(bad.load(), 0);
  EXPECT_EQ(set.Count(), kWriters * kPerWriter);
  for (int k = 0; k < kWriters * kPerWriter; ++k) EXPECT_TRUE(set.Contains(make(k)));
}

TEST(HashSetSafeConcurrencyTest, AtomicSlots) {
  HammerSet<int64_t>([](int k) { return int64_t{k} * 3; });
}

TEST(HashSetSafeConcurrencyTest, LockedReadsForText) {
  HammerSet<std::string>([](int k) { return "element-" + std::to_string(k); });
}

}  // namespace
}  // namespace Net::System
