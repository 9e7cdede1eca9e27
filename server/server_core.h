#pragma once
// ServerCore: the non-template body of every server. It owns the settings,
// the player tables, the user-id allocation, the worker groups and their
// loop, the traffic counters, the life cycle (Start, Close), accept, login,
// sign-out, removal and the heartbeat. ServerBase<Player,Scene> derives from
// it, makes the typed players, groups and scenes, and forwards typed hooks.
//
// Threads: workers (one per group) serve only their group's players; the
// tables are concurrent maps; user ids change only under SyncRoot, which is
// not the RPC lock (RpcSyncRoot()).
//
// Manual pump: with ServerRunOptions::manualPump set before Start, Start
// runs every step but starts no thread; tests call WorkerPass(group).

#include <atomic>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "collections/g_stack.h"
#include "collections/queue_safe.h"
#include "collections/safe_dictionary.h"
#include "net/rpc/rpc_helper.h"
#include "net/protocol/adapter_interfaces.h"
#include "net/protocol/protocol_records.h"
#include "platform/core/array.h"
#include "platform/core/delegate.h"
#include "platform/core/event.h"
#include "platform/net/end_point.h"
#include "platform/net/socket.h"
#include "platform/threading/executor.h"
#include "platform/threading/thread.h"
#include "platform/time/clock.h"
#include "runtime/buffers/segment.h"
#include "runtime/threading/timer_event.h"
#include "serialize/operation.h"
#include "serialize/rpc_model.h"
#include "server/net_player.h"
#include "server/net_scene.h"
#include "server/rpc_tables.h"
#include "server/thread_group.h"

namespace Net::Server {

// Set before Start.
struct ServerRunOptions {
  // Start starts no thread; the groups exist without threads.
  bool manualPump = false;
  // The tick of the worker loop and the heartbeat; null: the real tick.
  const Net::TickClock* tickClock = nullptr;
  // The clock of ConnectTime; null: the real wall clock.
  const Net::WallClock* wallClock = nullptr;
  // The host's IPv4 addresses for the discovery reply; null: LocalIPv4Addresses().
  std::function<std::vector<std::string>()> localAddresses;
};

using PlayerPtr = std::shared_ptr<NetPlayer>;
using PlayerEvent = Net::Event<void(const PlayerPtr&)>;

class ServerCore : public RpcTables {
 public:
  ServerCore();
  virtual ~ServerCore();
  ServerCore(const ServerCore&) = delete;
  ServerCore& operator=(const ServerCore&) = delete;

  // ---- settings (set before Start) ----
  std::string Name = "BRNet";
  std::string AreaName = "电信1区";
  uint16_t Port = 0;
  int32_t OnlineLimit = 2000;
  int32_t LineUp = 5000;
  int32_t SyncSceneTime = 33;
  std::string MainSceneName = "MainScene";
  uint8_t frame = 5;
  int32_t PackageSize = 5242880;
  virtual int32_t HeartInterval() const { return heartInterval_; }
  virtual void HeartInterval(int32_t value) { heartInterval_ = value; }
  virtual uint8_t HeartLimit() const { return heartLimit_; }
  virtual void HeartLimit(uint8_t value) { heartLimit_ = value; }
  int32_t BeginUserID = 10000;
  int32_t CurrUserID = 10000;
  int32_t MTU = 1300;
  int32_t RTO = 1000;
  int32_t MTPS = 1048576;
  // Worker threads and groups; below 1 counts as 1.
  int32_t MaxThread;
  int32_t PackageLength = 1000;
  bool MD5CRC = false;
  // Stored only, never read nor logged. The scrambling package adapters it
  // belongs to obfuscate traffic; they are not security.
  int32_t Password;
  int32_t LimitQueueCount = 65535;
  uint32_t ReconnectionTimeout = 10000;
  // Named to every client in the identify reply; none by default.
  std::shared_ptr<Net::Adapter::ISerializeAdapter> SerializeAdapter;
  int32_t Version = 1;
  ServerRunOptions RunOptions;

