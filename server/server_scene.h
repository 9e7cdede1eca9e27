/*
 * Lets a game work with its own Player and Scene types while ServerCore keeps scenes as
 * NetSceneBase pointers. Each public overload narrows down to a core call: creation to
 * CreateSceneCore, moves to SwitchSceneCore, removals to the core's remove functions. Scenes that
 * come back are cast with dynamic_pointer_cast, so one that is not a Scene reaches the caller as
 * null. In the other direction the core calls the protected overrides, for the default scene, for
 * registration and for ticks, and these cast before they hand on to the typed hooks. Ticks send
 * through sender_, which turns every send form into a record on a player's queue.
 */
#pragma once
// The typed scene side of the server: INetworkSceneHandle<Player,Scene> and
// ServerScenes<Player,Scene>, the part of ServerBase that creates, moves and
// removes scenes and players with the game's own types. The work is
// ServerCore's (server_scene.cc); these forms convert.
//
// Threads: any thread may call these. A call made while the thread holds a
// scene monitor (from a scene or player hook, or inside a tick) is queued
// and runs once that monitor is released; it gives at once what its checks
// give then.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "serialize/net_cmd.h"
#include "serialize/rpc_model.h"
#include "server/net_scene.h"
#include "server/server_core.h"
#include "server/server_send_handle.h"

namespace Net::Server {

// Scenes are addressed by sceneID here; the overloads that take a scene pointer or report the
// scene left behind exist on ServerScenes alone, apart from the CreateScene that accepts a
// prepared scene.
template <class Player, class Scene>
class INetworkSceneHandle {
 public:
  using PlayerRef = std::shared_ptr<Player>;
  using SceneRef = std::shared_ptr<Scene>;
  using SceneCall = std::function<void(const SceneRef&)>;

  virtual ~INetworkSceneHandle() = default;
  virtual SceneRef CreateScene(const PlayerRef& player, std::string_view sceneID) = 0;
  // ServerScenes overwrites the Name of the scene passed in with sceneID, and gives null for a
  // null scene.
  virtual SceneRef CreateScene(const PlayerRef& player, std::string_view sceneID, SceneRef scene) = 0;
  virtual SceneRef JoinScene(const PlayerRef& player, std::string_view sceneID) = 0;
  virtual SceneRef EnterScene(const PlayerRef& player, std::string_view sceneID) = 0;
  virtual SceneRef SwitchScene(const PlayerRef& player, std::string_view sceneID) = 0;
  // Does the work of RemoveScenePlayer without its result; call that one when the outcome matters.
  virtual void ExitScene(const PlayerRef& player, bool addToMainScene, const SceneCall& exitCurrentSceneCall) = 0;
  virtual bool RemoveScene(std::string_view sceneID, bool addToMainScene, const SceneCall& exitCurrentSceneCall) = 0;
  virtual bool RemoveScenePlayer(const PlayerRef& player, bool addToMainScene,
                                 const SceneCall& exitCurrentSceneCall) = 0;
  virtual void DeletePlayer(const PlayerRef& player) = 0;
  virtual void RemovePlayer(const PlayerRef& player) = 0;
  virtual void RemoveClient(const PlayerRef& player) = 0;
};

// Scene must be default constructible, since creation by name and OnAddDefaultScene build one with
// make_shared.
template <class Player, class Scene>
class ServerScenes : public ServerCore, public INetworkSceneHandle<Player, Scene> {
  // TickScene and the typed casts rely on this relation: without it a Scene could be registered
  // and then fail the cast to NetScene<Player> at each tick.
  static_assert(std::is_base_of_v<NetScene<Player>, Scene>, "Scene must derive from NetScene<Player>");

 public:
  using PlayerRef = std::shared_ptr<Player>;
  using SceneRef = std::shared_ptr<Scene>;
  using SceneCall = std::function<void(const SceneRef&)>;
  using ServerCore::DeletePlayer;
  using ServerCore::RemoveClient;
  using ServerCore::RemovePlayer;

