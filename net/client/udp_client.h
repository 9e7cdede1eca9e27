#pragma once
// UdpClient: the datagram transport of ClientBase. One UDP socket connected
// to the server and one reliable-UDP kernel (RlpKernel) that carries the
// client's frames. RlpClient is the same transport under the name `Rlp`.
//
// Routes: every packed frame (the identify request included) goes to the
// kernel (ClientBase::SendByteData). Every segment the kernel emits goes
// straight to the socket as one datagram holding one sealed frame with a
// single raw command-15 entry, without the connected check and without
// entering the kernel again. One datagram is one frame.
//
// Reconnection: the kernel is reset whenever ConnectResult makes a new
// socket, so both ends start numbering from 0 (a server keeps a fresh kernel
// per new end point). A client therefore reconnects from a new local port;
// with a fixed localPort the session resumes only after the server has
// dropped the stale player by heartbeat.
//
// The kernel's callbacks run on the network thread with its lock held: the
// output writes one datagram, the progress reports are queued to the
// engine thread as OnRevdRTProgress / OnSendRTProgress.
//
// UdpClientTest and Testing form the load-test client.

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "net/client/cancellation_source.h"
#include "net/client/client_base.h"
#include "net/rlp/rlp_kernel.h"

namespace Net::Client {

class UdpClientTest;

class UdpClient : public ClientBase {
 public:
  UdpClient() : UdpClient(false) {}
  explicit UdpClient(bool useStageThread) : UdpClient(useStageThread, ClientServices{}) {}
  UdpClient(bool useStageThread, ClientServices services);
  ~UdpClient() override;

  // The kernel's settings. MTU outside 1 to RlpKernel::MaxMTU:
  // ArgumentOutOfRangeError.
  int32_t MTU() const override;
  void MTU(int32_t value) override;
  int32_t RTO() const override;
  void RTO(int32_t value) override;
  int32_t MTPS() const override;
  void MTPS(int32_t value) override;
  Share::FlowControlMode FlowControl() const override;
  void FlowControl(Share::FlowControlMode value) override;

  // Asks the server for the address of user `uid` (command 28, the id as 4
  // little-endian bytes); the answer raises OnP2PCallback.
  void GetP2P(int32_t uid);

  // A new socket starts a fresh kernel.
  Net::Task<bool> ConnectResult(const std::string& host, int32_t port, int32_t localPort,
                                std::function<void(bool)> callback) override;

  // The load test: `clientLen` UdpClientTest clients against ip:port, each
  // given an operation of command 3 with `dataLen` zero bytes every
  // `millisecondsTimeout` ms, until the returned source is cancelled; then
  // every client is closed. Runs as one work item of the executor of
  // `services` (the thread pool by default) and two kinds of threads of
  // its own, joined before it ends.
  static CancellationSource Testing(std::string ip, int32_t port, int32_t clientLen, int32_t dataLen,
                                    int32_t millisecondsTimeout,
                                    std::function<void(const std::shared_ptr<UdpClientTest>&)> onInit = {},
                                    std::function<void(const std::vector<std::shared_ptr<UdpClientTest>>&)> fpsAct = {},
                                    std::shared_ptr<Adapter::IAdapter> adapter = nullptr, ClientServices services = {});

 protected:
  std::shared_ptr<Share::IRlp> Kernel() const;
  // One kernel segment as one datagram.
  void SendKernelSegment(const Net::Array<uint8_t>& segment);
  void ResetKernel(const std::string& host, int32_t port);
};

class RlpClient : public UdpClient {
 public:
  RlpClient() : UdpClient(false) {}
  explicit RlpClient(ClientServices services) : UdpClient(false, std::move(services)) {}
};

class UdpClientTest : public UdpClient {
 public:
  UdpClientTest() : UdpClient(false) {}
  explicit UdpClientTest(ClientServices services) : UdpClient(false, std::move(services)) {}

  // Bytes received in the current second, bytes and frames sent, receives,
  // entries dispatched.
  int32_t revdSize() const noexcept { return revdSize_.load(); }
  int64_t sendSize() const noexcept { return sendSize_.load(); }
  int32_t sendNum() const noexcept { return sendNum_.load(); }
  int32_t revdNum() const noexcept { return revdNum_.load(); }
  int32_t resolveNum() const noexcept { return resolveNum_.load(); }
  // "uid:{0} conv:{1}" with UID and Connected.
  std::string ToString() const;
  // One NetworkTick when connected.
  void Update();

  // A connected non-blocking socket, the command 21 sent at once, no
  // identify: Connected at return.
  Net::Task<bool> ConnectResult(const std::string& host, int32_t port, int32_t localPort,
                                std::function<void(bool)> callback) override;
  // The test runs the ticks.
  void StartupThread() override {}
  // Counts and writes the frame as one datagram, without the kernel.
  void SendByteData(const Net::Array<uint8_t>& frame) override;
  void ResolveBuffer(System::Segment& segment, bool isTcp) override;
  void RPCDataHandle(RPCModel& model, System::Segment& segment) override;
  bool NetworkFlowHandler() override;

 private:
  std::atomic<int32_t> revdSize_{0}, sendNum_{0}, revdNum_{0}, resolveNum_{0};
  std::atomic<int64_t> sendSize_{0};
};

}  // namespace Net::Client