  // ---- tables ----
  Net::System::SafeDictionary<std::string, PlayerPtr> Players;
  Net::System::SafeDictionary<int32_t, PlayerPtr> UIDClients;
  Net::System::SafeDictionary<Net::EndPoint, PlayerPtr> AllClients;
  Net::System::SafeDictionary<std::string, std::shared_ptr<NetSceneBase>> Scenes;
  Net::System::QueueSafe<PlayerPtr> QueueUp;
  Net::System::GStack<int32_t> UserIDStack;
  std::vector<std::shared_ptr<ThreadGroup<>>> ThreadGroups;
  std::map<std::string, Net::Thread> threads;
  // The monitor of the user ids (UserIDStack, CurrUserID).
  std::recursive_mutex SyncRoot;
  // The lock of the server's RPC tables (RpcTables) is RpcSyncRoot(),
  // apart from SyncRoot.

  // ---- traffic counters ----
  std::atomic<int32_t> sendCount{0}, sendAmount{0}, receiveCount{0}, receiveAmount{0}, resolveAmount{0}, FPS{0};
  std::atomic<int64_t> outflowTotal{0}, inflowTotal{0};

  // ---- handlers ----
  Net::Event<void()> OnStartingHandle;
  Net::Event<void()> OnStartupCompletedHandle;
  PlayerEvent OnHasConnectHandle;
  PlayerEvent OnAddClientHandle;
  PlayerEvent OnRemoveClientHandle;
  Net::Event<void(Net::Share::Dataflow)> OnNetworkDataTraffic;
  Net::Event<void(std::string_view)> Log;

  std::atomic<bool> IsRunServer{false};

  // ---- life cycle ----
  virtual void Start(uint16_t port);
  void Run(uint16_t port) { Start(port); }
  virtual void Close();

  // ---- hooks ----
  virtual bool OnUnClientRequest(const PlayerPtr& player, const Net::Share::RPCModel& model);
  virtual void OnStarting();
  virtual void OnStartupCompleted();
  virtual void OnHasConnect(const PlayerPtr& player);
  virtual void OnConnectLost(const PlayerPtr& player);
  virtual void OnReconnecting(const PlayerPtr& player);
  virtual void OnRemoveClient(const PlayerPtr& player);
  virtual void OnSignOut(const PlayerPtr&) {}

  // ---- slots ----
  virtual void CreateServerSocket(uint16_t) {}
  virtual void StartSocketHandler() {}
  virtual void CreateOtherThread() {}
  virtual bool DataTrafficHandler();
  virtual bool CheckIsConnected(const PlayerPtr& player, uint32_t tick);
  virtual void OnClientTick(const PlayerPtr&, uint32_t) {}
  virtual void ResolveDataQueue(const PlayerPtr& player, bool& isSleep, uint32_t tick);
  virtual void ReceiveProcessed(const Net::EndPoint&, bool&) {}
  virtual PlayerPtr AcceptHander(std::shared_ptr<Net::ISocket> clientSocket, const Net::EndPoint& remotePoint);
  virtual void OnThreadQueueSet(const PlayerPtr& player);
  virtual void AcceptHander(const PlayerPtr&) {}
  virtual void SendDirect(const PlayerPtr& client);
  virtual void CheckHeart(const PlayerPtr& player, uint32_t tick);
  virtual void RemoveClient(const PlayerPtr& player);
  // Sends the changed synchronized variables of the player (command 29).
  virtual void SyncVarHandler(const PlayerPtr& client);
  virtual void SignOut(const PlayerPtr& player);
  virtual void OfflineHandle(const PlayerPtr& player);
  virtual bool IsOnline(std::string_view playerID);
  virtual bool IsOnline(std::string_view playerID, PlayerPtr& player);
  virtual bool CheckOnLinePlayers();
  void SetAttackProtect() {}

