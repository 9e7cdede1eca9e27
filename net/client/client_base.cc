#include "net/client/client_base.h"

#include <chrono>
#include <cstring>
#include <thread>
#include <utility>

#include "net/client/client_messages.h"
#include "net/protocol/frame_codec.h"
#include "net/protocol/package_adapters.h"
#include "platform/net/icmp.h"
#include "platform/reflection/registry.h"
#include "platform/text/format.h"
#include "platform/text/to_text.h"
#include "platform/text/utf.h"
#include "runtime/buffers/buffer_pool.h"
#include "runtime/buffers/segment.h"
#include "runtime/buffers/segment_guard.h"
#include "runtime/config/config.h"
#include "runtime/config/script_helper.h"
#include "runtime/threading/thread_manager.h"
#include "runtime/util/assembly_helper.h"
#include "runtime/util/crc_helper.h"
#include "runtime/util/util_settings.h"
#include "serialize/net_cmd.h"
#include "serialize/net_convert.h"
#include "serialize/net_convert_fast2.h"

namespace Net::Client {

namespace M = ClientMessages;
using Share::NetCmd;
using Share::ProtocolLimits;
using System::BufferPool;
using System::Segment;
using System::SegmentGuard;

namespace {

std::mutex& InstanceLock() {
  static std::mutex* m = new std::mutex();
  return *m;
}
std::weak_ptr<ClientBase>& InstanceSlot() {
  static std::weak_ptr<ClientBase>* w = new std::weak_ptr<ClientBase>();
  return *w;
}

std::string Text(const std::exception_ptr& e) { return ExceptionText(e); }

// A refused switch payload: ends the walk of its frame.
[[noreturn]] void Refuse(std::string_view why) { throw FormatError(std::string(why)); }

// A reader over exactly the entry's payload window: a read past its end
// fails, whatever follows in the frame.
std::shared_ptr<Segment> WindowReader(const Share::RPCModel& model) {
  if (model.buffer.IsNull() || model.index < 0 || model.count < 0 ||
      int64_t{model.index} + model.count > model.buffer.Length())
    Refuse("payload window outside the frame");
  return Segment::Create(Net::Array<uint8_t>::FromSpan(std::span<const uint8_t>(model.buffer.data() + model.index,
                                                                                static_cast<size_t>(model.count))),
                         false);
}

bool Remaining(const Segment& s) { return s.Position() < s.Offset() + s.Count(); }

}  // namespace

// ---------------------------------------------------------------- set-up

ClientBase::ClientBase(bool useStageThread, ClientServices services)
    : clock_(services.clock ? *services.clock : RealTickClock()),
      executor_(services.executor ? *services.executor : ThreadPool::Instance()),
      sockets_(services.sockets ? std::move(services.sockets) : SocketFactory::Posix()),
      loopEvent_(clock_, &executor_),
      useStageThread_(useStageThread),
      packageAdapter_(std::make_shared<Adapter::DataAdapter>()),
      hooks_(std::make_shared<const Hooks>()),
      rpcModels_(std::make_shared<QueueSafe<RPCModel>>()),
      password_(UtilSettings::ScramblerPassword.Get()) {}

ClientBase::~ClientBase() {
  if (IsOpenClient()) {
    try {
      Close(true, 1000);
    } catch (...) {
      // A destructor must not throw.
    }
  }
  // Threads still known stop now; one running this destructor ends by itself.
  std::map<std::string, Net::Thread> threads;
  {
    std::lock_guard<std::mutex> g(threadsLock_);
    threads.swap(threads_);
  }
  for (auto& [name, t] : threads) t.RequestStop();
}

std::shared_ptr<ClientBase> ClientBase::Instance() {
  std::lock_guard<std::mutex> g(InstanceLock());
  return InstanceSlot().lock();
}

std::shared_ptr<ISocket> ClientBase::Client() const {
  std::lock_guard<std::mutex> g(stateLock_);
  return client_;
}
std::string ClientBase::host() const {
  std::lock_guard<std::mutex> g(stateLock_);
  return host_;
}
int32_t ClientBase::port() const {
  std::lock_guard<std::mutex> g(stateLock_);
  return port_;
}
int32_t ClientBase::localPort() const {
  std::lock_guard<std::mutex> g(stateLock_);
  return localPort_;
}
std::optional<std::string> ClientBase::Identify() const {
  std::lock_guard<std::mutex> g(stateLock_);
  return identify_;
}
std::shared_ptr<Share::IRlp> ClientBase::Rlp() const {
  std::lock_guard<std::mutex> g(stateLock_);
  return rlp_;
}
void ClientBase::Rlp(std::shared_ptr<Share::IRlp> value) {
  std::lock_guard<std::mutex> g(stateLock_);
  rlp_ = std::move(value);
}
std::shared_ptr<Adapter::ISerializeAdapter> ClientBase::SerializeAdapter() const {
  std::lock_guard<std::mutex> g(stateLock_);
  return serializeAdapter_;
}
std::shared_ptr<Adapter::IPackageAdapter> ClientBase::PackageAdapter() const {
  std::lock_guard<std::mutex> g(stateLock_);
  return packageAdapter_;
}
std::shared_ptr<QueueSafe<Share::RPCModel>> ClientBase::RpcModels() const {
  std::lock_guard<std::mutex> g(stateLock_);
  return rpcModels_;
}
void ClientBase::ResetRpcModels() {
  auto fresh = std::make_shared<QueueSafe<RPCModel>>();
  std::shared_ptr<QueueSafe<RPCModel>> old;  // dropped after the lock
  std::lock_guard<std::mutex> g(stateLock_);
  old = std::exchange(rpcModels_, std::move(fresh));
}
void ClientBase::SetClient(std::shared_ptr<ISocket> socket) {
  std::shared_ptr<ISocket> old;
  {
    std::lock_guard<std::mutex> g(stateLock_);
    old = std::exchange(client_, std::move(socket));
  }
  if (old) old->Close();
}
void ClientBase::CloseSocket() { SetClient(nullptr); }
void ClientBase::SetHost(std::string host, int32_t port, int32_t localPort) {
  std::lock_guard<std::mutex> g(stateLock_);
  host_ = std::move(host);
  port_ = port;
  localPort_ = localPort;
}

Share::Dataflow ClientBase::Traffic() const {
  Share::Dataflow d;
  d.sendNumber = sendNumber_.load();
  d.sendCount = sendAmount_.load();
  d.receiveNumber = receiveNumber_.load();
  d.receiveCount = receiveAmount_.load();
  d.resolveNumber = resolveNumber_.load();
  d.FPS = fps_.load();
  d.outflowTotal = outflowTotal_.load();
  d.inflowTotal = inflowTotal_.load();
  return d;
}
void ClientBase::CountSend(int32_t bytes) noexcept {
  sendNumber_.fetch_add(1, std::memory_order_relaxed);
  sendAmount_.fetch_add(bytes, std::memory_order_relaxed);
}
void ClientBase::CountReceive(int32_t bytes) noexcept {
  receiveNumber_.fetch_add(1, std::memory_order_relaxed);
  receiveAmount_.fetch_add(bytes, std::memory_order_relaxed);
}

// ---------------------------------------------------------------- hooks

std::shared_ptr<const ClientBase::Hooks> ClientBase::GetHooks() const {
  std::lock_guard<std::mutex> g(stateLock_);
  return hooks_;
}
template <typename F>
void ClientBase::ChangeHooks(F&& change) {
  std::shared_ptr<const Hooks> old;
  std::lock_guard<std::mutex> g(stateLock_);
  auto next = std::make_shared<Hooks>(*hooks_);
  change(*next);
  old = std::exchange(hooks_, std::move(next));
}

#define BRENNICK_CLIENT_HOOK(Name, Type, field)                           \
  ClientBase::Type ClientBase::Name() const { return GetHooks()->field; } \
  void ClientBase::Name(Type hook) {                                      \
    ChangeHooks([&](Hooks& h) { h.field = std::move(hook); });            \
  }
BRENNICK_CLIENT_HOOK(OnSerializeRPC, SerializeRpcHook, serializeRpc)
BRENNICK_CLIENT_HOOK(OnDeserializeRPC, DeserializeRpcHook, deserializeRpc)
BRENNICK_CLIENT_HOOK(OnSerializeOPT, SerializeOptHook, serializeOpt)
BRENNICK_CLIENT_HOOK(OnDeserializeOPT, DeserializeOptHook, deserializeOpt)
BRENNICK_CLIENT_HOOK(OnAddRpcHandle, AddRpcHook, addRpc)
BRENNICK_CLIENT_HOOK(OnRPCExecute, RpcExecuteHook, rpcExecute)
BRENNICK_CLIENT_HOOK(OnRemoveRpc, RemoveRpcHook, removeRpc)
BRENNICK_CLIENT_HOOK(OnRpcTaskRegister, RpcTaskRegisterHook, rpcTaskRegister)
#undef BRENNICK_CLIENT_HOOK

void ClientBase::InstallRpcHooks(bool add, bool execute, bool remove) {
  ChangeHooks([&](Hooks& h) {
    if (add && !h.addRpc) h.addRpc = AddRpcHook(this, &ClientBase::AddRpcInternal);
    if (execute && !h.rpcExecute) h.rpcExecute = RpcExecuteHook(this, &ClientBase::PushRpcData);
    if (remove && !h.removeRpc) h.removeRpc = RemoveRpcHook(this, &ClientBase::RemoveRpcInternal);
  });
}

Net::Array<uint8_t> ClientBase::OnSerializeRpcInternal(const RPCModel& model) {
  return Serialize::NetConvert::Serialize(model, nullptr, false);
}
Share::FuncData ClientBase::OnDeserializeRpcInternal(const Net::Array<uint8_t>& buffer, int32_t index, int32_t count) {
  return Serialize::NetConvert::Deserialize(buffer, index, count, false);
}
Net::Array<uint8_t> ClientBase::OnSerializeOptInternal(const Share::OperationList& list) {
  // A failed encode leaves Count 0: an empty payload, which the send path skips.
  Net::System::SegmentGuard segment(Serialize::NetConvertFast2::SerializeObject(list));
  return segment->ToArray(false, false);
}
Share::OperationList ClientBase::OnDeserializeOptInternal(const Net::Array<uint8_t>& buffer, int32_t index,
                                                         int32_t count) {
  return Serialize::NetConvertFast2::DeserializeObject<Share::OperationList>(
      Net::System::UnpooledSegment(buffer, index, count), true);
}

// ---------------------------------------------------------------- connecting

Net::Task<bool> ClientBase::Connect() { return Connect(host(), port(), -1, nullptr); }
Net::Task<bool> ClientBase::Connect(std::function<void(bool)> result) {
  return Connect(host(), port(), -1, std::move(result));
}
Net::Task<bool> ClientBase::Connect(std::string host, int32_t port) {
  return Connect(std::move(host), port, -1, nullptr);
}
Net::Task<bool> ClientBase::Connect(std::string host, int32_t port, std::function<void(bool)> result) {
  return Connect(std::move(host), port, -1, std::move(result));
}

Net::Task<bool> ClientBase::Connect(std::string host, int32_t port, int32_t localPort,
                                    std::function<void(bool)> result) {
  if (!result) result = [](bool) {};
  if (GetNetworkState() == NetworkState::Connection) {
    NDebug::Log(M::Connecting);
    Net::Task<bool> refused;
    refused.SetResult(false);
    return refused;
  }
  if (IsOpenClient()) {
    Close(true, 1000);
    NDebug::Log(M::Connecting);
  }
  openClient_.store(true);
  SetState(NetworkState::Connection);
  {
    std::lock_guard<std::mutex> g(InstanceLock());
    if (InstanceSlot().expired()) InstanceSlot() = weak_from_this();
  }
  ChangeHooks([this](Hooks& h) {
    if (!h.serializeRpc) h.serializeRpc = SerializeRpcHook(this, &ClientBase::OnSerializeRpcInternal);
    if (!h.deserializeRpc) h.deserializeRpc = DeserializeRpcHook(this, &ClientBase::OnDeserializeRpcInternal);
    if (!h.serializeOpt) h.serializeOpt = SerializeOptHook(this, &ClientBase::OnSerializeOptInternal);
    if (!h.deserializeOpt) h.deserializeOpt = DeserializeOptHook(this, &ClientBase::OnDeserializeOptInternal);
  });
  InstallRpcDefaults();
  if (auto socket = Client()) {
    Net::Task<bool> done;
    if (!Connected()) {
      CloseSocket();
      SetState(NetworkState::ConnectLost);
      QueueEvent(onConnectLostHandle_);
      NDebug::LogError(M::ServerConnectionLost);
      AbortedThread();
      result(false);
      done.SetResult(false);
    } else {
      result(true);
      done.SetResult(true);
    }
    return done;
  }
  SetHost(host, port, localPort);
  {
    // Read here, on the caller's thread: from the network thread the base
    // path waits for an engine frame.
    std::filesystem::path folder = Config::BasePath() + "/download/";
    std::lock_guard<std::recursive_mutex> g(filesLock_);
    downloadFolder_ = std::move(folder);
  }
  std::weak_ptr<ClientBase> weak = weak_from_this();
  return ConnectResult(host, port, localPort, [weak, result](bool ok) {
    if (auto self = weak.lock()) self->OnConnected(ok, result);
  });
}

Net::Task<bool> ClientBase::ConnectResult(const std::string& host, int32_t port, int32_t localPort,
                                          std::function<void(bool)> callback) {
  try {
    if (port < 1 || port > 65535) throw ArgumentOutOfRangeError("port", "The port must be 1 to 65535.");
    if (localPort != -1 && (localPort < 0 || localPort > 65535))
      throw ArgumentOutOfRangeError("localPort", "The local port must be 0 to 65535, or -1.");
    const EndPoint remote = EndPoint::Resolve(host, static_cast<uint16_t>(port));
    std::shared_ptr<ISocket> socket = Sockets().Create(SocketKind::Udp);
    if (localPort != -1) {
      if (auto e = socket->Bind(EndPoint::Any(static_cast<uint16_t>(localPort)))) throw SocketError(e.message());
    }
    SetClient(socket);
    return CheckIdentity(
        [socket, remote] {
          if (auto e = socket->Connect(remote)) throw SocketError(e.message());
        },
        std::move(callback));
  } catch (...) {
    NDebug::LogError(std::string(M::ConnectFailedReason) + Text(std::current_exception()));
    if (callback) callback(false);
    Net::Task<bool> failed;
    failed.SetResult(false);
    return failed;
  }
}

Net::Task<bool> ClientBase::CheckIdentity(std::function<void()> begin, std::function<void(bool)> result) {
  Net::Task<bool> task;
  std::weak_ptr<ClientBase> weak = weak_from_this();
  executor_.Post([weak, begin = std::move(begin), result = std::move(result), task]() mutable {
    auto self = weak.lock();
    if (!self) {
      task.SetResult(false);
      return;
    }
    try {
      if (begin) begin();
    } catch (...) {
      NDebug::LogError(std::string(M::ConnectFailedReason) + Text(std::current_exception()));
      self->SetConnected(false);
      self->CloseSocket();
      if (result) result(false);
      task.SetResult(false);
      return;
    }
    const uint32_t now = self->clock_.NowMs();
    self->IdentifyRound(weak, std::move(result), task, now, now, true, now);
  });
  return task;
}

// One round of the identify wait: a request when one is due, one tick; the
// next round is posted again until the user id arrives, the 8000 ms limit
// passes or the client closes. A round waits 1 ms on the clock first.
void ClientBase::IdentifyRound(std::weak_ptr<ClientBase> weak, std::function<void(bool)> result, Net::Task<bool> task,
                               uint32_t start, uint32_t lastRequest, bool first, uint32_t lastRound) {
  try {
    if (UID() == 0) {
      uint32_t now = clock_.NowMs();
      if (!first && now == lastRound) {
        // The clock has not moved since the last round: wait a millisecond.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        now = clock_.NowMs();
      }
      if (TickDifference(now, start) >= 8000) throw GeneralError(M::UidFailed);
      if (!IsOpenClient()) throw GeneralError(M::ClosedByClient);
      if (first || TickDifference(now, lastRequest) >= 1000) {
        auto payload = SegmentGuard::Take(16);
        payload->Write(static_cast<uint32_t>(PreUserId()));
        RpcModels()->Enqueue(RPCModel(NetCmd::Identify, payload->ToArray()));
        lastRequest = now;
      }
      NetworkTick();
      if (UID() == 0) {
        executor_.Post([weak, result = std::move(result), task, start, lastRequest, now]() mutable {
          if (auto self = weak.lock())
            self->IdentifyRound(weak, std::move(result), task, start, lastRequest, false, now);
          else
            task.SetResult(false);
        });
        return;
      }
    }
    SetConnected(true);
    StartupThread();
    if (result) result(true);
    task.SetResult(true);
  } catch (...) {
    NDebug::LogError(std::string(M::ConnectFailedReason) + Text(std::current_exception()));
    SetConnected(false);
    CloseSocket();
    if (result) result(false);
    task.SetResult(false);
  }
}

void ClientBase::OnConnected(bool isConnect, const std::function<void(bool)>& result) {
  if (isConnect) {
    SetState(NetworkState::Connected);
    InvokeInMainThread([this, result] {
      onConnectedHandle_.Invoke();
      if (result) result(true);
    });
    NDebug::Log(M::Connected);
  } else {
    SetState(NetworkState::ConnectFailed);
    QueueEvent(onConnectFailedHandle_);
    InvokeInMainThread([result] {
      if (result) result(false);
    });
    NDebug::LogError(M::ServerNotStarted);
    if (!useStageThread_) NetworkUpdate();
  }
}

void ClientBase::StartupThread() {
  AbortedThread();
  SetConnected(true);
  std::weak_ptr<ClientBase> weak = weak_from_this();
  if (IsMultiThread()) {
    StartThread("NetworkProcessing", [weak](StopToken token) {
      while (!token.StopRequested()) {
        auto self = weak.lock();
        if (!self || !self->NetworkProcessing(true)) return;
      }
    });
  } else {
    singleThreadEvent_.store(ThreadManager::Invoke(std::string("SingleNetworkProcessing"), [weak] {
      auto self = weak.lock();
      return self != nullptr && self->SingleNetworkProcessing();
    }));
  }
  networkTickId_.store(loopEvent_.AddEvent(std::string("NetworkTick"), int32_t{0}, [this] { return NetworkTick(); }));
  networkFlowHandlerId_.store(
      loopEvent_.AddEvent(std::string("NetworkFlowHandler"), 1.0f, [this] { return NetworkFlowHandler(); }));
  heartHandlerId_.store(
      loopEvent_.AddEvent(std::string("HeartHandler"), HeartInterval(), [this] { return HeartHandler(); }));
}

void ClientBase::StartThread(const std::string& name, std::function<void(StopToken)> start) {
  Net::Thread finished;  // joined after the lock
  std::lock_guard<std::mutex> g(threadsLock_);
  auto it = threads_.find(name);
  if (it != threads_.end()) {
    // A known thread is restarted only once it has been told to stop.
    if (!it->second.StopRequested()) return;
    if (it->second.IsCurrent()) return;
    finished = std::move(it->second);
    threads_.erase(it);
  }
  threads_.emplace(name, Net::Thread(name, std::move(start)));
}

void ClientBase::AbortedThread() {
  std::vector<Net::Thread> stopped;
  {
    std::lock_guard<std::mutex> g(threadsLock_);
    for (auto it = threads_.begin(); it != threads_.end();) {
      it->second.RequestStop();
      if (it->second.IsCurrent()) {
        ++it;  // the calling thread ends after its pass; joined at the next start or destruction
      } else {
        stopped.push_back(std::move(it->second));
        it = threads_.erase(it);
      }
    }
  }
  for (auto& t : stopped) t.Join();
  // Waits out a pass on the timer thread: the caller may release what it touches.
  if (int32_t id = singleThreadEvent_.exchange(0)) ThreadManager::Event()->RemoveEventAndWait(id);
  loopEvent_.Clear();
}

// ---------------------------------------------------------------- network loop

void ClientBase::NetworkProcessing() {
  while (NetworkProcessing(true)) {
  }
}

bool ClientBase::NetworkProcessing(bool sleep) {
  try {
    loopEvent_.UpdateEventFixed(1, sleep);
  } catch (...) {
    NetworkException(std::current_exception());
  }
  return Connected() || IsOpenClient() || CurrReconnect() < ReconnectCount();
}

bool ClientBase::SingleNetworkProcessing() { return NetworkProcessing(false); }

bool ClientBase::NetworkTick() {
  std::lock_guard<std::recursive_mutex> g(tickLock_);
  try {
    ReceiveHandler();
    SyncVarHandler();
    SendDirect();
    OnNetworkTick();
    if (!useStageThread_) NetworkUpdate();
    fps_.fetch_add(1, std::memory_order_relaxed);
  } catch (...) {
    NetworkException(std::current_exception());
  }
  return Connected();
}

void ClientBase::ReceiveHandler() {
  if (auto socket = Client(); socket && socket->Readable(0)) {
    SegmentGuard segment = SegmentGuard::Take();
    const Net::Array<uint8_t>& buffer = segment->Buffer();
    IoResult r = socket->Receive(std::span<uint8_t>(buffer.data(), static_cast<size_t>(buffer.Length())));
    if (!r.wouldBlock) {
      if (!r.Ok() || r.count == 0) {
        if (Connected() && IsOpenClient()) {
          SetState(NetworkState::ConnectLost);
          SetConnected(false);
          if (int32_t id = heartHandlerId_.load()) loopEvent_.ResetTimeInterval(id, ReconnectInterval());
          QueueEvent(onConnectLostHandle_);
        }
      } else {
        heart_.store(0);
        CountReceive(static_cast<int32_t>(r.count));
        segment->Offset(0);
        segment->Count(static_cast<int32_t>(r.count));
        segment->Position(0);
        ResolveBuffer(*segment, false);
      }
    }
  }
  if (auto rlp = Rlp()) rlp->Update();
}

void ClientBase::NetworkException(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const SocketError&) {
    SetState(NetworkState::ConnectLost);
    SetConnected(false);
    QueueEvent(onConnectLostHandle_);
    ResetRpcModels();
    NDebug::LogError(std::string(M::ConnectionLost) + Text(error));
  } catch (const ObjectDisposedError&) {
    Close(true, 1000);
    NDebug::LogError(std::string(M::Disposed) + Text(error));
  } catch (...) {
    if (Connected()) NDebug::LogError(std::string(M::SendReceiveError) + Text(error));
  }
}

