// ctest-labels: concurrency
#include "collections/object_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

namespace Net::System {
namespace {

// Each test uses its own item type, so pools do not meet.
template <int N>
struct Item {
  static inline int made = 0;
  static inline int failAt = -1;  // the construction that throws
  Item() {
    if (made + 1 == failAt) {
      failAt = -1;
      throw std::runtime_error("no");
    }
    ++made;
  }
  int users = 0;
  int value = 0;
};

TEST(ObjectPoolTest, TakePushReuseAndOnNew) {
  using P = ObjectPool<Item<1>>;
  int calls = 0;
  auto onNew = [&](Item<1>& it) {
    ++calls;
    it.value = 42;
  };
  auto a = P::Take(onNew);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(a->value, 42);
  Item<1>* raw = a.get();
  P::Push(std::move(a));
  auto b = P::Take(onNew);
  EXPECT_EQ(b.get(), raw);
  EXPECT_EQ(calls, 1);
  auto c = P::Take();
  EXPECT_NE(c.get(), raw);
  P::Push(std::move(b));
  P::Push(std::move(c));
  P::Clear();
  auto d = P::Take();
  EXPECT_EQ(Item<1>::made, 3);
}

TEST(ObjectPoolTest, InitThenMoreTakes) {
  using P = ObjectPool<Item<2>>;
  P::Init(3);
  P::Init(0);
  P::Init(-2);
  EXPECT_EQ(Item<2>::made, 3);
  std::vector<std::unique_ptr<Item<2>>> taken;
  for (int i = 0; i < 4; ++i) taken.push_back(P::Take());
  EXPECT_EQ(Item<2>::made, 4);
}

TEST(ObjectPoolTest, FailuresLeaveThePoolUnchangedAndNullPushIsIgnored) {
  using P = ObjectPool<Item<3>>;
  P::Push(nullptr);
  auto first = P::Take();  // a stored null would be handed out here
  ASSERT_NE(first, nullptr);
  Item<3>* kept = first.get();
  P::Push(std::move(first));

  // Init whose second object fails keeps none of its objects.
  Item<3>::failAt = Item<3>::made + 2;
  EXPECT_THROW(P::Init(3), std::runtime_error);
  EXPECT_EQ(P::Take().get(), kept);

  // A failing T() or onNew on an empty pool keeps nothing.
  Item<3>::failAt = Item<3>::made + 1;
  EXPECT_THROW(P::Take(), std::runtime_error);
  EXPECT_THROW(P::Take([&](Item<3>&) { throw std::logic_error("x"); }), std::logic_error);
  const int made = Item<3>::made;
  auto fresh = P::Take();
  EXPECT_EQ(Item<3>::made, made + 1);  // the pool was still empty

  // The lock was released: another thread can use the pool.
  std::thread t([] { ObjectPool<Item<3>>::Push(ObjectPool<Item<3>>::Take()); });
  t.join();
}

TEST(ObjectPoolTest, ConcurrentTakeAndPushGiveEachObjectOneUser) {
  using P = ObjectPool<Item<4>>;
  std::atomic<int> violations{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 2000; ++i) {
        auto obj = P::Take([](Item<4>& it) { it.value = 1; });
        if (++obj->users != 1) violations.fetch_add(1);
        obj->value += 1;
        --obj->users;
        P::Push(std::move(obj));
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(violations.load(), 0);
  EXPECT_LE(Item<4>::made, 4);
}

}  // namespace
}  // namespace Net::System