  // The sender only stores the reference here and calls nothing through it, so it does not matter
  // that a derived server is not built yet.
  ServerScenes() : sender_(*this) {}

  // ---- creation ----
  SceneRef CreateScene(const PlayerRef& player, std::string_view name) override {
    // The scene is built before the core checks anything, so a refused call still costs one
    // construction.
    return CreateScene(player, name, std::make_shared<Scene>());
  }
  SceneRef CreateScene(const PlayerRef& player, const SceneRef& scene) {
    // A null scene is not read: it goes on with an empty name and the next overload returns null
    // for it.
    return CreateScene(player, scene ? std::string_view(scene->Name) : std::string_view(), scene);
  }
  SceneRef CreateScene(const PlayerRef& player, std::string_view name, SceneRef scene) override {
    if (!scene) return nullptr;
    // The name may be a view of scene->Name itself, as the overload taking only a scene passes.
    // The temporary string copies the characters first, so the assignment does not read what it is
    // overwriting.
    scene->Name = std::string(name);
    SceneRef old;
    return CreateScene(player, scene, old);
  }
  SceneRef CreateScene(const PlayerRef& player, const SceneRef& scene, SceneRef& oldScene) {
    // The core's out parameter is a shared_ptr<NetSceneBase>&, which cannot bind to a SceneRef,
    // hence this local and the cast after the call.
    std::shared_ptr<NetSceneBase> old;
    auto made = CreateSceneCore(player, scene, old);
    // Written on every return, also when nothing was made, so the caller's earlier value never
    // survives. It is null when the core reports no old scene or one of another type.
    oldScene = std::dynamic_pointer_cast<Scene>(old);
    return std::dynamic_pointer_cast<Scene>(made);
  }
  SceneRef CreateScene(std::string_view name) { return CreateScene(name, std::make_shared<Scene>()); }
  SceneRef CreateScene(std::string_view name, const SceneRef& scene) {
    if (!scene) return nullptr;
    scene->Name = std::string(name);
    return CreateScene(scene);
  }
  // The one creation form that leaves Name alone: set it on the scene before the call.
  SceneRef CreateScene(const SceneRef& scene) { return std::dynamic_pointer_cast<Scene>(CreateSceneCore(scene)); }
  // Run for each scene being registered.
  virtual void OnSceneGroupSet(const SceneRef&) {}