bool ClientBase::HeartHandler() {
  try {
    const int32_t h = heart_.fetch_add(1) + 1;
    if (h <= HeartLimit()) return true;
    if (!Connected()) {
      Reconnection();
      return true;
    }
    if (h < HeartLimit() + 5) {
      Send(NetCmd::SendHeartbeat, Net::Array<uint8_t>(0));
    } else {
      SetState(NetworkState::ConnectLost);
      QueueEvent(onConnectLostHandle_);
      ResetRpcModels();
      SetConnected(false);
      NDebug::LogError(M::HeartLost);
    }
  } catch (...) {
    // The heartbeat goes on.
  }
  return IsOpenClient() && CurrReconnect() < ReconnectCount();
}

void ClientBase::Reconnection() {
  const NetworkState s = GetNetworkState();
  if (s == NetworkState::TryToConnect || s == NetworkState::ConnectClosed || s == NetworkState::Connection ||
      s == NetworkState::Reconnect)
    return;
  CloseSocket();
  if (CurrReconnect() >= ReconnectCount()) {
    SetState(NetworkState::ConnectFailed);
    QueueEvent(onConnectFailedHandle_);
    Close(true, 1000);
    NDebug::LogError(M::NoTriesLeft);
    return;
  }
  const int32_t n = currReconnect_.fetch_add(1) + 1;
  uid_.store(0);
  SetState(NetworkState::TryToConnect);
  if (int32_t id = heartHandlerId_.load()) loopEvent_.ResetTimeInterval(id, ReconnectInterval());
  QueueEvent(onTryToConnectHandle_);
  NDebug::Log(Format(M::TryReconnect, n));
  std::weak_ptr<ClientBase> weak = weak_from_this();
  ConnectResult(host(), port(), localPort(), [weak](bool ok) {
    if (auto self = weak.lock()) self->OnReconnectConnected(ok);
  });
}

