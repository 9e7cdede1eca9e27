/*
 * Ties the untyped core to one player type and one scene type. The core creates players, groups
 * and scenes through the virtual factories here and stores them as base pointers; the lookups cast
 * those pointers back, which holds because the factories made them with the right type. Start
 * claims the shared instance pointer and Close gives it back.
 */
#pragma once
// ServerBase<Player,Scene>: the typed server. It makes the players, groups
// and default scene of the core (ServerCore), keeps one Instance per type
// pair and gives the typed lookups.

#include <atomic>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/core/errors.h"
#include "server/server_core.h"
#include "server/server_scene.h"
#include "server/server_send_forms.h"

namespace Net::Server {

template <class Player, class Scene>
class ServerBase : public ServerSendForms<Player, Scene> {
  static_assert(std::is_base_of_v<NetPlayer, Player>, "Player must derive from NetPlayer");
  static_assert(std::is_base_of_v<NetScene<Player>, Scene>, "Scene must derive from NetScene<Player>");
  static_assert(std::is_default_constructible_v<Player> && std::is_default_constructible_v<Scene>,
                "Player and Scene must be default-constructible");

 public:
  using ServerCore::AllClients;
  using ServerCore::Close;
  using ServerCore::GetClientsCore;
  using ServerCore::IsRunServer;
  using ServerCore::Scenes;
  using ServerCore::UIDClients;

  // The first running server of this type pair; cleared by its Close.
  static ServerBase* Instance() noexcept { return instance_.load(std::memory_order_acquire); }

  // Close runs here rather than in the core's destructor because it calls ReleaseInstance
  // virtually, and this override is gone once this part of the object is destroyed. JoinLingering
  // then waits for workers that closed the server from their own thread and may still use the
  // object.
  ~ServerBase() override {
    if (IsRunServer.load(std::memory_order_acquire)) Close();
    JoinLingering();
  }

  // By end point, by user id: KeyNotFoundError when absent.
  std::shared_ptr<Player> operator[](const Net::EndPoint& remotePoint) {
    return std::static_pointer_cast<Player>(AllClients[remotePoint]);
  }
  std::shared_ptr<Player> operator[](int32_t userId) { return std::static_pointer_cast<Player>(UIDClients[userId]); }
  std::shared_ptr<Scene> operator[](const std::string& sceneName) {
    return std::static_pointer_cast<Scene>(Scenes[sceneName]);
  }
  // The logged-in players.
  std::vector<std::shared_ptr<Player>> GetClients() {
    std::vector<std::shared_ptr<Player>> out;
    for (auto& p : this->Clients()) out.push_back(std::static_pointer_cast<Player>(p));
    return out;
  }
  std::vector<std::shared_ptr<Scene>> GetScenes() {
    std::vector<std::shared_ptr<Scene>> out;
    std::lock_guard g(Scenes);
    for (const auto& kv : Scenes) out.push_back(std::static_pointer_cast<Scene>(kv.value));
    return out;
  }

 protected:
  using ServerCore::JoinLingering;
  PlayerPtr NewPlayer() override { return std::make_shared<Player>(); }
  std::shared_ptr<ThreadGroup<>> NewGroup() override { return std::make_shared<ThreadGroup<Player>>(); }
  std::shared_ptr<NetSceneBase> NewDefaultScene() override { return this->OnAddDefaultScene(); }
  // The exchange succeeds for one server at a time; a second one of the same type pair gets false,
  // still runs, and has nothing to release later.
  bool ClaimInstance() override {
    ServerBase* expected = nullptr;
    return instance_.compare_exchange_strong(expected, this, std::memory_order_acq_rel);
  }
  // Clears the pointer if it still names this server, so another server's claim stays.
  void ReleaseInstance() override {
    ServerBase* self = this;
    instance_.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
  }

 private:
  static inline std::atomic<ServerBase*> instance_{nullptr};
};

}  // namespace Net::Server
