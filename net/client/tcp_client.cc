#include "net/client/tcp_client.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>
#include <utility>

#include "net/client/client_messages.h"
#include "net/net_settings.h"
#include "platform/text/format.h"
#include "platform/text/to_text.h"
#include "runtime/buffers/segment.h"
#include "runtime/buffers/segment_guard.h"
#include "platform/threading/thread_pool.h"
#include "runtime/threading/thread_manager.h"
#include "runtime/util/crc_helper.h"
#include "serialize/net_cmd.h"

namespace Net::Client {

namespace T = TcpMessages;
using Share::NetCmd;
using System::Segment;
using System::SegmentGuard;

namespace {
constexpr int32_t kHead = 5;  // 4 length bytes and the checksum
}  // namespace

TcpClient::TcpClient(bool useStageThread, ClientServices services) : ClientBase(useStageThread, std::move(services)) {}

TcpClient::~TcpClient() {
  if (IsOpenClient()) Close(true, 1000);
}

std::shared_ptr<ISocket> TcpClient::OpenStream(const std::string& host, int32_t port, int32_t localPort) {
  if (port < 1 || port > 65535) throw ArgumentOutOfRangeError("port", "The port must be 1 to 65535.");
  if (localPort != -1 && (localPort < 0 || localPort > 65535))
    throw ArgumentOutOfRangeError("localPort", "The local port must be 0 to 65535, or -1.");
  const EndPoint remote = EndPoint::Resolve(host, static_cast<uint16_t>(port));
  std::shared_ptr<ISocket> socket = Sockets().Create(SocketKind::Tcp);
  if (auto e = socket->SetNoDelay(true)) throw SocketError(e.message());
  if (localPort != -1) {
    if (auto e = socket->Bind(EndPoint::Any(static_cast<uint16_t>(localPort)))) throw SocketError(e.message());
  }
  if (auto e = socket->Connect(remote)) throw SocketError(e.message());
  if (auto e = socket->SetNonBlocking(true)) throw SocketError(e.message());
  // A new stream starts clean: nothing of the old one is continued on it.
  {
    std::lock_guard<std::mutex> g(outLock_);
    out_.Clear();
  }
  ResetStack();
  auto hello = SegmentGuard::Take(16);
  hello->Write(static_cast<uint32_t>(PreUserId()));
  Net::Array<uint8_t> bytes = hello->ToArray();
  {
    std::lock_guard<std::mutex> g(outLock_);
    out_.Append(std::span<const uint8_t>(bytes.data(), static_cast<size_t>(bytes.Length())),
                static_cast<size_t>(NetSettings::TcpOutputBound.Get()));
    IoResult r = out_.WriteTo(*socket);
    if (!r.Ok()) throw SocketError(r.error.message());
  }
  SetClient(socket);
  return socket;
}

Net::Task<bool> TcpClient::ConnectResult(const std::string& host, int32_t port, int32_t localPort,
                                         std::function<void(bool)> callback) {
  Net::Task<bool> task;
  std::weak_ptr<TcpClient> weak = std::static_pointer_cast<TcpClient>(shared_from_this());
  GetExecutor().Post([weak, host, port, localPort, callback = std::move(callback), task]() mutable {
    auto self = weak.lock();
    if (!self) {
      task.SetResult(false);
      return;
    }
    try {
      self->OpenStream(host, port, localPort);
    } catch (...) {
      NDebug::LogError(std::string(T::ConnectError) + ExceptionText(std::current_exception()));
      self->SetConnected(false);
      self->CloseSocket();
      if (callback) callback(false);
      task.SetResult(false);
      return;
    }
    self->IdentifyWait(weak, std::move(callback), task, self->Clock().NowMs());
  });
  return task;
}

// One round of the identify wait: one tick, posted again until the user id
// arrives, 8000 ms pass or the client closes.
void TcpClient::IdentifyWait(std::weak_ptr<TcpClient> weak, std::function<void(bool)> result, Net::Task<bool> task,
                             uint32_t start) {
  try {
    if (UID() == 0) {
      if (TickDifference(Clock().NowMs(), start) >= 8000) throw GeneralError(T::UidTimeout);
      if (!IsOpenClient()) throw GeneralError(ClientMessages::ClosedByClient);
      NetworkTick();
      if (UID() == 0) {
        const uint32_t before = Clock().NowMs();
        GetExecutor().Post([weak, result = std::move(result), task, start, before]() mutable {
          auto self = weak.lock();
          if (!self) {
            task.SetResult(false);
            return;
          }
          // Nothing came and the clock has not moved: wait a millisecond.
          if (self->Clock().NowMs() == before && self->UID() == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
          self->IdentifyWait(weak, std::move(result), task, start);
        });
        return;
      }
    }
    StartupThread();
    if (result) result(true);
    task.SetResult(true);
  } catch (...) {
    NDebug::LogError(std::string(T::ConnectError) + ExceptionText(std::current_exception()));
    SetConnected(false);
    CloseSocket();
    if (result) result(false);
    task.SetResult(false);
  }
}

Net::Array<uint8_t> TcpClient::PackData(Segment& segment) { return ClientBase::PackData(segment); }

void TcpClient::SendByteData(const Net::Array<uint8_t>& frame) {
  if (frame.IsNull() || frame.Length() == 0) return;
  CountSend(frame.Length());
  {
    std::lock_guard<std::mutex> g(outLock_);
    if (!out_.Append(std::span<const uint8_t>(frame.data(), static_cast<size_t>(frame.Length())),
                     static_cast<size_t>(NetSettings::TcpOutputBound.Get()))) {
      NDebug::LogError(T::WindowFull);
      return;
    }
  }
  Flush(&frame);
}

void TcpClient::Flush(const Net::Array<uint8_t>* frame) {
  auto socket = Client();
  if (!socket) return;
  IoResult r;
  {
    std::lock_guard<std::mutex> g(outLock_);
    if (out_.Pending() == 0) return;
    r = out_.WriteTo(*socket);
  }
  if (!r.Ok() && frame != nullptr && !OnSendErrorHandle().IsEmpty()) OnSendErrorHandle().Invoke(*frame);
}

void TcpClient::SendDirect() {
  Flush(nullptr);
  ClientBase::SendDirect();
}

size_t TcpClient::PendingOutput() const {
  std::lock_guard<std::mutex> g(outLock_);
  return out_.Pending();
}

void TcpClient::ResetStack() {
  stack_ = 0;
  stackIndex_ = 0;
  stackCount_ = 0;
  stackStream_.clear();
}

void TcpClient::Hold(const uint8_t* bytes, int32_t count, int32_t bodyLength) {
  stackStream_.assign(bytes, bytes + count);
  stackIndex_ = count;
  stackCount_ = bodyLength;
  ++stack_;
}

namespace {
int32_t BodyLength(const uint8_t* head) {
  return static_cast<int32_t>(uint32_t{head[0]} | uint32_t{head[1]} << 8 | uint32_t{head[2]} << 16 |
                              uint32_t{head[3]} << 24);
}
}  // namespace

void TcpClient::Append(const uint8_t* bytes, int32_t count) {
  stackStream_.resize(static_cast<size_t>(stackIndex_));
  stackStream_.insert(stackStream_.end(), bytes, bytes + count);
  stackIndex_ += count;
}

void TcpClient::ResolveBuffer(Segment& segment, bool) {
  const Net::Array<uint8_t>& buffer = segment.Buffer();
  int32_t pos = segment.Position();
  const int32_t end = segment.Offset() + segment.Count();
  if (stack_ > 0) {
    // The held bytes take this chunk only up to the pending frame's end, so
    // they never hold more than one frame; the rest is walked afterwards.
    const uint8_t* p = buffer.data() + pos;
    const int32_t n = std::max(0, end - pos);
    int32_t used = 0;
    if (stackIndex_ < kHead) {
      used = std::min(n, kHead - stackIndex_);
      Append(p, used);
    }
    if (stackIndex_ >= kHead) {
      const uint8_t* head = stackStream_.data();
      const int32_t length = BodyLength(head);
      // A head that fails its checks is refused by the walk of the held bytes.
      if (CRCHelper::CRC8(head, 0, 4) == head[4] && length >= 0 && length <= PackageSize()) {
        const int32_t more = std::min(n - used, kHead + length - stackIndex_);
        Append(p + used, more);
        used += more;
      }
    }
    pos += used;
    ++stack_;
    if (stackIndex_ < stackCount_) {
      InvokeRevdRTProgress(stackIndex_, stackCount_);
      return;
    }
    SegmentGuard joined = SegmentGuard::Take(stackIndex_);
    std::memcpy(joined->Buffer().data(), stackStream_.data(), static_cast<size_t>(stackIndex_));
    if (!Walk(joined->Buffer(), 0, stackIndex_)) return;
  }
  if (Walk(buffer, pos, end)) ResetStack();
}

bool TcpClient::Walk(const Net::Array<uint8_t>& buffer, int32_t pos, int32_t end) {
  while (pos < end) {
    const uint8_t* p = buffer.data() + pos;
    const int32_t left = end - pos;
    if (left < kHead) {
      Hold(p, left, 0);
      return false;
    }
    if (CRCHelper::CRC8(p, 0, 4) != p[4]) {
      ResetStack();
      NDebug::LogError(Format(T::CrcFailed, UID()));
      return false;
    }
    const int32_t length = BodyLength(p);
    if (length < 0 || length > PackageSize()) {
      ResetStack();
      NDebug::LogError(Format(T::TooLarge, UID(), length));
      return false;
    }
    if (left - kHead < length) {
      Hold(p, left, length);
      return false;
    }
    stack_ = stackIndex_ = stackCount_ = 0;
    auto window = System::UnpooledSegment(buffer, pos, kHead + length);
    window->Position(pos);
    ClientBase::ResolveBuffer(*window, true);
    pos += kHead + length;
  }
  return true;
}

bool TcpClient::HeartHandler() {
  try {
    const int32_t h = IncrementHeart();
    if (h > HeartLimit()) {
      if (Connected())
        Send(NetCmd::SendHeartbeat, Net::Array<uint8_t>(0));
      else
        Reconnection();
    }
    if (h <= HeartLimit()) return true;
  } catch (...) {
    // The heartbeat goes on.
  }
  return IsOpenClient() && CurrReconnect() < ReconnectCount();
}

void TcpClient::Close(bool await, int32_t millisecondsTimeout) {
  auto queue = RpcModels();
  ClientBase::Close(await, millisecondsTimeout);
  RestoreRpcModels(std::move(queue));
  {
    std::lock_guard<std::mutex> g(outLock_);
    out_.Clear();
  }
  ResetStack();
  std::vector<uint8_t>().swap(stackStream_);
}

bool TcpClient::NetworkProcessing(bool sleep) {
  if (!sleep) return ClientBase::NetworkProcessing(false);
  auto socket = Client();
  if (!socket || !Connected() || PendingOutput() > 0) return ClientBase::NetworkProcessing(true);
  if (RpcModels()->Count() == 0 && Operations().Count() == 0) socket->Readable(1);
  return ClientBase::NetworkProcessing(false);
}

void TcpClient::OnReconnectConnected(bool isConnect) {
  auto queue = RpcModels();
  ClientBase::OnReconnectConnected(isConnect);
  if (isConnect && IsOpenClient()) RestoreRpcModels(std::move(queue));
}

void TcpClient::LogClosed(bool) { NDebug::Log(T::Closed); }

}  // namespace Net::Client

// ---------------------------------------------------------------- load test

namespace Net::Client {

std::string TcpClientTest::ToString() const { return Format("uid:{0} conv:{1}", UID(), Connected()); }

Net::Task<bool> TcpClientTest::ConnectResult(const std::string& host, int32_t port, int32_t localPort,
                                             std::function<void(bool)>) {
  Net::Task<bool> task;
  OpenStream(host, port, localPort);
  SetConnected(true);
  task.SetResult(Connected());
  return task;
}

void TcpClientTest::SendByteData(const Net::Array<uint8_t>& frame) {
  if (frame.IsNull()) return;
  sendNum_.fetch_add(1, std::memory_order_relaxed);
  sendSize_.fetch_add(frame.Length(), std::memory_order_relaxed);
  TcpClient::SendByteData(frame);
}

void TcpClientTest::ResolveBuffer(System::Segment& segment, bool isTcp) {
  revdNum_.fetch_add(1, std::memory_order_relaxed);
  revdSize_.fetch_add(segment.Offset() + segment.Count() - segment.Position(), std::memory_order_relaxed);
  TcpClient::ResolveBuffer(segment, isTcp);
}

void TcpClientTest::RPCDataHandle(RPCModel& model, System::Segment& segment) {
  resolveNum_.fetch_add(1, std::memory_order_relaxed);
  TcpClient::RPCDataHandle(model, segment);
}

bool TcpClientTest::NetworkFlowHandler() {
  const bool more = TcpClient::NetworkFlowHandler();
  for (auto* counter : {&revdSize_, &sendSize_, &sendNum_, &revdNum_, &resolveNum_})
    counter->store(0, std::memory_order_relaxed);
  return more;
}

namespace {

// Waits up to `ms` in 30 ms steps; true when cancelled meanwhile.
bool WaitCancelled(const CancellationSource& cts, int32_t ms) {
  for (int32_t waited = 0; waited < ms; waited += 30) {
    if (cts.IsCancellationRequested()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min(30, ms - waited)));
  }
  return cts.IsCancellationRequested();
}

}  // namespace

CancellationSource TcpClient::Testing(const std::string& ip, int32_t port, int32_t clientLen, int32_t dataLen,
                                      int32_t millisecondsTimeout, TestingInit onInit, TestingFps fpsAct,
                                      std::shared_ptr<Adapter::IAdapter> adapter, Executor* executor) {
  CancellationSource cts;
  Executor& run = executor != nullptr ? *executor : static_cast<Executor&>(ThreadPool::Instance());
  run.Post([=]() mutable {
    try {
      std::vector<std::shared_ptr<TcpClientTest>> clients;
      clients.reserve(static_cast<size_t>(std::max(0, clientLen)));
      try {
        for (int32_t i = 0; i < clientLen; ++i) {
          auto client = std::make_shared<TcpClientTest>();
          clients.push_back(client);
          if (onInit) onInit(client);
          if (adapter) client->AddAdapter(adapter);
          client->Connect(ip, port);
        }
      } catch (...) {
        // A failed connect ends the run here.
        NDebug::LogError(ExceptionText(std::current_exception()));
        for (auto& client : clients) client->Close(false, 1000);
        return;
      }
      const Net::Array<uint8_t> payload(std::max(0, dataLen));
      std::vector<Net::Thread> threads;
      threads.emplace_back("TcpClientTesting", [&, cts](StopToken stop) {
        while (!stop.StopRequested() && !WaitCancelled(cts, 1000)) {
          try {
            if (fpsAct) fpsAct(clients);
            for (auto& client : clients) client->NetworkFlowHandler();
          } catch (...) {
            NDebug::LogError(ExceptionText(std::current_exception()));
          }
        }
      });
      for (size_t from = 0; from < clients.size(); from += 1000) {
        const size_t to = std::min(clients.size(), from + 1000);
        threads.emplace_back("TcpClientBlock", [&, cts, from, to](StopToken stop) {
          TimerTick pacer;
          const TickClock& ticks = RealTickClock();
          while (!stop.StopRequested() && !cts.IsCancellationRequested()) {
            const bool due = pacer.CheckTimeout(ticks.NowMs(), static_cast<uint32_t>(millisecondsTimeout), true);
            for (size_t i = from; i < to; ++i) {
              auto& client = clients[i];
              try {
                if (!client->Client() || !client->Connected()) continue;
                if (due) client->SendRT(NetCmd::Local, payload);
                client->NetworkTick();
              } catch (...) {
                NDebug::LogError(ExceptionText(std::current_exception()));
              }
            }
          }
        });
      }
      while (!WaitCancelled(cts, 30)) {
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      threads.clear();  // stop and join before the clients go
      for (auto& client : clients) client->Close(false, 1000);
    } catch (...) {
      NDebug::LogError(ExceptionText(std::current_exception()));
    }
  });
  return cts;
}

}  // namespace Net::Client