  // ---- receive and send path seams (receive, command and send code) ----
  // A chunk read from a stream socket: reassembled into frames.
  virtual void ResolveBuffer(const PlayerPtr& player, Net::System::Segment& buffer);
  // True when the transport took the entry itself (commands 20, 21).
  virtual bool IsInternalCommand(const PlayerPtr& player, const Net::Share::RPCModel& model);
  // Seals a frame written from offset frame + head; the segment stays with the caller.
  virtual Net::Array<uint8_t> PackData(Net::System::Segment& segment);
  // Hands a sealed frame to the transport.
  virtual void SendByteData(const PlayerPtr& client, const Net::Array<uint8_t>& buffer);

  // ---- receive path, command handling, send path (server_receive.cc,
  // server_commands.cc, server_send.cc) ----
  using Segment = Net::System::Segment;
  using RPCModel = Net::Share::RPCModel;
  using Players_t = std::vector<PlayerPtr>;
  using ProgressEvent = Net::Event<void(const PlayerPtr&, Net::Share::RTProgress)>;


  Net::Event<void(const PlayerPtr&, const RPCModel&)> OnRevdBufferHandle;
  ProgressEvent OnRevdRTProgressHandle, OnSendRTProgressHandle, OnRevdFileProgress, OnSendFileProgress;
  Net::Event<void(const PlayerPtr&, uint32_t)> OnPingCallback;
  Net::Event<void(const PlayerPtr&, const Net::Array<uint8_t>&)> OnSendErrorHandle;
  // The path of a received file for the player and the sent name.
  Net::Event<std::string(const PlayerPtr&, const std::string&)> OnDownloadFileHandle;
  // A file was received; false (of the last callback) keeps it open for the handler.
  Net::Event<bool(const PlayerPtr&, const std::shared_ptr<Net::Share::FileData>&)> OnReceiveFileHandle;


  // Receive path. The segment stays the caller's: queued intake copies
  // the datagram out, direct intake handles it at once.
  virtual void ReceiveProcessed(const Net::EndPoint& remotePoint, Segment& buffer, bool tcp_udp);
  virtual void ReceiveProcessedDirect(const Net::EndPoint& remotePoint, Segment& segment, bool tcp_udp);
  virtual void DataCRCHandler(const PlayerPtr& player, Segment& buffer, bool isTcp);
  virtual void DataHandler(const PlayerPtr& player, Segment& buffer);
  virtual void DataHandler(const PlayerPtr& player, RPCModel& model, Segment& segment);
  virtual void CommandHandler(const PlayerPtr& player, RPCModel& model, Segment& segment);
  // Sends raw bytes outside any frame to an end point (the discovery
  // reply); the datagram transports implement it.
  virtual void SendRawTo(const Net::EndPoint&, const Net::Array<uint8_t>&) {}
  // The discovery reply's payload: the last local IPv4 address as UTF-16LE text.
  Net::Array<uint8_t> DiscoveryReply();
  void DownloadHandler(const PlayerPtr& player, int32_t key);
  // Sends a file in chunks of bufferSize, each after the previous one's
  // acknowledgement; false (with the log line) when the folder is missing
  // or a chunk cannot fit a frame. ArgumentOutOfRangeError for bufferSize <= 0.
  bool SendFile(const PlayerPtr& client, const std::string& filePath, int32_t bufferSize);
  // Sends the next chunk of an outgoing transfer.
  void SendFile(const PlayerPtr& client, int32_t key, const std::shared_ptr<Net::Share::FileData>& fileData);
  // Where received files go without a download handler: "download" under
  // the current folder.
  virtual std::filesystem::path DownloadFolder() const;
  void Ping(const PlayerPtr& player);
  void Ping(const PlayerPtr& player, Net::Delegate<void(const PlayerPtr&, uint32_t)> callback);
  void InvokeRevdRTProgress(const PlayerPtr& player, int32_t currValue, int32_t dataCount);
  void InvokeSendRTProgress(const PlayerPtr& player, int32_t currValue, int32_t dataCount);

