#pragma once
// DepthGuard: one per-thread counter of the object bodies being written or
// read, shared by every serializer and bind. Construct one per body; past
// SerializeSettings::MaxDepth the constructor raises SerializationError and
// counts nothing. The counter is per thread, so nested codecs on one thread
// (a bind inside a reflected body) share one budget.

#include <cstdint>

namespace Net::Serialize {

class DepthGuard {
 public:
  DepthGuard();
  ~DepthGuard() { --depth_; }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;

  // Bodies open on this thread.
  static int32_t Depth() noexcept { return depth_; }

 private:
  static thread_local int32_t depth_;
};

}  // namespace Net::Serialize
