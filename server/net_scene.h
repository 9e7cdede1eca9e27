#pragma once
// Server scenes: a named room of players with a list of waiting operations.
// Each scene tick numbers the waiting operations as one batch and multicasts
// them, in packets of at most Split, to every player of the scene, the
// senders included. NetSceneBase is the non-template part (identity,
// operations, encoders, monitor) that the server core works on;
// NetScene<Player> holds the typed players and the hooks a game overrides;
// DefaultScene is NetScene<NetPlayer>.
//
// Locks: each scene has one recursive monitor, taken only through SceneLock.
// A move takes the monitors of the scene it enters and of the one the
// player leaves together (std::lock, so in no fixed order that could
// deadlock) and checks the player is still where it was read; otherwise it
// retries. A move, removal or RemoveScene started on a thread that already
// holds a scene monitor (from a hook, or inside a tick) is queued on that
// thread and runs, in call order, once its outermost monitor is released:
// a hook sees its move done only after it returns.
//
// Hooks (OnUpdate, the enter and exit hooks) are caught and logged, and the
// tick or the move goes on. An encoder or send failure ends the tick with
// the operations kept.

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "collections/fast_list.h"
#include "platform/core/array.h"
#include "platform/core/delegate.h"
#include "platform/core/errors.h"
#include "platform/reflection/type.h"
#include "serialize/operation.h"
#include "serialize/rpc_model.h"
#include "server/net_player.h"
#include "server/server_send_handle.h"

namespace Net::Server {

class NetSceneBase;

// Holds one or two scene monitors and counts, per thread, how many are held.
// When the outermost is released, the calls queued meanwhile run in order.
class SceneLock {
 public:
  explicit SceneLock(NetSceneBase& scene);
  // Both monitors at once (b may be null or equal to a).
  SceneLock(NetSceneBase& a, NetSceneBase* b);
  ~SceneLock();
  SceneLock(const SceneLock&) = delete;
  SceneLock& operator=(const SceneLock&) = delete;

  // True on a thread that holds a scene monitor.
  static bool Held() noexcept;
  // Queues `call` to run when this thread releases its outermost monitor.
  static void Defer(std::function<void()> call);

 private:
  std::recursive_mutex* a_;
  std::recursive_mutex* b_;
};

// Logs a hook's failure: "场景更新异常:" and the error's text.
void LogSceneError(const std::exception_ptr& error);

// A process-wide identity number: never 0 nor -1, distinct among live scenes.
int32_t NextSceneHash() noexcept;

class NetSceneBase : public std::enable_shared_from_this<NetSceneBase> {
 public:
  using PlayerPtr = std::shared_ptr<NetPlayer>;
  using SerializeOpt = std::function<Net::Array<uint8_t>(const Net::Share::OperationList&)>;
  using SerializeRpc = Net::Delegate<Net::Array<uint8_t>(const Net::Share::RPCModel&)>;

  NetSceneBase() : hash(NextSceneHash()) {}
  virtual ~NetSceneBase() = default;
  NetSceneBase(const NetSceneBase&) = delete;
  NetSceneBase& operator=(const NetSceneBase&) = delete;

  std::string Name;
  // 0 unless set.
  int32_t Capacity() const noexcept { return sceneCapacity.load(std::memory_order_relaxed); }
  void Capacity(int32_t value) noexcept { sceneCapacity.store(value, std::memory_order_relaxed); }
  std::atomic<int32_t> sceneCapacity{0};
  // Batch number: grows by one on each tick that sends operations.
  uint32_t frame = 0;
  Net::System::FastList<Net::Share::Operation> operations;
  // The batch encoder and the RPC-operation encoder, given at registration.
  SerializeOpt onSerializeOpt;
  SerializeRpc onSerializeRpc;
  int32_t Split = 500;
  const int32_t hash;
  // Ticks in the last whole second and so far in this one (scene thread only).
  int32_t preFps = 0;
  int32_t currFps = 0;

  int32_t FPS() const noexcept { return preFps; }
  virtual int32_t Count() const = 0;
  int32_t SceneNumber() const { return Count(); }
  bool IsFull() const { return Count() >= Capacity(); }

  // "{0}:{1}/{2} opts:{3}": name, players, capacity, waiting operations.
  virtual std::string ToString() const;

  // ---- operations (the RPC forms need onSerializeRpc) ----
  virtual void AddOperation(std::string_view func, Net::Array<Net::Object> pars);
  virtual void AddOperation(Net::Share::RpcHash func, Net::Array<Net::Object> pars);
  virtual void AddOperation(uint8_t cmd, std::string_view func, Net::Array<Net::Object> pars);
  virtual void AddOperation(uint8_t cmd, Net::Share::RpcHash func, Net::Array<Net::Object> pars);
  virtual void AddOperation(const Net::Share::Operation& opt);
  virtual void AddOperations(const std::vector<Net::Share::Operation>& opts);
  virtual void AddOperations(const Net::Array<Net::Share::Operation>& opts);
  // Drops every waiting operation.
  void RemoveOperations();
  int32_t OperationCount() const;

