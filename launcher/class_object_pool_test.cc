// ctest-labels: concurrency
#include "launcher/class_object_pool.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "launcher/base_params.h"

namespace {

using Main::ClassObjectPool;

struct Item {
  int id = 0;
};
struct Other {};
// Its constructor uses the pool (the lock is re-entrant).
ClassObjectPool* g_pool = nullptr;
struct Nested {
  // Runs inside the Dequeue<Nested> call that is constructing this object, with the pool's lock
  // already held by the same thread. g_pool must be set before that call.
  std::shared_ptr<Item> inner = g_pool->Dequeue<Item>();
};

TEST(ClassObjectPool, QueuesPerTypeOldestFirst) {
  ClassObjectPool pool;
  auto a = pool.Dequeue<Item>();
  auto b = pool.Dequeue<Item>();
  EXPECT_NE(a, b);
  pool.Enqueue(a);
  pool.Enqueue(b);
  EXPECT_EQ(pool.Dequeue<Item>(), a);
  EXPECT_EQ(pool.Dequeue<Item>(), b);
  // a and b are still held by the test, so the new object cannot happen to reuse a's address.
  EXPECT_NE(pool.Dequeue<Item>(), a);  // empty again: a new one

  // A type never dequeued is dropped.
  pool.Enqueue(std::make_shared<Other>());
  EXPECT_EQ(pool.PooledCount<Other>(), 0u);

  g_pool = &pool;
  auto n = pool.Dequeue<Nested>();
  EXPECT_NE(n->inner, nullptr);
  g_pool = nullptr;
}

TEST(ClassObjectPool, ReleaseKeepsTheNewestResidentsAndDisposeForgetsQueues) {
  ClassObjectPool pool;
  pool.SetResideCount<Item>(2);
  // Opens a queue for Other. Without it the Enqueue below would drop the object, and the later
  // count of 0 would say nothing about Release.
  pool.Dequeue<Other>();
  pool.Enqueue(std::make_shared<Other>());
  std::vector<std::shared_ptr<Item>> items;
  // All five are taken before any goes back, which makes them five distinct objects.
  for (int i = 0; i < 5; ++i) items.push_back(pool.Dequeue<Item>());
  for (int i = 0; i < 5; ++i) {
    items[i]->id = i;
    pool.Enqueue(items[i]);
  }
  pool.Release();
  EXPECT_EQ(pool.PooledCount<Item>(), 2u);
  EXPECT_EQ(pool.PooledCount<Other>(), 0u);  // no resident count: keeps 0
  // Ids 0, 1 and 2 left from the front, so the next out is 3.
  EXPECT_EQ(pool.Dequeue<Item>()->id, 3);
  EXPECT_EQ(pool.Dequeue<Item>()->id, 4);
  EXPECT_EQ(pool.ClassObjectCount().at(std::type_index(typeid(Item))), 2);

  pool.Dispose();
  // The queue is gone, so this object is dropped; the Dequeue further down opens a new queue.
  pool.Enqueue(items[0]);
  EXPECT_EQ(pool.PooledCount<Item>(), 0u);
  pool.Dequeue<Item>();
  pool.Enqueue(items[0]);
  EXPECT_EQ(pool.PooledCount<Item>(), 1u);
}

TEST(BaseParams, ResetClearsEverything) {
  BaseParams p;
  p.IntParam3 = 4;
  p.ULongParam5 = 9;
  p.FloatParam1 = 1.5f;
  p.StringParam2 = "x";
  p.Vector3Param1 = Engine::Vector3{1, 2, 3};
  p.Reset();
  EXPECT_EQ(p.IntParam3, 0);
  EXPECT_EQ(p.ULongParam5, 0u);
  EXPECT_EQ(p.FloatParam1, 0.0f);
  EXPECT_EQ(p.StringParam2, "");
  EXPECT_EQ(p.Vector3Param1.x, 0.0f);
}

TEST(ClassObjectPool, SharedAcrossThreads) {
  ClassObjectPool pool;
  constexpr int kThreads = 4;
  constexpr int kRounds = 2000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&pool, t] {
      for (int i = 0; i < kRounds; ++i) {
        auto item = pool.Dequeue<Item>();
        // Written while the item is out of the queue and belongs to this thread alone.
        item->id = t;
        pool.Enqueue(item);
        if (i % 100 == 0) {
          // i is a multiple of 100 here, so the count runs through 0, 2, 4, 6, 1, 3, 5.
          pool.SetResideCount<Item>(static_cast<uint8_t>(i % 7));
          pool.Release();
          (void)pool.ClassObjectCount();
        }
        if (t == 0 && i % 500 == 0) pool.Dispose();
      }
    });
  }
  for (auto& th : threads) th.join();
  // Each thread has at most one item out at a time, and a new one is made only when the queue is
  // empty, so the queue can never hold more than four.
  EXPECT_LE(pool.PooledCount<Item>(), static_cast<size_t>(kThreads));
}

}  // namespace
