#pragma once
// The server role's types: one player type per transport (two servers of
// the same type arguments would share one instance), the scene type, and
// the RPC service each server answers: Join(scene) puts the caller in the
// named scene (made on first use) and answers "Join"; Ping(n) answers
// "Ping" with the same number.

#include <atomic>
#include <memory>
#include <string>

#include "components/network_behaviour.h"
#include "net/rpc/sync_field.h"
#include "server/net_player.h"
#include "server/net_scene.h"
#include "server/server_core.h"

namespace Demo {

// A player's state that the server keeps in step with its client through a
// synchronized variable: the server sets `level` once the player joined.
struct PlayerState {
  Net::Share::SyncField<int32_t> level;
};
inline constexpr int32_t kJoinedLevel = 7;

class TcpPlayer : public Net::Server::NetPlayer {
 public:
  std::shared_ptr<PlayerState> state = std::make_shared<PlayerState>();
};
class RlpPlayer : public Net::Server::NetPlayer {
 public:
  std::shared_ptr<PlayerState> state = std::make_shared<PlayerState>();
};

template <class Player>
class DemoScene : public Net::Server::NetScene<Player> {};

// Typed so that each server's service is its own registered type. The
// Join answer carries the scene's name and, for the player that gets the
// file (the first to join, when a file is set), its size and MD5 (else 0
// and "").
template <class Server, class Player>
struct DemoService {
  Server* server = nullptr;
  std::string filePath;  // sent to the first player that joins; empty: none
  int32_t fileSize = 0;
  std::string fileMd5;
  std::atomic<bool> fileTaken{false};

  void Join(std::shared_ptr<Net::Server::NetPlayer> p, std::string scene) {
    auto player = std::dynamic_pointer_cast<Player>(p);
    if (!player || scene.empty() || scene.size() > 64) return;
    if (!server->JoinScene(player, scene) && !server->CreateScene(player, scene)) server->JoinScene(player, scene);
    if (player->state->level.Get() != kJoinedLevel) {
      player->AddRpc(Net::Object::Box(player->state), false);
      player->state->level = kJoinedLevel;
    }
    const bool receiver = !filePath.empty() && !fileTaken.exchange(true);
    server->Call(p, "Join", scene, receiver ? fileSize : 0, receiver ? fileMd5 : std::string());
    if (receiver) server->SendFile(p, filePath, 50000);
  }
  void Ping(std::shared_ptr<Net::Server::NetPlayer> p, int32_t n) { server->Call(p, "Ping", n); }
};

// The game component of a client's scene object: its owner sets `moves` to
// the number of moves it made once it stopped moving, and the copies on
// the other clients receive it through the synchronized variable.
class UnitMark : public Net::Component::NetworkBehaviour {
 public:
  UnitMark() = default;
  UnitMark(const UnitMark&) = default;
  Net::Share::SyncField<int32_t> moves;
  std::string TypeName() const override { return "Demo.UnitMark"; }
  std::shared_ptr<Engine::Component> Clone() const override { return std::make_shared<UnitMark>(*this); }
};

// Registers the module's server and client types (once).
void RegisterDemoTypes(Net::ModuleBuilder& m);

}  // namespace Demo
