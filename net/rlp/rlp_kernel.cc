/*
 * Messages travel two paths here, both driven by the owner's calls. Send only queues; each Update
 * cuts at most one queued message into encoded fragments, and ResendPass emits those that are due
 * while the one-second window has room. Input copies a data fragment into its package and
 * acknowledges it, while an incoming acknowledgement drops the fragment from senderDict_, widens
 * the window and may let another go at once. Sending and progress reports measure time by tick_,
 * which Update alone sets. The private helpers expect their caller to hold syncRoot_.
 */
#include "net/rlp/rlp_kernel.h"

#include <algorithm>
#include <cstring>
#include <exception>

#include "net/net_settings.h"
#include "platform/core/errors.h"
#include "platform/text/format.h"
#include "runtime/buffers/buffer_pool.h"
#include "runtime/buffers/segment.h"
#include "runtime/buffers/segment_guard.h"

namespace Net::Share {

using System::BufferPool;
using System::Segment;
using System::SegmentGuard;

namespace {

// A compact number inside the window [.., end): false when it cannot be
// read or its bytes run past the window's end.
bool ReadNumber(Segment& s, int64_t end, uint32_t& value) noexcept {
  // Positions and end are indexes into the whole array. The check is repeated after the read
  // because a number that starts inside the window may end on bytes that lie behind it.
  if (s.Position() >= end) return false;
  try {
    value = s.ReadUInt32();
  } catch (...) {
    return false;
  }
  return s.Position() <= end;
}

// Rounds up: at an MTU of 100, 100 bytes give 199 / 100 = 1 fragment and 101 bytes give 200 / 100
// = 2. The 64-bit length keeps the sum from overflowing.
int32_t FragmentCount(int64_t length, int32_t mtu) { return static_cast<int32_t>((length + mtu - 1) / mtu); }

}  // namespace

RlpKernel::RlpKernel(const TickClock& clock) : clock_(clock) {}

RlpKernel::~RlpKernel() {
  std::lock_guard<std::mutex> g(syncRoot_);
  ClearState();
}

// ---------------------------------------------------------------- settings

uint16_t RlpKernel::MTU() const {
  std::lock_guard<std::mutex> g(syncRoot_);
  return mtu_;
}
// Both ends need the same value, because InputFrame works out a fragment's offset and expected
// size from its own mtu_; the segment does not carry them.
void RlpKernel::MTU(uint16_t value) {
  if (value == 0 || value > MaxMTU) throw ArgumentOutOfRangeError("MTU", Format("The MTU must be 1 to {0}.", MaxMTU));
  std::lock_guard<std::mutex> g(syncRoot_);
  mtu_ = value;
}
int32_t RlpKernel::RTO() const {
  std::lock_guard<std::mutex> g(syncRoot_);
  return rto_;
}
void RlpKernel::RTO(int32_t value) {
  std::lock_guard<std::mutex> g(syncRoot_);
  rto_ = value;
}
int32_t RlpKernel::MTPS() const {
  std::lock_guard<std::mutex> g(syncRoot_);
  return mtps_;
}
// Counts encoded bytes per window. ResendPass tests the budget before adding a fragment, so the
// last one may overshoot it. Zero or less stops data fragments, but acknowledgements still go out.
void RlpKernel::MTPS(int32_t value) {
  std::lock_guard<std::mutex> g(syncRoot_);
  mtps_ = value;
}
FlowControlMode RlpKernel::FlowControl() const {
  std::lock_guard<std::mutex> g(syncRoot_);
  return flowControl_;
}
// Read when a window opens, so a change in mid-window takes effect at the next one.
void RlpKernel::FlowControl(FlowControlMode value) {
  std::lock_guard<std::mutex> g(syncRoot_);
  flowControl_ = value;
}
IRlp::ProgressHandler RlpKernel::OnRevdProgress() const {
  std::lock_guard<std::mutex> g(syncRoot_);
  return onRevdProgress_;
}
void RlpKernel::OnRevdProgress(ProgressHandler value) {
  std::lock_guard<std::mutex> g(syncRoot_);
  onRevdProgress_ = std::move(value);
}
IRlp::ProgressHandler RlpKernel::OnSendProgress() const {
  std::lock_guard<std::mutex> g(syncRoot_);
  return onSendProgress_;
}
void RlpKernel::OnSendProgress(ProgressHandler value) {
  std::lock_guard<std::mutex> g(syncRoot_);
  onSendProgress_ = std::move(value);
}
IRlp::SenderHandler RlpKernel::OnSender() const {
  std::lock_guard<std::mutex> g(syncRoot_);
  return onSender_;
}
void RlpKernel::OnSender(SenderHandler value) {
  std::lock_guard<std::mutex> g(syncRoot_);
  onSender_ = std::move(value);
}
EndPoint RlpKernel::RemotePoint() const {
  std::lock_guard<std::mutex> g(syncRoot_);
  return remotePoint_;
}
void RlpKernel::RemotePoint(EndPoint value) {
  std::lock_guard<std::mutex> g(syncRoot_);
  remotePoint_ = value;
}
int32_t RlpKernel::ProgressDataLen() const {
  std::lock_guard<std::mutex> g(syncRoot_);
  return progressDataLen_;
}
void RlpKernel::ProgressDataLen(int32_t value) {
  std::lock_guard<std::mutex> g(syncRoot_);
  progressDataLen_ = value;
}
int32_t RlpKernel::MaxMessageLength() const {
  std::lock_guard<std::mutex> g(syncRoot_);
  return maxMessageLength_;
}
void RlpKernel::MaxMessageLength(int32_t value) {
  if (value < 1) throw ArgumentOutOfRangeError("MaxMessageLength", "The largest message length must be positive.");
  std::lock_guard<std::mutex> g(syncRoot_);
  maxMessageLength_ = value;
}

std::string RlpKernel::ToString() const {
  std::lock_guard<std::mutex> g(syncRoot_);
  return Format("{0}", remotePoint_.ToString());
}

// ---------------------------------------------------------------- sending

void RlpKernel::Send(Net::Array<uint8_t> buffer) {
  // An empty message would yield no fragments, so no acknowledgement could ever clear its package.
  // The package number is taken later, in FragmentOne.
  if (buffer.IsNull() || buffer.Length() == 0) throw ArgumentError("A kernel message must not be empty.", "buffer");
  std::lock_guard<std::mutex> g(syncRoot_);
  senderQueue_.push_back(std::move(buffer));
}

// The queue must not be empty. With the default MTU of 1300, a 3000-byte message becomes fragments
// of 1300, 1300 and 400 bytes, each with the same package number and total length in its head.
void RlpKernel::FragmentOne(uint32_t now) {
  Net::Array<uint8_t> message = std::move(senderQueue_.front());
  senderQueue_.pop_front();
  const int32_t length = message.Length();
  const int32_t mtu = mtu_;
  const int32_t count = FragmentCount(length, mtu);
  auto frames = std::make_shared<FrameTable>(count);
  SegmentGuard segment = SegmentGuard::Take(mtu + 32);
  for (int32_t i = 0; i < count; ++i) {
    segment->Init();
    segment->WriteByte(Frame);
    segment->Write(pushPackage_);
    segment->Write(static_cast<uint32_t>(i));
    segment->Write(static_cast<uint32_t>(length));
    const int64_t offset = int64_t{i} * mtu;
    const auto n = static_cast<int32_t>(std::min<int64_t>(mtu, length - offset));
    segment->Write(message, static_cast<int32_t>(offset), n);
    auto frame = std::make_shared<DataFrame>();
    frame->hashCode = i;
    frame->tick = now;  // due at once, whatever the tick's value
    // Copied out because the next round overwrites the shared scratch segment, while the frame is
    // kept until it is acknowledged.
    frame->buffer = Net::Array<uint8_t>(segment->Position());
    std::memcpy(frame->buffer.data(), segment->Buffer().data(), static_cast<size_t>(segment->Position()));
    frames->Add(i, frame);
  }
  senderDict_.Set(pushPackage_, frames);
  ++pushPackage_;
}

void RlpKernel::Emit(const Net::Array<uint8_t>& segment) {
  ++segmentsSent_;
  if (onSender_) onSender_(segment);
}

// One deadline serves both directions, so a kernel that sends and receives makes at most one
// report a second in all, and a message that completes inside that second brings no final report.
bool RlpKernel::ProgressDue() const { return !progressReported_ || DeadlineReached(tick_, progressTick_); }
void RlpKernel::ProgressReported() {
  progressReported_ = true;
  progressTick_ = tick_ + 1000;
}

// Returns false when the package is not in senderDict_, which tells Update that it may step over
// the number. Here currAck_ counts the fragments sent in this window and ackNumber_ is how many it
// allows.
bool RlpKernel::ResendPass(uint32_t package) {
  std::shared_ptr<FrameTable> frames;
  if (!senderDict_.TryGetValue(package, frames) || !frames) return false;
  for (const auto& entry : *frames) {
    DataFrame& f = *entry.value;
    if (DeadlineReached(tick_, f.tick) && currFlow_ < mtps_ && currAck_ < ackNumber_) {
      // The deadline counts from the last Update, so with a positive RTO a further pass in the
      // same tick does not send the fragment twice.
      f.tick = tick_ + static_cast<uint32_t>(rto_);
      ++currAck_;
      currFlow_ += f.buffer.Length();
      if (f.sent) ++retransmissions_;
      f.sent = true;
      Emit(f.buffer);
    }
  }
  return true;
}

void RlpKernel::Update() {
  std::lock_guard<std::mutex> g(syncRoot_);
  const uint32_t now = clock_.NowMs();
  if (!senderQueue_.empty()) FragmentOne(now);
  tick_ = now;
  // The first window opens at the first Update, whatever the tick's value.
  if (!windowOpened_ || DeadlineReached(now, flowTick_)) {
    windowOpened_ = true;
    flowTick_ = now + 1000;
    currFlow_ = 0;
    currAck_ = 0;
    // Every window starts from this base; what acknowledgements added to the last one is not
    // carried over.
    ackNumber_ = flowControl_ == FlowControlMode::Quick ? 100 : 1;
  }
  const int32_t n = senderDict_.Count();
  if (n == 0) return;
  // Stays fixed while senderPackage_ moves. Suppose package 5 is fully acknowledged and 6 and 7
  // wait: n is 2, so the loop finds 5 missing, moves senderPackage_ to 6 and serves 6, and 7 has
  // its turn at the next Update.
  const uint32_t first = senderPackage_;
  for (uint32_t k = 0; k < static_cast<uint32_t>(n); ++k) {
    const uint32_t p = first + k;
    const bool present = ResendPass(p);
    if (!present && p == senderPackage_) senderPackage_ = p + 1;
    if (currAck_ >= ackNumber_ || currFlow_ >= mtps_) break;
  }
}

std::optional<uint32_t> RlpKernel::NextDueTick() const {
  std::lock_guard<std::mutex> g(syncRoot_);
  const uint32_t now = clock_.NowMs();
  if (!senderQueue_.empty()) return now;
  if (senderDict_.Count() == 0) return std::nullopt;
  // A gap at senderPackage: Update moves past it at once.
  if (!senderDict_.ContainsKey(senderPackage_)) return now;
  std::optional<uint32_t> due;
  const uint32_t n = static_cast<uint32_t>(senderDict_.Count());
  for (uint32_t k = 0; k < n; ++k) {
    std::shared_ptr<FrameTable> frames;
    if (!senderDict_.TryGetValue(senderPackage_ + k, frames) || !frames) continue;
    for (const auto& entry : *frames)
      if (!due || TickDifference(entry.value->tick, *due) < 0) due = entry.value->tick;
  }
  if (!due) return now;
  // A spent window opens again at flowTick.
  const bool spent = currAck_ >= ackNumber_ || currFlow_ >= mtps_;
  // After one Normal fragment sent at 5000, the others are still due at 5000, but nothing can
  // leave before the window reopens at 6000, so the answer is 6000.
  if (TickDifference(*due, flowTick_) < 0 && spent) due = flowTick_;
  // Already due (the Update tick has passed it): now.
  if (TickDifference(*due, now) < 0) due = now;
  return due;
}

// ---------------------------------------------------------------- receiving

RlpInputStatus RlpKernel::Input(const Net::Array<uint8_t>& buffer, int32_t index, int32_t count) {
  if (buffer.IsNull() || index < 0 || count < 1 || int64_t{index} + count > buffer.Length())
    return RlpInputStatus::Refused;
  try {
    std::lock_guard<std::mutex> g(syncRoot_);
    auto segment = System::UnpooledSegment(buffer, index, count);
    const int64_t end = int64_t{index} + count;
    const uint8_t kind = segment->ReadByte();
    switch (kind) {
      case Frame:
        return InputFrame(*segment, end);
      case Ack:
        return InputAck(*segment, end);
      case DAck: {
        uint32_t p = 0;
        if (!ReadNumber(*segment, end, p)) return RlpInputStatus::Refused;
        // Forces nothing out: fragments not yet due or beyond the window stay put, and an unknown
        // package is still Accepted.
        ResendPass(p);
        return RlpInputStatus::Accepted;
      }
      default:
        return RlpInputStatus::Ignored;
    }
  } catch (...) {
    // A failing callback or the pool: the segment is dropped.
    return RlpInputStatus::Refused;
  }
}

// Checks the shape, finds or opens the package, copies the bytes, delivers what is ready and
// acknowledges. The early returns skip the acknowledgement, so the peer keeps its copy and sends
// it again.
RlpInputStatus RlpKernel::InputFrame(Segment& s, int64_t end) {
  uint32_t p = 0, i = 0, length = 0;
  if (!ReadNumber(s, end, p) || !ReadNumber(s, end, i) || !ReadNumber(s, end, length)) return RlpInputStatus::Refused;
  if (length < 1 || length > static_cast<uint32_t>(maxMessageLength_)) return RlpInputStatus::Refused;
  const int32_t mtu = mtu_;
  const int32_t frames = FragmentCount(length, mtu);
  if (i >= static_cast<uint32_t>(frames)) return RlpInputStatus::Refused;
  const int64_t offset = int64_t{i} * mtu;
  // Every fragment but the last must carry exactly mtu bytes, and the last exactly the rest: a
  // length of 250 at MTU 100 means 100, 100 and 50. This keeps the copy below inside the buffer.
  const int64_t expected = std::min<int64_t>(mtu, int64_t{length} - offset);
  const int64_t bytes = end - s.Position();
  if (bytes != expected) return RlpInputStatus::Refused;

  RlpInputStatus status = RlpInputStatus::Ignored;
  if (p >= revderPackage_) {
    std::shared_ptr<DataPackage> package;
    if (revderDict_.TryGetValue(p, package)) {
      if (package->length != static_cast<int32_t>(length)) return RlpInputStatus::Refused;
    } else {
      if (p - revderPackage_ >= static_cast<uint32_t>(NetSettings::RlpReceiveWindow.Get()))
        return RlpInputStatus::Ignored;
      // The package next in line is admitted even over the cap. Otherwise later packages could
      // fill the cap while waiting for this one, and nothing would ever be delivered.
      if (p != revderPackage_ && reassemblyBytes_ + length > NetSettings::RlpReassemblyBytes.Get())
        return RlpInputStatus::Ignored;
      package = std::make_shared<DataPackage>();
      SegmentGuard buffer = SegmentGuard::Take(static_cast<int32_t>(length));
      buffer->Count(static_cast<int32_t>(length));
      package->length = static_cast<int32_t>(length);
      package->revderFrameEnd = frames;
      package->revderHash.assign(static_cast<size_t>(frames), 0);
      package->revderBuffer = buffer.Release();
      revderDict_.Add(p, package);
      reassemblyBytes_ += length;
    }
    // Counting only unmarked fragments keeps a duplicate from completing the package early; the
    // bytes that came first stay.
    if (package->revderHash[i] == 0) {
      package->revderHash[i] = 1;
      ++package->revderHashCount;
      std::memcpy(package->revderBuffer->Buffer().data() + offset, s.Buffer().data() + s.Position(),
                  static_cast<size_t>(bytes));
      if (package->revderHashCount >= package->revderFrameEnd) package->finish = true;
      status = RlpInputStatus::Accepted;
    }
    // Deliver in order.
    std::shared_ptr<DataPackage> head;
    while (revderDict_.TryGetValue(revderPackage_, head)) {
      // Reports on the package next in line, even if this fragment belongs to a later one. It
      // comes before the finish test so that a complete package can still report 100 percent
      // before it leaves.
      if (ProgressDue() && int64_t{head->revderFrameEnd} * mtu >= progressDataLen_ && onRevdProgress_) {
        ProgressReported();
        const float percent =
            static_cast<float>(head->revderHashCount) / static_cast<float>(head->revderFrameEnd) * 100.0f;
        onRevdProgress_(RTProgress(percent, percent >= 100.0f ? RTState::Complete : RTState::Download));
      }
      if (!head->finish) break;
      head->revderBuffer->Position(0);
      revderQueue_.push_back(std::move(head->revderBuffer));
      reassemblyBytes_ -= head->length;
      revderDict_.Remove(revderPackage_);
      ++revderPackage_;
    }
  }
  // Duplicates and fragments of delivered packages are acknowledged too: the first acknowledgement
  // may have been lost, and without another the peer would keep resending.
  SendAck(p, i, length);
  return status;
}

// Echoes the fragment's three numbers. It bypasses the window's counts, so a spent window never
// holds back an acknowledgement.
void RlpKernel::SendAck(uint32_t p, uint32_t i, uint32_t length) {
  SegmentGuard segment = SegmentGuard::Take(32);
  segment->WriteByte(Ack);
  segment->Write(p);
  segment->Write(i);
  segment->Write(length);
  Emit(segment->ToArray());
}

RlpInputStatus RlpKernel::InputAck(Segment& s, int64_t end) {
  uint32_t p = 0, i = 0, length = 0;
  if (!ReadNumber(s, end, p) || !ReadNumber(s, end, i) || !ReadNumber(s, end, length)) return RlpInputStatus::Refused;
  RlpInputStatus status = RlpInputStatus::Ignored;
  std::shared_ptr<FrameTable> frames;
  if (senderDict_.TryGetValue(p, frames) && frames) {
    // Succeeds once per fragment, so a repeated acknowledgement does not widen the window.
    if (frames->Remove(static_cast<int32_t>(i))) {
      ++ackNumber_;
      status = RlpInputStatus::Accepted;
    }
    const int32_t left = frames->Count();
    if (left == 0) senderDict_.Remove(p);
    if (ProgressDue() && int64_t{length} >= progressDataLen_ && onSendProgress_) {
      ProgressReported();
      const int32_t total = FragmentCount(length, mtu_);
      const float percent = static_cast<float>(total - left) / static_cast<float>(total) * 100.0f;
      onSendProgress_(RTProgress(percent, percent >= 100.0f ? RTState::Complete : RTState::Download));
    }
  }
  // Uses the allowance just gained without waiting for Update. If the front package has just been
  // completed, this finds nothing and the next Update moves on.
  ResendPass(senderPackage_);
  return status;
}

int32_t RlpKernel::Receive(SegmentGuard& message) {
  std::lock_guard<std::mutex> g(syncRoot_);
  message = SegmentGuard();
  if (revderQueue_.empty()) return 0;
  std::shared_ptr<Segment> s = std::move(revderQueue_.front());
  revderQueue_.pop_front();
  const int32_t count = s->Count();
  message = SegmentGuard(std::move(s));
  return count;
}

// ---------------------------------------------------------------- reset

void RlpKernel::ClearState() {
  // Only the receive buffers go back to the pool; outgoing data is held in plain arrays. Settings,
  // callbacks, counters and the current send window are left as they are.
  for (const auto& entry : revderDict_)
    if (entry.value && entry.value->revderBuffer) BufferPool::Push(entry.value->revderBuffer);
  for (const auto& s : revderQueue_) BufferPool::Push(s);
  revderDict_.Clear();
  revderQueue_.clear();
  senderDict_.Clear();
  senderQueue_.clear();
  reassemblyBytes_ = 0;
}

void RlpKernel::Dispose() {
  std::lock_guard<std::mutex> g(syncRoot_);
  ClearState();
  // Both ends have to restart together: a peer already expecting package 40 would take the new
  // package 0 for a delivered one, acknowledge it and drop its contents.
  pushPackage_ = senderPackage_ = revderPackage_ = 0;
  remotePoint_ = EndPoint();
}

// ---------------------------------------------------------------- state

uint32_t RlpKernel::PushPackage() const {
  std::lock_guard<std::mutex> g(syncRoot_);
  return pushPackage_;
}
uint32_t RlpKernel::SenderPackage() const {
  std::lock_guard<std::mutex> g(syncRoot_);
  return senderPackage_;
}
uint32_t RlpKernel::RevderPackage() const {
  std::lock_guard<std::mutex> g(syncRoot_);
  return revderPackage_;
}
int32_t RlpKernel::SendQueueCount() const {
  std::lock_guard<std::mutex> g(syncRoot_);
  return static_cast<int32_t>(senderQueue_.size());
}
int32_t RlpKernel::SenderDictCount() const {
  std::lock_guard<std::mutex> g(syncRoot_);
  return senderDict_.Count();
}
int32_t RlpKernel::RevderDictCount() const {
  std::lock_guard<std::mutex> g(syncRoot_);
  return revderDict_.Count();
}
// Each open package counts with its full announced length from its first fragment on.
int64_t RlpKernel::ReassemblyBytes() const {
  std::lock_guard<std::mutex> g(syncRoot_);
  return reassemblyBytes_;
}
int32_t RlpKernel::ReceiveQueueCount() const {
  std::lock_guard<std::mutex> g(syncRoot_);
  return static_cast<int32_t>(revderQueue_.size());
}
// Includes acknowledgements, and counts a segment even when no OnSender is set.
int64_t RlpKernel::SegmentsSent() const {
  std::lock_guard<std::mutex> g(syncRoot_);
  return segmentsSent_;
}
int64_t RlpKernel::Retransmissions() const {
  std::lock_guard<std::mutex> g(syncRoot_);
  return retransmissions_;
}

}  // namespace Net::Share
