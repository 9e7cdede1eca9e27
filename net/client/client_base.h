#pragma once
// ClientBase: the abstract network client. It owns the send queue and the
// operation list (any thread enqueues), the network loop that drains them
// into frames and walks the received frames through the command switch,
// the engine-thread queues run by NetworkUpdate, the heartbeat, the
// reconnection and the close.
//
// Ownership: clients are std::shared_ptr. The network thread, the identify
// wait on the executor and the shared-timer event hold weak references and
// never keep a closed client alive; a client destroyed on its own network
// thread lets that thread end by itself.
//
// Threads: game code calls the public operations on any thread. The thread
// "NetworkProcessing" (or the shared timer, without IsMultiThread) runs
// LoopEvent: "NetworkTick" every pass, "NetworkFlowHandler" every second,
// "HeartHandler" every HeartInterval. The identify wait runs its rounds as
// work items of the executor before the network thread starts. One send
// lock serialises the drains, so two drains never interleave frames; a tick
// lock keeps the identify wait and the network thread from ticking at once.
// The fields written from several threads are atomics; hooks, adapters and
// the send queue are replaced as whole objects under small locks.
//
// Time: one injectable TickClock drives LoopEvent, the identify limits,
// Close's wait and the heartbeat.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "collections/list_safe.h"
#include "collections/queue_safe.h"
#include "net/client/client_interfaces.h"
#include "net/protocol/adapter_interfaces.h"
#include "net/protocol/file_transfer.h"
#include "net/protocol/protocol_records.h"
#include "net/rlp/irlp.h"
#include "net/rpc/rpc_handler.h"
#include "net/rpc/rpc_helper.h"
#include "platform/core/delegate.h"
#include "platform/core/event.h"
#include "platform/net/socket.h"
#include "platform/net/socket_factory.h"
#include "platform/reflection/registry.h"
#include "platform/threading/executor.h"
#include "platform/threading/task.h"
#include "platform/threading/thread.h"
#include "platform/time/clock.h"
#include "runtime/logging/n_debug.h"
#include "runtime/threading/timer_event.h"
#include "serialize/operation.h"
#include "serialize/rpc_model.h"

namespace Net::System {
class Segment;
}

