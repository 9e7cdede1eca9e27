#pragma once
// The server role's types: one player type per transport (two servers of
// the same type arguments would share one instance), the scene type, and
// the RPC service each server answers: Join(scene) puts the caller in the
// named scene (made on first use) and answers "Join"; Ping(n) answers
// "Ping" with the same number.

#include <atomic>
#include <memory>
#include <string>

#include "server/net_player.h"
#include "server/net_scene.h"
#include "server/server_core.h"

namespace Demo {

class TcpPlayer : public Net::Server::NetPlayer {};
class RlpPlayer : public Net::Server::NetPlayer {};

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
    const bool receiver = !filePath.empty() && !fileTaken.exchange(true);
    server->Call(p, "Join", scene, receiver ? fileSize : 0, receiver ? fileMd5 : std::string());
    if (receiver) server->SendFile(p, filePath, 50000);
  }
  void Ping(std::shared_ptr<Net::Server::NetPlayer> p, int32_t n) { server->Call(p, "Ping", n); }
};

// Registers the module's server and client types (once).
void RegisterDemoTypes(Net::ModuleBuilder& m);

}  // namespace Demo