void ClientBase::OnReconnectConnected(bool isConnect) {
  if (!IsOpenClient()) return;
  if (isConnect) {
    currReconnect_.store(0);
    heart_.store(0);
    SetState(NetworkState::Reconnect);
    ResetRpcModels();
    if (int32_t id = heartHandlerId_.load()) loopEvent_.ResetTimeInterval(id, HeartInterval());
    QueueEvent(onReconnectHandle_);
    NDebug::Log(M::Reconnected);
  } else if (CurrReconnect() < ReconnectCount()) {
    SetState(NetworkState::TryToConnectFailed);
    QueueEvent(tryToConnectFailedHandle_);
  } else {
    SetState(NetworkState::ConnectFailed);
    QueueEvent(onConnectFailedHandle_);
    Close(true, 1000);
    NDebug::LogError(M::ReconnectFailed);
  }
}

void ClientBase::CloseWait(int32_t ms) {
  if (ms <= 0) return;
  const uint32_t deadline = DeadlineAfter(clock_.NowMs(), static_cast<uint32_t>(ms));
  while (!DeadlineReached(clock_.NowMs(), deadline)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void ClientBase::Close(bool await, int32_t millisecondsTimeout) {
  const bool wasOpen = IsOpenClient();
  if (wasOpen && Connected() && GetNetworkState() == NetworkState::Connected) {
    Send(NetCmd::Disconnect, Net::Array<uint8_t>(0));
    SendDirect();
  }
  QueueEvent(onCloseConnectHandle_);
  openClient_.store(false);
  SetState(NetworkState::ConnectClosed);
  SetConnected(false);
  if (await) CloseWait(millisecondsTimeout);
  AbortedThread();
  CloseSocket();
  CloseFileTransfers();
  ResetRpcModels();
  uid_.store(0);
  currReconnect_.store(0);
  {
    std::lock_guard<std::mutex> g(InstanceLock());
    auto current = InstanceSlot().lock();
    if (current.get() == this) InstanceSlot().reset();
  }
  if (auto rlp = Rlp()) rlp->Dispose();
  LogClosed(wasOpen);
}

void ClientBase::LogClosed(bool wasOpen) {
  if (wasOpen) NDebug::Log(M::Closed);
}

void ClientBase::RestoreRpcModels(std::shared_ptr<QueueSafe<RPCModel>> queue) {
  if (!queue) return;
  std::lock_guard<std::mutex> g(stateLock_);
  rpcModels_ = std::move(queue);
}

void ClientBase::Ping() {
  const uint32_t now = clock_.NowMs();
  Net::Array<uint8_t> stamp(4);
  for (int i = 0; i < 4; ++i) stamp[i] = static_cast<uint8_t>(now >> (8 * i));
  Send(NetCmd::Ping, std::move(stamp));
}

void ClientBase::Ping(std::function<void(uint32_t)> callback) {
  if (callback) onPingCallback_.Add(std::move(callback));
  Ping();
}

bool ClientBase::PingServer(const std::string& ip) {
  EndPoint target;
  if (!EndPoint::TryParse(ip, 0, target)) return false;
  const uint8_t payload[] = {'T', 'e', 's', 't'};
  return IcmpEcho::Send(target, payload, 1000, true);
}

// ---------------------------------------------------------------- LAN discovery

namespace {

struct Discovery {
  std::shared_ptr<ISocket> socket;
  EndPoint to;
  std::atomic<bool> done{false};
  std::mutex lock;  // the socket's one user at a time
  uint32_t start = 0;
};

}  // namespace

Net::Task<bool> ClientBase::Broadcast(BroadcastResult result) { return Broadcast(port(), std::move(result)); }

void ClientBase::BroadcastSend(ISocket& socket, const EndPoint& endPoint) {
  uint8_t request[8] = {3, 0, 0, 0, 0, 'J', NetCmd::Broadcast, 0};
  request[4] = CRCHelper::CRC8(request, 0, 4);
  socket.SendTo(std::span<const uint8_t>(request, sizeof request), endPoint);
}

std::string ClientBase::DecodeDiscoveryReply(std::span<const uint8_t> bytes) {
  std::u16string text;
  text.reserve(bytes.size() / 2 + 1);
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) text.push_back(static_cast<char16_t>(bytes[i] | bytes[i + 1] << 8));
  if (bytes.size() % 2) text.push_back(u'\uFFFD');
  return Utf16ToUtf8(text);
}

Net::Task<bool> ClientBase::Broadcast(int32_t port, BroadcastResult result) {
  Net::Task<bool> task;
  auto d = std::make_shared<Discovery>();
  try {
    if (port < 1 || port > 65535) throw ArgumentOutOfRangeError("port", "The port must be 1 to 65535.");
    d->to = BroadcastEndPoint(static_cast<uint16_t>(port));
    d->socket = Sockets().Create(SocketKind::Udp);
    if (auto e = d->socket->SetBroadcast(true)) throw SocketError(e.message());
    if (auto e = d->socket->Bind(EndPoint::Any(0))) throw SocketError(e.message());
  } catch (...) {
    const std::string why = ExceptionText(std::current_exception());
    InvokeInMainThread([result, why] {
      if (result) result(false, why);
    });
    task.SetResult(false);
    return task;
  }
  d->start = clock_.NowMs();
  std::weak_ptr<ClientBase> weak = weak_from_this();
  // The sender: one request now and every 1000 ms until done.
  auto sender = std::make_shared<std::function<void(bool, uint32_t, uint32_t)>>();
  // Each posted round holds the function; the function holds only a weak
  // reference to itself, so the last round dropped frees it.
  *sender = [weak, d, next = std::weak_ptr(sender)](bool first, uint32_t lastSend, uint32_t lastRound) {
    auto self = weak.lock();
    if (!self || d->done.load()) return;
    uint32_t now = self->clock_.NowMs();
    if (!first && now == lastRound) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    now = self->clock_.NowMs();
    if (first || TickDifference(now, lastSend) >= 1000) {
      std::lock_guard<std::mutex> g(d->lock);
      if (!d->done.load()) self->BroadcastSend(*d->socket, d->to);
      lastSend = now;
    }
    if (auto f = next.lock()) self->executor_.Post([f, lastSend, now] { (*f)(false, lastSend, now); });
  };
  // The receiver: one reply, or the 5000 ms limit.
  auto receiver = std::make_shared<std::function<void(bool, uint32_t)>>();
  *receiver = [weak, d, next = std::weak_ptr(receiver), result, task](bool first, uint32_t lastRound) mutable {
    auto self = weak.lock();
    auto finish = [&](bool ok, std::string text) {
      d->done.store(true);
      {
        std::lock_guard<std::mutex> g(d->lock);
        d->socket->Close();
      }
      if (self)
        self->InvokeInMainThread([result, ok, text] {
          if (result) result(ok, text);
        });
      task.SetResult(ok);
    };
    if (!self) {
      finish(false, M::ClosedByClient);
      return;
    }
    uint32_t now = self->clock_.NowMs();
    if (!first && now == lastRound) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    now = self->clock_.NowMs();
    {
      std::unique_lock<std::mutex> g(d->lock);
      if (d->socket->Readable(0)) {
        uint8_t buffer[1024];
        EndPoint from;
        IoResult r = d->socket->ReceiveFrom(std::span<uint8_t>(buffer, sizeof buffer), from);
        g.unlock();
        if (!r.Ok()) {
          finish(false, r.error.message());
          return;
        }
        if (!r.wouldBlock) {
          finish(true, DecodeDiscoveryReply(std::span<const uint8_t>(buffer, r.count)));
          return;
        }
      }
    }
    if (TickDifference(now, d->start) >= 5000) {
      finish(false, "discovery timed out");
      return;
    }
    if (auto f = next.lock()) self->executor_.Post([f, now] { (*f)(false, now); });
  };
  executor_.Post([sender, start = d->start] { (*sender)(true, start, start); });
  executor_.Post([receiver, start = d->start] { (*receiver)(true, start); });
  return task;
}

void ClientBase::Disconnect(bool reuseSocket) {
  SetState(NetworkState::Disconnect);
  Send(NetCmd::Disconnect, Net::Array<uint8_t>(0));
  SendDirect();
  SetConnected(false);
  if (auto socket = Client(); socket && !reuseSocket) socket->Shutdown(ShutdownHow::Both);
  QueueEvent(onDisconnectHandle_);
}

// ---------------------------------------------------------------- engine-thread work

void ClientBase::InvokeInMainThread(Action action) { workerQueue_.Enqueue(std::move(action)); }

void ClientBase::QueueEvent(VoidEvent& e) {
  workerQueue_.Enqueue([&e] { e.Invoke(); });
}

void ClientBase::NetworkUpdate() {
  for (int32_t n = workerQueue_.Count(); n > 0; --n) {
    Action action;
    if (!workerQueue_.TryDequeue(action)) continue;
    try {
      if (action) action();
    } catch (...) {
      NDebug::LogError(Text(std::current_exception()));
    }
  }
  for (int32_t n = rpcWorkQueue_.Count(); n > 0; --n) {
    std::shared_ptr<IRPCData> data;
    if (!rpcWorkQueue_.TryDequeue(data) || !data) continue;
    const std::string method = data->MethodName();
    try {
      if (LogRpc()) {
        std::string file, line = "0";
        SequencePoint point;
        if (ScriptHelper::Cache().TryGetValue(data->TargetTypeName() + "." + method, point)) {
          file = point.FilePath.value_or("");
          line = ToText(point.StartLine);
        }
        NDebug::Log(Format("RPC:{0} () (at {1}:{2}) \n", data->MethodText(), file, line));
      }
      OnInvokeRpc(*data);
    } catch (...) {
      Share::RpcHelper::LogInvokeError(method, std::current_exception());
    }
  }
}

bool ClientBase::NetworkFlowHandler() {
  const int32_t sendAmount = sendAmount_.exchange(0), receiveAmount = receiveAmount_.exchange(0);
  Share::Dataflow d;
  d.sendNumber = sendNumber_.exchange(0);
  d.sendCount = sendAmount;
  d.receiveNumber = receiveNumber_.exchange(0);
  d.receiveCount = receiveAmount;
  d.resolveNumber = resolveNumber_.exchange(0);
  d.FPS = fps_.exchange(0);
  d.outflowTotal = outflowTotal_.fetch_add(sendAmount) + sendAmount;
  d.inflowTotal = inflowTotal_.fetch_add(receiveAmount) + receiveAmount;
  if (!onNetworkDataTraffic_.IsEmpty()) {
    try {
      onNetworkDataTraffic_.Invoke(d);
    } catch (...) {
      NDebug::LogError(Text(std::current_exception()));
    }
  }
  return Connected();
}

// Calls op(event, handler) for the ten listener methods and their events.
template <typename Op>
void ClientBase::EachNetworkHandle(const std::shared_ptr<Adapter::INetworkHandle>& h, Op&& op) {
  using H = Adapter::INetworkHandle;
  op(onConnectedHandle_, VoidEvent::Handler(h, &H::OnConnected));
  op(onConnectFailedHandle_, VoidEvent::Handler(h, &H::OnConnectFailed));
  op(onConnectLostHandle_, VoidEvent::Handler(h, &H::OnConnectLost));
  op(onDisconnectHandle_, VoidEvent::Handler(h, &H::OnDisconnect));
  op(onTryToConnectHandle_, VoidEvent::Handler(h, &H::OnTryToConnect));
  op(onReconnectHandle_, VoidEvent::Handler(h, &H::OnReconnect));
  op(onCloseConnectHandle_, VoidEvent::Handler(h, &H::OnCloseConnect));
  op(onWhenQueuing_, Net::Event<void(int32_t, int32_t)>::Handler(h, &H::OnWhenQueuing));
  op(onQueueCancellation_, VoidEvent::Handler(h, &H::OnQueueCancellation));
  op(onServerFull_, VoidEvent::Handler(h, &H::OnServerFull));
}

void ClientBase::BindNetworkHandle(const std::shared_ptr<Adapter::INetworkHandle>& h) {
  EachNetworkHandle(h, [](auto& event, auto handler) { event.Add(std::move(handler)); });
}

void ClientBase::RemoveNetworkHandle(const std::shared_ptr<Adapter::INetworkHandle>& h) {
  EachNetworkHandle(h, [](auto& event, const auto& handler) { event.Remove(handler); });
}

void ClientBase::AddStateHandler(NetworkState listen, Action action) {
  VoidEvent* e = nullptr;
  switch (listen) {
    case NetworkState::Connected:
      e = &onConnectedHandle_;
      break;
    case NetworkState::ConnectFailed:
      e = &onConnectFailedHandle_;
      break;
    case NetworkState::TryToConnect:
      e = &onTryToConnectHandle_;
      break;
    case NetworkState::Disconnect:
      e = &onDisconnectHandle_;
      break;
    case NetworkState::ConnectLost:
      e = &onConnectLostHandle_;
      break;
    case NetworkState::ConnectClosed:
      e = &onCloseConnectHandle_;
      break;
    case NetworkState::Reconnect:
      e = &onReconnectHandle_;
      break;
    case NetworkState::OnQueueCancellation:
      e = &onQueueCancellation_;
      break;
    default:
      return;
  }
  e->Add(std::move(action));
}

void ClientBase::SetHeartTime(uint8_t timeoutLimit, int32_t interval) {
  HeartLimit(timeoutLimit);
  HeartInterval(interval);
  if (int32_t id = heartHandlerId_.load()) loopEvent_.ResetTimeInterval(id, static_cast<uint64_t>(interval));
}

bool ClientBase::CheckSend() { return RpcModels()->Count() < LimitQueueCount(); }
bool ClientBase::CheckSendRT() { return CheckSend(); }

// ---------------------------------------------------------------- adapters

void ClientBase::AddAdapter(const std::shared_ptr<Adapter::IAdapter>& adapter) {
  using namespace Adapter;
  if (std::dynamic_pointer_cast<ISerializeAdapter>(adapter)) return AddAdapter(AdapterType::Serialize, adapter);
  if (std::dynamic_pointer_cast<IRPCAdapter>(adapter)) return AddAdapter(AdapterType::RPC, adapter);
  if (std::dynamic_pointer_cast<INetworkEvtAdapter>(adapter)) return AddAdapter(AdapterType::NetworkEvt, adapter);
  if (std::dynamic_pointer_cast<IPackageAdapter>(adapter)) return AddAdapter(AdapterType::Package, adapter);
  throw ArgumentError(M::UnknownAdapter);
}

namespace {
template <typename T>
std::shared_ptr<T> CastAdapter(const std::shared_ptr<Adapter::IAdapter>& adapter) {
  auto typed = std::dynamic_pointer_cast<T>(adapter);
  if (!typed) throw InvalidCastError("Specified cast is not valid.");
  return typed;
}
}  // namespace

void ClientBase::AddAdapter(Adapter::AdapterType type, const std::shared_ptr<Adapter::IAdapter>& adapter) {
  using namespace Adapter;
  if (!adapter) throw ArgumentNullError("adapter");
  switch (type) {
    case AdapterType::Serialize: {
      auto s = CastAdapter<ISerializeAdapter>(adapter);
      std::shared_ptr<const Hooks> old;
      std::lock_guard<std::mutex> g(stateLock_);
      auto next = std::make_shared<Hooks>(*hooks_);
      next->serializeRpc = SerializeRpcHook(s, &ISerializeAdapter::OnSerializeRpc);
      next->deserializeRpc = DeserializeRpcHook(s, &ISerializeAdapter::OnDeserializeRpc);
      next->serializeOpt = SerializeOptHook(s, &ISerializeAdapter::OnSerializeOpt);
      next->deserializeOpt = DeserializeOptHook(s, &ISerializeAdapter::OnDeserializeOpt);
      old = std::exchange(hooks_, std::move(next));
      serializeAdapter_ = std::move(s);
      break;
    }
    case AdapterType::RPC: {
      auto r = CastAdapter<IRPCAdapter>(adapter);
      ChangeHooks([&](Hooks& h) {
        h.addRpc = AddRpcHook(r, &IRPCAdapter::AddRpcHandle);
        h.rpcExecute = RpcExecuteHook(r, &IRPCAdapter::OnRpcExecute);
        h.removeRpc = RemoveRpcHook(r, &IRPCAdapter::RemoveRpc);
        h.rpcTaskRegister = RpcTaskRegisterHook(r, &IRPCAdapter::OnRpcTaskRegister);
      });
      break;
    }
    case AdapterType::NetworkEvt:
      BindNetworkHandle(CastAdapter<INetworkEvtAdapter>(adapter));
      break;
    case AdapterType::Package: {
      auto p = CastAdapter<IPackageAdapter>(adapter);
      std::lock_guard<std::mutex> g(stateLock_);
      packageAdapter_ = std::move(p);
      break;
    }
    default:
      break;
  }
}

// ---------------------------------------------------------------- send path

bool ClientBase::CanQueue() {
  if (!Connected()) return false;
  if (RpcModels()->Count() >= LimitQueueCount()) {
    NDebug::LogError(M::QueueFull);
    return false;
  }
  return true;
}

void ClientBase::Enqueue(RPCModel model) {
  if (CanQueue()) RpcModels()->Enqueue(std::move(model));
}

void ClientBase::Send(Net::Array<uint8_t> buffer) { Send(NetCmd::OtherCmd, std::move(buffer)); }
void ClientBase::Send(uint8_t cmd, Net::Array<uint8_t> buffer) {
  if (!CanQueue()) return;
  const int32_t length = buffer.IsNull() ? 0 : buffer.Length();
  if (length > ProtocolLimits::MaxRawSendSize) {
    NDebug::LogError(M::TooBig);
    return;
  }
  RPCModel model(cmd, std::move(buffer));
  model.bigData = length > ProtocolLimits::BigDataSize;
  RpcModels()->Enqueue(std::move(model));
}
void ClientBase::Send(std::string_view func, Net::Array<Net::Object> pars) {
  Send(NetCmd::CallRpc, func, std::move(pars));
}
void ClientBase::Send(uint8_t cmd, std::string_view func, Net::Array<Net::Object> pars) {
  Enqueue(RPCModel(cmd, std::string(func), std::move(pars), true, true));
}
void ClientBase::Send(Share::RpcHash methodHash, Net::Array<Net::Object> pars) {
  Send(NetCmd::CallRpc, methodHash, std::move(pars));
}
void ClientBase::Send(uint8_t cmd, Share::RpcHash methodHash, Net::Array<Net::Object> pars) {
  Send(RPCModel(cmd, std::nullopt, std::move(pars), true, true, methodHash));
}
void ClientBase::Send(RPCModel model) { Enqueue(std::move(model)); }
void ClientBase::SendRT(std::string_view func, Net::Array<Net::Object> pars) {
  SendRT(NetCmd::CallRpc, func, std::move(pars));
}
void ClientBase::SendRT(uint8_t cmd, std::string_view func, Net::Array<Net::Object> pars) {
  SendRT(RPCModel(cmd, std::string(func), std::move(pars), true, true));
}
void ClientBase::SendRT(Share::RpcHash methodHash, Net::Array<Net::Object> pars) {
  SendRT(NetCmd::CallRpc, methodHash, std::move(pars));
}
void ClientBase::SendRT(uint8_t cmd, Share::RpcHash methodHash, Net::Array<Net::Object> pars) {
  SendRT(RPCModel(cmd, std::nullopt, std::move(pars), true, true, methodHash));
}
void ClientBase::SendRT(RPCModel model) { Enqueue(std::move(model)); }
void ClientBase::SendRT(Net::Array<uint8_t> buffer) { SendRT(NetCmd::OtherCmd, std::move(buffer)); }
void ClientBase::SendRT(uint8_t cmd, Net::Array<uint8_t> buffer) {
  if (!CanQueue()) return;
  const int32_t length = buffer.IsNull() ? 0 : buffer.Length();
  if (!FitsFrame(length)) {
    NDebug::LogError(M::TooBig);
    return;
  }
  RPCModel model(cmd, std::move(buffer));
  model.bigData = length > ProtocolLimits::BigDataSize;
  RpcModels()->Enqueue(std::move(model));
}
bool ClientBase::FitsFrame(int64_t payload) {
  return int64_t{frame()} + PackageAdapter()->HeadCount() + frame() + payload < BufferPool::Size();
}
void ClientBase::TestRPCQueue(RPCModel model) { RpcModels()->Enqueue(std::move(model)); }

void ClientBase::AddOperation(const Share::Operation& opt) { operations_.Add(opt); }
void ClientBase::AddOperations(const std::vector<Share::Operation>& opts) {
  for (const auto& o : opts) operations_.Add(o);
}
void ClientBase::AddOperation(std::string_view func, Net::Array<Net::Object> pars) {
  AddOperation(NetCmd::CallRpc, func, std::move(pars));
}
void ClientBase::AddOperation(uint8_t cmd, std::string_view func, Net::Array<Net::Object> pars) {
  RPCModel model(cmd, std::string(func), std::move(pars), true, true);
  operations_.Add(Share::Operation(cmd, OnSerializeRPC()(model)));
}
void ClientBase::AddOperation(Share::RpcHash func, Net::Array<Net::Object> pars) {
  AddOperation(NetCmd::CallRpc, func, std::move(pars));
}
void ClientBase::AddOperation(uint8_t cmd, Share::RpcHash func, Net::Array<Net::Object> pars) {
  RPCModel model(cmd, std::nullopt, std::move(pars), true, true, func);
  operations_.Add(Share::Operation(cmd, OnSerializeRPC()(model)));
}

void ClientBase::SendDirect() {
  std::lock_guard<std::mutex> g(sendLock_);
  SendOperations();
  auto queue = RpcModels();
  SendDataHandler(*queue);
}

void ClientBase::SendOperations() {
  int32_t count = operations_.Count();
  if (count <= 0) return;
  while (count > 500) {
    OnOptPacket(500);
    count -= 500;
  }
  OnOptPacket(count);
}

void ClientBase::OnOptPacket(int32_t count) {
  Net::Array<Share::Operation> opts = operations_.GetRemoveRange(0, count);
  const int32_t n = opts.IsNull() ? 0 : opts.Length();
  if (n == 0) return;
  Net::Array<uint8_t> payload;
  try {
    payload = OnSerializeOPT()(Share::OperationList(0, std::move(opts)));
  } catch (...) {
    NDebug::LogError(Format("操作同步数据编码失败, 丢失{0}个操作: {1}", n, Text(std::current_exception())));
    return;
  }
  if (payload.IsNull() || payload.Length() == 0) {
    NDebug::LogError(Format("操作同步数据编码失败, 丢失{0}个操作: {1}", n, "empty payload"));
    return;
  }
  RpcModels()->Enqueue(RPCModel(NetCmd::OperationSync, std::move(payload)));
}

void ClientBase::SetDataHead(Segment& segment) { segment.Position(frame() + PackageAdapter()->HeadCount()); }
void ClientBase::ResetDataHead(Segment& segment) {
  const int32_t head = frame() + PackageAdapter()->HeadCount();
  segment.Count(head);
  segment.Position(head);
}

void ClientBase::SendDataHandler(QueueSafe<RPCModel>& queue) {
  if (queue.IsEmpty()) return;
  const int32_t count = queue.Count();
  SegmentGuard segment = SegmentGuard::Take(BufferPool::Size());
  SetDataHead(*segment);
  if (WriteDataBody(*segment, queue, count) > 0) SendByteData(PackData(*segment));
}

int32_t ClientBase::WriteDataBody(Segment& segment, QueueSafe<RPCModel>& queue, int32_t count) {
  int32_t n = 0;
  const int64_t capacity = segment.Buffer().Length();
  const int32_t limit = PackageLength();
  for (int32_t i = 0; i < count; ++i) {
    RPCModel model;
    if (!queue.TryDequeue(model)) continue;
    Net::Array<uint8_t> payload;
    if (model.kernel && model.serialize) {
      try {
        payload = OnSerializeRPC()(model);
      } catch (...) {
        // This message alone is lost; the frame and the pass go on.
        NDebug::LogError(std::string(M::SendReceiveError) + Text(std::current_exception()));
        continue;
      }
      if (payload.IsNull() || payload.Length() == 0) continue;
    } else {
      payload = model.buffer;
    }
    const int32_t length = payload.IsNull() ? 0 : payload.Length();
    const int64_t emptyFrame = int64_t{frame()} + PackageAdapter()->HeadCount();
    if (emptyFrame + frame() + length >= capacity) {
      // Cannot fit even an empty frame: dropped alone, the frame goes on.
      NDebug::LogError(M::TooBig);
      continue;
    }
    if (segment.Position() + int64_t{frame()} + length >= capacity) {
      if (n > 0) {
        SendByteData(PackData(segment));
        n = 0;
      }
      ResetDataHead(segment);
    }
    Share::FrameCodec::WriteEntry(
        segment, model.kernel, model.cmd,
        std::span<const uint8_t>(payload.IsNull() ? nullptr : payload.data(), static_cast<size_t>(length)));
    ++n;
    if (model.bigData || n >= limit) break;
  }
  return n;
}

Net::Array<uint8_t> ClientBase::PackData(Segment& segment) {
  auto adapter = PackageAdapter();
  Net::Array<uint8_t> out = Share::FrameCodec::Seal(segment, *adapter);
  ResetDataHead(segment);
  return out;
}

void ClientBase::SendByteData(const Net::Array<uint8_t>& frameBytes) {
  if (frameBytes.IsNull() || frameBytes.Length() <= frame()) return;
  CountSend(frameBytes.Length());
  if (auto rlp = Rlp()) rlp->Send(frameBytes);
}

// ---------------------------------------------------------------- receive path

void ClientBase::ResolveBuffer(Segment& segment, bool isTcp) {
  auto adapter = PackageAdapter();
  auto hook = OnDeserializeRPC();
  Share::DeserializeRpcHook decode;
  if (hook) decode = [hook](const Net::Array<uint8_t>& b, int32_t i, int32_t c) { return hook(b, i, c); };
  const std::string name = ToText(UID());
  const Share::FramePeer peer{UID(), name};
  auto dispatch = [this](RPCModel& model, Segment& frameSegment) { RPCDataHandle(model, frameSegment); };
  try {
    if (isTcp) {
      const int32_t start = segment.Position();
      Share::FrameCodec::ReadFrame(segment.Buffer(), start, segment.Offset() + segment.Count() - start, *adapter, peer,
                                   decode, dispatch);
    } else {
      Share::FrameCodec::ReadDatagram(segment, *adapter, peer, decode, dispatch);
    }
  } catch (...) {
    // A refused payload or a failing handler ends this frame's walk.
    NetworkException(std::current_exception());
  }
}

void ClientBase::DataHandle(Segment& segment, int32_t end) {
  auto hook = OnDeserializeRPC();
  Share::DeserializeRpcHook decode;
  if (hook) decode = [hook](const Net::Array<uint8_t>& b, int32_t i, int32_t c) { return hook(b, i, c); };
  const std::string name = ToText(UID());
  Share::FrameCodec::WalkEntries(segment, end, Share::FramePeer{UID(), name}, decode,
                                 [this](RPCModel& model, Segment& s) { RPCDataHandle(model, s); });
}

void ClientBase::RPCDataHandle(RPCModel& model, Segment&) {
  CountResolve();
  switch (model.cmd) {
    case NetCmd::CallRpc:
    case NetCmd::Local:
    case NetCmd::Scene:
    case NetCmd::SceneRT:
    case NetCmd::Notice:
    case NetCmd::NoticeRT:
    case NetCmd::LocalRT:
      if (model.kernel) {
        if (auto execute = OnRPCExecute()) execute(model);
      } else {
        InvokeInMainThread(model);
      }
      break;
    case NetCmd::SendHeartbeat:
      Send(NetCmd::RevdHeartbeat, Net::Array<uint8_t>(0));
      break;
    case NetCmd::RevdHeartbeat:
      heart_.store(0);
      break;
    case NetCmd::ThreadRpc:
      if (model.kernel) {
        if (auto execute = OnRPCExecute()) execute(model);
      } else if (!onReceiveDataHandle_.IsEmpty()) {
        try {
          onReceiveDataHandle_.Invoke(model);
        } catch (...) {
          NDebug::LogError(Text(std::current_exception()));
        }
      }
      break;
    case NetCmd::SyncPropertyData:
      if (!onSyncPropertyHandle_.IsEmpty()) {
        RPCModel copy = model;
        copy.Flush();
        InvokeInMainThread([this, copy] { onSyncPropertyHandle_.Invoke(copy); });
      }
      break;
    case NetCmd::ReliableTransport: {
      auto rlp = Rlp();
      if (!rlp) {
        NDebug::LogWarning(Format("[{0}]收到可靠传输数据, 但客户端没有可靠传输内核, 已丢弃!", UID()));
        break;
      }
      if (rlp->Input(model.buffer, model.index, model.count) == Share::RlpInputStatus::Refused)
        NDebug::LogWarning(Format("[{0}]可靠传输数据段无效, 已丢弃!", UID()));
      for (;;) {
        SegmentGuard message;
        if (rlp->Receive(message) <= 0 || !message) break;
        message->Position(message->Offset());
        ResolveBuffer(*message, false);
      }
      break;
    }
    case NetCmd::SwitchPort: {
      if (model.pars.IsNull() || model.pars.Length() < 2) Refuse("switch-port entry without host and port");
      if (!model.pars[0].Is<std::string>() || !model.pars[1].Is<uint16_t>())
        Refuse("switch-port entry whose host or port has another type");
      const std::string host = model.AsString().value_or(std::string());
      const uint16_t port = model.AsUshort();
      InvokeInMainThread([this, host, port] {
        if (!onSwitchPortHandle_.IsEmpty())
          onSwitchPortHandle_.Invoke(host, port);
        else
          OnSwitchPortInternal(host, port);
      });
      break;
    }
    case NetCmd::Identify:
      IdentifyHandle(model);
      break;
    case NetCmd::OperationSync: {
      Share::OperationList list;
      try {
        auto decode = OnDeserializeOPT();
        list = decode ? decode(model.buffer, model.index, model.count)
                      : OnDeserializeOptInternal(model.buffer, model.index, model.count);
      } catch (...) {
        // This batch alone is skipped; the walk goes on.
        NDebug::LogError(std::string(M::SendReceiveError) + Text(std::current_exception()));
        break;
      }
      if (!onOperationSync_.IsEmpty())
        InvokeInMainThread([this, list = std::move(list)] { onOperationSync_.Invoke(list); });
      break;
    }
    case NetCmd::Connect:
      SetConnected(true);
      break;
    case NetCmd::Ping: {
      auto queue = RpcModels();
      if (queue->Count() >= LimitQueueCount()) {
        NDebug::LogError(M::QueueFull);
        break;
      }
      queue->Enqueue(RPCModel(NetCmd::PingCallback, model.Buffer(), model.kernel));
      break;
    }
    case NetCmd::PingCallback: {
      if (model.count < 4) Refuse("ping reply shorter than 4 bytes");
      const uint8_t* p = model.buffer.data() + model.index;
      const uint32_t sent = uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
      const uint32_t rtt = clock_.NowMs() - sent;
      if (!onPingCallback_.IsEmpty()) InvokeInMainThread([this, rtt] { onPingCallback_.Invoke(rtt); });
      break;
    }
    case NetCmd::P2P: {
      auto reader = WindowReader(model);
      const uint64_t address = reader->ReadUInt64();
      const uint32_t port = reader->ReadUInt32();
      if (address > 0xFFFFFFFFull) Refuse("peer address above 32 bits");
      if (port > 65535) Refuse("peer port above 65535");
      const EndPoint point = EndPoint::FromAddressValue(static_cast<uint32_t>(address), static_cast<uint16_t>(port));
      if (!onP2PCallback_.IsEmpty()) InvokeInMainThread([this, point] { onP2PCallback_.Invoke(point); });
      break;
    }
    case NetCmd::SyncVarP2P:
      OnSyncVarPayload(model.buffer, model.index, model.count);
      break;
    case NetCmd::SendFile:
    case NetCmd::Download:
      OnFileEntry(model);
      break;
    case NetCmd::QueueUp: {
      auto reader = WindowReader(model);
      const int32_t total = reader->ReadInt32();
      const int32_t position = reader->ReadInt32();
      if (!onWhenQueuing_.IsEmpty())
        InvokeInMainThread([this, total, position] { onWhenQueuing_.Invoke(total, position); });
      break;
    }
    case NetCmd::QueueCancellation:
      QueueEvent(onQueueCancellation_);
      break;
    case NetCmd::ServerFull:
      QueueEvent(onServerFull_);
      break;
    default:
      InvokeInMainThread(model);
      break;
  }
}

void ClientBase::IdentifyHandle(const RPCModel& model) {
  auto reader = WindowReader(model);
  const int32_t uid = reader->ReadInt32();
  std::string identify = reader->ReadString();
  UID(uid);
  PreUserId(uid);
  {
    std::lock_guard<std::mutex> g(stateLock_);
    identify_ = std::move(identify);
  }
  if (!Remaining(*reader)) return;
  const std::string typeName = reader->ReadString();
  const int32_t version = reader->ReadInt32();
  if (version != Version()) InvokeInMainThread([this, version] { onUpdateVersion_.Invoke(version); });
  if (typeName.empty()) return;
  // Only a registered, wire-constructible serialize adapter may be named.
  const Net::Type* type = Helper::AssemblyHelper::GetType(typeName);
  if (type == nullptr) Refuse("identify reply names an unknown type");
  const Net::Type* required = TypeOf<Adapter::ISerializeAdapter>();
  Net::Object created = required ? Registry::CreateFromWire(type, required) : Net::Object();
  auto adapter = created.IsNull() ? nullptr : created.As<std::shared_ptr<Adapter::ISerializeAdapter>>();
  if (!adapter) {
    NDebug::LogError("找不到类型:" + typeName +
                     ", 类型太复杂时需要使用 AssemblyHelper.AddFindType(type) 标记后面要查找的类");
    Refuse("identify reply names a type that is not a serialize adapter");
  }
  AddAdapter(Adapter::AdapterType::Serialize, adapter);
}

void ClientBase::InvokeInMainThread(const RPCModel& model) {
  RPCModel copy = model;
  copy.Flush();
  InvokeInMainThread([this, copy] {
    if (!onReceiveDataHandle_.IsEmpty()) onReceiveDataHandle_.Invoke(copy);
  });
}

void ClientBase::InvokeRevdRTProgress(int32_t currValue, int32_t dataCount) {
  const float progress = dataCount == 0 ? 0.0f : static_cast<float>(currValue) / static_cast<float>(dataCount) * 100.0f;
  InvokeInMainThread(
      [this, progress] { onRevdRTProgress_.Invoke(Share::RTProgress(progress, Share::RTState::Sending)); });
}

void ClientBase::OnSwitchPortInternal(const std::string& host, uint16_t port) {
  Close(true, 1000);
  Connect(host, port);
}

}  // namespace Net::Client
