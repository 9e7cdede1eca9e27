/*
 * Moves bytes between a test and the code under test through in-memory queues instead of the
 * network. A FakeSocket keeps its state in the FakeLink it shares with the test: Feed fills the
 * queue that Receive drains, and Send fills the list that TakeWritten empties. Faults armed on the
 * link are consumed by the next matching socket call that reaches them. Link, factory and kernel
 * each have their own non-recursive mutex, so a method holding one must not call another that
 * locks it. FakeRlp records frames in the same way and calls its sender with the lock released.
 */
#include "net/testdata/fake_transport.h"

#include <algorithm>
#include <cstring>

#include "platform/core/errors.h"
#include "runtime/buffers/segment.h"
#include "runtime/buffers/segment_guard.h"

namespace Net::Testing {

// ---------------------------------------------------------------- link

void FakeLink::Feed(Net::Array<uint8_t> bytes) {
  std::lock_guard<std::mutex> g(lock_);
  // A null array is queued as an empty one, so it still counts as an entry and Receive can take
  // its length.
  inbound_.push_back(bytes.IsNull() ? Net::Array<uint8_t>(0) : std::move(bytes));
}
void FakeLink::PeerClose() {
  std::lock_guard<std::mutex> g(lock_);
  peerClosed_ = true;
}
std::vector<Net::Array<uint8_t>> FakeLink::TakeWritten() {
  std::lock_guard<std::mutex> g(lock_);
  // The exchange leaves an empty list behind, so each write is handed out by a single take.
  return std::exchange(written_, {});
}
size_t FakeLink::WrittenCount() const {
  std::lock_guard<std::mutex> g(lock_);
  return written_.size();
}
size_t FakeLink::Pending() const {
  std::lock_guard<std::mutex> g(lock_);
  return inbound_.size();
}
void FakeLink::ForceReadable(std::optional<bool> value) {
  std::lock_guard<std::mutex> g(lock_);
  readable_ = value;
}
void FakeLink::SetWritable(bool value) {
  std::lock_guard<std::mutex> g(lock_);
  writable_ = value;
}
void FakeLink::FailReceive(std::error_code error) {
  std::lock_guard<std::mutex> g(lock_);
  failReceive_ = error;
}
void FakeLink::FailSend(std::error_code error) {
  std::lock_guard<std::mutex> g(lock_);
  failSend_ = error;
}
void FakeLink::FailConnect(std::error_code error) {
  std::lock_guard<std::mutex> g(lock_);
  failConnect_ = error;
}
void FakeLink::FailBind(std::error_code error) {
  std::lock_guard<std::mutex> g(lock_);
  failBind_ = error;
}
EndPoint FakeLink::Remote() const {
  std::lock_guard<std::mutex> g(lock_);
  return remote_;
}
EndPoint FakeLink::Local() const {
  std::lock_guard<std::mutex> g(lock_);
  return local_;
}
bool FakeLink::Closed() const {
  std::lock_guard<std::mutex> g(lock_);
  return closed_;
}
int32_t FakeLink::Connects() const {
  std::lock_guard<std::mutex> g(lock_);
  return connects_;
}

// ---------------------------------------------------------------- socket

bool FakeSocket::IsOpen() const noexcept {
  std::lock_guard<std::mutex> g(link_->lock_);
  return !link_->closed_;
}

std::error_code FakeSocket::Bind(const EndPoint& local) {
  std::lock_guard<std::mutex> g(link_->lock_);
  // Reading the fault also clears it, which makes it fire once. A failed bind leaves local_ as it
  // was.
  if (auto e = std::exchange(link_->failBind_, {})) return e;
  link_->local_ = local;
  return {};
}

std::error_code FakeSocket::Connect(const EndPoint& remote) {
  std::lock_guard<std::mutex> g(link_->lock_);
  // Closed is tested before the fault, so a call on a closed socket does not use the fault up.
  // remote_ and connects_ change only on success.
  if (link_->closed_) return std::make_error_code(std::errc::bad_file_descriptor);
  if (auto e = std::exchange(link_->failConnect_, {})) return e;
  link_->remote_ = remote;
  ++link_->connects_;
  return {};
}

IoResult FakeSocket::Send(std::span<const uint8_t> data) noexcept {
  IoResult r;
  std::lock_guard<std::mutex> g(link_->lock_);
  if (link_->closed_) {
    r.error = std::make_error_code(std::errc::bad_file_descriptor);
    return r;
  }
  // An armed fault wins over an unwritable link: the caller gets the error first and wouldBlock on
  // the next call.
  if (auto e = std::exchange(link_->failSend_, {})) {
    r.error = e;
    return r;
  }
  if (!link_->writable_) {
    r.wouldBlock = true;
    return r;
  }
  // Send is noexcept, so an allocation failure escaping from here would end the process; it
  // becomes an error code instead.
  try {
    link_->written_.push_back(Net::Array<uint8_t>::FromSpan(data));
  } catch (...) {
    r.error = std::make_error_code(std::errc::not_enough_memory);
    return r;
  }
  // A send is taken whole or not at all, so callers never see a partial count from this socket.
  r.count = data.size();
  return r;
}

IoResult FakeSocket::Receive(std::span<uint8_t> buffer) noexcept {
  IoResult r;
  std::lock_guard<std::mutex> g(link_->lock_);
  FakeLink& l = *link_;
  if (l.closed_) {
    r.error = std::make_error_code(std::errc::bad_file_descriptor);
    return r;
  }
  // The fault is reported ahead of queued data, which stays in place for the next call.
  if (auto e = std::exchange(l.failReceive_, {})) {
    r.error = e;
    return r;
  }
  // Queued data is handed out before the peer's close is reported; closed appears only once the
  // queue is empty.
  if (l.inbound_.empty()) {
    if (l.peerClosed_)
      r.closed = true;
    else
      r.wouldBlock = true;
    return r;
  }
  const Net::Array<uint8_t>& front = l.inbound_.front();
  const size_t length = static_cast<size_t>(front.Length());
  // One call consumes one datagram whatever the buffer size. With 3 bytes queued and room for 2,
  // count is 2, truncated is set and the third byte is dropped with the entry.
  if (l.kind_ == SocketKind::Udp) {
    const size_t n = std::min(length, buffer.size());
    if (n > 0) std::memcpy(buffer.data(), front.data(), n);
    r.count = n;
    r.truncated = n < length;
    l.inbound_.pop_front();
    return r;
  }
  // A stream read stops at the end of the front chunk. For a chunk of 3 and a buffer of 2, the
  // first call copies 2 and leaves the offset at 2; the next copies min(3 - 2, room) = 1 and pops
  // the chunk.
  const size_t n = std::min(length - l.inboundOffset_, buffer.size());
  if (n > 0) std::memcpy(buffer.data(), front.data() + l.inboundOffset_, n);
  r.count = n;
  l.inboundOffset_ += n;
  if (l.inboundOffset_ >= length) {
    l.inbound_.pop_front();
    // The offset belongs to the front chunk. Left over, it would skip bytes of the next one, and
    // length - inboundOffset_ could wrap around if that chunk were shorter.
    l.inboundOffset_ = 0;
  }
  return r;
}

IoResult FakeSocket::ReceiveFrom(std::span<uint8_t> buffer, EndPoint& from) noexcept {
  // RemoteEndPoint and Receive each take the link's lock, so they run one after the other with no
  // lock held here. The sender reported is the connected remote, and it is set even when nothing
  // is received.
  from = RemoteEndPoint();
  return Receive(buffer);
}

bool FakeSocket::Readable(int) noexcept {
  std::lock_guard<std::mutex> g(link_->lock_);
  if (link_->readable_) return *link_->readable_;
  // A peer close or an armed receive fault counts as readable, so a caller that polls first goes
  // on to Receive and sees it. The timeout is ignored: the answer comes at once.
  return !link_->inbound_.empty() || link_->peerClosed_ || static_cast<bool>(link_->failReceive_);
}

bool FakeSocket::Writable(int) noexcept {
  std::lock_guard<std::mutex> g(link_->lock_);
  return link_->writable_;
}

void FakeSocket::Close() noexcept {
  std::lock_guard<std::mutex> g(link_->lock_);
  // Only the flag changes. Queues and end points stay in the link, so a test can inspect them
  // after the socket is closed.
  link_->closed_ = true;
}

EndPoint FakeSocket::LocalEndPoint() const noexcept {
  std::lock_guard<std::mutex> g(link_->lock_);
  return link_->closed_ ? EndPoint() : link_->local_;
}
EndPoint FakeSocket::RemoteEndPoint() const noexcept {
  std::lock_guard<std::mutex> g(link_->lock_);
  return link_->closed_ ? EndPoint() : link_->remote_;
}

// ---------------------------------------------------------------- factory

std::shared_ptr<ISocket> FakeSocketFactory::Create(SocketKind kind) {
  std::lock_guard<std::mutex> g(lock_);
  // Thrown before a link exists, so a refused Create adds nothing to Links().
  if (failCreate_) throw IOError("The fake socket factory refuses to make a socket.");
  auto link = std::make_shared<FakeLink>(kind);
  links_.push_back(link);
  return std::make_shared<FakeSocket>(link);
}
std::vector<std::shared_ptr<FakeLink>> FakeSocketFactory::Links() const {
  std::lock_guard<std::mutex> g(lock_);
  return links_;
}
std::shared_ptr<FakeLink> FakeSocketFactory::LastLink() const {
  std::lock_guard<std::mutex> g(lock_);
  return links_.empty() ? nullptr : links_.back();
}
void FakeSocketFactory::FailCreate(bool value) {
  std::lock_guard<std::mutex> g(lock_);
  failCreate_ = value;
}

// ---------------------------------------------------------------- kernel

FakeRlp::SenderHandler FakeRlp::OnSender() const {
  std::lock_guard<std::mutex> g(lock_);
  return sender_;
}
void FakeRlp::OnSender(SenderHandler v) {
  std::lock_guard<std::mutex> g(lock_);
  sender_ = std::move(v);
}
Share::RlpInputStatus FakeRlp::Input(const Net::Array<uint8_t>& buffer, int32_t index, int32_t count) {
  std::lock_guard<std::mutex> g(lock_);
  // The sum is made in 64 bits so that a large index plus count cannot overflow and pass the test.
  // Refused ranges are not recorded; a valid range is recorded even if the status chosen by the
  // test is a refusal.
  if (buffer.IsNull() || index < 0 || count < 0 || int64_t{index} + count > buffer.Length())
    return Share::RlpInputStatus::Refused;
  inputs_.push_back(
      Net::Array<uint8_t>::FromSpan(std::span<const uint8_t>(buffer.data() + index, static_cast<size_t>(count))));
  return status_;
}
void FakeRlp::Update() {
  std::lock_guard<std::mutex> g(lock_);
  ++updates_;
}
void FakeRlp::Send(Net::Array<uint8_t> buffer) {
  SenderHandler sender;
  {
    std::lock_guard<std::mutex> g(lock_);
    sent_.push_back(buffer);
    // The handler is copied under the lock and called after it is released, so it may call back
    // into this kernel without deadlock.
    sender = sender_;
  }
  if (sender) sender(std::move(buffer));
}
int32_t FakeRlp::Receive(System::SegmentGuard& message) {
  Net::Array<uint8_t> next;
  {
    std::lock_guard<std::mutex> g(lock_);
    // Nothing queued returns 0 and leaves message untouched. A queued empty message also returns 0
    // but does replace message, so the guard tells the two apart.
    if (deliver_.empty()) return 0;
    next = std::move(deliver_.front());
    deliver_.pop_front();
  }
  const int32_t n = next.Length();
  System::SegmentGuard segment = System::SegmentGuard::Take(n);
  if (n > 0) std::memcpy(segment->Buffer().data(), next.data(), static_cast<size_t>(n));
  segment->Count(n);
  segment->Position(0);
  message = std::move(segment);
  return n;
}
void FakeRlp::Dispose() {
  std::lock_guard<std::mutex> g(lock_);
  // Each call is counted, so a test can detect a repeated disposal. Undelivered messages are
  // dropped, while the recorded inputs and sent frames remain.
  ++disposals_;
  deliver_.clear();
}
void FakeRlp::InputStatus(Share::RlpInputStatus status) {
  std::lock_guard<std::mutex> g(lock_);
  status_ = status;
}
void FakeRlp::Deliver(std::span<const uint8_t> message) {
  std::lock_guard<std::mutex> g(lock_);
  deliver_.push_back(Net::Array<uint8_t>::FromSpan(message));
}
std::vector<Net::Array<uint8_t>> FakeRlp::Inputs() const {
  std::lock_guard<std::mutex> g(lock_);
  return inputs_;
}
std::vector<Net::Array<uint8_t>> FakeRlp::Sent() const {
  std::lock_guard<std::mutex> g(lock_);
  return sent_;
}
int32_t FakeRlp::Updates() const {
  std::lock_guard<std::mutex> g(lock_);
  return updates_;
}
int32_t FakeRlp::Disposals() const {
  std::lock_guard<std::mutex> g(lock_);
  return disposals_;
}

}  // namespace Net::Testing
