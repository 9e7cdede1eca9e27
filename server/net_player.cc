/*
 * Carries a player from its connection to its disposal and links it to its worker group, its scene
 * and its RPC methods. Group and scene are non-owning links, each guarded by its own mutex, and
 * the scene is also kept in an atomic for reads without a lock. Dispose passes a one-time gate,
 * refuses further sends, empties the queues and file transfers, and leaves the group last. RPC
 * calls go through RpcHelper, which hands back either the methods to run or a code that selects a
 * warning.
 */
#include "server/net_player.h"

#include <typeinfo>

#include "platform/reflection/registry.h"
#include "platform/text/format.h"
#include "platform/time/clock.h"
#include "server/net_scene.h"
#include "platform/text/to_text.h"
#include "runtime/buffers/buffer_pool.h"
#include "runtime/logging/n_debug.h"

namespace Net::Server {

NetPlayer::NetPlayer() = default;

// A null client is accepted and leaves RemotePoint at its default.
NetPlayer::NetPlayer(std::shared_ptr<Net::ISocket> client) : Client(std::move(client)) {
  if (Client) RemotePoint = Client->RemoteEndPoint();
}

NetPlayer::NetPlayer(const Net::EndPoint& remotePoint) : RemotePoint(remotePoint) {}

NetPlayer::~NetPlayer() {
  // A worker may still hold the socket inside a read: shut it down so the
  // read ends; the descriptor closes on the socket's last release.
  if (!disposeOnce_.load(std::memory_order_acquire) && Client) Client->Shutdown(Net::ShutdownHow::Both);
}

ThreadGroup<>* NetPlayer::Group() const {
  std::lock_guard lock(groupLock_);
  return group_;
}

void NetPlayer::Group(ThreadGroup<>* group) {
  // Null when no shared_ptr owns the player, for example one on the stack. The link is then still
  // stored, but neither group's list is touched.
  std::shared_ptr<NetPlayer> self = weak_from_this().lock();
  // Held over both the leave and the join, so Group() never returns a half-finished move. The
  // mutex is not recursive: Remove and Add must not call back into Group().
  std::lock_guard lock(groupLock_);
  if (group_ != nullptr && self) group_->Remove(self);
  group_ = group;
  if (group_ != nullptr && self) group_->Add(self);
}

std::string NetPlayer::ToString() const {
  return Net::Format("玩家ID:{0} 用户ID:{1} 场景ID:{2} 登录:{3}", PlayerID, UserID, SceneName,
                     Net::ToText(Login.load(std::memory_order_acquire)));
}

void NetPlayer::OnStart() { Net::NDebug::Log(Net::Format("玩家[{0}]登录了游戏...", Name)); }

void NetPlayer::Dispose() {
  // The exchange lets exactly one caller through. A second caller returns at once, perhaps while
  // the first is still cleaning up.
  if (disposeOnce_.exchange(true, std::memory_order_acq_rel)) return;
  isDispose.store(true, std::memory_order_release);
  if (Client) {
    // Shut down at once; the descriptor closes on the socket's last release.
    Client->Shutdown(Net::ShutdownHow::Both);
  }
  // The reassembly state (stackStream and its counters) stays: it belongs to
  // the thread reading the stream, which may be inside it now (a disconnect
  // command removes the player in the middle of its frame walk), and goes
  // with the player.
  Connected.store(false, std::memory_order_release);
  heart.store(0, std::memory_order_relaxed);
  // Connected is already false, so later sends are refused: drain what waits.
  Net::Share::RPCModel dropped;
  // The loop body is empty because dequeuing is itself the work: each model overwrites the one
  // before it.
  while (RpcModels.TryDequeue(dropped)) {
  }
  // These segments are pooled, so they are pushed back to the pool instead of just being released.
  std::shared_ptr<Net::System::Segment> waiting;
  while (RevdQueue.TryDequeue(waiting)) Net::System::BufferPool::Push(waiting);
  revdBytes.store(0, std::memory_order_relaxed);
  {
    // One lock spans both calls, so no other holder of filesLock finds one direction closed and
    // the other still open.
    std::lock_guard g(filesLock);
    incomingFiles.CloseAll();
    outgoingFiles.CloseAll();
  }
  Login.store(false, std::memory_order_release);
  if (Rlp) Rlp->Dispose();
  Group(nullptr);
}

std::string NetPlayer::RpcNotFoundWarning(int32_t code, const Net::Share::RPCModel& model) const {
  switch (code) {
    // The hash fills both places: 77 gives "[mask:77]" and "hash = 77".
    case 0:
      return Net::Format(
          "{0} [mask:{1}]的远程方法未被收集!请定义[Rpc(hash = {2})] void xx方法和参数, 并使用client.AddRpc方法收集rpc方法!",
          ToString(), model.methodHash, model.methodHash);
    case 1:
      return Net::Format(
          "{0} {1}的远程方法未被收集!请定义[Rpc]void {2}方法和参数, 并使用client.AddRpc方法收集rpc方法!", ToString(),
          model.func.value_or(""), model.func.value_or(""));
    // Takes code 2 and anything else, and prints the whole model since no single name or hash is
    // picked out.
    default:
      return Net::Format("{0} {1}的远程方法未被收集!请定义[Rpc]void xx方法和参数, 并使用client.AddRpc方法收集rpc方法!",
                         ToString(), model.ToString());
  }
}

void NetPlayer::Scene(NetSceneBase* scene) {
  {
    // The weak link is written before the atomic pointer. A reader that sees the new scene through
    // Scene() therefore finds SceneShared() already updated, while the reverse can briefly differ.
    std::lock_guard g(sceneLinkLock_);
    sceneLink_ = scene != nullptr ? scene->weak_from_this() : std::weak_ptr<NetSceneBase>();
  }
  scene_.store(scene, std::memory_order_release);
}

std::shared_ptr<NetSceneBase> NetPlayer::SceneShared() const {
  std::lock_guard g(sceneLinkLock_);
  return sceneLink_.lock();
}

uint32_t NetPlayer::RpcTick() const { return Net::RealTickClock().NowMs(); }

void NetPlayer::AddRpc(bool append) {
  // typeid of the dereferenced object gives the most-derived class, and the dynamic_cast to void*
  // below gives the address of that same whole object. An unregistered subclass adds nothing here;
  // unlike Boxed(), there is no fallback to NetPlayer.
  const Net::Type* type = Net::Registry::Find(typeid(*this));
  if (type == nullptr) return;
  // Non-owning: the player's tables must not keep the player alive.
  Net::Object self =
      Net::Object::FromStorage(type, std::shared_ptr<void>(std::shared_ptr<void>(), dynamic_cast<void*>(this)));
  AddRpc(self, append);
}

void NetPlayer::AddRpc(const Net::Object& target, bool append) {
  Net::Share::RpcHelper::AddRpc(*this, target, append, {});
}

void NetPlayer::RemoveRpc(const Net::Object& target) { Net::Share::RpcHelper::RemoveRpc(*this, target); }

void NetPlayer::OnRpcExecute(const Net::Share::RPCModel& model) {
  Net::Share::RpcHelper::Invoke(
      *this, nullptr, model,
      [](const Net::Share::RpcEntries& methods, const Net::Share::NetPlayerPtr&, const Net::Share::RPCModel& m) {
        for (const auto& entry : methods) {
          if (!entry) continue;
          // The try sits inside the loop, so a throwing method does not stop those after it.
          try {
            if (m.pars.IsNull()) {
              entry->Invoke(std::span<const Net::Object>());
            } else {
              entry->Invoke(std::span<const Net::Object>(m.pars.data(), static_cast<size_t>(m.pars.Length())));
            }
          } catch (...) {
            // An entry may have no method info; the error is then logged under an empty name.
            const Net::MethodInfo* mi = entry->method();
            Net::Share::RpcHelper::LogInvokeError(mi != nullptr ? mi->Name() : std::string(),
                                                  std::current_exception());
          }
        }
      },
      [this](int32_t code, const Net::Share::NetPlayerPtr&, const Net::Share::RPCModel& m) {
        Net::NDebug::LogWarning(RpcNotFoundWarning(code, m));
      });
}

Net::Object NetPlayer::Boxed() {
  // Throws std::bad_weak_ptr unless a shared_ptr owns the player.
  std::shared_ptr<NetPlayer> self = shared_from_this();
  const Net::Type* type = Net::Registry::Find(typeid(*this));
  void* raw = dynamic_cast<void*>(this);
  if (type == nullptr) {
    type = Net::Registry::Find(typeid(NetPlayer));
    // Type and address must change together, because the NetPlayer part need not start where the
    // most-derived object does.
    raw = static_cast<NetPlayer*>(this);
  }
  // The aliasing constructor shares ownership with self while pointing at raw, so the boxed object
  // keeps the player alive.
  return Net::Object::FromStorage(type, std::shared_ptr<void>(self, raw));
}

}  // namespace Net::Server
