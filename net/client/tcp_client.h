#pragma once
// TcpClient: the client over one TCP stream. The connect sends the raw
// hello (the previous user id as one compact integer) before any frame and
// ticks until the identify reply sets the user id. Frames are written
// through an ordered output buffer (bound: NetSettings::TcpOutputBound), so
// a frame is never cut on the stream: what the socket does not take stays
// queued and each network tick writes it first. The receive path joins the
// stream back into frames (4 length bytes, a checksum byte, the body).
//
// Unlike the base client the heartbeat only probes (loss is found by the
// receive), Close keeps the send queue for a later connect, and frames
// without entries are written too.
//
// Threads: as ClientBase. The output buffer has its own lock; the
// reassembly state is touched only by the thread running ReceiveHandler.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "net/client/cancellation_source.h"
#include "net/client/client_base.h"
#include "platform/net/ordered_output_buffer.h"

namespace Net::Client {

namespace TcpMessages {
inline constexpr const char* UidTimeout = "uid赋值失败!连接超时处理";
inline constexpr const char* ConnectError = "连接错误:";
inline constexpr const char* WindowFull = "发送窗口已满,等待对方接收中!";
inline constexpr const char* CrcFailed = "[{0}]CRC校验失败!";
inline constexpr const char* TooLarge =
    "[{0}]数据被拦截修改或数据量太大: size:{1}，如果想传输大数据，请设置PackageSize属性";
inline constexpr const char* Closed = "客户端已关闭！";
}  // namespace TcpMessages

class TcpClientTest;

class TcpClient : public ClientBase {
 public:
  TcpClient() : TcpClient(false) {}
  explicit TcpClient(bool useStageThread, ClientServices services = {});
  ~TcpClient() override;

  int32_t HeartInterval() const override { return heartInterval_.load(); }
  void HeartInterval(int32_t v) override { heartInterval_.store(v); }
  uint8_t HeartLimit() const override { return heartLimit_.load(); }
  void HeartLimit(uint8_t v) override { heartLimit_.store(v); }

  Net::Task<bool> ConnectResult(const std::string& host, int32_t port, int32_t localPort,
                                std::function<void(bool)> callback) override;
  Net::Array<uint8_t> PackData(System::Segment& segment) override;
  void SendByteData(const Net::Array<uint8_t>& frame) override;
  void SendDirect() override;
  void ResolveBuffer(System::Segment& segment, bool isTcp) override;
  bool HeartHandler() override;
  void Close(bool await = true, int32_t millisecondsTimeout = 1000) override;
  // Keeps the send queue across a reconnection too.
  void OnReconnectConnected(bool isConnect) override;
  // The network thread's pass: instead of the loop's fixed 1 ms sleep it
  // waits up to 1 ms for the socket to turn readable, and not at all while
  // messages wait to be sent, so a reply is handled when it arrives.
  bool NetworkProcessing(bool sleep) override;
  using ClientBase::NetworkProcessing;

  // The load test: `clientLen` TcpClientTests connect to ip:port (onInit
  // and the adapter first; a connect exception is logged and ends the run,
  // closing the clients made so far). A
  // traffic thread calls fpsAct and each client's NetworkFlowHandler every
  // 1000 ms; one thread per block of 1000 clients sends SendRT(3, payload
  // of dataLen zero bytes) to each connected client when its pacer says a
  // frame is due (millisecondsTimeout apart) and ticks it. After the
  // cancellation every client is closed. The routine runs as one work item
  // of `executor` (null: the thread pool), which it holds until then.
  using TestingInit = std::function<void(const std::shared_ptr<TcpClientTest>&)>;
  using TestingFps = std::function<void(const std::vector<std::shared_ptr<TcpClientTest>>&)>;
  static CancellationSource Testing(const std::string& ip, int32_t port, int32_t clientLen, int32_t dataLen,
                                    int32_t millisecondsTimeout, TestingInit onInit = {}, TestingFps fpsAct = {},
                                    std::shared_ptr<Adapter::IAdapter> adapter = nullptr,
                                    Executor* executor = nullptr);

  // Bytes written to the output buffer and not yet taken by the socket.
  size_t PendingOutput() const;
  // The reassembly state: pieces of the pending frame, bytes held, its
  // body length (0 while even its head is incomplete).
  int32_t stack() const noexcept { return stack_; }
  int32_t stackIndex() const noexcept { return stackIndex_; }
  int32_t stackCount() const noexcept { return stackCount_; }

 protected:
  void LogClosed(bool wasOpen) override;
  // Opens and connects the socket and sends the hello.
  std::shared_ptr<ISocket> OpenStream(const std::string& host, int32_t port, int32_t localPort);
  void ResetStack();
  // Writes the output buffer to the socket; a socket fault raises
  // OnSendErrorHandle with `frame` when given.
  void Flush(const Net::Array<uint8_t>* frame);

 private:
  void IdentifyWait(std::weak_ptr<TcpClient> weak, std::function<void(bool)> result, Net::Task<bool> task,
                    uint32_t start);
  void Hold(const uint8_t* bytes, int32_t count, int32_t bodyLength);
  void Append(const uint8_t* bytes, int32_t count);
  // Resolves the whole frames in buffer[pos, end) and holds a last partial
  // one; true when every byte was resolved, false when some are held or a
  // failed check dropped the rest.
  bool Walk(const Net::Array<uint8_t>& buffer, int32_t pos, int32_t end);

  std::atomic<int32_t> heartInterval_{600000};
  std::atomic<uint8_t> heartLimit_{2};

  mutable std::mutex outLock_;
  OrderedOutputBuffer out_;

  int32_t stack_ = 0, stackIndex_ = 0, stackCount_ = 0;
  std::vector<uint8_t> stackStream_;
};

// A TcpClient for load tests: the connect is synchronous (socket, hello,
// Connected) and waits for no identify reply; no network thread is started,
// since the test ticks the client; every frame is counted. The counters
// are read and reset by the traffic thread while a block thread writes
// them: relaxed atomics.
class TcpClientTest : public TcpClient {
 public:
  explicit TcpClientTest(ClientServices services = {}) : TcpClient(false, std::move(services)) {}

  int32_t revdSize() const noexcept { return revdSize_.load(std::memory_order_relaxed); }
  int32_t sendSize() const noexcept { return sendSize_.load(std::memory_order_relaxed); }
  int32_t sendNum() const noexcept { return sendNum_.load(std::memory_order_relaxed); }
  int32_t revdNum() const noexcept { return revdNum_.load(std::memory_order_relaxed); }
  int32_t resolveNum() const noexcept { return resolveNum_.load(std::memory_order_relaxed); }
  // "uid:{0} conv:{1}": the user id and Connected.
  std::string ToString() const;

  Net::Task<bool> ConnectResult(const std::string& host, int32_t port, int32_t localPort,
                                std::function<void(bool)> callback) override;
  void StartupThread() override {}
  void SendByteData(const Net::Array<uint8_t>& frame) override;
  void ResolveBuffer(System::Segment& segment, bool isTcp) override;
  void RPCDataHandle(RPCModel& model, System::Segment& segment) override;
  // The base's second, then the counters start again.
  bool NetworkFlowHandler() override;

 private:
  std::atomic<int32_t> revdSize_{0}, sendSize_{0}, sendNum_{0}, revdNum_{0}, resolveNum_{0};
};

}  // namespace Net::Client
