#pragma once
// CancellationSource: a shared stop flag. Whoever holds a copy may request
// the stop; the work polls IsCancellationRequested(). Copies share one flag;
// any thread.

#include <atomic>
#include <memory>

namespace Net::Client {

class CancellationSource {
 public:
  CancellationSource() : flag_(std::make_shared<std::atomic<bool>>(false)) {}

  void Cancel() noexcept { flag_->store(true, std::memory_order_release); }
  bool IsCancellationRequested() const noexcept { return flag_->load(std::memory_order_acquire); }

 private:
  std::shared_ptr<std::atomic<bool>> flag_;
};

}  // namespace Net::Client
