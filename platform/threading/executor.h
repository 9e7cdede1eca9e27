#pragma once
// Net::Executor: where work runs. Code that starts background work takes an
// Executor (the process-wide ThreadPool by default), so tests can hand it a
// ManualExecutor and run the work when they choose.

#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

namespace Net {

class Executor {
 public:
  virtual ~Executor() = default;
  // Queues `work` to run once, later, on some thread of the executor.
  virtual void Post(std::function<void()> work) = 0;
};

// Runs posted work only when the test calls RunOne, RunPending or RunAll, on
// the calling thread. An item's exception reaches that caller. Post may be
// called from any thread.
class ManualExecutor final : public Executor {
 public:
  void Post(std::function<void()> work) override {
    std::lock_guard<std::mutex> guard(lock_);
    queue_.push_back(std::move(work));
  }

  // Runs the oldest item; false when there is none.
  bool RunOne() {
    std::function<void()> work;
    {
      std::lock_guard<std::mutex> guard(lock_);
      if (queue_.empty()) return false;
      work = std::move(queue_.front());
      queue_.pop_front();
    }
    if (work) work();
    return true;
  }

  // Runs the items queued at the time of the call, not those they post.
  size_t RunPending() {
    size_t n = Pending(), ran = 0;
    while (ran < n && RunOne()) ++ran;
    return ran;
  }

  // Runs items until the queue is empty, including those posted meanwhile.
  size_t RunAll() {
    size_t ran = 0;
    while (RunOne()) ++ran;
    return ran;
  }

  size_t Pending() const {
    std::lock_guard<std::mutex> guard(lock_);
    return queue_.size();
  }

 private:
  mutable std::mutex lock_;
  std::deque<std::function<void()>> queue_;
};

}  // namespace Net
