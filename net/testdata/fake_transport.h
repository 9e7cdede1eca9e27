#pragma once
// Test support: an in-memory transport behind the socket seam. A
// FakeSocketFactory makes FakeSockets; each socket has a FakeLink, the
// test's side of the wire: it reads what the socket wrote (whole datagrams,
// or the chunks of a stream), feeds it datagrams or chunks, forces
// readability and writability, and makes the socket fail.
//
// FakeRlp stands in for the reliable-UDP kernel: it records what it is
// given, hands the frames it is sent to its sender, answers Input with a
// chosen status and delivers the messages the test queues.
//
// Every call is safe from any thread (one small lock per link or kernel).

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <system_error>
#include <vector>

#include "net/rlp/irlp.h"
#include "platform/core/array.h"
#include "platform/net/socket.h"
#include "platform/net/socket_factory.h"

namespace Net::Testing {

class FakeLink {
 public:
  explicit FakeLink(SocketKind kind) : kind_(kind) {}

  SocketKind Kind() const noexcept { return kind_; }

  // ---- the peer's side ----
  // A datagram (Udp) or a chunk of the stream (Tcp) for the socket to read.
  void Feed(Net::Array<uint8_t> bytes);
  void Feed(std::span<const uint8_t> bytes) { Feed(Net::Array<uint8_t>::FromSpan(bytes)); }
  // The peer ends the stream (Tcp): a drained receive reports `closed`.
  void PeerClose();
  // What the socket wrote since the last take, datagram by datagram (or
  // send by send for a stream).
  std::vector<Net::Array<uint8_t>> TakeWritten();
  size_t WrittenCount() const;
  size_t Pending() const;

  // ---- readiness and faults ----
  // Forces Readable(): true or false whatever is queued; nullopt: by the queue.
  void ForceReadable(std::optional<bool> value);
  void SetWritable(bool value);
  // The next receive / send / connect / bind fails with `error` (once).
  void FailReceive(std::error_code error);
  void FailSend(std::error_code error);
  void FailConnect(std::error_code error);
  void FailBind(std::error_code error);

  // ---- what the socket did ----
  EndPoint Remote() const;
  EndPoint Local() const;
  bool Closed() const;
  int32_t Connects() const;

 private:
  friend class FakeSocket;
  SocketKind kind_;
  mutable std::mutex lock_;
  std::deque<Net::Array<uint8_t>> inbound_;
  size_t inboundOffset_ = 0;  // stream: bytes of the front chunk already read
  std::vector<Net::Array<uint8_t>> written_;
  std::optional<bool> readable_;
  bool writable_ = true;
  bool peerClosed_ = false;
  std::error_code failReceive_, failSend_, failConnect_, failBind_;
  EndPoint remote_, local_;
  bool closed_ = false;
  int32_t connects_ = 0;
};

class FakeSocket final : public ISocket {
 public:
  explicit FakeSocket(std::shared_ptr<FakeLink> link) : link_(std::move(link)) {}
  const std::shared_ptr<FakeLink>& Link() const noexcept { return link_; }

  SocketKind Kind() const noexcept override { return link_->Kind(); }
  bool IsOpen() const noexcept override;
  std::error_code Bind(const EndPoint& local) override;
  std::error_code Connect(const EndPoint& remote) override;
  std::error_code Connect(const EndPoint& remote, int) override { return Connect(remote); }
  std::error_code PendingError() override { return {}; }
  std::error_code SetNoDelay(bool) override { return {}; }
  std::error_code SetNonBlocking(bool) override { return {}; }
  std::error_code SetBroadcast(bool) override { return {}; }
  std::error_code SetSendBufferSize(int) override { return {}; }
  std::error_code SetReceiveBufferSize(int) override { return {}; }
  int SendBufferSize() const override { return 65536; }
  int ReceiveBufferSize() const override { return 65536; }
  std::error_code SetReceiveTimeout(int) override { return {}; }
  IoResult Send(std::span<const uint8_t> data) noexcept override;
  IoResult Receive(std::span<uint8_t> buffer) noexcept override;
  IoResult SendTo(std::span<const uint8_t> data, const EndPoint&) noexcept override { return Send(data); }
  IoResult ReceiveFrom(std::span<uint8_t> buffer, EndPoint& from) noexcept override;
  bool Readable(int timeoutMs = 0) noexcept override;
  bool Writable(int timeoutMs = 0) noexcept override;
  std::error_code Shutdown(ShutdownHow) noexcept override { return {}; }
  void Close() noexcept override;
  EndPoint LocalEndPoint() const noexcept override;
  EndPoint RemoteEndPoint() const noexcept override;

