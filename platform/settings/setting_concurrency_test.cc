// ctest-labels: concurrency
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/settings/setting.h"

namespace Net {
namespace {

Setting<int64_t> g_number("test.number", 1);
Setting<std::string> g_text("test.text", std::string(100, 'a'));

TEST(SettingConcurrencyTest, ReadWhileWritten) {
  // The first text equals g_text's default, so a read before the first write also counts as good.
  // The lengths differ, so a copy mixing two texts would match none of them.
  const std::string texts[] = {std::string(100, 'a'), std::string(3, 'b'), std::string(1000, 'c')};
  std::atomic<bool> stop{false};
  std::atomic<int> bad{0};
  std::vector<std::thread> readers;
  for (int r = 0; r < 4; ++r) {
    readers.emplace_back([&] {
      while (!stop.load(std::memory_order_acquire)) {
        int64_t n = g_number.Get();
        // 1 is the default, seen until the writer's first Set; afterwards only -1 and INT64_MAX
        // are stored.
        if (n != 1 && n != -1 && n != INT64_MAX) bad.fetch_add(1);
        std::string t = g_text.Get();
        if (t != texts[0] && t != texts[1] && t != texts[2]) bad.fetch_add(1);
      }
    });
  }
  for (int i = 0; i < 20000; ++i) {
    g_number.Set(i % 2 ? -1 : INT64_MAX);
    g_text.Set(texts[i % 3]);
  }
  // Readers loop until they see this flag, so it must be set before the joins.
  stop.store(true, std::memory_order_release);
  for (auto& t : readers) t.join();
  EXPECT_EQ(bad.load(), 0);
  g_number.Reset();
  g_text.Reset();
}

}  // namespace
}  // namespace Net
