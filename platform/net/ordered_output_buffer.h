#pragma once
// Net::OrderedOutputBuffer: the bytes a stream connection still has to
// write, in order. Frames go in whole (or not at all, past the owner's
// bound) and leave from the head as far as the socket takes them, so a
// frame is never cut on the stream. It holds no memory while empty.
//
// Threads: unlocked; its owner serialises every call.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/net/socket.h"

namespace Net {

class OrderedOutputBuffer {
 public:
  // Appends the frame whole; false, keeping nothing, when the waiting bytes
  // would pass `bound`.
  bool Append(std::span<const uint8_t> frame, size_t bound);
  // Writes from the head until the socket would block, fails or the buffer
  // is empty. count is the bytes written by this call; error a socket fault.
  IoResult WriteTo(ISocket& socket);
  size_t Pending() const noexcept { return data_.size() - head_; }
  void Clear() noexcept;

 private:
  std::vector<uint8_t> data_;
  size_t head_ = 0;
};

}  // namespace Net