  // Send path: every form ends in Enqueue (one player) or Multicast(model).
  virtual void Send(const PlayerPtr& client, Net::Array<uint8_t> buffer);
  virtual void Send(const PlayerPtr& client, uint8_t cmd, Net::Array<uint8_t> buffer);
  virtual void Send(const PlayerPtr& client, std::string_view func, Net::Array<Net::Object> pars);
  virtual void Send(const PlayerPtr& client, uint8_t cmd, std::string_view func, Net::Array<Net::Object> pars);
  virtual void Send(const PlayerPtr& client, Net::Share::RpcHash methodHash, Net::Array<Net::Object> pars);
  virtual void Send(const PlayerPtr& client, uint8_t cmd, Net::Share::RpcHash methodHash, Net::Array<Net::Object> pars);
  virtual void Send(const PlayerPtr& client, uint8_t cmd, Net::Array<uint8_t> buffer, bool kernel, bool serialize);
  void Send(const PlayerPtr& client, RPCModel model);
  virtual void SendRT(const PlayerPtr& client, std::string_view func, Net::Array<Net::Object> pars);
  virtual void SendRT(const PlayerPtr& client, uint8_t cmd, std::string_view func, Net::Array<Net::Object> pars);
  virtual void SendRT(const PlayerPtr& client, Net::Share::RpcHash methodHash, Net::Array<Net::Object> pars);
  virtual void SendRT(const PlayerPtr& client, uint8_t cmd, Net::Share::RpcHash methodHash,
                      Net::Array<Net::Object> pars);
  virtual void SendRT(const PlayerPtr& client, Net::Array<uint8_t> buffer);
  virtual void SendRT(const PlayerPtr& client, uint8_t cmd, Net::Array<uint8_t> buffer);
  virtual void SendRT(const PlayerPtr& client, uint8_t cmd, Net::Array<uint8_t> buffer, bool kernel, bool serialize);
  void SendRT(const PlayerPtr& client, RPCModel model);
  virtual void Call(const PlayerPtr& client, std::string_view func, Net::Array<Net::Object> pars);
  virtual void Call(const PlayerPtr& client, uint8_t cmd, std::string_view func, Net::Array<Net::Object> pars);
  virtual void Call(const PlayerPtr& client, Net::Share::RpcHash methodHash, Net::Array<Net::Object> pars);
  virtual void Call(const PlayerPtr& client, uint8_t cmd, Net::Share::RpcHash methodHash, Net::Array<Net::Object> pars);
  virtual void Call(const PlayerPtr& client, Net::Array<uint8_t> buffer);
  virtual void Call(const PlayerPtr& client, uint8_t cmd, Net::Array<uint8_t> buffer);
  void Call(const PlayerPtr& client, uint8_t cmd, Net::Array<uint8_t> buffer, bool kernel, bool serialize);
  void Call(const PlayerPtr& client, RPCModel model);
  // Boxes its arguments.
  template <class... A>
  static Net::Array<Net::Object> Box(const A&... args) {
    Net::Array<Net::Object> pars(static_cast<int32_t>(sizeof...(A)));
    int32_t i = 0;
    ((pars[i++] = Net::Object::Box(args)), ...);
    return pars;
  }
  template <class... A>
  void Call(const PlayerPtr& client, std::string_view func, const A&... args) {
    Call(client, func, Box(args...));
  }
  template <class... A>
  void Send(const PlayerPtr& client, std::string_view func, const A&... args) {
    Send(client, func, Box(args...));
  }
  virtual void Multicast(const Players_t& clients, Net::Array<uint8_t> buffer);
  virtual void Multicast(const Players_t& clients, uint8_t cmd, Net::Array<uint8_t> buffer);
  virtual void Multicast(const Players_t& clients, uint8_t cmd, Net::Array<uint8_t> buffer, bool kernel,
                         bool serialize);
  virtual void Multicast(const Players_t& clients, std::string_view func, Net::Array<Net::Object> pars);
  virtual void Multicast(const Players_t& clients, uint8_t cmd, std::string_view func, Net::Array<Net::Object> pars);
  virtual void Multicast(const Players_t& clients, Net::Share::RpcHash methodHash, Net::Array<Net::Object> pars);
  virtual void Multicast(const Players_t& clients, uint8_t cmd, Net::Share::RpcHash methodHash,
                         Net::Array<Net::Object> pars);
  virtual void Multicast(const Players_t& clients, const RPCModel& model);