namespace Net::Client {

using System::ListSafe;
using System::QueueSafe;

// Where a client gets its time, its background work and its sockets.
struct ClientServices {
  const TickClock* clock = nullptr;        // null: RealTickClock()
  Executor* executor = nullptr;            // null: ThreadPool::Instance()
  std::shared_ptr<SocketFactory> sockets;  // null: SocketFactory::Posix()
};

class ClientBase : public INetClient,
                   public ISendHandle,
                   public Share::IRpcHandler,
                   public std::enable_shared_from_this<ClientBase> {
 public:
  using Action = std::function<void()>;
  using RPCModel = Share::RPCModel;
  using NetworkState = Share::NetworkState;

  // Codec hooks.
  using SerializeRpcHook = Net::Delegate<Net::Array<uint8_t>(const RPCModel&)>;
  using DeserializeRpcHook = Net::Delegate<Share::FuncData(const Net::Array<uint8_t>&, int32_t, int32_t)>;
  using SerializeOptHook = Net::Delegate<Net::Array<uint8_t>(const Share::OperationList&)>;
  using DeserializeOptHook = Net::Delegate<Share::OperationList(const Net::Array<uint8_t>&, int32_t, int32_t)>;
  // RPC hooks (filled by the RPC registry).
  using AddRpcHook = Net::Delegate<void(const Net::Object&, bool, const Adapter::IRPCAdapter::SyncVarCollect&)>;
  using RpcExecuteHook = Net::Delegate<void(const RPCModel&)>;
  using RemoveRpcHook = Net::Delegate<void(const Net::Object&)>;
  using RpcTaskRegisterHook = Net::Delegate<std::shared_ptr<Share::RPCMethodBody>(uint16_t, std::string_view)>;

  ClientBase(const ClientBase&) = delete;
  ClientBase& operator=(const ClientBase&) = delete;
  // Closes an open client (Close(true, 1000)).
  ~ClientBase() override;

  // ---- process-wide instance ----
  // The first client that started a connect, until its own Close.
  static std::shared_ptr<ClientBase> Instance();

  // ---- state and settings ----
  std::shared_ptr<ISocket> Client() const;
  std::string host() const;
  int32_t port() const;
  int32_t localPort() const;
  NetworkState GetNetworkState() const noexcept { return networkState_.load(std::memory_order_acquire); }
  bool Connected() const noexcept { return connected_.load(std::memory_order_acquire); }
  bool IsOpenClient() const noexcept { return openClient_.load(std::memory_order_acquire); }
  bool UseStageThread() const noexcept { return useStageThread_; }
  bool IsMultiThread() const noexcept { return isMultiThread_.load(); }
  void IsMultiThread(bool v) noexcept { isMultiThread_.store(v); }
  bool LogRpc() const noexcept { return logRpc_.load(); }
  void LogRpc(bool v) noexcept { logRpc_.store(v); }
  virtual int32_t frame() const { return frame_; }
  virtual void frame(int32_t v) { frame_ = v; }
  virtual int32_t HeartInterval() const { return heartInterval_.load(); }
  virtual void HeartInterval(int32_t v) { heartInterval_.store(v); }
  virtual uint8_t HeartLimit() const { return heartLimit_.load(); }
  virtual void HeartLimit(uint8_t v) { heartLimit_.store(v); }
  int32_t HeartCount() const noexcept { return heart_.load(); }
  virtual int32_t MTU() const { return mtu_; }
  virtual void MTU(int32_t v) { mtu_ = v; }
  virtual int32_t RTO() const { return rto_; }
  virtual void RTO(int32_t v) { rto_ = v; }
  virtual int32_t MTPS() const { return mtps_; }
  virtual void MTPS(int32_t v) { mtps_ = v; }
  virtual Share::FlowControlMode FlowControl() const { return flowControl_; }
  virtual void FlowControl(Share::FlowControlMode v) { flowControl_ = v; }
  virtual bool MD5CRC() const { return md5crc_; }
  virtual void MD5CRC(bool v) { md5crc_ = v; }
  std::optional<std::string> Identify() const;
  int32_t UID() const noexcept { return uid_.load(); }
  void UID(int32_t v) noexcept { uid_.store(v); }
  int32_t PreUserId() const noexcept { return preUserId_.load(); }
  void PreUserId(int32_t v) noexcept { preUserId_.store(v); }
  int32_t PackageSize() const noexcept { return packageSize_; }
  void PackageSize(int32_t v) noexcept { packageSize_ = v; }
  int32_t PackageLength() const noexcept { return packageLength_; }
  void PackageLength(int32_t v) noexcept { packageLength_ = v; }
  int32_t Password() const noexcept { return password_; }
  void Password(int32_t v) noexcept { password_ = v; }
  int32_t LimitQueueCount() const noexcept { return limitQueueCount_; }
  void LimitQueueCount(int32_t v) noexcept { limitQueueCount_ = v; }
  int32_t CurrReconnect() const noexcept { return currReconnect_.load(); }
  int32_t ReconnectCount() const noexcept { return reconnectCount_.load(); }
  void ReconnectCount(int32_t v) noexcept { reconnectCount_.store(v); }
  int32_t ReconnectInterval() const noexcept { return reconnectInterval_.load(); }
  void ReconnectInterval(int32_t v) noexcept { reconnectInterval_.store(v); }
  int32_t SendInterval() const noexcept { return sendInterval_; }
  void SendInterval(int32_t v) noexcept { sendInterval_ = v; }
  int32_t Version() const noexcept { return version_.load(); }
  void Version(int32_t v) noexcept { version_.store(v); }
  std::recursive_mutex& SyncRoot() noexcept { return syncRoot_; }
  std::shared_ptr<Share::IRlp> Rlp() const;
  void Rlp(std::shared_ptr<Share::IRlp> value);
  std::shared_ptr<Adapter::ISerializeAdapter> SerializeAdapter() const;
  std::shared_ptr<Adapter::IPackageAdapter> PackageAdapter() const;
  TimerEvent& LoopEvent() noexcept { return loopEvent_; }
  const TickClock& Clock() const noexcept { return clock_; }
  // The send queue now (a fresh one replaces it on loss, reconnection and close).
  std::shared_ptr<QueueSafe<RPCModel>> RpcModels() const;
  QueueSafe<Action>& WorkerQueue() noexcept { return workerQueue_; }
  QueueSafe<std::shared_ptr<IRPCData>>& RpcWorkQueue() noexcept override { return rpcWorkQueue_; }
  ListSafe<Share::Operation>& Operations() noexcept { return operations_; }
  // The four timer event ids.
  int32_t SingleThreadEventId() const noexcept { return singleThreadEvent_.load(); }
  int32_t NetworkTickId() const noexcept { return networkTickId_.load(); }
  int32_t NetworkFlowHandlerId() const noexcept { return networkFlowHandlerId_.load(); }
  int32_t HeartHandlerId() const noexcept { return heartHandlerId_.load(); }
  // Traffic counters of the running second and the running totals.
  Share::Dataflow Traffic() const;

  // ---- events (INetClient first) ----
  VoidEvent& OnConnectedHandle() override { return onConnectedHandle_; }
  VoidEvent& OnConnectFailedHandle() override { return onConnectFailedHandle_; }
  VoidEvent& OnTryToConnectHandle() override { return onTryToConnectHandle_; }
  VoidEvent& OnConnectLostHandle() override { return onConnectLostHandle_; }
  VoidEvent& OnDisconnectHandle() override { return onDisconnectHandle_; }
  ModelEvent& OnReceiveDataHandle() override { return onReceiveDataHandle_; }
  VoidEvent& OnReconnectHandle() override { return onReconnectHandle_; }
  VoidEvent& OnCloseConnectHandle() override { return onCloseConnectHandle_; }
  DataflowEvent& OnNetworkDataTraffic() override { return onNetworkDataTraffic_; }
  VoidEvent& TryToConnectFailedHandle() { return tryToConnectFailedHandle_; }
  Net::Event<void(const Share::OperationList&)>& OnOperationSync() { return onOperationSync_; }
  virtual Net::Event<void(Share::RTProgress)>& OnRevdRTProgress() { return onRevdRTProgress_; }
  virtual Net::Event<void(Share::RTProgress)>& OnSendRTProgress() { return onSendRTProgress_; }
  Net::Event<void(uint32_t)>& OnPingCallback() { return onPingCallback_; }
  Net::Event<void(const Net::Array<uint8_t>&)>& OnSendErrorHandle() { return onSendErrorHandle_; }
  Net::Event<void(EndPoint)>& OnP2PCallback() { return onP2PCallback_; }
  Net::Event<void(const std::string&, uint16_t)>& OnSwitchPortHandle() { return onSwitchPortHandle_; }
  Net::Event<std::string(const std::string&)>& OnDownloadFileHandle() { return onDownloadFileHandle_; }
  Net::Event<bool(const std::shared_ptr<Share::FileData>&)>& OnReceiveFileHandle() { return onReceiveFileHandle_; }
  Net::Event<void(Share::RTProgress)>& OnRevdFileProgress() { return onRevdFileProgress_; }
  Net::Event<void(Share::RTProgress)>& OnSendFileProgress() { return onSendFileProgress_; }
  Net::Event<void(int32_t, int32_t)>& OnRegisterNetworkIdentity() { return onRegisterNetworkIdentity_; }
  Net::Event<void(int32_t, int32_t)>& OnWhenQueuing() { return onWhenQueuing_; }
  VoidEvent& OnQueueCancellation() { return onQueueCancellation_; }
  VoidEvent& OnServerFull() { return onServerFull_; }
  Net::Event<void(int32_t)>& OnUpdateVersion() { return onUpdateVersion_; }
  ModelEvent& OnSyncPropertyHandle() { return onSyncPropertyHandle_; }
  // Text handlers: adding one binds it to the three NDebug levels.
  struct LogBinding {
    void Add(const LogHandler& handler) const { NDebug::BindLogAll(handler); }
    void Remove(const LogHandler& handler) const { NDebug::RemoveLogAll(handler); }
  };
  static constexpr LogBinding Log{};

  // ---- hooks (each replaced whole, under a lock) ----
  SerializeRpcHook OnSerializeRPC() const;
  void OnSerializeRPC(SerializeRpcHook hook);
  DeserializeRpcHook OnDeserializeRPC() const;
  void OnDeserializeRPC(DeserializeRpcHook hook);
  SerializeOptHook OnSerializeOPT() const;
  void OnSerializeOPT(SerializeOptHook hook);
  DeserializeOptHook OnDeserializeOPT() const;
  void OnDeserializeOPT(DeserializeOptHook hook);
  AddRpcHook OnAddRpcHandle() const;
  void OnAddRpcHandle(AddRpcHook hook);
  RpcExecuteHook OnRPCExecute() const;
  void OnRPCExecute(RpcExecuteHook hook);
  RemoveRpcHook OnRemoveRpc() const;
  void OnRemoveRpc(RemoveRpcHook hook);
  RpcTaskRegisterHook OnRpcTaskRegister() const;
  void OnRpcTaskRegister(RpcTaskRegisterHook hook);

  // ---- RPC registry (net/client/client_rpc.cc) ----
  // The tables (IRpcHandler); their lock is RpcSyncRoot(), the client's
  // SyncRoot().
  Share::RpcNameTable& RpcDic() override { return rpcDic_; }
  Share::RpcHashTable& RpcHashDic() override { return rpcHashDic_; }
  Share::MemberInfoTable& MemberInfos() override { return memberInfos_; }
  Share::RpcTargetTable& RpcTargetHash() override { return rpcTargetHash_; }
  Share::SyncVarTable& SyncVarDic() override { return syncVarDic_; }
  std::recursive_mutex& RpcSyncRoot() override { return syncRoot_; }
  uint32_t RpcTick() const override { return clock_.NowMs(); }
  // Registers the target's marked methods (a boxed class instance, held
  // alive by the tables until RemoveRpc). Goes through OnAddRpcHandle.
  void AddRpc(const Net::Object& target, bool append = false, const Share::SyncVarCollect& onSyncVarCollect = {});
  template <typename T>
  void AddRpc(const std::shared_ptr<T>& target, bool append = false,
              const Share::SyncVarCollect& onSyncVarCollect = {}) {
    AddRpc(Net::Object::Box(target), append, onSyncVarCollect);
  }
  void AddRpcHandle(const Net::Object& target);
  void AddRpcHandle(const Net::Object& target, bool append, const Share::SyncVarCollect& onSyncVarCollect);
  void BindRpc(const Net::Object& target);
  // Goes through OnRemoveRpc.
  void RemoveRpc(const Net::Object& target) override;
  template <typename T>
  void RemoveRpc(const std::shared_ptr<T>& target) {
    RemoveRpc(Net::Object::Box(target));
  }
  // Runs an RPC locally as if received, straight through PushRpcData.
  void DispatchRpc(std::string_view func, Net::Array<Net::Object> pars);
  void DispatchRpc(Share::RpcHash hash, Net::Array<Net::Object> pars);
  // The default execute hook: the built-in dispatch.
  void PushRpcData(const RPCModel& model);

  // ---- request/response calls ----
  // Sends the request (SendRT) and waits for a reply under the reply name
  // or hash, checked once per engine frame by posted work
  // (Engine::MainThreadContext::Post; without a running world the wait
  // starts with the next world's first frame). The task completes with the
  // call's RPCModelTask, completed or left at its deadline. Time-out -1 is
  // 2147483647 ms, 0 is 5000 ms.
  using CallTask = Net::Task<std::shared_ptr<Share::RPCModelTask>>;
  CallTask Call(std::string_view funcAndCb, Net::Array<Net::Object> pars);
  CallTask Call(std::string_view funcAndCb, int32_t timeoutMilliseconds, Net::Array<Net::Object> pars);
  CallTask Call(std::string_view funcAndCb, int32_t timeoutMilliseconds, bool intercept, Net::Array<Net::Object> pars);
  CallTask Call(uint8_t cmd, std::string_view funcAndCb, int32_t timeoutMilliseconds, Net::Array<Net::Object> pars);
  CallTask Call(uint8_t cmd, std::string_view funcAndCb, int32_t timeoutMilliseconds, bool intercept,
                Net::Array<Net::Object> pars);
  CallTask Call(std::string_view func, std::string_view callbackFunc, Net::Array<Net::Object> pars);
  CallTask Call(std::string_view func, std::string_view callbackFunc, int32_t timeoutMilliseconds,
                Net::Array<Net::Object> pars);
  CallTask Call(std::string_view func, std::string_view callbackFunc, int32_t timeoutMilliseconds, bool intercept,
                Net::Array<Net::Object> pars);
  CallTask Call(uint8_t cmd, std::string_view func, std::string_view callbackFunc, int32_t timeoutMilliseconds,
                Net::Array<Net::Object> pars);
  CallTask Call(uint8_t cmd, std::string_view func, std::string_view callbackFunc, int32_t timeoutMilliseconds,
                bool intercept, Net::Array<Net::Object> pars);
  CallTask Call(Share::RpcHash funcAndCb, Net::Array<Net::Object> pars);
  CallTask Call(Share::RpcHash funcAndCb, int32_t timeoutMilliseconds, Net::Array<Net::Object> pars);
  CallTask Call(Share::RpcHash funcAndCb, int32_t timeoutMilliseconds, bool intercept, Net::Array<Net::Object> pars);
  CallTask Call(uint8_t cmd, Share::RpcHash funcAndCb, int32_t timeoutMilliseconds, Net::Array<Net::Object> pars);
  CallTask Call(uint8_t cmd, Share::RpcHash funcAndCb, int32_t timeoutMilliseconds, bool intercept,
                Net::Array<Net::Object> pars);
  CallTask Call(Share::RpcHash func, Share::RpcHash callbackFunc, Net::Array<Net::Object> pars);
  CallTask Call(Share::RpcHash func, Share::RpcHash callbackFunc, int32_t timeoutMilliseconds,
                Net::Array<Net::Object> pars);
  CallTask Call(Share::RpcHash func, Share::RpcHash callbackFunc, int32_t timeoutMilliseconds, bool intercept,
                Net::Array<Net::Object> pars);
  CallTask Call(uint8_t cmd, Share::RpcHash func, Share::RpcHash callbackFunc, int32_t timeoutMilliseconds,
                Net::Array<Net::Object> pars);
  CallTask Call(uint8_t cmd, Share::RpcHash func, Share::RpcHash callbackFunc, int32_t timeoutMilliseconds,
                bool intercept, Net::Array<Net::Object> pars);

  // ---- connecting ----
  Net::Task<bool> Connect();
  Net::Task<bool> Connect(std::function<void(bool)> result);
  virtual Net::Task<bool> Connect(std::string host, int32_t port);
  virtual Net::Task<bool> Connect(std::string host, int32_t port, std::function<void(bool)> result);
  virtual Net::Task<bool> Connect(std::string host, int32_t port, int32_t localPort, std::function<void(bool)> result);
  // Opens the transport and starts the identify wait; `callback` gets the
  // outcome. The task completes with what the connect gives.
  virtual Net::Task<bool> ConnectResult(const std::string& host, int32_t port, int32_t localPort,
                                        std::function<void(bool)> callback);
  virtual Net::Task<bool> CheckIdentity(std::function<void()> begin, std::function<void(bool)> result);
  virtual void OnConnected(bool isConnect, const std::function<void(bool)>& result);
  virtual void StartupThread();
  void StartThread(const std::string& name, std::function<void(StopToken)> start);
  void AbortedThread();

  // ---- the network loop ----
  virtual void NetworkProcessing();
  virtual bool NetworkProcessing(bool sleep);
  virtual bool SingleNetworkProcessing();
  virtual bool NetworkTick();
  virtual void ReceiveHandler();
  virtual void OnNetworkTick() {}
  virtual void NetworkException(std::exception_ptr error);
  virtual bool HeartHandler();
  virtual void Reconnection();
  virtual void OnReconnectConnected(bool isConnect);
  virtual void Close(bool await = true, int32_t millisecondsTimeout = 1000);
  virtual void Disconnect(bool reuseSocket);
  void Dispose() { Close(true, 1000); }

  // ---- ping ----
  // Sends command 24 with the tick now; the reply raises OnPingCallback
  // with the round trip. The callback form adds the callback for good.
  void Ping();
  void Ping(std::function<void(uint32_t)> callback);
  // An ICMP echo of "Test" (1000 ms, don't-fragment); true on a reply.
  static bool PingServer(const std::string& ip);

  // ---- LAN discovery ----
  using BroadcastResult = std::function<void(bool, const std::string&)>;
  // Sends a discovery request every 1000 ms to the broadcast address and
  // `port` and waits up to 5000 ms (on the client's clock) for one reply;
  // `result` is queued with true and the reply's text, or false and the
  // reason. The task completes with the same outcome.
  Net::Task<bool> Broadcast(BroadcastResult result);
  Net::Task<bool> Broadcast(int32_t port, BroadcastResult result);
  // Sends one discovery request.
  virtual void BroadcastSend(ISocket& socket, const EndPoint& endPoint);
  // A discovery reply's text: little-endian UTF-16 (an odd last byte is
  // U+FFFD) as UTF-8, lone surrogates replaced.
  static std::string DecodeDiscoveryReply(std::span<const uint8_t> bytes);

  // ---- file transfer (net/client/client_files.cc) ----
  // Sends the file in chunks of `bufferSize` bytes (command 30), one in
  // flight; each acknowledgement (31) sends the next. False, keeping
  // nothing open, when the file's folder is missing (logged), the client
  // cannot queue, or a chunk would not fit a frame ("数据太大，请分段发送!").
  // ArgumentOutOfRangeError for a bufferSize of 0 or less; IOError when
  // the file cannot be opened.
  bool SendFile(const std::string& filePath, int32_t bufferSize = 50000);
  // Sends the next chunk of an outgoing transfer.
  void SendFile(int32_t key, const std::shared_ptr<Share::FileData>& fileData);
  // Config::BasePath() + "/download/", read when Connect starts; received
  // files land there unless OnDownloadFileHandle names a path (whose
  // folder is then the game's to check).
  std::filesystem::path DownloadFolder() const;
  // Transfers open now, each way.
  size_t IncomingFileCount() const;
  size_t OutgoingFileCount() const;

  // ---- engine-thread work ----
  void NetworkUpdate();
  void InvokeInMainThread(Action action);
  virtual void OnInvokeRpc(IRPCData& data) { data.Invoke(); }
  virtual bool NetworkFlowHandler();
  void BindNetworkHandle(const std::shared_ptr<Adapter::INetworkHandle>& handle);
  void RemoveNetworkHandle(const std::shared_ptr<Adapter::INetworkHandle>& handle);
  void AddStateHandler(NetworkState listen, Action action);
  void SetHeartTime(uint8_t timeoutLimit, int32_t interval);
  bool CheckSend();
  bool CheckSendRT();

  // ---- adapters ----
  void AddAdapter(const std::shared_ptr<Adapter::IAdapter>& adapter);
  void AddAdapter(Adapter::AdapterType type, const std::shared_ptr<Adapter::IAdapter>& adapter);

  // ---- send path ----
  void Send(Net::Array<uint8_t> buffer) override;
  void Send(uint8_t cmd, Net::Array<uint8_t> buffer) override;
  void Send(std::string_view func, Net::Array<Net::Object> pars) override;
  void Send(uint8_t cmd, std::string_view func, Net::Array<Net::Object> pars) override;
  virtual void Send(Share::RpcHash methodHash, Net::Array<Net::Object> pars);
  virtual void Send(uint8_t cmd, Share::RpcHash methodHash, Net::Array<Net::Object> pars);
  virtual void Send(RPCModel model);
  void SendRT(std::string_view func, Net::Array<Net::Object> pars) override;
  void SendRT(uint8_t cmd, std::string_view func, Net::Array<Net::Object> pars) override;
  virtual void SendRT(Share::RpcHash methodHash, Net::Array<Net::Object> pars);
  virtual void SendRT(uint8_t cmd, Share::RpcHash methodHash, Net::Array<Net::Object> pars);
  virtual void SendRT(RPCModel model);
  void SendRT(Net::Array<uint8_t> buffer) override;
  void SendRT(uint8_t cmd, Net::Array<uint8_t> buffer) override;
  // Queues the record without any check.
  void TestRPCQueue(RPCModel model);
  void AddOperation(const Share::Operation& opt);
  void AddOperations(const std::vector<Share::Operation>& opts);
  void AddOperation(std::string_view func, Net::Array<Net::Object> pars);
  void AddOperation(uint8_t cmd, std::string_view func, Net::Array<Net::Object> pars);
  void AddOperation(Share::RpcHash func, Net::Array<Net::Object> pars);
  void AddOperation(uint8_t cmd, Share::RpcHash func, Net::Array<Net::Object> pars);

  virtual void SendDirect();
  virtual void SendOperations();
  virtual void OnOptPacket(int32_t count);
  virtual void SetDataHead(System::Segment& segment);
  virtual void ResetDataHead(System::Segment& segment);
  virtual void SendDataHandler(QueueSafe<RPCModel>& queue);
  // Writes up to `count` queued messages into frames; returns the number of
  // entries in the frame left open in `segment`.
  virtual int32_t WriteDataBody(System::Segment& segment, QueueSafe<RPCModel>& queue, int32_t count);
  virtual Net::Array<uint8_t> PackData(System::Segment& segment);
  virtual void SendByteData(const Net::Array<uint8_t>& frame);
  virtual Net::Array<uint8_t> OnSerializeRpcInternal(const RPCModel& model);
  virtual Net::Array<uint8_t> OnSerializeOptInternal(const Share::OperationList& list);

  // ---- receive path ----
  virtual void ResolveBuffer(System::Segment& segment, bool isTcp);
  void DataHandle(System::Segment& segment, int32_t end);
  virtual void RPCDataHandle(RPCModel& model, System::Segment& segment);
  virtual void InvokeInMainThread(const RPCModel& model);
  void InvokeRevdRTProgress(int32_t currValue, int32_t dataCount);
  virtual void OnSwitchPortInternal(const std::string& host, uint16_t port);
  virtual Share::FuncData OnDeserializeRpcInternal(const Net::Array<uint8_t>& buffer, int32_t index, int32_t count);
  virtual Share::OperationList OnDeserializeOptInternal(const Net::Array<uint8_t>& buffer, int32_t index,
                                                        int32_t count);
  // The send step of the synchronized variables, on every network tick:
  // the batch of this client's changed variables goes out as command 29.
  virtual void SyncVarHandler();

 protected:
  explicit ClientBase(bool useStageThread = false, ClientServices services = {});

  // Installs the default RPC hooks that are unset and registers this
  // client itself through a non-owning box (its own class must be
  // registered; otherwise an error is logged and nothing is registered).
  virtual void InstallRpcDefaults();
  // Applies a command-29 payload (the window of the record's buffer) to
  // the synchronized variables, on the network thread.
  virtual void OnSyncVarPayload(const Net::Array<uint8_t>& buffer, int32_t index, int32_t count);
  // Commands 30 and 31 (file transfer).
  virtual void OnFileEntry(const RPCModel& model);
  // Closes and forgets every open transfer, both ways.
  void CloseFileTransfers() noexcept;
  // Whether a raw entry with `payload` bytes fits a frame.
  bool FitsFrame(int64_t payload);
  // Close's wait: `ms` on the client's clock.
  virtual void CloseWait(int32_t ms);
  // The identify reply (command 18), from its payload window.
  virtual void IdentifyHandle(const RPCModel& model);

  // The close's last line; a transport may log its own.
  virtual void LogClosed(bool wasOpen);
  // The heart counter after one more beat.
  int32_t IncrementHeart() noexcept { return heart_.fetch_add(1) + 1; }
  // Puts back a send queue kept across a close.
  void RestoreRpcModels(std::shared_ptr<QueueSafe<RPCModel>> queue);

  void SetState(NetworkState s) noexcept { networkState_.store(s, std::memory_order_release); }
  void SetConnected(bool v) noexcept { connected_.store(v, std::memory_order_release); }
  void SetClient(std::shared_ptr<ISocket> socket);
  void CloseSocket();
  // Starts a fresh send queue; the old one is dropped with its messages.
  void ResetRpcModels();
  // The queue-limit and connected checks of every send form.
  bool CanQueue();
  void Enqueue(RPCModel model);
  void QueueEvent(VoidEvent& e);
  void SetHost(std::string host, int32_t port, int32_t localPort);
  SocketFactory& Sockets() const { return *sockets_; }
  Executor& GetExecutor() const { return executor_; }
  void CountSend(int32_t bytes) noexcept;
  void CountReceive(int32_t bytes) noexcept;
  void CountResolve() noexcept { resolveNumber_.fetch_add(1, std::memory_order_relaxed); }

 private:
  struct Hooks {
    SerializeRpcHook serializeRpc;
    DeserializeRpcHook deserializeRpc;
    SerializeOptHook serializeOpt;
    DeserializeOptHook deserializeOpt;
    AddRpcHook addRpc;
    RpcExecuteHook rpcExecute;
    RemoveRpcHook removeRpc;
    RpcTaskRegisterHook rpcTaskRegister;
  };
  std::shared_ptr<const Hooks> GetHooks() const;
  // The routine every Call form ends in.
  CallTask Call(uint8_t cmd, std::string_view func, std::string_view callbackFunc, uint16_t methodHash,
                uint16_t callbackFunc1, int32_t timeoutMilliseconds, bool intercept, Net::Array<Net::Object> pars);
  // Installs the chosen default RPC hooks where unset.
  void InstallRpcHooks(bool add, bool execute, bool remove);
  void AddRpcInternal(const Net::Object& target, bool append, const Share::SyncVarCollect& onSyncVarCollect);
  void RemoveRpcInternal(const Net::Object& target);
  // The per-method step: command-10 entries run here, the others queue.
  void AddRpcWorkQueue(const Share::RpcEntries& methods, const Share::NetPlayerPtr& client, const RPCModel& model);
  // The dispatch's three warnings.
  void RpcLog(int32_t log, const Share::NetPlayerPtr& client, const RPCModel& model);
  template <typename F>
  void ChangeHooks(F&& change);
  template <typename Op>
  void EachNetworkHandle(const std::shared_ptr<Adapter::INetworkHandle>& h, Op&& op);
  void IdentifyRound(std::weak_ptr<ClientBase> self, std::function<void(bool)> result, Net::Task<bool> task,
                     uint32_t start, uint32_t lastRequest, bool first, uint32_t lastRound);

  const TickClock& clock_;
  Executor& executor_;
  std::shared_ptr<SocketFactory> sockets_;
  TimerEvent loopEvent_;
  const bool useStageThread_;

  mutable std::mutex stateLock_;  // host, port, localPort, Identify, socket, kernel, adapters, hooks, queue
  std::shared_ptr<ISocket> client_;
  std::string host_ = "127.0.0.1";
  int32_t port_ = 9543;
  int32_t localPort_ = -1;
  std::optional<std::string> identify_;
  std::shared_ptr<Share::IRlp> rlp_;
  std::shared_ptr<Adapter::ISerializeAdapter> serializeAdapter_;
  std::shared_ptr<Adapter::IPackageAdapter> packageAdapter_;
  std::shared_ptr<const Hooks> hooks_;
  std::shared_ptr<QueueSafe<RPCModel>> rpcModels_;

  std::mutex sendLock_;            // serialises the drains
  std::recursive_mutex tickLock_;  // one NetworkTick at a time (a handler may tick again)
  std::recursive_mutex syncRoot_;
  std::mutex threadsLock_;
  std::map<std::string, Net::Thread> threads_;

  QueueSafe<Action> workerQueue_;
  QueueSafe<std::shared_ptr<IRPCData>> rpcWorkQueue_;
  Share::RpcNameTable rpcDic_;
  Share::RpcHashTable rpcHashDic_;
  Share::MemberInfoTable memberInfos_;
  Share::RpcTargetTable rpcTargetHash_;
  Share::SyncVarTable syncVarDic_;
  ListSafe<Share::Operation> operations_;

  std::atomic<NetworkState> networkState_{NetworkState::None};
  std::atomic<bool> connected_{false};
  std::atomic<bool> openClient_{false};
  std::atomic<bool> isMultiThread_{true};
  std::atomic<bool> logRpc_{false};
  int32_t frame_ = 5;
  std::atomic<int32_t> heartInterval_{1000};
  std::atomic<uint8_t> heartLimit_{5};
  std::atomic<int32_t> heart_{0};
  std::atomic<int32_t> uid_{0};
  std::atomic<int32_t> preUserId_{0};
  int32_t packageSize_ = 5242880;
  int32_t mtu_ = 1300, rto_ = 1000, mtps_ = 1048576;
  Share::FlowControlMode flowControl_ = Share::FlowControlMode::Normal;
  int32_t packageLength_ = 1000;
  bool md5crc_ = false;
  int32_t password_;
  int32_t limitQueueCount_ = 65535;
  std::atomic<int32_t> currReconnect_{0};
  std::atomic<int32_t> reconnectCount_{10};
  std::atomic<int32_t> reconnectInterval_{2000};
  int32_t sendInterval_ = 1;
  std::atomic<int32_t> version_{1};
  std::atomic<int32_t> singleThreadEvent_{0}, networkTickId_{0}, networkFlowHandlerId_{0}, heartHandlerId_{0};

  std::atomic<int32_t> sendNumber_{0}, sendAmount_{0}, receiveNumber_{0}, receiveAmount_{0}, resolveNumber_{0}, fps_{0};
  std::atomic<int64_t> outflowTotal_{0}, inflowTotal_{0};

  VoidEvent onConnectedHandle_, onConnectFailedHandle_, onTryToConnectHandle_, onConnectLostHandle_,
      onDisconnectHandle_, onReconnectHandle_, onCloseConnectHandle_, tryToConnectFailedHandle_, onQueueCancellation_,
      onServerFull_;
  ModelEvent onReceiveDataHandle_, onSyncPropertyHandle_;
  DataflowEvent onNetworkDataTraffic_;
  Net::Event<void(const Share::OperationList&)> onOperationSync_;
  Net::Event<void(Share::RTProgress)> onRevdRTProgress_, onSendRTProgress_, onRevdFileProgress_, onSendFileProgress_;
  Net::Event<void(uint32_t)> onPingCallback_;
  Net::Event<void(const Net::Array<uint8_t>&)> onSendErrorHandle_;
  Net::Event<void(EndPoint)> onP2PCallback_;
  Net::Event<void(const std::string&, uint16_t)> onSwitchPortHandle_;
  Net::Event<std::string(const std::string&)> onDownloadFileHandle_;
  Net::Event<bool(const std::shared_ptr<Share::FileData>&)> onReceiveFileHandle_;
  Net::Event<void(int32_t, int32_t)> onRegisterNetworkIdentity_, onWhenQueuing_;
  Net::Event<void(int32_t)> onUpdateVersion_;

  // File transfer: the two tables, their lock (the caller of SendFile and
  // the network thread meet here; a handler may send a file), the folder,
  // and the next tick a progress report is due each way (-1: now).
  mutable std::recursive_mutex filesLock_;
  Share::IncomingFiles incomingFiles_;
  Share::OutgoingFiles outgoingFiles_;
  std::filesystem::path downloadFolder_;
  int64_t sendFileTick_ = -1, revdFileTick_ = -1;
};

}  // namespace Net::Client
