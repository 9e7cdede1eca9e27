// ctest-labels: concurrency
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "runtime/util/encrypt_helper.h"
#include "runtime/util/random_safe.h"

namespace Net {
namespace {

TEST(RandomSafeConcurrencyTest, SharedGeneratorDrawsWhileInitSeedReplacesIt) {
  std::atomic<bool> go{false};
  std::atomic<int> bad{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      while (!go.load()) std::this_thread::yield();
      for (int i = 0; i < 2000; ++i) {
        const int32_t v = RandomHelper::Range(0, 100);
        if (v < 0 || v >= 100) bad.fetch_add(1);
      }
    });
  }
  go.store(true);
  for (int i = 0; i < 200; ++i) RandomHelper::InitSeed(i + 1);
  for (auto& th : threads) th.join();
  EXPECT_EQ(bad.load(), 0);
}

TEST(RandomSafeConcurrencyTest, OneGeneratorSharedGivesDistinctDraws) {
  // Each draw is one locked step of the state: the values the threads see
  // together are exactly the single-threaded sequence, in some order.
  RandomSafe shared(777), solo(777);
  constexpr int kThreads = 8, kDraws = 1000;
  std::vector<std::vector<int32_t>> seen(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < kDraws; ++i) seen[static_cast<size_t>(t)].push_back(shared.Next());
    });
  for (auto& th : threads) th.join();
  std::vector<int32_t> all, expect;
  for (auto& v : seen) all.insert(all.end(), v.begin(), v.end());
  for (int i = 0; i < kThreads * kDraws; ++i) expect.push_back(solo.Next());
  std::sort(all.begin(), all.end());
  std::sort(expect.begin(), expect.end());
  EXPECT_EQ(all, expect);
}

TEST(RandomSafeConcurrencyTest, ScramblingOnSeveralThreads) {
  Array<uint8_t> reference(4096);
  EncryptHelper::ToEncrypt(75318642, reference);
  std::atomic<int> mismatches{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 6; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 20; ++i) {
        Array<uint8_t> a(4096);
        EncryptHelper::ToEncrypt(75318642, a);
        if (!ContentEquals(a, reference)) mismatches.fetch_add(1);
        EncryptHelper::ToDecrypt(75318642, a);
        for (auto b : a)
          if (b != 0) mismatches.fetch_add(1);
      }
    });
  for (auto& th : threads) th.join();
  EXPECT_EQ(mismatches.load(), 0);
}

}  // namespace
}  // namespace Net