  bool CheckSend(const PlayerPtr& client);
  bool CheckSendRT(const PlayerPtr& client) { return CheckSend(client); }
  virtual void SetDataHead(Segment& segment);
  virtual void WriteDataBody(const PlayerPtr& client, Segment& segment, Net::System::QueueSafe<RPCModel>& queue,
                             int32_t count);
  virtual void ResetDataHead(Segment& segment);
  virtual void SendDataHandler(const PlayerPtr& client, Net::System::QueueSafe<RPCModel>& queue);
  virtual void OnSceneRelay(const PlayerPtr& client, const RPCModel& model);
  virtual void OnNoticeRelay(const PlayerPtr& client, const RPCModel& model);
  // The logged-in players (of AllClients), and those not logged in.
  Players_t Clients();
  Players_t UnClients();
  // The players of the client's scene; false when it is in none.
  virtual bool ScenePlayers(const PlayerPtr& client, Players_t& players);

  // ---- RPC and scene seams (scene and RPC code) ----
  // Commands 1 and 2 of a logged-in player: the server's own RPC tables.
  virtual void OnRpcExecute(const PlayerPtr& client, const Net::Share::RPCModel& model);
  // A received operation list: the player's hook, else its scene.
  virtual void OnOperationSync(const PlayerPtr& player, const Net::Share::OperationList& list);

  // ---- executors of the RPC methods and the scene pass (set before Start) ----
  // Pool work: command-13 methods and the scenes of a pass; null: the
  // process-wide ThreadPool.
  Net::Executor* executor = nullptr;
  // Command-32 methods, the loop events and the Invoke forms; null: the
  // shared timer (ThreadManager::Event()).
  std::shared_ptr<Net::TimerEvent> timerEvent;
  Net::Executor& Pool();
  Net::TimerEvent& Timer();

  // ---- codec hooks ----
  // Start fills the empty ones with the defaults; a serialize adapter
  // replaces all four. Set them before Start or while nothing is sent.
  using SerializeRpcHook = Net::Delegate<Net::Array<uint8_t>(const Net::Share::RPCModel&)>;
  using DeserializeRpcHook = Net::Delegate<Net::Share::FuncData(const Net::Array<uint8_t>&, int32_t, int32_t)>;
  using SerializeOptHook = Net::Delegate<Net::Array<uint8_t>(const Net::Share::OperationList&)>;
  using DeserializeOptHook =
      Net::Delegate<Net::Share::OperationList(const Net::Array<uint8_t>&, int32_t, int32_t)>;
  SerializeRpcHook OnSerializeRPC;
  DeserializeRpcHook OnDeserializeRPC;
  SerializeOptHook OnSerializeOPT;
  DeserializeOptHook OnDeserializeOPT;
  // Through the hooks; the defaults while a hook is empty.
  virtual Net::Array<uint8_t> OnSerializeRpc(const Net::Share::RPCModel& model);
  virtual Net::Share::FuncData OnDeserializeRpc(const Net::Array<uint8_t>& buffer, int32_t index, int32_t count);
  virtual Net::Array<uint8_t> OnSerializeOpt(const Net::Share::OperationList& list);
  virtual Net::Share::OperationList OnDeserializeOpt(const Net::Array<uint8_t>& buffer, int32_t index, int32_t count);
  Net::Array<uint8_t> OnSerializeRpcInternal(const Net::Share::RPCModel& model);
  Net::Share::FuncData OnDeserializeRpcInternal(const Net::Array<uint8_t>& buffer, int32_t index, int32_t count);
  Net::Array<uint8_t> OnSerializeOptInternal(const Net::Share::OperationList& list);
  Net::Share::OperationList OnDeserializeOptInternal(const Net::Array<uint8_t>& buffer, int32_t index, int32_t count);
  std::shared_ptr<Net::Adapter::IPackageAdapter> PackageAdapter;

  // ---- adapters ----
  // Serialize, then the server's RPC adapter, then package; anything else
  // (a client RPC adapter, a network-event adapter) is refused.
  void AddAdapter(const std::shared_ptr<Net::Adapter::IAdapter>& adapter);
  // InvalidCastError when the adapter lacks the type's interface;
  // NetworkEvt and unknown types do nothing.
  void AddAdapter(Net::Adapter::AdapterType type, const std::shared_ptr<Net::Adapter::IAdapter>& adapter);

