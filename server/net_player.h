#pragma once
// NetPlayer: the server's record of one connection (its identity, socket or
// remote end point, queues, pending TCP frame, heartbeat counter, place in
// the waiting queue, scene and worker group) and the hooks a game's player
// class overrides. The server makes one per accepted connection through the
// player class's default constructor and fills in the socket itself.
//
// Threads: the one worker of the player's group serves it; other threads
// fill its queues and read the atomic flags. Dispose may come from any
// thread and runs once.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "collections/queue_safe.h"
#include "net/protocol/file_transfer.h"
#include "net/protocol/message_model.h"
#include "net/rpc/rpc_helper.h"
#include "net/rlp/irlp.h"
#include "platform/net/end_point.h"
#include "platform/net/socket.h"
#include "platform/time/date_time.h"
#include "runtime/buffers/segment.h"
#include "serialize/operation.h"
#include "serialize/rpc_model.h"
#include "server/rpc_tables.h"
#include "server/thread_group.h"

namespace Net::Server {

class NetSceneBase;
struct PlayerLink;

class NetPlayer : public std::enable_shared_from_this<NetPlayer>, public RpcTables {
 public:
  NetPlayer();
  explicit NetPlayer(std::shared_ptr<Net::ISocket> client);
  explicit NetPlayer(const Net::EndPoint& remotePoint);
  // Non-virtual clean-up only: the socket is shut down when still set.
  virtual ~NetPlayer();
  NetPlayer(const NetPlayer&) = delete;
  NetPlayer& operator=(const NetPlayer&) = delete;

  // Display name: the user id in decimal, set at accept.
  std::string Name;
  // The TCP connection; none for a UDP player.
  std::shared_ptr<Net::ISocket> Client;
  // The peer's address, the player's key in the server's AllClients.
  Net::EndPoint RemotePoint;
  std::string SceneName;
  // Login identity, key in Players; "" until login.
  std::string PlayerID;
  // Heart intervals since data last arrived.
  std::atomic<uint8_t> heart{0};
  // The pending TCP frame: pieces gathered, bytes held, body length.
  int32_t stack = 0;
  int32_t stackIndex = 0;
  int32_t stackCount = 0;
  // Holds the pending TCP bytes; made on first use.
  std::unique_ptr<std::vector<uint8_t>> stackStream;
  int32_t UserID = 0;
  // The send queue and the received datagrams waiting for the worker.
  Net::System::QueueSafe<Net::Share::RPCModel> RpcModels;
  Net::System::QueueSafe<std::shared_ptr<Net::System::Segment>> RevdQueue;
  // Identity of the player's scene; -1 when in none. Changed under the
  // monitor of the scene the player enters or leaves.
  std::atomic<int32_t> SceneHash{-1};
  std::atomic<bool> Login{false};
  std::atomic<bool> isDispose{false};
  std::atomic<bool> Connected{false};
  // Set when the TCP heartbeat removes the player.
  bool Redundant = false;
  // Above 0 while waiting, 0 when not waiting, INT32_MAX when refused.
  std::atomic<int32_t> QueueUpNo{0};
  // The reliable-UDP kernel of a UDP player.
  std::shared_ptr<Net::Share::IRlp> Rlp;
  // Local time of the accept.
  Net::DateTime ConnectTime;
  // Tick until which a lost TCP player may reconnect.
  std::atomic<uint32_t> ReconnectTimeout{0};
  // Claimed by the one removal that does the work.
  std::atomic<bool> removeClaimed{false};
  // Held by a whole send pass: two passes never write frames at once.
  std::mutex sendLock;
  // File transfers: incoming (command 30) and outgoing (SendFile) apart,
  // both under filesLock.
  Net::Share::IncomingFiles incomingFiles;
  Net::Share::OutgoingFiles outgoingFiles;
  std::recursive_mutex filesLock;
  // Bytes of the pooled segments waiting in RevdQueue.
  std::atomic<int64_t> revdBytes{0};

  // ---- transport ----
  // The stream transports' connection state (socket, output buffer, alive
  // flag); made with the player, before any thread sees it. None on UDP.
  std::shared_ptr<PlayerLink> Link;

  bool IsQueueUp() const noexcept { return QueueUpNo.load(std::memory_order_acquire) > 0; }

  // The worker group; a non-owning link. Setting it leaves the current
  // group first, then joins the new one (none: only leaves).
  ThreadGroup<>* Group() const;
  void Group(ThreadGroup<>* group);

  // "玩家ID:{0} 用户ID:{1} 场景ID:{2} 登录:{3}"
  virtual std::string ToString() const;

  // ---- hooks, in this order ----
  // The player's scene: a non-owning link cleared on leave.
  virtual NetSceneBase* Scene() const { return scene_.load(std::memory_order_acquire); }
  virtual void Scene(NetSceneBase* scene);
  // The player's scene kept alive for the caller (null when in none, or
  // when the scene is not held by a shared pointer).
  std::shared_ptr<NetSceneBase> SceneShared() const;
  // Taken by a scene entering the player, inside the scenes' monitors.
  std::mutex& SceneMoveLock() noexcept { return sceneMove_; }
  virtual void Dispose();
  virtual bool OnUnClientRequest(const Net::Share::RPCModel&) { return true; }
  virtual bool OnWSUnClientRequest(const Net::Share::MessageModel&) { return true; }
  virtual void OnRevdBufferHandle(const Net::Share::RPCModel&) {}
  virtual void OnWSRevdBuffer(const Net::Share::MessageModel&) {}
  virtual void OnConnectLost() {}
  virtual void OnReconnecting() {}
  virtual void OnRemoveClient() {}
  // Logs "玩家[" Name "]登录了游戏...".
  virtual void OnStart();
  virtual void OnUpdate() {}
  virtual void OnEnter() {}
  virtual void OnExit() {}
  virtual void OnSignOut() {}
  virtual void OnRemove() {}
  virtual bool OnOperationSync(const Net::Share::OperationList&) { return false; }
  virtual void OnSyncPropertyHandler(const Net::Share::RPCModel&) {}
  virtual void Close() {}

  // ---- the player's own RPC tables (RpcTables; their lock is the
  // player's RpcSyncRoot(), apart from any server lock) ----
  uint32_t RpcTick() const override;
  // Registers the player object's own marked methods (its registered
  // most-derived type; nothing when that type is not registered), held
  // without ownership.
  void AddRpc(bool append);
  // Registers another target; the tables keep it alive until RemoveRpc.
  void AddRpc(const Net::Object& target, bool append);
  void RemoveRpc(const Net::Object& target) override;
  // Command 0: runs every method of the body at once on the calling thread
  // (a failure is logged and the next method runs); the warnings name the
  // player.
  virtual void OnRpcExecute(const Net::Share::RPCModel& model);
  // The player as an argument of a server RPC method: held by shared
  // reference, of its registered most-derived type (else NetPlayer).
  Net::Object Boxed();

  // The warning logged for an RPC the player never registered: code 0 (no
  // body for the hash), 1 (none for the name), 2 (a body without methods).
  std::string RpcNotFoundWarning(int32_t code, const Net::Share::RPCModel& model) const;

 private:
  void Init();

  std::atomic<bool> disposeOnce_{false};
  mutable std::mutex groupLock_;
  ThreadGroup<>* group_ = nullptr;
  std::atomic<NetSceneBase*> scene_{nullptr};
  std::mutex sceneMove_;
  mutable std::mutex sceneLinkLock_;
  std::weak_ptr<NetSceneBase> sceneLink_;

};

}  // namespace Net::Server
