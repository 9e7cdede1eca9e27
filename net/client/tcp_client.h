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

  std::atomic<int32_t> heartInterval_{600000};
  std::atomic<uint8_t> heartLimit_{2};

  mutable std::mutex outLock_;
  OrderedOutputBuffer out_;

  int32_t stack_ = 0, stackIndex_ = 0, stackCount_ = 0;
  std::vector<uint8_t> stackStream_;
};

}  // namespace Net::Client