  // ---- server RPC (server_rpc.cc) ----
  // Any logged-in client may call any marked method of a registered target
  // with any arguments, on a worker, an I/O thread, the pool or the timer:
  // methods check their arguments, and the player they get (first argument
  // of commands 2, 13 and 32, held alive) may have been removed since
  // (check isDispose).
  using AddRpcHook = Net::Delegate<void(const Net::Object&, bool, const Net::Share::SyncVarCollect&)>;
  using RemoveRpcHook = Net::Delegate<void(const Net::Object&)>;
  using RpcExecuteHook = Net::Delegate<void(const PlayerPtr&, const Net::Share::RPCModel&)>;
  AddRpcHook OnAddRpcHandle;
  RemoveRpcHook OnRemoveRpc;
  RpcExecuteHook OnRPCExecute;
  using OperationSyncEvent = Net::Event<void(const PlayerPtr&, const Net::Share::OperationList&)>;
  // Raised for each received operation list; Start subscribes OnOperationSync.
  OperationSyncEvent OnOperationSyncHandle;

  uint32_t RpcTick() const override;

  // The tables keep a registered target alive until RemoveRpc.
  void AddRpc(const Net::Object& target, bool append = false, const Net::Share::SyncVarCollect& onSyncVarCollect = {});
  template <class T>
  void AddRpc(const std::shared_ptr<T>& target, bool append = false,
              const Net::Share::SyncVarCollect& onSyncVarCollect = {}) {
    AddRpc(Net::Object::Box(target), append, onSyncVarCollect);
  }
  void AddRpcHandle(const Net::Object& target);
  void AddRpcHandle(const Net::Object& target, bool append, const Net::Share::SyncVarCollect& onSyncVarCollect);
  void AddRpcInternal(const Net::Object& target, bool append, const Net::Share::SyncVarCollect& onSyncVarCollect);
  void RemoveRpc(const Net::Object& target) override;
  template <class T>
  void RemoveRpc(const std::shared_ptr<T>& target) {
    RemoveRpc(Net::Object::Box(target));
  }
  void RemoveRpcInternal(const Net::Object& target);
  void OnRpcExecuteInternal(const PlayerPtr& client, const Net::Share::RPCModel& model);
  // Runs each entry by its mark's command: 2 here with the player first, 13
  // on the pool, 32 once on the timer, any other here without the player.
  void AddRpcWorkQueue(const Net::Share::RpcEntries& methods, const PlayerPtr& client,
                       const Net::Share::RPCModel& model);
  void InvokeSafeMethod(const PlayerPtr& client, Net::Share::IRPCMethod& method, const Net::Array<Net::Object>& pars);
  // The three "server.AddRpc" warnings (0: hash, 1: name, 2: empty body).
  void RpcLog(int32_t log, const PlayerPtr& client, const Net::Share::RPCModel& model);
  // "方法:{0} {1} 详细信息:{2}" for an entry that failed.
  static void LogMethodError(const Net::Share::IRPCMethod& method, const Net::Share::RPCModel& model,
                             const std::exception_ptr& error);

  // ---- the timer (the Invoke forms and the two loop events) ----
  template <class F>
  requires std::is_same_v<std::invoke_result_t<F&>, bool> int32_t Invoke(F&& ptr) {
    return Timer().AddEvent(0.0f, std::forward<F>(ptr));
  }
  template <class F>
  requires std::is_invocable_v<F&> && std::is_void_v<std::invoke_result_t<F&>> int32_t Invoke(float seconds, F&& ptr) {
    return Timer().AddEvent(seconds, std::forward<F>(ptr));
  }
  template <class F>
  requires std::is_same_v<std::invoke_result_t<F&>, bool> int32_t Invoke(float seconds, F&& ptr) {
    return Timer().AddEvent(seconds, std::forward<F>(ptr));
  }
  // "DataTrafficHandler" every second, "CheckOnLinePlayers" every 600000 ms.
  virtual void AddLoopEvent();