  // ---- the forms the server core works on ----
  virtual void AddPlayerBase(const PlayerPtr& player) = 0;
  virtual void AddPlayersBase(const std::vector<PlayerPtr>& players) = 0;
  virtual void RemoveBase(const PlayerPtr& player) = 0;
  virtual void OnOperationSyncBase(const PlayerPtr& player, const Net::Share::OperationList& list) = 0;
  virtual std::vector<PlayerPtr> PlayersBase() const = 0;
  // Every player leaves.
  virtual void RemoveAll() = 0;
  // RemoveAll, then OnRemove.
  void RemoveScene();
  // Leaving, for a caller that holds this scene's monitor: no deferral.
  virtual void RemoveLocked(const PlayerPtr& player) = 0;

 protected:
  friend class SceneLock;
  virtual void OnRemoveHook() = 0;
  // A call that runs now, or later when this thread holds a scene monitor;
  // the scene is kept alive until then when it is shared.
  template <class F>
  bool DeferIfHeld(F&& call);

  mutable std::recursive_mutex monitor_;
};

template <class F>
bool NetSceneBase::DeferIfHeld(F&& call) {
  if (!SceneLock::Held()) return false;
  std::shared_ptr<NetSceneBase> keep = weak_from_this().lock();
  SceneLock::Defer([keep = std::move(keep), call = std::forward<F>(call)]() mutable { call(); });
  return true;
}

template <class Player>
class NetScene : public NetSceneBase {
  static_assert(std::is_base_of_v<NetPlayer, Player>, "Player must derive from NetPlayer");

 public:
  using PlayerRef = std::shared_ptr<Player>;
  using PlayerList = Net::System::FastList<PlayerRef>;

  NetScene() = default;
  explicit NetScene(int32_t number) { Capacity(number); }
  NetScene(const PlayerRef& client, int32_t number) : NetScene(number) { AddPlayer(client); }
  // Players still linked here lose their link.
  ~NetScene() override {
    for (int32_t i = 0; i < Players.Count(); ++i) {
      const PlayerRef p = Players[i];
      if (p && p->Scene() == this) Unlink(*p);
    }
  }

  // In order of entry; removing one moves the last into its place. Guarded
  // by the scene's monitor.
  PlayerList Players;
  const PlayerList& Clients() const noexcept { return Players; }
  int32_t Count() const override {
    std::lock_guard g(monitor_);
    return Players.Count();
  }

  // ---- virtual operations, in slot order ----
  virtual void AddPlayer(PlayerRef client) {
    if (!client) return;
    if (DeferIfHeld([this, client] { AddPlayer(client); })) return;
    MoveIn(client);
  }
  virtual void OnEnter(PlayerRef) {}
  virtual void OnBeginExit(PlayerRef) {}
  virtual void OnExit(PlayerRef) {}
  virtual void OnRemove() {}
  virtual void OnOperationSync(PlayerRef, const Net::Share::OperationList& list) {
    if (!list.operations.IsNull()) AddOperations(list.operations);
  }
  virtual void AddPlayers(const std::vector<PlayerRef>& collection) {
    if (DeferIfHeld([this, collection] { AddPlayers(collection); })) return;
    for (const auto& p : collection) {
      if (p) MoveIn(p);
    }
  }
  virtual void Update(IServerSendHandle<Player>& handle, uint8_t cmd) {
    const int32_t n = Players.Count();
    if (n == 0) return;
    for (int32_t i = 0; i < n && i < Players.Count(); ++i) {
      const PlayerRef p = Players[i];
      if (!p) continue;
      try {
        p->OnUpdate();
      } catch (...) {
        LogSceneError(std::current_exception());
      }
    }
    int32_t m = operations.Count();
    if (m == 0) return;
    frame += 1;
    while (Split < m) {
      OnPacket(handle, cmd, Split);
      m -= Split;
    }
    OnPacket(handle, cmd, m);
  }
  virtual void OnPacket(IServerSendHandle<Player>& handle, uint8_t cmd, int32_t count) {
    OnPacket(handle, cmd, count, Players, operations);
  }
  // The batch is taken out of `opts` only once it was encoded and handed on.
  virtual void OnPacket(IServerSendHandle<Player>& handle, uint8_t cmd, int32_t count, PlayerList& players,
                        Net::System::FastList<Net::Share::Operation>& opts) {
    Net::Array<uint8_t> encoding = Encode(count, opts);
    handle.Multicast(players, cmd, encoding, false, false);
    opts.RemoveRange(0, count < opts.Count() ? count : opts.Count());
  }
  virtual void OnPacket(IServerSendHandle<Player>& handle, uint8_t cmd, int32_t count, const PlayerRef& client,
                        Net::System::FastList<Net::Share::Operation>& opts) {
    Net::Array<uint8_t> encoding = Encode(count, opts);
    handle.SendRT(client, cmd, encoding, false, false);
    opts.RemoveRange(0, count < opts.Count() ? count : opts.Count());
  }

