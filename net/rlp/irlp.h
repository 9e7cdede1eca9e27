#pragma once
// IRlp: the reliable-UDP kernel as a client or a server's player holds it.
// The owner hands it whole frames (Send), feeds it the payload of every
// command-15 entry it receives (Input), calls Update once per network tick
// (which emits the due segments through OnSender) and collects the frames
// it reassembled (Receive).
//
// Time comes only from the TickClock given to an implementation at
// construction, so a client and its kernel, or a server and its players'
// kernels, run on one clock that tests drive.
//
// Input never throws on peer bytes: what it cannot use is a status.

#include <cstdint>

#include "net/protocol/protocol_records.h"
#include "platform/core/array.h"
#include "platform/core/delegate.h"
#include "platform/net/end_point.h"
#include "runtime/buffers/segment_guard.h"

namespace Net::Share {

enum class RlpInputStatus : uint8_t {
  Accepted,  // taken in (or an acknowledgement applied)
  Ignored,   // a duplicate, an old package, or held back by a cap until a resend
  Refused,   // malformed or hostile: nothing changed
};

class IRlp {
 public:
  using ProgressHandler = Net::Delegate<void(RTProgress)>;
  using SenderHandler = Net::Delegate<void(Net::Array<uint8_t>)>;

  virtual ~IRlp() = default;

  virtual uint16_t MTU() const = 0;
  virtual void MTU(uint16_t value) = 0;
  virtual int32_t RTO() const = 0;
  virtual void RTO(int32_t value) = 0;
  virtual int32_t MTPS() const = 0;
  virtual void MTPS(int32_t value) = 0;
  virtual FlowControlMode FlowControl() const = 0;
  virtual void FlowControl(FlowControlMode value) = 0;
  virtual ProgressHandler OnRevdProgress() const = 0;
  virtual void OnRevdProgress(ProgressHandler value) = 0;
  virtual ProgressHandler OnSendProgress() const = 0;
  virtual void OnSendProgress(ProgressHandler value) = 0;
  virtual SenderHandler OnSender() const = 0;
  virtual void OnSender(SenderHandler value) = 0;
  virtual EndPoint RemotePoint() const = 0;
  virtual void RemotePoint(EndPoint value) = 0;

  // Always false.
  virtual bool HasSend() = 0;
  // One received kernel segment: buffer[index, index + count), nothing
  // after it.
  virtual RlpInputStatus Input(const Net::Array<uint8_t>& buffer, int32_t index, int32_t count) = 0;
  // Fragments at most one queued message and sends what is due.
  virtual void Update() = 0;
  // Queues one whole message.
  virtual void Send(Net::Array<uint8_t> buffer) = 0;
  // The next reassembled message: its byte count, with its pooled segment
  // moved into `message`; 0 and `message` left empty when none waits.
  virtual int32_t Receive(System::SegmentGuard& message) = 0;
  // Resets the kernel; it stays usable.
  virtual void Dispose() = 0;
};

}  // namespace Net::Share