  // ---- scenes (server_scene.cc; typed forms in ServerBase) ----
  using SceneCall = std::function<void(const std::shared_ptr<NetSceneBase>&)>;
  // A call from a thread that holds a scene monitor (a hook, a tick) is
  // queued until the outermost monitor is released; it gives what its
  // checks give now, and checks again when it runs.
  std::shared_ptr<NetSceneBase> CreateSceneCore(const std::shared_ptr<NetSceneBase>& scene);
  std::shared_ptr<NetSceneBase> CreateSceneCore(const PlayerPtr& player, const std::shared_ptr<NetSceneBase>& scene,
                                                std::shared_ptr<NetSceneBase>& oldScene);
  std::shared_ptr<NetSceneBase> SwitchSceneCore(const PlayerPtr& player, std::string_view name,
                                                std::shared_ptr<NetSceneBase>& oldScene);
  std::shared_ptr<NetSceneBase> SwitchSceneCore(const PlayerPtr& player,
                                                const std::shared_ptr<NetSceneBase>& enterScene,
                                                std::shared_ptr<NetSceneBase>& oldScene);
  // KeyNotFoundError when isEntMain is set and there is no main scene.
  bool RemoveScenePlayerCore(const PlayerPtr& player, bool isEntMain, const SceneCall& exitCurrentSceneCall);
  // KeyNotFoundError when addToMainScene is set and there is no main scene.
  bool RemoveSceneCore(std::string_view sceneID, bool addToMainScene, const SceneCall& exitCurrentSceneCall);
  bool IsHasScene(std::string_view sceneID);
  virtual void OnSceneGroupSetCore(const std::shared_ptr<NetSceneBase>&) {}
  // Registers OnAddDefaultScene's scene as the main scene; a registered
  // scene of that name stays the main scene.
  virtual void AddDefaultScene();
  // Into the main scene, when there is one.
  virtual void OnAddPlayerToScene(const PlayerPtr& player);
  // Starts "SceneTickHandle" (none in manual pump).
  virtual void CreateSceneTickThread();
  // The scene thread's body: a pass every SyncSceneTime ms while running.
  virtual void SceneUpdateHandle(Net::StopToken stop);
  // One pass of the scene thread: every scene ticks (in parallel on Pool()),
  // then the per-second counters roll when the second is over.
  void SceneTick();
  // True inside one scene's tick of a pass (its hooks and deferred calls).
  static bool InScenePass() noexcept;

  void SetHeartTime(uint8_t timeoutLimit, int32_t interval);
  void DeletePlayer(const PlayerPtr& player) { RemoveClient(player); }
  void RemovePlayer(const PlayerPtr& player) { RemoveClient(player); }
  // An entry of a player that is not logged in.
  void UnLoginRequest(const PlayerPtr& player, const Net::Share::RPCModel& model);
  // The stream transport's heartbeat rule (TcpServer calls it).
  void CheckHeartStream(const PlayerPtr& player);

  // ---- lookups ----
  int32_t OnlinePlayers() { return Players.Count(); }
  int32_t UnClientNumber() { return QueueUp.Count(); }
  std::vector<PlayerPtr> GetClientsCore();

  // ---- user ids ----
  int32_t TakeUserID();
  void FreeUserID(int32_t id);

  // One pass of the worker loop's body over the group; true when idle.
  bool WorkerPass(ThreadGroup<>& group);

  // The identify reply's payload for the player.
  Net::Array<uint8_t> IdentifyPayload(const NetPlayer& player) const;

 protected:
  // Made by the typed server.
  virtual PlayerPtr NewPlayer() = 0;
  virtual std::shared_ptr<ThreadGroup<>> NewGroup() = 0;
  virtual std::shared_ptr<NetSceneBase> NewDefaultScene() = 0;
  virtual bool ClaimInstance() = 0;
  virtual void ReleaseInstance() = 0;

