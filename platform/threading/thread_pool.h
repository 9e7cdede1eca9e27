#pragma once
// Net::ThreadPool: a fixed set of named workers over one locked queue. An
// item's exception goes to the process exception sink (its FullText()) and
// the worker goes on with the next item.
//
// ParallelForEach runs a function over every item of a range on an
// executor; the calling thread takes items too, so a call from a pool
// worker cannot deadlock even when every other worker is busy.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/threading/executor.h"
#include "platform/threading/thread.h"

namespace Net {

class ThreadPool final : public Executor {
 public:
  // Starts `workers` threads (at least 1) named `name` followed by their
  // index from 0.
  explicit ThreadPool(int workers, std::string name = "ThreadPool");
  // Runs what is still queued, then stops and joins the workers. Posting
  // from outside the pool while it is being destroyed is a caller error.
  ~ThreadPool() override;
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  // The process-wide pool ("ThreadPool0", ...), created on first use with
  // ThreadingSettings::PoolWorkers workers and never destroyed.
  static ThreadPool& Instance();

  // Queues `work`; raises InvalidOperationError after the pool stopped.
  void Post(std::function<void()> work) override;

  int WorkerCount() const noexcept { return static_cast<int>(workers_.size()); }
  // True on one of this pool's workers.
  bool IsWorkerThread() const noexcept;

 private:
  void WorkerLoop(const std::string& name);

  std::mutex lock_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  bool stopping_ = false;
  bool stopped_ = false;
  std::vector<Thread> workers_;
};

// Calls body(i) for every i in [0, count) on `executor` and the calling
// thread, with at most `maxDegree` calls at once (0 or less: the hardware
// concurrency). Every index runs even when some throw; the first exception
// caught is rethrown once all have run.
void ParallelForIndex(Executor& executor, size_t count, const std::function<void(size_t)>& body, int maxDegree = 0);

// fn(item) for every item of `items`; see ParallelForIndex.
template <typename Range, typename Fn>
void ParallelForEach(Executor& executor, Range&& items, Fn&& fn, int maxDegree = 0) {
  using std::begin;
  using std::end;
  auto first = begin(items);
  auto last = end(items);
  using Iter = decltype(first);
  if constexpr (std::is_base_of_v<std::random_access_iterator_tag,
                                  typename std::iterator_traits<Iter>::iterator_category>) {
    ParallelForIndex(
        executor, static_cast<size_t>(last - first), [&](size_t i) { fn(first[static_cast<std::ptrdiff_t>(i)]); },
        maxDegree);
  } else {
    std::vector<Iter> its;
    for (auto it = first; it != last; ++it) its.push_back(it);
    ParallelForIndex(
        executor, its.size(), [&](size_t i) { fn(*its[i]); }, maxDegree);
  }
}

// On the process-wide pool.
template <typename Range, typename Fn>
void ParallelForEach(Range&& items, Fn&& fn, int maxDegree = 0) {
  ParallelForEach(ThreadPool::Instance(), std::forward<Range>(items), std::forward<Fn>(fn), maxDegree);
}

}  // namespace Net
