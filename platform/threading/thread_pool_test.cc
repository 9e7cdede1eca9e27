// ctest-labels: concurrency
#include "platform/threading/thread_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <numeric>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/errors.h"
#include "platform/settings/threading_settings.h"
#include "platform/threading/exception_sink.h"
#include "platform/threading/spin_wait.h"
#include "platform/threading/task.h"

namespace Net {
namespace {

// Collects reports as pairs of thread name and text for as long as it lives. The installed sink
// keeps a pointer to this object, so it must outlive every thread that can still report. The tests
// that use a pool declare it before the pool's scope.
struct CapturedReports {
  std::mutex lock;
  std::vector<std::pair<std::string, std::string>> reports;
  CapturedReports() {
    SetThreadExceptionSink([this](std::string_view name, const std::string& text) {
      std::lock_guard<std::mutex> g(lock);
      reports.emplace_back(std::string(name), text);
    });
  }
  // A null sink switches reports back to stderr, so nothing calls into the dead object.
  ~CapturedReports() { SetThreadExceptionSink(nullptr); }
  size_t Size() {
    std::lock_guard<std::mutex> g(lock);
    return reports.size();
  }
};

TEST(ManualExecutorTest, RunsWhenTold) {
  ManualExecutor ex;
  std::vector<int> ran;
  ex.Post([&] {
    ran.push_back(1);
    // Posted while the first item runs, so it queues behind item 2. RunPending must leave it for a
    // later call, which gives the order 1, 2, 3.
    ex.Post([&] { ran.push_back(3); });
  });
  ex.Post([&] { ran.push_back(2); });
  EXPECT_EQ(ex.Pending(), 2u);
  EXPECT_TRUE(ran.empty());
  EXPECT_EQ(ex.RunPending(), 2u);  // not the item posted meanwhile
  EXPECT_EQ(ran, (std::vector<int>{1, 2}));
  EXPECT_EQ(ex.Pending(), 1u);
  EXPECT_EQ(ex.RunAll(), 1u);
  EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
  EXPECT_FALSE(ex.RunOne());
}

// Eight threads post 500 items each, 4000 in all, to four workers. The counters and the name set
// are declared outside the pool's scope because items still use them while the destructor drains
// the queue.
TEST(ThreadPoolTest, PostsFromManyThreads) {
  constexpr int kPosters = 8, kEach = 500;
  std::atomic<int> done{0};
  std::set<std::string> names;
  std::mutex namesLock;
  {
    ThreadPool pool(4, "TestPool");
    EXPECT_EQ(pool.WorkerCount(), 4);
    EXPECT_FALSE(pool.IsWorkerThread());
    std::vector<std::thread> posters;
    for (int p = 0; p < kPosters; ++p) {
      posters.emplace_back([&] {
        for (int i = 0; i < kEach; ++i) {
          pool.Post([&] {
            EXPECT_TRUE(pool.IsWorkerThread());
            {
              std::lock_guard<std::mutex> g(namesLock);
              names.insert(CurrentThreadName());
            }
            done.fetch_add(1);
          });
        }
      });
    }
    // The posters must finish before the pool's destructor starts, since posting from outside
    // during destruction is not allowed.
    for (auto& t : posters) t.join();
  }  // the destructor runs what is queued, then joins
  EXPECT_EQ(done.load(), kPosters * kEach);
  // No lock is needed here, as the workers are joined. The loop does not demand all four names,
  // because scheduling may leave a worker without any item.
  for (const std::string& n : names) {
    EXPECT_TRUE(n == "TestPool0" || n == "TestPool1" || n == "TestPool2" || n == "TestPool3") << n;
  }
}

TEST(ThreadPoolTest, ThrowingItemReachesTheSinkAndTheWorkerGoesOn) {
  CapturedReports sink;
  std::atomic<int> after{0};
  {
    // A single worker takes items in queue order, which fixes the order of the two reports checked
    // below.
    ThreadPool pool(1, "OneWorker");
    pool.Post([] { throw FormatError("bad pattern"); });
    // An int carries no type name or message, so the sink gets the fixed text "unknown exception".
    pool.Post([] { throw 7; });
    pool.Post([&] { after.fetch_add(1); });
  }
  // The third item ran, so the only worker survived both exceptions.
  EXPECT_EQ(after.load(), 1);
  ASSERT_EQ(sink.Size(), 2u);
  EXPECT_EQ(sink.reports[0].first, "OneWorker0");
  EXPECT_EQ(sink.reports[0].second, "FormatError: bad pattern");
  EXPECT_EQ(sink.reports[1].second, "unknown exception");
}

TEST(ParallelForEachTest, EveryItemRunsAndTheFirstExceptionIsRethrown) {
  ThreadPool pool(3, "ForPool");
  std::vector<int> items(200);
  std::iota(items.begin(), items.end(), 0);
  std::vector<std::atomic<int>> hits(items.size());
  try {
    ParallelForEach(pool, items, [&](int i) {
      hits[static_cast<size_t>(i)].fetch_add(1);
      // Items 7, 57, 107 and 157 throw. Which of them is recorded first depends on timing, so the
      // handler below checks the parameter name and not the index.
      if (i % 50 == 7) throw ArgumentOutOfRangeError("item", std::to_string(i));
    });
    FAIL() << "nothing rethrown";
  } catch (const ArgumentOutOfRangeError& e) {
    EXPECT_EQ(e.ParamName(), "item");
  }
  // Each of the 200 items ran exactly once, the four that threw included: a failure does not
  // cancel the rest.
  for (auto& h : hits) EXPECT_EQ(h.load(), 1);

  // Without failures, over a range that is not random access.
  std::set<int> keys(items.begin(), items.end());
  std::atomic<long> sum{0};
  // Set iterators are not random access, so ParallelForEach first collects them in a vector and
  // indexes that. A degree of 2 means one helper and the caller.
  ParallelForEach(
      pool, keys, [&](int k) { sum.fetch_add(k); }, 2);
  EXPECT_EQ(sum.load(), 199L * 200 / 2);
  // A count of 0 returns before anything is posted, so the body is never called.
  ParallelForEach(pool, std::vector<int>{}, [](int) { FAIL(); });
}

// With an executor that never runs the helpers, the caller takes every item;
// the helpers that run afterwards find nothing left.
TEST(ParallelForEachTest, CallerTakesItemsWhenNoHelperRuns) {
  ManualExecutor ex;
  std::vector<int> items(10, 1);
  // Needs no lock: the helpers stay queued in the manual executor, so only the calling thread
  // appends.
  std::vector<std::thread::id> where;
  ParallelForEach(
      ex, items, [&](int) { where.push_back(std::this_thread::get_id()); }, 4);
  EXPECT_EQ(where.size(), items.size());
  for (auto id : where) EXPECT_EQ(id, std::this_thread::get_id());
  EXPECT_EQ(ex.Pending(), 3u);  // maxDegree 4: three helpers and the caller
  // The helpers run after ParallelForEach has returned and its body is gone. Each one claims an
  // index past the end and returns without calling the body.
  EXPECT_EQ(ex.RunAll(), 3u);
  EXPECT_EQ(where.size(), items.size());

  // min(1, 10) - 1 = 0 helpers, so nothing is posted and the caller does all the work.
  ParallelForEach(
      ex, items, [](int) {}, 1);
  EXPECT_EQ(ex.Pending(), 0u);
  ParallelForEach(
      ex, std::vector<int>{1, 2}, [](int) {}, 8);
  // min(8, 2) - 1 = 1 helper.
  EXPECT_EQ(ex.Pending(), 1u);  // no more helpers than items, less the caller
  ex.RunAll();
}

// Every worker blocks in a ParallelForEach on its own pool: the callers take
// the items themselves, so nothing deadlocks.
TEST(ParallelForEachTest, FromPoolItems) {
  // Four outer items share two workers, and their helpers queue on the same pool. If the callers
  // only waited, both workers could block on helpers that no thread is free to run.
  ThreadPool pool(2, "Nested");
  std::atomic<int> inner{0};
  std::vector<Task<int>> outer;
  for (int o = 0; o < 4; ++o) {
    outer.push_back(Task<int>::Run(
        [&] {
          EXPECT_TRUE(pool.IsWorkerThread());
          std::vector<int> items(100, 1);
          std::atomic<int> local{0};
          ParallelForEach(pool, items, [&](int v) {
            local.fetch_add(v);
            inner.fetch_add(1);
          });
          return local.load();
        },
        pool));
  }
  // Result() blocks until the outer item has finished, so the total of 4 * 100 can be read
  // afterwards.
  for (auto& t : outer) EXPECT_EQ(t.Result(), 100);
  EXPECT_EQ(inner.load(), 400);
}

// The first completion wins. Later attempts return false and change neither the stored value nor
// the faulted state.
TEST(TaskTest, CompletesOnce) {
  Task<int> t;
  EXPECT_FALSE(t.IsDone());
  EXPECT_TRUE(t.SetResult(5));
  EXPECT_FALSE(t.SetResult(6));
  EXPECT_FALSE(t.SetException(std::make_exception_ptr(IOError("late"))));
  EXPECT_TRUE(t.IsDone());
  EXPECT_FALSE(t.IsFaulted());
  EXPECT_EQ(t.Result(), 5);

  Task<std::string> failed;
  EXPECT_TRUE(failed.SetException(std::make_exception_ptr(IOError("disk"))));
  EXPECT_FALSE(failed.SetResult("x"));
  EXPECT_TRUE(failed.IsFaulted());
  EXPECT_THROW(failed.Wait(), IOError);
  // Result() rethrows like Wait(), and the exception keeps its type and text.
  try {
    (void)failed.Result();
    FAIL();
  } catch (const IOError& e) {
    EXPECT_EQ(e.FullText(), "IOError: disk");
  }

  Task<> v;
  v.OnCompleted([] {});
  EXPECT_TRUE(v.SetResult());
  EXPECT_FALSE(v.SetResult());
  v.Wait();
  v.Result();
}

TEST(TaskTest, CallbacksRunOnce) {
  Task<int> t;
  std::vector<std::string> log;
  t.OnCompleted([&] { log.push_back("a"); });
  t.OnCompleted([&] { log.push_back("b"); });
  EXPECT_TRUE(log.empty());
  // Callbacks run in the order they were added and before SetResult returns, so the log can be
  // checked at once.
  t.SetResult(1);
  EXPECT_EQ(log, (std::vector<std::string>{"a", "b"}));
  t.OnCompleted([&] { log.push_back("c"); });  // already done: runs now
  EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "c"}));
  // The refused second completion must not run the callbacks again.
  t.SetResult(2);
  EXPECT_EQ(log.size(), 3u);

  CapturedReports sink;
  Task<int> u;
  // A throwing callback is reported to the sink. It neither escapes from SetResult nor stops the
  // callback after it.
  u.OnCompleted([] { throw InvalidOperationError("callback failed"); });
  u.OnCompleted([&] { log.push_back("d"); });
  u.SetResult(1);
  EXPECT_EQ(log.back(), "d");
  ASSERT_EQ(sink.Size(), 1u);
  EXPECT_EQ(sink.reports[0].second, "InvalidOperationError: callback failed");
}