  // ---- not virtual ----
  // One tick under the monitor.
  void UpdateLock(IServerSendHandle<Player>& handle, uint8_t cmd) {
    SceneLock g(*this);
    Update(handle, cmd);
  }
  void Remove(const PlayerRef& client) {
    if (!client) return;
    if (DeferIfHeld([this, client] { Remove(client); })) return;
    SceneLock g(*this);
    RemoveLocked(client);
  }
  void RemoveAll() override {
    if (DeferIfHeld([this] { RemoveAll(); })) return;
    SceneLock g(*this);
    // Every player leaves, whatever order the list holds them in.
    const Net::Array<PlayerRef> all = Players.ToArray();
    for (int32_t i = 0; i < all.Length(); ++i) {
      if (all[i]) RemoveLocked(all[i]);
    }
    Players.Clear();
  }

  // ---- the core's forms ----
  void AddPlayerBase(const PlayerPtr& player) override {
    if (auto p = std::dynamic_pointer_cast<Player>(player)) AddPlayer(p);
  }
  void AddPlayersBase(const std::vector<PlayerPtr>& players) override {
    std::vector<PlayerRef> typed;
    for (const auto& p : players) {
      if (auto t = std::dynamic_pointer_cast<Player>(p)) typed.push_back(std::move(t));
    }
    AddPlayers(typed);
  }
  void RemoveBase(const PlayerPtr& player) override {
    if (auto p = std::dynamic_pointer_cast<Player>(player)) Remove(p);
  }
  void OnOperationSyncBase(const PlayerPtr& player, const Net::Share::OperationList& list) override {
    OnOperationSync(std::dynamic_pointer_cast<Player>(player), list);
  }
  std::vector<PlayerPtr> PlayersBase() const override {
    std::lock_guard g(monitor_);
    std::vector<PlayerPtr> out;
    for (int32_t i = 0; i < Players.Count(); ++i) out.push_back(Players[i]);
    return out;
  }

 public:
  void RemoveLocked(const PlayerPtr& player) override {
    auto client = std::dynamic_pointer_cast<Player>(player);
    if (!client || client->SceneHash.load(std::memory_order_acquire) != hash) return;
    Guard([&] { OnBeginExit(client); });
    Players.Remove(client);
    Guard([&] { OnExit(client); });
    Guard([&] { client->OnExit(); });
    Unlink(*client);
  }

 protected:
  void OnRemoveHook() override { Guard([&] { OnRemove(); }); }

 private:
  // The link goes last: a mover that reads no scene sees the rest done.
  static void Unlink(NetPlayer& p) {
    p.SceneHash.store(-1, std::memory_order_release);
    p.SceneName = "";
    p.Scene(nullptr);
  }
  template <class F>
  static void Guard(F&& f) {
    try {
      f();
    } catch (...) {
      LogSceneError(std::current_exception());
    }
  }
  // Holds this scene's monitor and that of the scene the player is in, and
  // retries when the player moved between the read and the lock.
  // Two moves of one player from no scene hold different monitors: the
  // player's own move lock, taken last, orders them.
  void MoveIn(const PlayerRef& client) {
    for (;;) {
      // Keeps a shared scene alive while its monitor is taken; a scene not
      // held by a shared pointer is the caller's to keep.
      const std::shared_ptr<NetSceneBase> keep = client->SceneShared();
      NetSceneBase* old = client->Scene();
      if (keep && keep.get() != old) continue;
      SceneLock g(*this, old == this ? nullptr : old);
      std::lock_guard moving(client->SceneMoveLock());
      if (client->Scene() != old) continue;
      AddPlayerInternal(client, old);
      return;
    }
  }
  void AddPlayerInternal(const PlayerRef& client, NetSceneBase* old) {
    if (client->SceneHash.load(std::memory_order_acquire) == hash) return;
    if (old != nullptr) old->RemoveLocked(client);
    client->SceneName = Name;
    client->Scene(this);
    Players.Add(client);
    Guard([&] { OnEnter(client); });
    Guard([&] { client->OnEnter(); });
    client->SceneHash.store(hash, std::memory_order_release);
  }
  Net::Array<uint8_t> Encode(int32_t count, Net::System::FastList<Net::Share::Operation>& opts) {
    if (count > opts.Count()) count = opts.Count();
    if (count < 0) count = 0;
    if (!onSerializeOpt) throw Net::InvalidOperationError("The scene is not registered: it has no encoder.");
    return onSerializeOpt(Net::Share::OperationList(frame, opts.GetRange(0, count)));
  }
};

// The scene type of the non-generic transports.
class DefaultScene : public NetScene<NetPlayer> {
 public:
  using NetScene<NetPlayer>::NetScene;
};

}  // namespace Net::Server