 private:
  std::shared_ptr<FakeLink> link_;
};

class FakeSocketFactory final : public SocketFactory {
 public:
  std::shared_ptr<ISocket> Create(SocketKind kind) override;
  // Every link made so far, oldest first; the newest, or null.
  std::vector<std::shared_ptr<FakeLink>> Links() const;
  std::shared_ptr<FakeLink> LastLink() const;
  // Create raises IOError while set.
  void FailCreate(bool value);

 private:
  mutable std::mutex lock_;
  std::vector<std::shared_ptr<FakeLink>> links_;
  bool failCreate_ = false;
};

class FakeRlp final : public Share::IRlp {
 public:
  uint16_t MTU() const override { return mtu_; }
  void MTU(uint16_t v) override { mtu_ = v; }
  int32_t RTO() const override { return rto_; }
  void RTO(int32_t v) override { rto_ = v; }
  int32_t MTPS() const override { return mtps_; }
  void MTPS(int32_t v) override { mtps_ = v; }
  Share::FlowControlMode FlowControl() const override { return flow_; }
  void FlowControl(Share::FlowControlMode v) override { flow_ = v; }
  ProgressHandler OnRevdProgress() const override { return revd_; }
  void OnRevdProgress(ProgressHandler v) override { revd_ = std::move(v); }
  ProgressHandler OnSendProgress() const override { return sendProgress_; }
  void OnSendProgress(ProgressHandler v) override { sendProgress_ = std::move(v); }
  SenderHandler OnSender() const override;
  void OnSender(SenderHandler v) override;
  EndPoint RemotePoint() const override { return remote_; }
  void RemotePoint(EndPoint v) override { remote_ = v; }

  bool HasSend() override { return false; }
  Share::RlpInputStatus Input(const Net::Array<uint8_t>& buffer, int32_t index, int32_t count) override;
  void Update() override;
  // Records the frame and hands it to OnSender at once.
  void Send(Net::Array<uint8_t> buffer) override;
  int32_t Receive(System::SegmentGuard& message) override;
  void Dispose() override;

  // ---- test controls ----
  void InputStatus(Share::RlpInputStatus status);
  // A message that Receive will deliver (copied into a pooled segment).
  void Deliver(std::span<const uint8_t> message);
  std::vector<Net::Array<uint8_t>> Inputs() const;
  std::vector<Net::Array<uint8_t>> Sent() const;
  int32_t Updates() const;
  int32_t Disposals() const;

 private:
  mutable std::mutex lock_;
  uint16_t mtu_ = 1300;
  int32_t rto_ = 1000, mtps_ = 1048576;
  Share::FlowControlMode flow_ = Share::FlowControlMode::Normal;
  ProgressHandler revd_, sendProgress_;
  SenderHandler sender_;
  EndPoint remote_;
  Share::RlpInputStatus status_ = Share::RlpInputStatus::Accepted;
  std::deque<Net::Array<uint8_t>> deliver_;
  std::vector<Net::Array<uint8_t>> inputs_, sent_;
  int32_t updates_ = 0, disposals_ = 0;
};

}  // namespace Net::Testing
