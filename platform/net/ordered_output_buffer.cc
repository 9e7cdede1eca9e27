/*
 * Queues outgoing bytes in one vector, where head_ counts those at the front already sent. Append
 * adds at the back and WriteTo advances head_.
 */
#include "platform/net/ordered_output_buffer.h"

namespace Net {

bool OrderedOutputBuffer::Append(std::span<const uint8_t> frame, size_t bound) {
  // Testing the frame alone first keeps the subtraction from wrapping.
  if (frame.size() > bound || Pending() > bound - frame.size()) return false;
  // Waiting until half is sent means no more bytes are moved than were already written.
  if (head_ > 0 && head_ >= data_.size() / 2) {
    // Move the unsent rest to the front before growing.
    data_.erase(data_.begin(), data_.begin() + static_cast<std::ptrdiff_t>(head_));
    head_ = 0;
  }
  data_.insert(data_.end(), frame.begin(), frame.end());
  return true;
}

IoResult OrderedOutputBuffer::WriteTo(ISocket& socket) {
  IoResult total;
  while (Pending() > 0) {
    IoResult r = socket.Send(std::span<const uint8_t>(data_.data() + head_, Pending()));
    if (!r.Ok()) {
      total.error = r.error;
      break;
    }
    // A count of zero also stops the loop, which would otherwise spin.
    if (r.wouldBlock || r.count == 0) {
      total.wouldBlock = true;
      break;
    }
    head_ += r.count;
    total.count += r.count;
  }
  if (Pending() == 0) Clear();
  return total;
}

void OrderedOutputBuffer::Clear() noexcept {
  // Swapping frees the storage; clear() would keep the capacity.
  std::vector<uint8_t>().swap(data_);
  head_ = 0;
}

}  // namespace Net
