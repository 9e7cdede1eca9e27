#pragma once
// RlpKernel: the reliable transport over datagrams. It cuts whole messages
// (frames) into fragments of at most MTU bytes, hands each encoded segment
// to OnSender, resends every fragment each RTO until the peer acknowledges
// it, paces the sending in one-second windows (a segment count that grows
// by one per acknowledgement, and MTPS bytes), and on the receiving side
// reassembles messages and hands them out whole and in order. It knows
// nothing of sockets; one kernel serves exactly one peer.
//
// Lock: every operation takes one non-recursive mutex. OnSender and the
// progress callbacks run on the calling thread with it held and must not
// call back into the same kernel (that deadlocks).
//
// Time: only from the TickClock given at construction.
//
// Peer input: Input never throws. What does not parse, a length outside 1 to
// MaxMessageLength, and fragments that disagree with their package are
// Refused before any state changes; packages NetSettings::RlpReceiveWindow
// or more ahead, or over NetSettings::RlpReassemblyBytes, are Ignored
// without an acknowledgement, so the sender resends them later.
//
// Package numbers wrap at 2^32 messages; the wrap is not handled.

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "collections/my_dictionary.h"
#include "net/rlp/irlp.h"
#include "platform/time/clock.h"

namespace Net::Share {

class RlpKernel final : public IRlp {
 public:
  // Segment kinds.
  static constexpr uint8_t Frame = 2;
  static constexpr uint8_t Ack = 4;
  static constexpr uint8_t DAck = 6;

  // The largest UDP payload over IPv4, and the heads around a fragment in
  // one datagram: frame prefix 5, the largest package head 16, entry head
  // (kind, command, a length of up to 5 bytes) 7, segment head (kind and
  // three numbers of up to 5 bytes) 16.
  static constexpr int32_t MaxDatagram = 65507;
  static constexpr int32_t FragmentHeads = 5 + 16 + 7 + 16;
  static constexpr int32_t MaxMTU = MaxDatagram - FragmentHeads;

  // One fragment waiting for its acknowledgement.
  struct DataFrame {
    int32_t hashCode = 0;        // the fragment index
    Net::Array<uint8_t> buffer;  // the encoded Frame segment
    uint32_t tick = 0;           // earliest next send (the fragmenting tick at first)
    bool sent = false;           // sent at least once
  };
  // One message being reassembled.
  struct DataPackage {
    std::shared_ptr<System::Segment> revderBuffer;  // pooled, counted to the length
    int32_t length = 0;
    int32_t revderFrameEnd = 0;       // fragment count
    std::vector<uint8_t> revderHash;  // a mark per fragment
    int32_t revderHashCount = 0;
    bool finish = false;
  };
  using FrameTable = System::MyDictionary<int32_t, std::shared_ptr<DataFrame>>;

  explicit RlpKernel(const TickClock& clock = RealTickClock());
  RlpKernel(const RlpKernel&) = delete;
  RlpKernel& operator=(const RlpKernel&) = delete;
  // Gives the reassembly buffers and undelivered messages back to the pool.
  ~RlpKernel() override;

  uint16_t MTU() const override;
  // 0 or above MaxMTU: ArgumentOutOfRangeError.
  void MTU(uint16_t value) override;
  int32_t RTO() const override;
  void RTO(int32_t value) override;
  int32_t MTPS() const override;
  void MTPS(int32_t value) override;
  FlowControlMode FlowControl() const override;
  void FlowControl(FlowControlMode value) override;
  ProgressHandler OnRevdProgress() const override;
  void OnRevdProgress(ProgressHandler value) override;
  ProgressHandler OnSendProgress() const override;
  void OnSendProgress(ProgressHandler value) override;
  SenderHandler OnSender() const override;
  void OnSender(SenderHandler value) override;
  EndPoint RemotePoint() const override;
  void RemotePoint(EndPoint value) override;
  int32_t ProgressDataLen() const;
  void ProgressDataLen(int32_t value);
  // The largest message length a peer may announce (default 5242880); the
  // owner sets it from its PackageSize. Below 1: ArgumentOutOfRangeError.
  int32_t MaxMessageLength() const;
  void MaxMessageLength(int32_t value);

  bool HasSend() override { return false; }
  RlpInputStatus Input(const Net::Array<uint8_t>& buffer, int32_t index, int32_t count) override;
  void Update() override;
  // An empty (or null) message: ArgumentError, and no package number taken.
  void Send(Net::Array<uint8_t> buffer) override;
  int32_t Receive(System::SegmentGuard& message) override;
  void Dispose() override;

  // The earliest tick at which Update would fragment or send anything;
  // none when idle.
  std::optional<uint32_t> NextDueTick() const;
  // "{0}" with RemotePoint.
  std::string ToString() const;

  // ---- state, for tests and drivers ----
  uint32_t PushPackage() const;
  uint32_t SenderPackage() const;
  uint32_t RevderPackage() const;
  // Messages waiting for fragmentation, packages unacknowledged, packages
  // in reassembly and the bytes they hold, messages waiting for Receive.
  int32_t SendQueueCount() const;
  int32_t SenderDictCount() const;
  int32_t RevderDictCount() const;
  int64_t ReassemblyBytes() const;
  int32_t ReceiveQueueCount() const;
  // Segments handed to OnSender since construction, and those that were
  // resends of a fragment sent before.
  int64_t SegmentsSent() const;
  int64_t Retransmissions() const;

 private:
  bool ResendPass(uint32_t package);
  void FragmentOne(uint32_t now);
  bool ProgressDue() const;
  void ProgressReported();
  RlpInputStatus InputFrame(System::Segment& s, int64_t end);
  RlpInputStatus InputAck(System::Segment& s, int64_t end);
  void Emit(const Net::Array<uint8_t>& segment);
  void SendAck(uint32_t p, uint32_t i, uint32_t length);
  void ClearState();

  const TickClock& clock_;
  mutable std::mutex syncRoot_;

  uint32_t pushPackage_ = 0, senderPackage_ = 0, revderPackage_ = 0;
  std::deque<Net::Array<uint8_t>> senderQueue_;
  std::deque<std::shared_ptr<System::Segment>> revderQueue_;
  System::MyDictionary<uint32_t, std::shared_ptr<FrameTable>> senderDict_;
  System::MyDictionary<uint32_t, std::shared_ptr<DataPackage>> revderDict_;
  int64_t reassemblyBytes_ = 0;

  SenderHandler onSender_;
  ProgressHandler onSendProgress_, onRevdProgress_;
  EndPoint remotePoint_;

  uint32_t tick_ = 0, flowTick_ = 0, progressTick_ = 0;
  bool windowOpened_ = false, progressReported_ = false;  // the first window and report come at once
  int32_t currFlow_ = 0, currAck_ = 0, ackNumber_ = 1;
  uint16_t mtu_ = 1300;
  int32_t rto_ = 1000, mtps_ = 1048576, progressDataLen_ = 65535, maxMessageLength_ = 5242880;
  FlowControlMode flowControl_ = FlowControlMode::Normal;
  int64_t segmentsSent_ = 0, retransmissions_ = 0;
};

}  // namespace Net::Share
