// ServerCore's scene side: registration, moves, removal, the main scene and
// the scene thread.

#include <chrono>
#include <exception>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/errors.h"
#include "platform/threading/thread_pool.h"
#include "runtime/logging/n_debug.h"
#include "runtime/threading/thread_manager.h"
#include "serialize/net_cmd.h"
#include "server/net_scene.h"
#include "server/server_core.h"

namespace Net::Server {

namespace {

using ScenePtr = std::shared_ptr<NetSceneBase>;


// Runs `call` now, or queues it when this thread holds a scene monitor.
template <class F>
bool Deferred(F&& call) {
  if (!SceneLock::Held()) return false;
  // True tells the caller to stop there: the work is queued and its result is not known yet.
  SceneLock::Defer(std::forward<F>(call));
  return true;
}

// Set while this thread ticks a scene. It is per thread because a pass ticks scenes in parallel on
// the pool.
thread_local bool inScenePass = false;

// Scenes' TryAdd replaces a present value: add only when the name is free.
bool AddIfAbsent(Net::System::SafeDictionary<std::string, ScenePtr>& scenes, const ScenePtr& scene) {
  // One lock spans the check and the add; otherwise two threads could both find the name free and
  // the second would replace the first's scene.
  std::lock_guard g(scenes);
  if (scenes.ContainsKey(scene->Name)) return false;
  scenes.Add(scene->Name, scene);
  return true;
}

}  // namespace

bool ServerCore::InScenePass() noexcept { return inScenePass; }

// ---- registration ----

ScenePtr ServerCore::CreateSceneCore(const ScenePtr& scene) {
  if (!scene) return nullptr;
  if (scene->Name.empty()) {
    Net::NDebug::LogError(std::string_view("创建的场景必须给名称,场景名称必须是唯一的!"));
    return nullptr;
  }
  if (!AddIfAbsent(Scenes, scene)) return nullptr;
  OnSceneGroupSetCore(scene);
  BindEncoders(*scene);
  return scene;
}

void ServerCore::BindEncoders(NetSceneBase& scene) {
  // The batch encoder follows a serialize adapter installed later; the RPC
  // encoder is the hook as it stands now.
  scene.onSerializeOpt = [this](const Net::Share::OperationList& list) { return OnSerializeOpt(list); };
  // Uses OnSerializeRPC if one is set, else this server's own encoder.
  scene.onSerializeRpc = OnSerializeRPC ? OnSerializeRPC : SerializeRpcHook(this, &ServerCore::OnSerializeRpcInternal);
}

ScenePtr ServerCore::CreateSceneCore(const PlayerPtr& player, const ScenePtr& scene, ScenePtr& oldScene) {
  // Filled before any check, so the caller learns the player's current scene even when the result
  // is null.
  oldScene = player ? player->SceneShared() : nullptr;
  if (!player || !scene || scene->Name.empty()) return nullptr;
  if (SceneLock::Held()) {
    if (IsHasScene(scene->Name)) return nullptr;
    // The deferred call has its own local for the old scene, because the caller's reference may be
    // gone by then. Player and scene are captured by value, which keeps both alive in the queue.
    SceneLock::Defer([this, player, scene] {
      ScenePtr old;
      CreateSceneCore(player, scene, old);
    });
    return scene;
  }
  // The name is claimed before the player is moved, so a taken name leaves the player where it
  // was.
  if (!AddIfAbsent(Scenes, scene)) return nullptr;
  if (oldScene) oldScene->RemoveBase(player);
  OnSceneGroupSetCore(scene);
  scene->AddPlayerBase(player);
  BindEncoders(*scene);
  return scene;
}

// ---- moves ----

ScenePtr ServerCore::SwitchSceneCore(const PlayerPtr& player, std::string_view name, ScenePtr& oldScene) {
  oldScene = player ? player->SceneShared() : nullptr;
  if (!player || name.empty()) return nullptr;
  // Already there: the player neither leaves nor enters again.
  if (oldScene && oldScene->Name == name) return oldScene;
  ScenePtr scene;
  if (!Scenes.TryGetValue(std::string(name), scene)) return nullptr;
  ScenePtr old;
  return SwitchSceneCore(player, scene, old);
}

ScenePtr ServerCore::SwitchSceneCore(const PlayerPtr& player, const ScenePtr& enterScene, ScenePtr& oldScene) {
  // Unlike the overload by name, this one does not check whether the player is already in
  // enterScene; such a player is removed and added again.
  oldScene = player ? player->SceneShared() : nullptr;
  if (!player || !enterScene) return nullptr;
  if (Deferred([this, player, enterScene] {
        ScenePtr old;
        SwitchSceneCore(player, enterScene, old);
      }))
    return enterScene;
  // The left scene's monitor is released before the entered one's is taken.
  if (oldScene) oldScene->RemoveBase(player);
  enterScene->AddPlayerBase(player);
  return enterScene;
}

bool ServerCore::RemoveScenePlayerCore(const PlayerPtr& player, bool isEntMain, const SceneCall& exitCurrentSceneCall) {
  if (!player) return false;
  ScenePtr current = player->SceneShared();
  if (!current || current->Name.empty()) return false;
  ScenePtr scene;
  if (!Scenes.TryGetValue(current->Name, scene)) return false;
  if (SceneLock::Held()) {
    // With no main scene registered, the lookup runs here, so its outcome reaches this caller
    // instead of first showing in the queued call.
    if (isEntMain && !IsHasScene(MainSceneName)) (void)Scenes[MainSceneName];
    SceneLock::Defer([this, player, isEntMain, exitCurrentSceneCall] {
      RemoveScenePlayerCore(player, isEntMain, exitCurrentSceneCall);
    });
    return true;
  }
  scene->RemoveBase(player);
  // Runs between leaving and entering: the player is already removed from this scene and not yet
  // added to the main one.
  if (exitCurrentSceneCall) exitCurrentSceneCall(scene);
  if (isEntMain) Scenes[MainSceneName]->AddPlayerBase(player);
  return true;
}

bool ServerCore::RemoveSceneCore(std::string_view sceneID, bool addToMainScene, const SceneCall& exitCurrentSceneCall) {
  // An owned copy, since the deferred call may run after the caller's string is gone.
  const std::string name(sceneID);
  if (SceneLock::Held()) {
    if (!IsHasScene(name)) return false;
    if (addToMainScene && !IsHasScene(MainSceneName)) (void)Scenes[MainSceneName];
    SceneLock::Defer([this, name, addToMainScene, exitCurrentSceneCall] {
      RemoveSceneCore(name, addToMainScene, exitCurrentSceneCall);
    });
    return true;
  }
  ScenePtr scene;
  {
    // Finding and removing under one lock lets only one of several concurrent callers get the
    // scene. The lock ends with this block, before the callback and the player moves.
    std::lock_guard g(Scenes);
    if (!Scenes.TryGetValue(name, scene)) return false;
    Scenes.Remove(name);
  }
  if (exitCurrentSceneCall) exitCurrentSceneCall(scene);
  if (addToMainScene) {
    // Each player leaves the removed scene on entering the main scene.
    Scenes[MainSceneName]->AddPlayersBase(scene->PlayersBase());
  }
  // Comes last, because the callback and the move to the main scene still use the scene and its
  // players.
  scene->RemoveScene();
  return true;
}

bool ServerCore::IsHasScene(std::string_view sceneID) { return Scenes.ContainsKey(std::string(sceneID)); }

void ServerCore::AddDefaultScene() {
  ScenePtr scene = OnAddDefaultSceneCore();
  if (!scene) return;
  MainSceneName = scene->Name;
  // A second Start meets its main scene still registered: it stays.
  CreateSceneCore(scene);
}

void ServerCore::OnAddPlayerToScene(const PlayerPtr& player) {
  ScenePtr scene;
  // Without a registered main scene the player simply starts in no scene.
  if (Scenes.TryGetValue(MainSceneName, scene) && scene) scene->AddPlayerBase(player);
}

void ServerCore::OnOperationSync(const PlayerPtr& player, const Net::Share::OperationList& list) {
  if (!player) return;
  // The player sees its operations first; true means it handled them and the scene gets nothing.
  if (player->OnOperationSync(list)) return;
  ScenePtr scene = player->SceneShared();
  // A player in no scene loses its operations.
  if (scene) scene->OnOperationSyncBase(player, list);
}

// ---- the scene thread ----

void ServerCore::CreateSceneTickThread() {
  // Makes the next pass open a fresh one-second window. It comes before the manualPump return
  // because SceneTick goes through the same pass.
  secondStarted_ = false;
  if (RunOptions.manualPump) return;
  threads.emplace("SceneTickHandle", Net::Thread("SceneTickHandle", [this](Net::StopToken stop) {
                    try {
                      SceneUpdateHandle(stop);
                    } catch (const std::exception& e) {
                      Net::NDebug::LogError(std::string("场景更新异常:") + e.what());
                    }
                  }));
}

void ServerCore::SceneUpdateHandle(Net::StopToken stop) {
  Net::TimerTick pacer(Tick());
  while (IsRunServer.load(std::memory_order_acquire) && !stop.StopRequested()) {
    const uint32_t tick = Tick().NowMs();
    // The interval is read on each turn, so a change takes effect while running. Values below 1
    // count as 1: 0 and -5 both give 1, 33 stays 33.
    if (pacer.CheckTimeout(tick, static_cast<uint32_t>(SyncSceneTime < 1 ? 1 : SyncSceneTime), true)) ScenePass(tick);
  }
}

void ServerCore::SceneTick() { ScenePass(Tick().NowMs()); }

void ServerCore::ScenePass(uint32_t tick) {
  try {
    if (!secondStarted_) {
      // The first pass only sets the deadline, one second after its own tick.
      secondStarted_ = true;
      nextSecond_ = tick + 1000u;
    }
    std::vector<ScenePtr> scenes;
    {
      // The scenes are copied under the lock and ticked without it, so hooks can add or remove
      // scenes meanwhile. A scene removed during the pass stays alive through the copy.
      std::lock_guard g(Scenes);
      for (const auto& kv : Scenes) {
        if (kv.value) scenes.push_back(kv.value);
      }
    }
    Net::ParallelForEach(Pool(), scenes, [this](const ScenePtr& scene) {
      // The calls deferred by this scene's hooks run when its monitor is
      // released, still inside this item.
      const bool outer = inScenePass;
      inScenePass = true;
      try {
        TickScene(*scene);
      } catch (...) {
        // Caught per scene, so one failing tick does not keep the others from running.
        LogSceneError(std::current_exception());
      }
      // Restores the earlier value rather than false, in case this item runs on a thread already
      // inside a pass.
      inScenePass = outer;
      scene->currFps += 1;
    });
    // The signed difference survives the wrap of the 32-bit tick. From 4294967290 the deadline
    // wraps to 994; at 4294967295 the difference is -995, not due, and at 994 it is 0, due.
    if (static_cast<int32_t>(tick - nextSecond_) >= 0) {
      for (const auto& scene : scenes) {
        scene->preFps = scene->currFps;
        scene->currFps = 0;
      }
      // Counted from this tick, not from the old deadline: a deadline of 5000 met at 5040 gives
      // 6040 next.
      nextSecond_ = tick + 1000u;
    }
  } catch (...) {
    LogSceneError(std::current_exception());
  }
}

}  // namespace Net::Server
