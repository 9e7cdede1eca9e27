#pragma once
// The data of a server scene: its name, capacity, identity number and
// players. NetSceneBase is every scene's non-template base, the form the
// server core works on; NetScene<Player> holds the typed player list.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "collections/fast_list_safe.h"

namespace Net::Server {

class NetPlayer;

class NetSceneBase {
 public:
  virtual ~NetSceneBase() = default;

  std::string Name;
  int32_t SceneCapacity = 1000;
  int32_t SceneHash = 0;

  virtual int32_t PlayerCount() const = 0;
  // Takes every player out of the scene.
  virtual void RemoveAllPlayers() = 0;
};

template <class Player>
class NetScene : public NetSceneBase {
 public:
  Net::System::FastListSafe<std::shared_ptr<Player>> Players;

  int32_t PlayerCount() const override { return Players.Count(); }
  void RemoveAllPlayers() override {
    for (const auto& p : Players.ToArray()) {
      if (p) {
        p->Scene(nullptr);
        p->SceneName = "";
        p->SceneHash = -1;
      }
    }
    Players.Clear();
  }
};

}  // namespace Net::Server