  // ---- moves ----
  SceneRef JoinScene(const PlayerRef& player, std::string_view name) override { return SwitchScene(player, name); }
  // Join and Enter, by name or by scene, are other names for Switch. Overriding SwitchScene in a
  // derived server therefore changes them too, for the overloads that are virtual.
  SceneRef JoinScene(const PlayerRef& player, const SceneRef& scene) { return SwitchScene(player, scene); }
  SceneRef EnterScene(const PlayerRef& player, std::string_view name) override { return SwitchScene(player, name); }
  SceneRef EnterScene(const PlayerRef& player, const SceneRef& scene) { return SwitchScene(player, scene); }
  SceneRef SwitchScene(const PlayerRef& player, std::string_view name) override {
    SceneRef old;
    return SwitchScene(player, name, old);
  }
  SceneRef SwitchScene(const PlayerRef& player, std::string_view name, SceneRef& oldScene) {
    std::shared_ptr<NetSceneBase> old;
    auto made = SwitchSceneCore(player, name, old);
    // As with creation, oldScene is overwritten on every call and is null when there is no old
    // Scene to report.
    oldScene = std::dynamic_pointer_cast<Scene>(old);
    return std::dynamic_pointer_cast<Scene>(made);
  }
  SceneRef SwitchScene(const PlayerRef& player, const SceneRef& enterScene) {
    SceneRef old;
    return SwitchScene(player, enterScene, old);
  }
  SceneRef SwitchScene(const PlayerRef& player, const SceneRef& enterScene, SceneRef& oldScene) {
    std::shared_ptr<NetSceneBase> old;
    // The upcast shares ownership with enterScene, so the scene stays alive for the length of the
    // call even if it is removed meanwhile.
    auto made = SwitchSceneCore(player, std::shared_ptr<NetSceneBase>(enterScene), old);
    oldScene = std::dynamic_pointer_cast<Scene>(old);
    return std::dynamic_pointer_cast<Scene>(made);
  }
  void ExitScene(const PlayerRef& player, bool isEntMain, const SceneCall& exitCurrentSceneCall) override {
    RemoveScenePlayer(player, isEntMain, exitCurrentSceneCall);
  }
  bool RemoveScenePlayer(const PlayerRef& player, bool isEntMain, const SceneCall& exitCurrentSceneCall) override {
    return RemoveScenePlayerCore(player, isEntMain, Untyped(exitCurrentSceneCall));
  }
  bool RemoveScene(std::string_view name, bool addToMainScene, const SceneCall& exitCurrentSceneCall) override {
    return RemoveSceneCore(name, addToMainScene, Untyped(exitCurrentSceneCall));
  }
  // The three removal names do the same thing. The qualified call matters: a plain
  // RemoveClient(player) would pick the typed override below and, from inside that override,
  // recurse without end. It also means that DeletePlayer and RemovePlayer do not pass through a
  // further override of RemoveClient.
  void DeletePlayer(const PlayerRef& player) override { ServerCore::RemoveClient(player); }
  void RemovePlayer(const PlayerRef& player) override { ServerCore::RemoveClient(player); }
  void RemoveClient(const PlayerRef& player) override { ServerCore::RemoveClient(player); }

  // A new Scene named MainSceneName with Capacity 1000.
  virtual SceneRef OnAddDefaultScene() {
    auto scene = std::make_shared<Scene>();
    scene->Name = MainSceneName;
    scene->Capacity(1000);
    return scene;
  }

 protected:
  // Where scene ticks send. The stand-in queues raw records through
  // ServerCore::Send; a server with the full send forms returns itself.
  virtual IServerSendHandle<Player>& SceneSender() { return sender_; }

  // Only upcasts, so a null returned by an overridden OnAddDefaultScene reaches the core as null.
  std::shared_ptr<NetSceneBase> OnAddDefaultSceneCore() override { return OnAddDefaultScene(); }
  void OnSceneGroupSetCore(const std::shared_ptr<NetSceneBase>& scene) override {
    // A scene of another type is registered without a hook call.
    if (auto typed = std::dynamic_pointer_cast<Scene>(scene)) OnSceneGroupSet(typed);
  }
  void TickScene(NetSceneBase& scene) override {
    // Casts to NetScene<Player>, not to Scene, so a scene of a sibling class with the same player
    // type is ticked as well; others are passed over. The second argument is the command under
    // which the scene sends its operations.
    if (auto* typed = dynamic_cast<NetScene<Player>*>(&scene))
      typed->UpdateLock(SceneSender(), Net::Share::NetCmd::OperationSync);
  }

 private:
  static ServerCore::SceneCall Untyped(const SceneCall& call) {
    // An empty callback must stay empty. Wrapped in the lambda it would look callable to the core
    // and throw std::bad_function_call when run.
    if (!call) return nullptr;
    // Captured by value because a queued removal may run after the caller's function object is
    // gone. A scene that is not a Scene arrives in the callback as null.
    return [call](const std::shared_ptr<NetSceneBase>& s) { call(std::dynamic_pointer_cast<Scene>(s)); };
  }

