#pragma once
// Test support for the scene and server RPC tests: a player and a scene
// that record their hooks, a manual-pump server with its own executor and
// timer, login, and the command-19 batches a player received.

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/threading/executor.h"
#include "platform/time/clock.h"
#include "runtime/buffers/segment_guard.h"
#include "runtime/threading/timer_event.h"
#include "serialize/net_cmd.h"
#include "serialize/net_convert_fast2.h"
#include "serialize/operation.h"
#include "server/net_scene.h"
#include "server/server_types.h"
#include "server/testdata/memory_server.h"

namespace Net::Testing {

// Hook calls in order, shared by players and scenes of one test.
struct HookLog {
  std::mutex lock;
  std::vector<std::string> calls;
  void Add(std::string s) {
    std::lock_guard g(lock);
    calls.push_back(std::move(s));
  }
  std::vector<std::string> Take() {
    std::lock_guard g(lock);
    return std::exchange(calls, {});
  }
};

class GamePlayer : public Net::Server::NetPlayer {
 public:
  HookLog* hooks = nullptr;
  std::function<void()> onUpdate;
  std::function<void()> onEnter;
  std::function<bool(const Net::Share::OperationList&)> onSync;
  void OnEnter() override {
    if (hooks) hooks->Add("player.OnEnter");
    if (onEnter) onEnter();
  }
  void OnExit() override {
    if (hooks) hooks->Add("player.OnExit");
  }
  void OnUpdate() override {
    if (onUpdate) onUpdate();
  }
  bool OnOperationSync(const Net::Share::OperationList& list) override { return onSync ? onSync(list) : false; }
};

class GameScene : public Net::Server::NetScene<GamePlayer> {
 public:
  using NetScene::NetScene;
  HookLog* hooks = nullptr;
  std::function<void(const std::shared_ptr<GamePlayer>&)> onEnter;
  void OnEnter(std::shared_ptr<GamePlayer> p) override {
    if (hooks) hooks->Add("scene.OnEnter");
    if (onEnter) onEnter(p);
  }
  void OnBeginExit(std::shared_ptr<GamePlayer>) override {
    if (hooks) hooks->Add("scene.OnBeginExit");
  }
  void OnExit(std::shared_ptr<GamePlayer>) override {
    if (hooks) hooks->Add("scene.OnExit");
  }
  void OnRemove() override {
    if (hooks) hooks->Add("scene.OnRemove");
  }
};

class SceneServer : public MemoryServer<GamePlayer, GameScene> {
 public:
  explicit SceneServer(const Net::TickClock* clock = nullptr) : MemoryServer(MemoryFlavour::Datagram, clock) {
    Net::Server::ServerTypesModule();
    executor = &pool;
    timerEvent = std::make_shared<Net::TimerEvent>();
  }
  ~SceneServer() override {
    if (IsRunServer.load()) Close();
  }
  Net::ManualExecutor pool;

  // Accepted and logged in (so in the main scene).
  std::shared_ptr<GamePlayer> Join(uint16_t port) {
    auto p = Connect(port);
    UnLoginRequest(p, Net::Share::RPCModel(50, Net::Array<uint8_t>(0)));
    DropQueued(*p);
    return p;
  }
  static void DropQueued(Net::Server::NetPlayer& p) {
    Net::Share::RPCModel m;
    while (p.RpcModels.TryDequeue(m)) {
    }
  }
};

// The queued command-19 records of a player, taken out of its queue.
inline std::vector<Net::Share::RPCModel> Batches(Net::Server::NetPlayer& p) {
  std::vector<Net::Share::RPCModel> out;
  Net::Share::RPCModel m;
  while (p.RpcModels.TryDequeue(m)) {
    if (m.cmd == Net::Share::NetCmd::OperationSync) out.push_back(m);
  }
  return out;
}

inline Net::Share::OperationList Decode(const Net::Share::RPCModel& m) {
  return Net::Serialize::NetConvertFast2::DeserializeObject<Net::Share::OperationList>(
      Net::System::UnpooledSegment(m.buffer, 0, m.buffer.Length()), true);
}

inline Net::Share::Operation Op(uint8_t cmd, int32_t identity) { return Net::Share::Operation(cmd, identity); }

}  // namespace Net::Testing
