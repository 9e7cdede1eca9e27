// ctest-labels: concurrency
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "net/rlp/rlp_kernel.h"
#include "runtime/buffers/segment_guard.h"

namespace Net::Share {
namespace {

// Senders on several threads while one network thread runs Update, Input
// and Receive of both kernels: every message arrives once, and each
// sender's messages keep their order.
TEST(RlpKernelThreads, SendFromSeveralThreadsWhileTheNetworkThreadRuns) {
  ManualTickClock clock(1);
  RlpKernel a(clock), b(clock);
  std::mutex wireLock;
  std::vector<Net::Array<uint8_t>> toB, toA;
  a.FlowControl(FlowControlMode::Quick);
  b.FlowControl(FlowControlMode::Quick);
  a.OnSender([&](Net::Array<uint8_t> s) {
    std::lock_guard<std::mutex> g(wireLock);
    toB.push_back(std::move(s));
  });
  b.OnSender([&](Net::Array<uint8_t> s) {
    std::lock_guard<std::mutex> g(wireLock);
    toA.push_back(std::move(s));
  });
  constexpr int kThreads = 4, kPerThread = 50;
  std::atomic<int> sendersDone{0};
  std::vector<std::thread> senders;
  for (int t = 0; t < kThreads; ++t) {
    senders.emplace_back([&, t] {
      for (int k = 0; k < kPerThread; ++k) {
        // Lengths cycle through 1, 701 and 1401 bytes. The one-byte message has room only for the
        // sender's index, so its sequence number is not sent.
        Net::Array<uint8_t> m(1 + (k % 3) * 700);
        m[0] = static_cast<uint8_t>(t);
        if (m.Length() > 1) m[1] = static_cast<uint8_t>(k);
        a.Send(std::move(m));
      }
      sendersDone.fetch_add(1);
    });
  }
  // Only the network thread, which is this one, touches these lists and the counter, so they need
  // no lock.
  std::vector<std::vector<int>> order(kThreads);
  int received = 0;
  // The round limit turns a lost message into a failed expectation instead of an endless loop.
  for (int round = 0; round < 200000 && received < kThreads * kPerThread; ++round) {
    clock.Advance(1);
    a.Update();
    b.Update();
    std::vector<Net::Array<uint8_t>> forB, forA;
    {
      // Swapping empties both lists in one short step. Input runs after the lock is released,
      // since a callback taking this non-recursive mutex on the same thread would deadlock.
      std::lock_guard<std::mutex> g(wireLock);
      forB.swap(toB);
      forA.swap(toA);
    }
    for (auto& s : forB) b.Input(s, 0, s.Length());
    for (auto& s : forA) a.Input(s, 0, s.Length());
    for (;;) {
      System::SegmentGuard m;
      if (b.Receive(m) <= 0) break;
      const uint8_t* p = m->Buffer().data() + m->Offset();
      order[p[0]].push_back(m->Count() > 1 ? p[1] : -1);
      ++received;
    }
    if (sendersDone.load() < kThreads) std::this_thread::yield();
  }
  // Join before the assertions: ASSERT_EQ returns from the test, and destroying a joinable
  // std::thread terminates the process.
  for (auto& s : senders) s.join();
  EXPECT_EQ(received, kThreads * kPerThread);
  for (int t = 0; t < kThreads; ++t) {
    ASSERT_EQ(order[t].size(), static_cast<size_t>(kPerThread));
    // Messages 0, 3, 6 and so on were one byte long and were recorded as -1; message 4 must read
    // 4.
    for (int k = 0; k < kPerThread; ++k) EXPECT_EQ(order[t][k], k % 3 == 0 ? -1 : k) << t << " " << k;
  }
}

}  // namespace
}  // namespace Net::Share
