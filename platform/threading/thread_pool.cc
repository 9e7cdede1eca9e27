#include "platform/threading/thread_pool.h"

#include <algorithm>
#include <atomic>
#include <thread>

#include "platform/core/errors.h"
#include "platform/settings/threading_settings.h"
#include "platform/threading/exception_sink.h"

namespace Net {
namespace {
// The pool whose worker the calling thread is, if any.
thread_local const ThreadPool* t_pool = nullptr;
}  // namespace

ThreadPool::ThreadPool(int workers, std::string name) {
  int n = std::max(workers, 1);
  workers_.reserve(static_cast<size_t>(n));
  try {
    for (int i = 0; i < n; ++i) {
      std::string workerName = name + std::to_string(i);
      workers_.emplace_back(workerName, [this, workerName] { WorkerLoop(workerName); });
    }
  } catch (...) {
    // The workers already started wait for work, not for their stop flag.
    {
      std::lock_guard<std::mutex> guard(lock_);
      stopping_ = true;
    }
    wake_.notify_all();
    workers_.clear();
    throw;
  }
}

ThreadPool::~ThreadPool() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (Thread& w : workers_) w.Join();
  std::lock_guard<std::mutex> guard(lock_);
  stopped_ = true;
}

ThreadPool& ThreadPool::Instance() {
  static ThreadPool* pool = new ThreadPool(std::max(ThreadingSettings::PoolWorkers.Get(), 2));  // never destroyed
  return *pool;
}

void ThreadPool::Post(std::function<void()> work) {
  if (!work) return;
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (stopped_) throw InvalidOperationError("The thread pool has stopped.");
    queue_.push_back(std::move(work));
  }
  wake_.notify_one();
}

bool ThreadPool::IsWorkerThread() const noexcept { return t_pool == this; }

void ThreadPool::WorkerLoop(const std::string& name) {
  t_pool = this;
  for (;;) {
    std::function<void()> work;
    {
      std::unique_lock<std::mutex> guard(lock_);
      wake_.wait(guard, [this] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) break;  // stopping, and nothing left to run
      work = std::move(queue_.front());
      queue_.pop_front();
    }
    try {
      work();
    } catch (...) {
      ReportThreadException(name, std::current_exception());
    }
    // Release what the item captured before waiting for the next one; its
    // destructors may throw too.
    try {
      work = nullptr;
    } catch (...) {
      ReportThreadException(name, std::current_exception());
    }
  }
  t_pool = nullptr;
}

namespace {

struct ForState {
  const std::function<void(size_t)>* body;
  size_t count;
  std::atomic<size_t> next{0};
  std::mutex lock;
  std::condition_variable allDone;
  size_t done = 0;           // guarded by lock
  std::exception_ptr first;  // guarded by lock
};

// Claims and runs items until none is left. A helper that starts after the
// caller returned finds no item and touches nothing but `next`.
void TakeItems(ForState& s) {
  for (;;) {
    size_t i = s.next.fetch_add(1, std::memory_order_relaxed);
    if (i >= s.count) return;
    std::exception_ptr error;
    try {
      (*s.body)(i);
    } catch (...) {
      error = std::current_exception();
    }
    bool last;
    {
      std::lock_guard<std::mutex> guard(s.lock);
      if (error && !s.first) s.first = error;
      last = ++s.done == s.count;
    }
    if (last) s.allDone.notify_all();
  }
}

}  // namespace

void ParallelForIndex(Executor& executor, size_t count, const std::function<void(size_t)>& body, int maxDegree) {
  if (count == 0) return;
  size_t degree =
      maxDegree > 0 ? static_cast<size_t>(maxDegree) : std::max<size_t>(std::thread::hardware_concurrency(), 2);
  size_t helpers = std::min(degree, count) - 1;
  auto state = std::make_shared<ForState>();
  state->body = &body;
  state->count = count;
  for (size_t h = 0; h < helpers; ++h) {
    try {
      executor.Post([state] { TakeItems(*state); });
    } catch (...) {
      break;  // the caller takes what no helper will
    }
  }
  TakeItems(*state);
  std::exception_ptr first;
  {
    std::unique_lock<std::mutex> guard(state->lock);
    state->allDone.wait(guard, [&] { return state->done == state->count; });
    // Taken out of the state: a helper that starts late may release the
    // state last, and must not hold the caller's exception then.
    first = std::move(state->first);
  }
  if (first) std::rethrow_exception(first);
}

}  // namespace Net