TEST(TaskTest, RunOnAnExecutor) {
  ManualExecutor ex;
  auto ok = Task<int>::Run([] { return 41 + 1; }, ex);
  // The exception is stored in the task instead of leaving RunAll, and Wait() rethrows it.
  auto bad = Task<>::Run([] { throw InvalidOperationError("no"); }, ex);
  EXPECT_FALSE(ok.IsDone());
  EXPECT_FALSE(bad.IsDone());
  ex.RunAll();
  EXPECT_EQ(ok.Result(), 42);
  EXPECT_TRUE(bad.IsFaulted());
  EXPECT_THROW(bad.Wait(), InvalidOperationError);
}

TEST(TaskTest, RunOnTheProcessPool) {
  ThreadPool& pool = ThreadPool::Instance();
  EXPECT_EQ(&pool, &ThreadPool::Instance());
  // Instance() reads the setting once, when it creates the pool, so this holds only while the
  // setting keeps the value it had then.
  EXPECT_EQ(pool.WorkerCount(), std::max(ThreadingSettings::PoolWorkers.Get(), 2));
  EXPECT_GE(pool.WorkerCount(), 2);
  auto t = Task<std::string>::Run([] { return CurrentThreadName(); });
  // rfind with position 0 matches only at the start, so this is a prefix test. The index that
  // follows depends on which worker took the item.
  EXPECT_EQ(t.Result().rfind("ThreadPool", 0), 0u);
}

