/*
 * Runs the server's life from Start to Close and the way of a player through it. AcceptHander
 * gives a new connection an id, a worker group and its table entries; WorkerPass then serves the
 * players of one group, and UnLoginRequest leads to Login. RemoveClient undoes this, whether a
 * lost connection, a missed heartbeat or a command asked for it. Three tables share the players:
 * by end point, by user id and, once logged in, by PlayerID. Removal, sign-out and Close are put
 * off while the calling thread holds a scene lock.
 */
#include "server/server_core.h"

#include <chrono>
#include <exception>
#include <thread>
#include <typeinfo>

#include "net/protocol/package_adapters.h"
#include "platform/core/errors.h"
#include "platform/reflection/registry.h"
#include "platform/text/format.h"
#include "platform/text/to_text.h"
#include "platform/time/date_time.h"
#include "runtime/buffers/segment_guard.h"
#include "runtime/logging/n_debug.h"
#include "runtime/util/util_settings.h"
#include "serialize/net_cmd.h"
#include "server/net_scene.h"

namespace Net::Server {

using Net::Share::NetCmd;
using Net::Share::RPCModel;

namespace {

// The standard library may return 0 when it cannot tell the number, and the server needs at least
// one group.
int32_t HardwareThreads() {
  unsigned n = std::thread::hardware_concurrency();
  return n == 0 ? 1 : static_cast<int32_t>(n);
}

void SleepMs(bool manual, int ms) {
  if (!manual) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace

ServerCore::ServerCore()
    : MaxThread(HardwareThreads()),
      Password(Net::UtilSettings::ScramblerPassword.Get()),
      PackageAdapter(std::make_shared<Net::Adapter::DataAdapter>()) {}

ServerCore::~ServerCore() = default;

// The deadlines here are measured with this clock, so a clock set in RunOptions controls
// heartbeats and reconnect windows.
const Net::TickClock& ServerCore::Tick() const {
  return RunOptions.tickClock ? *RunOptions.tickClock : Net::RealTickClock();
}

// Runs one step of a sequence and logs its exception, so that a faulty game handler does not stop
// the steps after it. Exceptions not derived from std::exception still pass through.
template <class F>
void ServerCore::Guarded(F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    Net::NDebug::LogError(std::string_view(e.what()));
  }
}

// ---- life cycle ----

void ServerCore::SubscribeHooks() {
  OnStartingHandle.Add(Net::Delegate<void()>(this, &ServerCore::StartingHook));
  OnStartupCompletedHandle.Add(Net::Delegate<void()>(this, &ServerCore::StartupCompletedHook));
  OnHasConnectHandle.Add(PlayerEvent::Handler(this, &ServerCore::HasConnectHook));
  OnRemoveClientHandle.Add(PlayerEvent::Handler(this, &ServerCore::RemoveClientHook));
  OnOperationSyncHandle.Add(OperationSyncEvent::Handler(this, &ServerCore::OperationSyncHook));
  // The defaults of the RPC and codec hooks that are still empty.
  if (!OnAddRpcHandle) OnAddRpcHandle = AddRpcHook(this, &ServerCore::AddRpcInternal);
  // A hook that the game has set is kept. DetachHooks leaves these defaults in place, so a restart
  // finds them filled and skips them.
  if (!OnRemoveRpc) OnRemoveRpc = RemoveRpcHook(this, &ServerCore::RemoveRpcInternal);
  if (!OnRPCExecute) OnRPCExecute = RpcExecuteHook(this, &ServerCore::OnRpcExecuteInternal);
  if (!OnSerializeRPC) OnSerializeRPC = SerializeRpcHook(this, &ServerCore::OnSerializeRpcInternal);
  if (!OnDeserializeRPC) OnDeserializeRPC = DeserializeRpcHook(this, &ServerCore::OnDeserializeRpcInternal);
  if (!OnSerializeOPT) OnSerializeOPT = SerializeOptHook(this, &ServerCore::OnSerializeOptInternal);
  if (!OnDeserializeOPT) OnDeserializeOPT = DeserializeOptHook(this, &ServerCore::OnDeserializeOptInternal);
  hooked_ = true;
}

// Builds delegates equal to those of SubscribeHooks to remove them; the two lists must match, or a
// restart would run a hook twice.
void ServerCore::DetachHooks() {
  if (!hooked_) return;
  OnStartingHandle.Remove(Net::Delegate<void()>(this, &ServerCore::StartingHook));
  OnStartupCompletedHandle.Remove(Net::Delegate<void()>(this, &ServerCore::StartupCompletedHook));
  OnHasConnectHandle.Remove(PlayerEvent::Handler(this, &ServerCore::HasConnectHook));
  OnRemoveClientHandle.Remove(PlayerEvent::Handler(this, &ServerCore::RemoveClientHook));
  OnOperationSyncHandle.Remove(OperationSyncEvent::Handler(this, &ServerCore::OperationSyncHook));
  hooked_ = false;
}

// Start may fail at different points, so the instance, log and hook steps each look at their own
// flag and skip what was not reached.
void ServerCore::UndoStart() {
  IsRunServer.store(false, std::memory_order_release);
  StopThreads();
  if (instance_) {
    ReleaseInstance();
    instance_ = false;
  }
  if (logBound_) {
    Net::NDebug::RemoveLogAll(Net::LogHandler(this, &ServerCore::LogThunk));
    logBound_ = false;
  }
  DetachHooks();
}

void ServerCore::Start(uint16_t port) {
  // Close clears the running flag at its beginning but hooked_ near its end, so the second test
  // also refuses a start while closing is under way.
  if (IsRunServer.load(std::memory_order_acquire) || hooked_)
    throw Net::InvalidOperationError("服务器已经运行，不可重新启动，请先关闭后在重启服务器");
  // A worker that closed the server itself may still be finishing; it has to end before the
  // running flag becomes true again, or its loop could go on.
  JoinLingering();
  Port = port;
  try {
    SubscribeHooks();
    {
      std::lock_guard g(SyncRoot);
      // The ids begin again at BeginUserID on each start, and ids freed in an earlier run must not
      // be handed out besides them.
      UserIDStack.Clear();
      CurrUserID = BeginUserID;
    }
    if (!Log.IsEmpty()) {
      Net::NDebug::BindLogAll(Net::LogHandler(this, &ServerCore::LogThunk));
      logBound_ = true;
    }
    OnStartingHandle.Invoke();
    // The starting hooks have already run at this point, so Instance does not yet give this server
    // inside OnStarting.
    instance_ = ClaimInstance();
    RegisterSelf();
    CreateServerSocket(port);
    // The groups are complete before any thread that hands players to them starts.
    const int32_t count = MaxThread < 1 ? 1 : MaxThread;
    for (int32_t i = 0; i < count; ++i) {
      std::shared_ptr<ThreadGroup<>> group = NewGroup();
      group->Id = i + 1;
      ThreadGroups.push_back(group);
    }
    // Set before the threads start, because a worker whose loop finds it false ends at once.
    IsRunServer.store(true, std::memory_order_release);
    StartSocketHandler();
    CreateSceneTickThread();
    CreateOtherThread();
    AddLoopEvent();
    for (int32_t i = 0; i < count; ++i) {
      std::shared_ptr<ThreadGroup<>> group = ThreadGroups[static_cast<size_t>(i)];
      if (!RunOptions.manualPump) {
        std::string name = Net::Format("NetworkProcessing{0}", i);
        // The lambda holds its own reference to the group, which keeps it alive after StopThreads
        // clears ThreadGroups. A pass that found work is followed by the next one without a pause.
        auto [it, added] = threads.emplace(name, Net::Thread(name, [this, group](Net::StopToken stop) {
                                             while (IsRunServer.load(std::memory_order_acquire) &&
                                                    !stop.StopRequested()) {
                                               if (WorkerPass(*group)) SleepMs(false, 1);
                                             }
                                           }));
        group->Thread = &it->second;
      }
    }
    AddDefaultScene();
    OnStartupCompletedHandle.Invoke();
  } catch (...) {
    // After the undo the caller gets the original exception and may call Start again.
    UndoStart();
    throw;
  }
}

void ServerCore::Close() {
  if (SceneLock::Held()) {
    // Called from a scene hook: runs once the scene's monitor is released.
    SceneLock::Defer([this] { Close(); });
    return;
  }
  IsRunServer.store(false, std::memory_order_release);
  RemoveLoopEvents();
  std::vector<PlayerPtr> all;
  {
    // Both tables are read, since a lost player whose end point was taken over is left only in
    // UIDClients. A player in both is disposed twice. The list lets Dispose run without a table
    // lock.
    std::lock_guard g(AllClients);
    for (const auto& kv : AllClients) all.push_back(kv.value);
  }
  {
    std::lock_guard g(UIDClients);
    for (const auto& kv : UIDClients) all.push_back(kv.value);
  }
  for (const auto& p : all) {
    if (p) Guarded([&] { p->Dispose(); });
  }
  {
    std::lock_guard g(AllClients);
    AllClients.Clear();
  }
  {
    std::lock_guard g(Players);
    Players.Clear();
  }
  {
    std::lock_guard g(UIDClients);
    UIDClients.Clear();
  }
  {
    std::lock_guard g(Scenes);
    // The scenes lose their players but stay in the table, so a restart on the same object reuses
    // them.
    for (const auto& kv : Scenes) {
      if (kv.value) Guarded([&] { kv.value->RemoveAll(); });
    }
  }
  PlayerPtr waiting;
  while (QueueUp.TryDequeue(waiting)) {
  }
  SleepMs(RunOptions.manualPump, 50);
  if (instance_) {
    ReleaseInstance();
    instance_ = false;
  }
  StopThreads();
  DetachHooks();
  // Written before the log handlers are unbound, so this server's own Log event still receives it.
  Net::NDebug::Log(std::string_view("服务器已关闭！"));
  SleepMs(RunOptions.manualPump, 100);
  if (logBound_) {
    Net::NDebug::RemoveLogAll(Net::LogHandler(this, &ServerCore::LogThunk));
    logBound_ = false;
  }
}

void ServerCore::StopThreads() {
  // All threads are asked to stop before the first join, so they wind down together and the wait
  // is not the sum of their passes.
  for (auto& [name, thread] : threads) thread.RequestStop();
  for (auto& [name, thread] : threads) {
    // Close from a scene hook on a pool thread: the scene thread waits for
    // this pass and then ends by itself.
    if (thread.IsCurrent() || (name == "SceneTickHandle" && InScenePass())) {
      // Close runs on this worker: it ends by itself after this pass; the
      // next Start or the destructor joins it. Its group stays alive
      // through the worker's own reference.
      std::lock_guard g(lingerLock_);
      lingering_.push_back(std::move(thread));
    } else {
      thread.Join();
    }
  }
  threads.clear();
  ThreadGroups.clear();
  {
    std::lock_guard g(workerStateLock_);
    // The states are keyed by group address. A group of the next run could get the same address
    // and would then inherit an old snapshot.
    workerState_.clear();
  }
}

void ServerCore::JoinLingering() {
  std::vector<Net::Thread> done;
  {
    std::lock_guard g(lingerLock_);
    // The list is swapped out under the lock and joined outside it, so a worker that is just
    // adding itself is not blocked by the wait.
    done.swap(lingering_);
  }
  for (auto& t : done) t.Join();
}

// ---- hooks ----

// Accepts every client: a game overrides this to authenticate, reading its
// login request and setting the player's PlayerID before it returns true.
bool ServerCore::OnUnClientRequest(const PlayerPtr&, const RPCModel&) { return true; }
void ServerCore::OnStarting() { Net::NDebug::Log(std::string_view("服务器开始运行...")); }
void ServerCore::OnStartupCompleted() { Net::NDebug::Log(std::string_view("服务器启动成功!")); }
void ServerCore::OnHasConnect(const PlayerPtr& p) {
  Net::NDebug::Log(Net::Format("[{0} {1}]连接服务器!", p->ToString(), p->RemotePoint.ToString()));
}
void ServerCore::OnConnectLost(const PlayerPtr& p) { Net::NDebug::Log(Net::Format("[{0}]连接中断!", p->ToString())); }
void ServerCore::OnReconnecting(const PlayerPtr& p) {
  Net::NDebug::Log(Net::Format("[{0}]断线重连成功", p->ToString()));
}
// The extra word appears for players whom the stream heartbeat rule removed, as it sets Redundant.
void ServerCore::OnRemoveClient(const PlayerPtr& p) {
  Net::NDebug::Log(Net::Format("[{0}]断开{1}连接!", p->ToString(), p->Redundant ? "冗余" : ""));
}

// ---- traffic ----

bool ServerCore::DataTrafficHandler() {
  try {
    // The totals grow before the event fires, so listeners see them with the current period
    // included: 360 and then 40 bytes report 360 and 400.
    outflowTotal.fetch_add(sendCount.load(std::memory_order_relaxed), std::memory_order_relaxed);
    inflowTotal.fetch_add(receiveCount.load(std::memory_order_relaxed), std::memory_order_relaxed);
    if (!OnNetworkDataTraffic.IsEmpty()) {
      Net::Share::Dataflow d;
      d.sendNumber = sendAmount.load(std::memory_order_relaxed);
      d.sendCount = sendCount.load(std::memory_order_relaxed);
      d.receiveNumber = receiveAmount.load(std::memory_order_relaxed);
      d.receiveCount = receiveCount.load(std::memory_order_relaxed);
      d.resolveNumber = resolveAmount.load(std::memory_order_relaxed);
      d.FPS = FPS.load(std::memory_order_relaxed);
      d.outflowTotal = outflowTotal.load(std::memory_order_relaxed);
      d.inflowTotal = inflowTotal.load(std::memory_order_relaxed);
      OnNetworkDataTraffic.Invoke(d);
    }
  } catch (const std::exception& e) {
    Net::NDebug::LogError(std::string("流量统计异常:") + e.what());
  }
  // Outside the try block, so the counters begin again at zero even when a listener threw.
  for (auto* c : {&sendCount, &sendAmount, &resolveAmount, &receiveAmount, &receiveCount, &FPS})
    c->store(0, std::memory_order_relaxed);
  return IsRunServer.load(std::memory_order_acquire);
}

// ---- user ids and groups ----

int32_t ServerCore::TakeUserID() {
  std::lock_guard g(SyncRoot);
  int32_t id = 0;
  // The id freed last is reused first; the counter moves on only when no freed id is left.
  if (UserIDStack.TryPop(id)) return id;
  return CurrUserID++;
}

void ServerCore::FreeUserID(int32_t id) {
  if (id <= 0) return;
  std::lock_guard g(SyncRoot);
  UserIDStack.Push(id);
}

// Deals players to the groups in turn. The unsigned counter wraps without giving a negative index;
// with 3 groups, its value 4 selects the second. Without groups the player stays unassigned.
void ServerCore::OnThreadQueueSet(const PlayerPtr& player) {
  if (ThreadGroups.empty()) return;
  uint32_t n = threadNum_.fetch_add(1, std::memory_order_relaxed);
  player->Group(ThreadGroups[n % ThreadGroups.size()].get());
}

// ---- worker ----

bool ServerCore::WorkerPass(ThreadGroup<>& group) {
  bool isSleep = true;
  try {
    const uint32_t now = Tick().NowMs();
    std::vector<PlayerPtr> snapshot;
    bool due = false;
    {
      std::lock_guard g(workerStateLock_);
      WorkerState& state = workerState_[&group];
      if (!state.started) {
        state.started = true;
        // The first heart check comes a full interval after the group's first pass.
        state.nextHeart = now + static_cast<uint32_t>(HeartInterval());
      }
      // The player list is copied anew only when the change count moved. The count is stored
      // before the list is taken, so a change in between causes one more copy on the next pass and
      // is not missed.
      if (state.changes != group.Changes()) {
        state.changes = group.Changes();
        state.snapshot = group.Snapshot();
      }
      // The local copy lets the pass run without the lock and keeps players alive even if they are
      // removed meanwhile.
      snapshot = state.snapshot;
    }
    ReceiveProcessed(Net::EndPoint(), isSleep);
    // Read again because receiving may have taken time, and the checks below compare against this
    // tick.
    const uint32_t tick = Tick().NowMs();
    {
      std::lock_guard g(workerStateLock_);
      WorkerState& state = workerState_[&group];
      due = Net::DeadlineReached(tick, state.nextHeart);
      // Counted from now and not from the missed time, so a late pass makes one check and does not
      // catch up with several.
      if (due) state.nextHeart = tick + static_cast<uint32_t>(HeartInterval());
    }
    for (const PlayerPtr& p : snapshot) {
      // A player may have been disposed since the snapshot was taken, for instance while an
      // earlier one in the list was handled.
      if (!p || p->isDispose.load(std::memory_order_acquire)) continue;
      if (!CheckIsConnected(p, tick)) continue;
      if (due) CheckHeart(p, tick);
      ResolveDataQueue(p, isSleep, tick);
      // After the queue is resolved, so replies made in this pass can leave in it.
      SendDirect(p);
      SyncVarHandler(p);
      OnClientTick(p, tick);
    }
    FPS.fetch_add(1, std::memory_order_relaxed);
  } catch (const std::exception& e) {
    Net::NDebug::LogError(std::string_view(e.what()));
  }
  return isSleep;
}

// ---- connections ----

Net::Array<uint8_t> ServerCore::IdentifyPayload(const NetPlayer& player) const {
  // Stays empty without an adapter, or when the adapter's type is not in the registry.
  std::string adapter;
  if (SerializeAdapter) {
    const auto& a = *SerializeAdapter;
    if (const Net::Type* t = Net::Registry::Find(typeid(a))) adapter = t->FullName();
  }
  auto seg = Net::System::SegmentGuard::Take(64);
  seg->Write(static_cast<uint32_t>(player.UserID));
  seg->Write(std::string_view(player.PlayerID));
  seg->Write(std::string_view(adapter));
  seg->Write(static_cast<uint32_t>(Version));
  return seg->ToArray();
}

// Builds the player, makes it known and then decides between online, waiting and full. A refused
// player also goes through the tables, so its removal takes the ordinary path and frees its id.
PlayerPtr ServerCore::AcceptHander(std::shared_ptr<Net::ISocket> clientSocket, const Net::EndPoint& remotePoint) {
  PlayerPtr p = NewPlayer();
  p->Client = std::move(clientSocket);
  p->RemotePoint = remotePoint;
  p->UserID = TakeUserID();
  p->Name = Net::ToText(p->UserID);
  p->stackStream = std::make_unique<std::vector<uint8_t>>();
  p->ConnectTime = Net::DateTime::Now(RunOptions.wallClock ? *RunOptions.wallClock : Net::RealWallClock());
  p->Connected.store(true, std::memory_order_release);
  // The group comes after id, socket and Connected are set, because its worker may handle the
  // player from here on and would treat an unconnected one as lost.
  OnThreadQueueSet(p);
  Guarded([&] { AcceptHander(p); });
  Send(p, NetCmd::Identify, IdentifyPayload(*p));
  {
    std::lock_guard g(AllClients);
    PlayerPtr holder;
    // A free end point is taken, and one held by a lost player is taken over. While its holder is
    // connected the entry is left alone.
    if (!AllClients.TryGetValue(remotePoint, holder)) {
      AllClients.TryAdd(remotePoint, p);
    } else if (!holder || !holder->Connected.load(std::memory_order_acquire)) {
      // A lost player's end point: the new connection takes its place; the
      // lost one stays in UIDClients and its group until its window ends.
      AllClients.Remove(remotePoint);
      AllClients.TryAdd(remotePoint, p);
    }
  }
  UIDClients.TryAdd(p->UserID, p);
  Guarded([&] { OnHasConnectHandle.Invoke(p); });
  const int32_t n = AllClients.Count();
  // The count includes the new player. With OnlineLimit 100 and LineUp 10, the 101st to 109th wait
  // and the 110th is refused.
  if (n >= OnlineLimit + LineUp) {
    Send(p, NetCmd::ServerFull, Net::Array<uint8_t>(0));
    // Flushed now, since the worker skips players that are not connected and would not send this
    // message.
    SendDirect(p);
    p->Connected.store(false, std::memory_order_release);
    // Removed on the next pass, whatever the tick.
    p->ReconnectTimeout.store(Tick().NowMs(), std::memory_order_release);
    // A positive number marks a player without an online place, so RemoveClient promotes nobody
    // when it goes.
    p->QueueUpNo.store(INT32_MAX, std::memory_order_release);
  } else if (n > OnlineLimit) {
    QueueUp.Enqueue(p);
    const int32_t no = QueueUp.Count();
    p->QueueUpNo.store(no, std::memory_order_release);
    auto seg = Net::System::SegmentGuard::Take(16);
    seg->Write(static_cast<uint32_t>(no));
    seg->Write(static_cast<uint32_t>(no));
    Send(p, NetCmd::QueueUp, seg->ToArray());
  }
  return p;
}

// False tells the worker to skip the player. It stays in the tables until its reconnect window
// ends, and is then removed here.
bool ServerCore::CheckIsConnected(const PlayerPtr& player, uint32_t tick) {
  if (player->Connected.load(std::memory_order_acquire)) return true;
  if (Net::DeadlineReached(tick, player->ReconnectTimeout.load(std::memory_order_acquire))) RemoveClient(player);
  return false;
}

// Counts checks without an answer. Up to the limit nothing happens, above it the peer is asked for
// a sign of life, and at twice the limit the player is removed.
void ServerCore::CheckHeart(const PlayerPtr& player, uint32_t) {
  const uint8_t heart = static_cast<uint8_t>(player->heart.fetch_add(1, std::memory_order_acq_rel) + 1);
  if (heart <= HeartLimit()) return;
  if (heart < 2 * HeartLimit()) {
    Send(player, NetCmd::SendHeartbeat, Net::Array<uint8_t>(0));
    return;
  }
  RemoveClient(player);
}

void ServerCore::CheckHeartStream(const PlayerPtr& player) {
  // Tested before the count is raised, so removal comes one check after the count passed five
  // times the limit.
  if (player->heart.load(std::memory_order_acquire) > 5 * HeartLimit()) {
    player->Redundant = true;
    RemoveClient(player);
    return;
  }
  const uint8_t heart = static_cast<uint8_t>(player->heart.fetch_add(1, std::memory_order_acq_rel) + 1);
  if (heart > HeartLimit()) Send(player, NetCmd::SendHeartbeat, Net::Array<uint8_t>(0));
}

void ServerCore::SetHeartTime(uint8_t timeoutLimit, int32_t interval) {
  HeartLimit(timeoutLimit);
  HeartInterval(interval);
}

// Removes the entry only if it still belongs to this player: after a takeover the end point leads
// to someone else. One lock covers the test and the removal.
void ServerCore::RemoveEntry(auto& table, const auto& key, const PlayerPtr& player) {
  std::lock_guard g(table);
  PlayerPtr held;
  if (table.TryGetValue(key, held) && held == player) table.Remove(key);
}

void ServerCore::PromoteWaiter() {
  PlayerPtr next;
  while (QueueUp.TryDequeue(next)) {
    // Waiters who left or lost their connection are dropped from the queue, and the place goes to
    // the next one.
    if (!next || next->isDispose.load(std::memory_order_acquire) || !next->Connected.load(std::memory_order_acquire))
      continue;
    next->QueueUpNo.store(0, std::memory_order_release);
    Send(next, NetCmd::QueueCancellation, Net::Array<uint8_t>(0));
    return;
  }
}

void ServerCore::RemoveClient(const PlayerPtr& player) {
  if (player && SceneLock::Held()) {
    // Put off before the claim below is made; otherwise the deferred call would find the removal
    // claimed and do nothing.
    SceneLock::Defer([this, player] { RemoveClient(player); });
    return;
  }
  // The exchange lets one caller through, however many threads notice the loss. The handlers below
  // thus run once per player.
  if (!player || player->removeClaimed.exchange(true, std::memory_order_acq_rel)) return;
  RemoveEntry(AllClients, player->RemotePoint, player);
  RemoveEntry(Players, player->PlayerID, player);
  RemoveEntry(UIDClients, player->UserID, player);
  Guarded([&] { OnRemoveClientHandle.Invoke(player); });
  Guarded([&] { player->OnRemoveClient(); });
  Guarded([&] { RemoveScenePlayerCore(player, false, nullptr); });
  Guarded([&] { player->Dispose(); });
  // Freed last, so a new player cannot get the id while the old one is still in use under it.
  FreeUserID(player->UserID);
  // Zero means that the player held an online place, which can now go to a waiter.
  if (player->QueueUpNo.load(std::memory_order_acquire) <= 0) PromoteWaiter();
}

bool ServerCore::Login(const PlayerPtr& player) {
  PlayerPtr old;
  {
    // The previous holder is taken out under the lock but signed out after it, because SignOut
    // calls game hooks.
    std::lock_guard g(Players);
    if (Players.TryGetValue(player->PlayerID, old)) Players.Remove(player->PlayerID);
  }
  if (old && old != player) SignOut(old);
  if (player->PlayerID.empty()) player->PlayerID = Net::ToText(player->UserID);
  {
    std::lock_guard g(Players);
    // TryAdd does not replace an existing entry, so the key is cleared first, under the same lock.
    Players.Remove(player->PlayerID);
    Players.TryAdd(player->PlayerID, player);
  }
  Guarded([&] { player->OnStart(); });
  Guarded([&] { OnAddPlayerToScene(player); });
  Guarded([&] { player->AddRpc(false); });
  Guarded([&] { OnAddClientHandle.Invoke(player); });
  // Sent a second time because the payload now carries the PlayerID.
  Send(player, NetCmd::Identify, IdentifyPayload(*player));
  return true;
}

// Handles entries before login. Connection commands are served first, even for waiting players;
// then a waiter is told the queue length and its place. What remains counts as a login request.
void ServerCore::UnLoginRequest(const PlayerPtr& player, const RPCModel& model) {
  switch (model.cmd) {
    case NetCmd::SendHeartbeat:
      Send(player, NetCmd::RevdHeartbeat, Net::Array<uint8_t>(0));
      return;
    case NetCmd::RevdHeartbeat:
    case NetCmd::Ping:
    case NetCmd::PingCallback:
      return;
    case NetCmd::Identify:
      Send(player, NetCmd::Identify, IdentifyPayload(*player));
      return;
    case NetCmd::Disconnect:
      RemoveClient(player);
      return;
    case NetCmd::ReliableTransport:
      ReliableInput(player, model);
      return;
    case NetCmd::Download:
      DownloadRequest(player, model);
      return;
    default:
      break;
  }
  const int32_t no = player->QueueUpNo.load(std::memory_order_acquire);
  if (no > 0) {
    auto seg = Net::System::SegmentGuard::Take(16);
    seg->Write(static_cast<uint32_t>(QueueUp.Count()));
    seg->Write(static_cast<uint32_t>(no));
    Send(player, NetCmd::QueueUp, seg->ToArray());
    return;
  }
  bool accept = false;
  // A request hook that throws leaves accept false, so the player is not logged in.
  try {
    accept = OnUnClientRequest(player, model);
  } catch (const std::exception& e) {
    Net::NDebug::LogError(std::string_view(e.what()));
  }
  // The exchange makes sure that two accepted requests lead to one Login.
  if (accept && !player->Login.exchange(true, std::memory_order_acq_rel)) Login(player);
}

void ServerCore::SignOut(const PlayerPtr& player) {
  if (!player->Login.load(std::memory_order_acquire)) return;
  if (SceneLock::Held()) {
    SceneLock::Defer([this, player] { SignOut(player); });
    return;
  }
  // Queued messages leave before the scene and the sign-out hooks see the player go.
  SendDirect(player);
  Guarded([&] { RemoveScenePlayerCore(player, false, nullptr); });
  Guarded([&] { OnSignOut(player); });
  Guarded([&] { player->OnSignOut(); });
  // Cleared after the hooks, which can still read the login state and the PlayerID. The login
  // table keeps its entry until CheckOnLinePlayers, as RemoveClient can no longer find it by the
  // emptied id.
  player->Login.store(false, std::memory_order_release);
  player->PlayerID = "";
  Net::NDebug::Log(Net::Format("[{0}]退出登录...!", player->Name));
}

void ServerCore::OfflineHandle(const PlayerPtr& player) {
  // Before the removal, which disposes the player, so that queued messages still get out.
  SendDirect(player);
  RemoveClient(player);
  Net::NDebug::Log(Net::Format("[{0}]被强制下线...!", player->Name));
}

bool ServerCore::IsOnline(std::string_view playerID) {
  PlayerPtr p;
  return IsOnline(playerID, p);
}

bool ServerCore::IsOnline(std::string_view playerID, PlayerPtr& player) {
  return Players.TryGetValue(std::string(playerID), player);
}

bool ServerCore::CheckOnLinePlayers() {
  std::vector<std::pair<std::string, PlayerPtr>> stale;
  {
    std::lock_guard g(Players);
    for (const auto& kv : Players) {
      if (!kv.value || kv.value->isDispose.load() || !kv.value->Login.load()) stale.emplace_back(kv.key, kv.value);
    }
  }
  // Removed after the loop, so the table is not changed while it is walked. RemoveEntry compares
  // the player again, in case a new login took the id meanwhile.
  for (const auto& [id, p] : stale) RemoveEntry(Players, id, p);
  return IsRunServer.load(std::memory_order_acquire);
}

// Copies the players by user id, so lost ones and those not logged in are included.
std::vector<PlayerPtr> ServerCore::GetClientsCore() {
  std::vector<PlayerPtr> out;
  std::lock_guard g(UIDClients);
  for (const auto& kv : UIDClients) out.push_back(kv.value);
  return out;
}

}  // namespace Net::Server

namespace Net::Server {

void ServerCore::RemoveLoopEvents() {
  if (trafficEvent_ != 0 || onlineEvent_ != 0) {
    Net::TimerEvent& timer = Timer();
    if (trafficEvent_ != 0) timer.RemoveEvent(trafficEvent_);
    if (onlineEvent_ != 0) timer.RemoveEvent(onlineEvent_);
    // Zero stands for no registered event, so a second call does nothing.
    trafficEvent_ = onlineEvent_ = 0;
  }
}

}  // namespace Net::Server
