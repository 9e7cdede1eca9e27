#include "net/client/udp_client.h"

#include <chrono>
#include <thread>

#include "net/protocol/frame_codec.h"
#include "platform/core/errors.h"
#include "platform/text/format.h"
#include "platform/threading/thread.h"
#include "platform/threading/thread_pool.h"
#include "runtime/buffers/segment_guard.h"
#include "runtime/logging/n_debug.h"
#include "serialize/net_cmd.h"

namespace Net::Client {

using Share::NetCmd;
using System::SegmentGuard;

UdpClient::UdpClient(bool useStageThread, ClientServices services) : ClientBase(useStageThread, std::move(services)) {
  auto kernel = std::make_shared<Share::RlpKernel>(Clock());
  kernel->MaxMessageLength(PackageSize());
  // The kernel is the client's; its callbacks only run inside the client's
  // own calls into it, and the destructor clears them.
  kernel->OnSender([this](Net::Array<uint8_t> segment) { SendKernelSegment(segment); });
  kernel->OnRevdProgress(
      [this](Share::RTProgress p) { InvokeInMainThread([this, p] { OnRevdRTProgress().Invoke(p); }); });
  kernel->OnSendProgress(
      [this](Share::RTProgress p) { InvokeInMainThread([this, p] { OnSendRTProgress().Invoke(p); }); });
  Rlp(std::move(kernel));
}

UdpClient::~UdpClient() {
  if (IsOpenClient()) {
    try {
      Close(true, 1000);
    } catch (...) {
      // A destructor must not throw.
    }
  }
  if (auto kernel = Rlp()) {
    kernel->OnSender({});
    kernel->OnRevdProgress({});
    kernel->OnSendProgress({});
  }
}

std::shared_ptr<Share::IRlp> UdpClient::Kernel() const {
  auto kernel = Rlp();
  if (!kernel) throw InvalidOperationError("The UDP client has no kernel.");
  return kernel;
}

int32_t UdpClient::MTU() const { return Kernel()->MTU(); }
void UdpClient::MTU(int32_t value) {
  if (value < 1 || value > Share::RlpKernel::MaxMTU)
    throw ArgumentOutOfRangeError("MTU", Format("The MTU must be 1 to {0}.", Share::RlpKernel::MaxMTU));
  Kernel()->MTU(static_cast<uint16_t>(value));
}
int32_t UdpClient::RTO() const { return Kernel()->RTO(); }
void UdpClient::RTO(int32_t value) { Kernel()->RTO(value); }
int32_t UdpClient::MTPS() const { return Kernel()->MTPS(); }
void UdpClient::MTPS(int32_t value) { Kernel()->MTPS(value); }
Share::FlowControlMode UdpClient::FlowControl() const { return Kernel()->FlowControl(); }
void UdpClient::FlowControl(Share::FlowControlMode value) { Kernel()->FlowControl(value); }

void UdpClient::GetP2P(int32_t uid) {
  const auto u = static_cast<uint32_t>(uid);
  Net::Array<uint8_t> payload(4);
  for (int k = 0; k < 4; ++k) payload[k] = static_cast<uint8_t>(u >> (8 * k));
  SendRT(NetCmd::P2P, std::move(payload));
}

void UdpClient::SendKernelSegment(const Net::Array<uint8_t>& segment) {
  auto socket = Client();
  if (!socket || segment.IsNull()) return;
  auto adapter = PackageAdapter();
  SegmentGuard frame = SegmentGuard::Take(segment.Length() + 64);
  Share::FrameCodec::Begin(*frame, adapter->HeadCount());
  Share::FrameCodec::WriteEntry(*frame, false, NetCmd::ReliableTransport,
                                std::span<const uint8_t>(segment.data(), static_cast<size_t>(segment.Length())));
  const Net::Array<uint8_t> bytes = Share::FrameCodec::Seal(*frame, *adapter);
  CountSend(bytes.Length());
  socket->Send(std::span<const uint8_t>(bytes.data(), static_cast<size_t>(bytes.Length())));
}

void UdpClient::ResetKernel(const std::string& host, int32_t port) {
  auto kernel = Rlp();
  if (!kernel) return;
  kernel->Dispose();
  if (auto* k = dynamic_cast<Share::RlpKernel*>(kernel.get())) k->MaxMessageLength(PackageSize());
  try {
    if (port >= 1 && port <= 65535) kernel->RemotePoint(EndPoint::Resolve(host, static_cast<uint16_t>(port)));
  } catch (...) {
    // ClientBase::ConnectResult reports the unresolved host.
  }
}

Net::Task<bool> UdpClient::ConnectResult(const std::string& host, int32_t port, int32_t localPort,
                                         std::function<void(bool)> callback) {
  ResetKernel(host, port);
  return ClientBase::ConnectResult(host, port, localPort, std::move(callback));
}

// ---------------------------------------------------------------- load test

std::string UdpClientTest::ToString() const { return Format("uid:{0} conv:{1}", UID(), Connected()); }

void UdpClientTest::Update() {
  if (Connected()) NetworkTick();
}

Net::Task<bool> UdpClientTest::ConnectResult(const std::string& host, int32_t port, int32_t,
                                             std::function<void(bool)> callback) {
  Net::Task<bool> task;
  try {
    if (port < 1 || port > 65535) throw ArgumentOutOfRangeError("port", "The port must be 1 to 65535.");
    ResetKernel(host, port);
    std::shared_ptr<ISocket> socket = Sockets().Create(SocketKind::Udp);
    if (auto e = socket->Connect(EndPoint::Resolve(host, static_cast<uint16_t>(port)))) throw SocketError(e.message());
    if (auto e = socket->SetNonBlocking(true)) throw SocketError(e.message());
    SetClient(socket);
    RpcModels()->Enqueue(RPCModel(NetCmd::Connect, Net::Array<uint8_t>(0)));
    SendDirect();
    SetConnected(true);
    if (callback) callback(true);
    task.SetResult(true);
  } catch (...) {
    NDebug::LogError("连接错误:" + ExceptionText(std::current_exception()));
    if (callback) callback(false);
    task.SetResult(false);
  }
  return task;
}

void UdpClientTest::SendByteData(const Net::Array<uint8_t>& frame) {
  if (frame.IsNull() || frame.Length() <= this->frame()) return;
  auto socket = Client();
  if (!socket) return;
  sendNum_.fetch_add(1);
  sendSize_.fetch_add(frame.Length());
  CountSend(frame.Length());
  socket->Send(std::span<const uint8_t>(frame.data(), static_cast<size_t>(frame.Length())));
}

void UdpClientTest::ResolveBuffer(System::Segment& segment, bool isTcp) {
  revdNum_.fetch_add(1);
  revdSize_.fetch_add(segment.Count());
  UdpClient::ResolveBuffer(segment, isTcp);
}

void UdpClientTest::RPCDataHandle(RPCModel& model, System::Segment& segment) {
  resolveNum_.fetch_add(1);
  UdpClient::RPCDataHandle(model, segment);
}

bool UdpClientTest::NetworkFlowHandler() {
  revdSize_.store(0);
  return UdpClient::NetworkFlowHandler();
}

CancellationSource UdpClient::Testing(std::string ip, int32_t port, int32_t clientLen, int32_t dataLen,
                                      int32_t millisecondsTimeout,
                                      std::function<void(const std::shared_ptr<UdpClientTest>&)> onInit,
                                      std::function<void(const std::vector<std::shared_ptr<UdpClientTest>>&)> fpsAct,
                                      std::shared_ptr<Adapter::IAdapter> adapter, ClientServices services) {
  CancellationSource cts;
  Executor& executor = services.executor ? *services.executor : ThreadPool::Instance();
  executor.Post([=]() {
    const TickClock& clock = services.clock ? *services.clock : RealTickClock();
    std::vector<std::shared_ptr<UdpClientTest>> clients;
    try {
      for (int32_t i = 0; i < clientLen; ++i) {
        auto client = std::make_shared<UdpClientTest>(services);
        if (onInit) onInit(client);
        if (adapter) client->AddAdapter(adapter);
        client->Connect(ip, port);
        clients.push_back(std::move(client));
      }
    } catch (...) {
      NDebug::LogError(ExceptionText(std::current_exception()));
    }
    Net::Array<uint8_t> payload(dataLen < 0 ? 0 : dataLen);
    std::vector<Net::Thread> threads;
    threads.emplace_back("UdpTestFlow", [=, &clock, &clients] {
      uint32_t last = clock.NowMs();
      while (!cts.IsCancellationRequested()) {
        if (TickDifference(clock.NowMs(), last) >= 1000) {
          last = clock.NowMs();
          try {
            if (fpsAct) fpsAct(clients);
            for (auto& c : clients) c->NetworkFlowHandler();
          } catch (...) {
            NDebug::LogError(ExceptionText(std::current_exception()));
          }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });
    for (size_t begin = 0; begin < clients.size(); begin += 1000) {
      const size_t end = std::min(clients.size(), begin + 1000);
      threads.emplace_back("UdpTestBlock", [=, &clock, &clients] {
        uint32_t last = clock.NowMs();
        bool first = true;
        while (!cts.IsCancellationRequested()) {
          const bool due = first || TickDifference(clock.NowMs(), last) >= millisecondsTimeout;
          if (due) {
            last = clock.NowMs();
            first = false;
          }
          for (size_t i = begin; i < end; ++i) {
            try {
              if (due) clients[i]->AddOperation(Share::Operation(NetCmd::Local, payload));
              if (clients[i]->Connected()) clients[i]->NetworkTick();
            } catch (...) {
              NDebug::LogError(ExceptionText(std::current_exception()));
            }
          }
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
      });
    }
    while (!cts.IsCancellationRequested()) std::this_thread::sleep_for(std::chrono::milliseconds(30));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    for (auto& t : threads) t.Join();
    for (auto& c : clients) c->Close(false, 1000);
  });
  return cts;
}

}  // namespace Net::Client