  // Queues every form as one record per player on the player's send queue.
  class CoreSender final : public IServerSendHandle<Player> {
   public:
    using typename IServerSendHandle<Player>::PlayerRef;
    using typename IServerSendHandle<Player>::PlayerList;
    explicit CoreSender(ServerCore& core) : core_(core) {}
    // Byte forms without a command go out as 12, forms with a function name and no command as 1.
    void Send(const PlayerRef& c, Net::Array<uint8_t> b) override { Raw(c, 12, std::move(b)); }
    void Send(const PlayerRef& c, uint8_t cmd, Net::Array<uint8_t> b) override { Raw(c, cmd, std::move(b)); }
    void Send(const PlayerRef& c, std::string_view f, Net::Array<Net::Object> p) override { Rpc(c, 1, f, p); }
    void Send(const PlayerRef& c, uint8_t cmd, std::string_view f, Net::Array<Net::Object> p) override {
      Rpc(c, cmd, f, p);
    }
    // The two flags have no effect here: the record takes the core's plain byte form, which queues
    // it with kernel and serialize both false.
    void Send(const PlayerRef& c, uint8_t cmd, Net::Array<uint8_t> b, bool, bool) override {
      Raw(c, cmd, std::move(b));
    }
    // SendRT and Send share one queue, so their records keep the order of the calls.
    void SendRT(const PlayerRef& c, std::string_view f, Net::Array<Net::Object> p) override { Rpc(c, 1, f, p); }
    void SendRT(const PlayerRef& c, uint8_t cmd, std::string_view f, Net::Array<Net::Object> p) override {
      Rpc(c, cmd, f, p);
    }
    void SendRT(const PlayerRef& c, Net::Array<uint8_t> b) override { Raw(c, 12, std::move(b)); }
    void SendRT(const PlayerRef& c, uint8_t cmd, Net::Array<uint8_t> b) override { Raw(c, cmd, std::move(b)); }
    void SendRT(const PlayerRef& c, uint8_t cmd, Net::Array<uint8_t> b, bool, bool) override {
      Raw(c, cmd, std::move(b));
    }
    void Multicast(const PlayerList& cs, Net::Array<uint8_t> b) override { Each(cs, 12, b); }
    void Multicast(const PlayerList& cs, uint8_t cmd, Net::Array<uint8_t> b) override { Each(cs, cmd, b); }
    void Multicast(const PlayerList& cs, std::string_view f, Net::Array<Net::Object> p) override {
      // Each player gets a record with unencoded arguments, so a list of three players is encoded
      // three times, once in each player's send pass.
      for (int32_t i = 0; i < cs.Count(); ++i) Rpc(cs[i], 1, f, p);
    }
    void Multicast(const PlayerList& cs, uint8_t cmd, std::string_view f, Net::Array<Net::Object> p) override {
      for (int32_t i = 0; i < cs.Count(); ++i) Rpc(cs[i], cmd, f, p);
    }
    void Multicast(const PlayerList& cs, uint8_t cmd, Net::Array<uint8_t> b, bool, bool) override {
      Each(cs, cmd, b);
    }

   private:
    void Raw(const PlayerRef& c, uint8_t cmd, Net::Array<uint8_t> b) {
      // Only null is tested here; ServerCore::Send goes on to check the connection and the queue
      // limit.
      if (c) core_.Send(c, cmd, std::move(b));
    }
    void Rpc(const PlayerRef& c, uint8_t cmd, std::string_view f, const Net::Array<Net::Object>& p) {
      // This form puts the record on the queue itself, so it makes the connection test that Raw
      // leaves to the core. The last two arguments set kernel and serialize, which leaves the
      // encoding to the send pass.
      if (c && c->Connected.load(std::memory_order_acquire))
        c->RpcModels.Enqueue(Net::Share::RPCModel(cmd, std::string(f), p, true, true));
    }
    // The same bytes to every player: one payload, shared.
    void Each(const PlayerList& cs, uint8_t cmd, const Net::Array<uint8_t>& b) {
      for (int32_t i = 0; i < cs.Count(); ++i) Raw(cs[i], cmd, b);
    }
    // Refers to the server that contains this sender as a member, so it stays valid for the
    // sender's whole life.
    ServerCore& core_;
  };

  CoreSender sender_;
};

}  // namespace Net::Server