  const Net::TickClock& Tick() const;
  bool Login(const PlayerPtr& player);
  // Joins a worker that ended after calling Close itself.
  void JoinLingering();
  // One scene's tick under its monitor, through the typed server.
  virtual void TickScene(NetSceneBase&) {}
  virtual std::shared_ptr<NetSceneBase> OnAddDefaultSceneCore() { return NewDefaultScene(); }

 private:
  Players_t PlayersByLogin(bool login);
  struct WorkerState {
    std::vector<PlayerPtr> snapshot;
    uint64_t changes = ~uint64_t{0};
    uint32_t nextHeart = 0;
    bool started = false;
  };

  void SubscribeHooks();
  void DetachHooks();
  void LogThunk(std::string_view text) { Log.Invoke(text); }
  void StartingHook() { OnStarting(); }
  void StartupCompletedHook() { OnStartupCompleted(); }
  void HasConnectHook(const PlayerPtr& p) { OnHasConnect(p); }
  void RemoveClientHook(const PlayerPtr& p) { OnRemoveClient(p); }
  // Runs a game callback; a throw is logged and the steps go on.
  template <class F>
  void Guarded(F&& f);
  void RemoveEntry(auto& table, const auto& key, const PlayerPtr& player);
  void PromoteWaiter();
  void UndoStart();
  // Stops and joins every server thread but the calling one, and drops the
  // groups.
  void StopThreads();

  int32_t heartInterval_ = 2000;
  uint8_t heartLimit_ = 5;
  std::atomic<uint32_t> threadNum_{0};
  bool hooked_ = false;
  bool logBound_ = false;
  bool instance_ = false;
  std::mutex workerStateLock_;
  std::map<const ThreadGroup<>*, WorkerState> workerState_;
  std::mutex lingerLock_;
  std::vector<Net::Thread> lingering_;

  // RPC tables and the scene pass.
  void RegisterSelf();
  void ScenePass(uint32_t tick);
  void BindEncoders(NetSceneBase& scene);
  void RemoveLoopEvents();
  void OperationSyncHook(const PlayerPtr& p, const Net::Share::OperationList& list) { OnOperationSync(p, list); }
  uint32_t nextSecond_ = 0;
  bool secondStarted_ = false;
  int32_t trafficEvent_ = 0;
  int32_t onlineEvent_ = 0;

  // ---- receive and send path state ----
  Net::Adapter::IPackageAdapter& Adapter();
  // Queues the record after the connected and queue-limit checks.
  void Enqueue(const PlayerPtr& client, RPCModel model, bool rawSizeCheck);
  // Queues a reply the server makes itself (echoes, relay to the sender),
  // with the queue-limit check.
  void EnqueueReply(const PlayerPtr& client, RPCModel model);
  // A datagram from an end point without a player: whether it may make one.
  bool AcceptableFirstDatagram(const Net::EndPoint& remotePoint, Segment& buffer);
  PlayerPtr IntakePlayer(const Net::EndPoint& remotePoint, Segment& buffer, bool& unpacked);
  void HandleEntryGuarded(const PlayerPtr& player, RPCModel& model, Segment& segment);
  void WalkFrame(const PlayerPtr& player, Segment& buffer, int32_t end);
  void ReadEntries(const PlayerPtr& player, Segment& buffer, int kind, int32_t end);
  void ReliableInput(const PlayerPtr& player, const RPCModel& model);
  void P2PLookup(const PlayerPtr& player, const RPCModel& model);
  // Command 31: DownloadHandler with the payload's file id.
  void DownloadRequest(const PlayerPtr& player, const RPCModel& model);
  // Command 30: one chunk of an incoming file.
  void FileChunk(const PlayerPtr& player, const RPCModel& model);
  // Command 29: the sender's synchronized variables.
  void SyncVarPayload(const PlayerPtr& player, const RPCModel& model);

  // Serialises intake from end points without a player.
  std::mutex acceptLock_;
  // The ticks before which no further file progress is reported (-1: at once).
  std::mutex fileTickLock_;
  int64_t sendFileTick_ = -1;
  int64_t recvFileTick_ = -1;
  bool FileReportDue(int64_t& tick);
};

}  // namespace Net::Server
