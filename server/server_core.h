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
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "collections/g_stack.h"
#include "collections/queue_safe.h"
#include "collections/safe_dictionary.h"
#include "net/protocol/adapter_interfaces.h"
#include "net/protocol/protocol_records.h"
#include "platform/core/array.h"
#include "platform/core/event.h"
#include "platform/net/end_point.h"
#include "platform/net/socket.h"
#include "platform/threading/thread.h"
#include "platform/time/clock.h"
#include "runtime/buffers/segment.h"
#include "serialize/operation.h"
#include "serialize/rpc_model.h"
#include "server/net_player.h"
#include "server/net_scene.h"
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
};

using PlayerPtr = std::shared_ptr<NetPlayer>;
using PlayerEvent = Net::Event<void(const PlayerPtr&)>;

class ServerCore {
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
  // The lock of the server's RPC tables, apart from SyncRoot.
  std::recursive_mutex& RpcSyncRoot() noexcept { return rpcSyncRoot_; }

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
  virtual void ResolveDataQueue(const PlayerPtr&, bool&, uint32_t) {}
  virtual void ReceiveProcessed(const Net::EndPoint&, bool&) {}
  virtual PlayerPtr AcceptHander(std::shared_ptr<Net::ISocket> clientSocket, const Net::EndPoint& remotePoint);
  virtual void OnThreadQueueSet(const PlayerPtr& player);
  virtual void AcceptHander(const PlayerPtr&) {}
  virtual void SendDirect(const PlayerPtr&) {}
  virtual void CheckHeart(const PlayerPtr& player, uint32_t tick);
  virtual void RemoveClient(const PlayerPtr& player);
  virtual void SyncVarHandler(const PlayerPtr&) {}
  virtual void SignOut(const PlayerPtr& player);
  virtual void OfflineHandle(const PlayerPtr& player);
  virtual bool IsOnline(std::string_view playerID);
  virtual bool IsOnline(std::string_view playerID, PlayerPtr& player);
  virtual bool CheckOnLinePlayers();
  void SetAttackProtect() {}

  // ---- receive and send path seams (receive, command and send code) ----
  // A chunk read from a stream socket: reassembled into frames.
  virtual void ResolveBuffer(const PlayerPtr&, Net::System::Segment&) {}
  // True when the transport took the entry itself (commands 20, 21).
  virtual bool IsInternalCommand(const PlayerPtr&, const Net::Share::RPCModel&) { return false; }
  // Seals a frame written from offset frame + head; the segment stays with the caller.
  virtual Net::Array<uint8_t> PackData(Net::System::Segment&) { return {}; }
  // Hands a sealed frame to the transport.
  virtual void SendByteData(const PlayerPtr&, const Net::Array<uint8_t>&) {}

  // ---- RPC and scene seams (scene and RPC code) ----
  // Commands 1 and 2 of a logged-in player: the server's own RPC tables.
  virtual void OnRpcExecute(const PlayerPtr&, const Net::Share::RPCModel&) {}
  // A received operation list: the player's hook, else its scene.
  virtual void OnOperationSync(const PlayerPtr&, const Net::Share::OperationList&) {}

  // The raw send: queues cmd and its bytes for the player; false when the
  // player is not connected or its queue is full.
  bool Send(const PlayerPtr& player, uint8_t cmd, Net::Array<uint8_t> buffer);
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

 private:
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
  std::recursive_mutex rpcSyncRoot_;
  std::mutex lingerLock_;
  std::vector<Net::Thread> lingering_;
};

}  // namespace Net::Server
