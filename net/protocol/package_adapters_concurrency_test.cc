// ctest-labels: concurrency
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "net/protocol/package_adapters.h"
#include "runtime/buffers/segment.h"

namespace Net::Adapter {
namespace {

// One adapter object serves several connections at once: each thread packs
// and unpacks its own frames through it, and every frame comes back intact.
template <typename A>
void PackAndUnpackOnThreads() {
  A adapter;
  constexpr int kThreads = 4, kFrames = 300;
  std::atomic<int> bad{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      const int32_t head = adapter.HeadCount();
      for (int i = 0; i < kFrames; ++i) {
        const int32_t n = 1 + (t * 31 + i) % 200;
        Net::Array<uint8_t> a(5 + head + n);
        for (int32_t k = 0; k < n; ++k) a[5 + head + k] = static_cast<uint8_t>(t + i + k);
        auto seg = System::Segment::Create(a, 0, a.Length(), false);
        seg->Position(5 + head);
        adapter.Pack(*seg);
        seg->Position(5);
        bool ok = adapter.Unpack(*seg, 5, t);
        for (int32_t k = 0; ok && k < n; ++k) ok = a[5 + head + k] == static_cast<uint8_t>(t + i + k);
        if (!ok) bad.fetch_add(1);
        if (i == kFrames / 2 && t == 0) adapter.Password(adapter.Password());  // a setter racing the packs
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(bad.load(), 0);
}

TEST(PackageAdaptersConcurrencyTest, OneObjectOnSeveralThreads) {
  PackAndUnpackOnThreads<MD5EncryptDataHeadAdapter>();
  PackAndUnpackOnThreads<MD5EncryptDataBodyAdapter>();
  PackAndUnpackOnThreads<EncryptDataBodyAdapter>();
}

}  // namespace
}  // namespace Net::Adapter