// One task completed while other threads wait on it and add callbacks.
TEST(TaskTest, CompletedWhileOthersWaitAndAddCallbacks) {
  constexpr int kWaiters = 4, kAdders = 4, kCallbacksEach = 50;
  for (int round = 0; round < 20; ++round) {
    Task<int> t;
    std::atomic<int> callbacks{0}, seen{0}, completions{0};
    std::vector<std::thread> threads;
    for (int w = 0; w < kWaiters; ++w) {
      threads.emplace_back([&] {
        if (t.Result() == 99) seen.fetch_add(1);
      });
    }
    for (int a = 0; a < kAdders; ++a) {
      threads.emplace_back([&] {
        // A callback added before completion is run by the completing thread, one added later by
        // this thread at once. Whichever side wins the race, each must run exactly once, 4 * 50 =
        // 200 per round.
        for (int i = 0; i < kCallbacksEach; ++i) t.OnCompleted([&] { callbacks.fetch_add(1); });
      });
    }
    // Two threads compete to complete the task, and exactly one may get true.
    for (int c = 0; c < 2; ++c) {
      threads.emplace_back([&] {
        if (t.SetResult(99)) completions.fetch_add(1);
      });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(completions.load(), 1);
    EXPECT_EQ(seen.load(), kWaiters);
    EXPECT_EQ(callbacks.load(), kAdders * kCallbacksEach);
  }
}

TEST(ThreadPoolTest, SettingBoundsTheWorkerCount) {
  EXPECT_GE(ThreadingSettings::PoolWorkers.Default(), 2);
  // The setting itself refuses a value below the pool's minimum of 2, apart from the lower bound
  // that Instance() applies.
  EXPECT_THROW(ThreadingSettings::PoolWorkers.Set(1), ArgumentOutOfRangeError);
  ScopedSetting<int32_t> more(ThreadingSettings::PoolWorkers, 6);
  EXPECT_EQ(ThreadingSettings::PoolWorkers.Get(), 6);
}

}  // namespace
}  // namespace Net
