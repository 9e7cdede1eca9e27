/*
 * Hands out network identities, registers objects under them in the scene manager's table and
 * moves their synchronized variables. Init(capacity) must reserve the user's block before a local
 * object without a preset identity starts; such an object then draws from the pool or the counter.
 * Destruction queues the identity in the manager's waitDestroyList instead of freeing it at once.
 * Variables are numbered in AddSyncVar, checked and sent by CheckSyncVar, and received by
 * SyncVarHandler.
 */
#include "components/network_object.h"

#include <limits>

#include "components/command.h"
#include "components/component_types.h"
#include "components/network_behaviour.h"
#include "components/network_scene_manager.h"
#include "components/sync_var_bridge.h"
#include "net/client/client_base.h"
#include "platform/core/errors.h"
#include "platform/engine/console.h"
#include "platform/text/format.h"

namespace Net::Component {

namespace {

constexpr const char* kNotInit = "网络标识未初始化，请调用NetworkObject.Init(5000);初始化";
constexpr const char* kNoManager = "没有找到NetworkSceneManager组件！NetworkIdentity组件无效！";
constexpr const char* kExhausted = "网络标识已用完! 如果有需要请加大网络标识数量NetworkObject.Init(10000);";
constexpr const char* kTwice = "uid:{0}发生了两次实例化! 本地的实例化和网络同步下来的identity冲突";

std::shared_ptr<Client::ClientBase> RequireClient() {
  auto client = Client::ClientBase::Instance();
  if (!client) throw NullReferenceError("Object reference not set to an instance of an object.");
  return client;
}

}  // namespace

NetworkObject::NetworkObject(const NetworkObject& other)
    : Engine::Script(other),
      identity(other.identity),
      registerObjectIndex(other.registerObjectIndex),
      isLocal(other.isLocal) {}

// ---- identity block ----

int64_t NetworkObject::GetUserIdOffset(int32_t uid) {
  // With a capacity of 5000, user 10000 starts at 15000 and user 10001 at 20000, so neighbouring
  // blocks touch without overlapping. The cast comes before the multiplication, which could
  // overflow 32 bits.
  return (static_cast<int64_t>(uid) - 9999) * capacity_ + 10000;
}

void NetworkObject::Init(int32_t capacity) {
  const int32_t uid = RequireClient()->UID();
  capacity_ = capacity;
  const int64_t start = GetUserIdOffset(uid);
  const int64_t end = start + capacity;
  pool_.clear();
  if (capacity < 0 || start < 10000 || end > std::numeric_limits<int32_t>::max()) {
    // Nothing to hand out: every request is refused as exhausted.
    identity_ = 0;
    // Equal ends read as an empty block, and 0 rather than -1 keeps the block counted as
    // initialised, so an object drawing from it is refused as exhausted, not as uninitialised.
    identityMax_ = 0;
    return;
  }
  identity_ = static_cast<int32_t>(start);
  identityMax_ = static_cast<int32_t>(end);
}

void NetworkObject::UnInit() {
  identity_ = -1;
  identityMax_ = 0;
  capacity_ = 0;
  pool_.clear();
}

void NetworkObject::PushIdentity(int32_t identity) {
  if (identity_ == -1) return;
  pool_.push_back(identity);
}

// ---- instance ----

void NetworkObject::DestroyObject() {
  if (Engine::World* world = GetWorld()) world->Destroy(GetSceneObject());
}

void NetworkObject::Init() {
  if (isInit) return;
  isInit = true;
  if (identity_ == -1 && identity <= 0) {
    Engine::LogError(kNotInit);
    DestroyObject();
    return;
  }
  Engine::Ref<NetworkSceneManager> manager = NetworkSceneManager::Instance();
  if (!manager) {
    Engine::Log(kNoManager);
    DestroyObject();
    return;
  }
  // Remote copies skip this step and register under the m_identity they already carry. Local ones
  // prefer the preset, then a released number, then the counter.
  if (m_identity <= 0 && isLocal) {
    if (identity > 0) {
      m_identity = identity;
    } else if (!pool_.empty()) {
      m_identity = pool_.front();
      pool_.pop_front();
    } else if (identity_ >= identityMax_) {
      Engine::LogError(kExhausted);
      DestroyObject();
      return;
    } else {
      m_identity = identity_++;
    }
  }
  Engine::Ref<NetworkObject> self = Engine::RefOf(*this);
  Engine::Ref<NetworkObject> old;
  if (!manager->identitys.TryAdd(m_identity, self, old)) {
    if (old == self || !old) return;
    // Clearing the old holder's identity first makes its OnDestroy return early. Otherwise it
    // would queue the shared number for release, and that would hit the new holder's table entry.
    old->m_identity = -1;
    Engine::Log(Net::Format(kTwice, m_identity));
    old->DestroyObject();
  }
}

void NetworkObject::ReInit() {
  isInit = false;
  Init();
}

void NetworkObject::InitAll(const Share::Operation& opt) {
  Init();
  for (auto& behaviour : FindAllInChildren<NetworkBehaviour>(true)) behaviour->Init(opt);
}

void NetworkObject::OnDestroy() {
  if (isDispose_) return;
  isDispose_ = true;
  if (m_identity == -1) return;
  Engine::Ref<NetworkSceneManager> manager = NetworkSceneManager::Instance();
  if (!manager) return;
  Engine::World* world = GetWorld();
  const float now = world != nullptr ? world->Time() : 0.0f;
  // A local 15000 is announced and marked for the pool; a preset 7 or a remote copy is merely
  // queued.
  const bool isPush = isLocal && m_identity >= 10000;
  manager->waitDestroyList.emplace_back(m_identity, isPush, now + 1.0f);
  if (!isPush) return;
  auto client = Client::ClientBase::Instance();
  if (client && client->Connected()) client->AddOperation(Share::Operation(Command::Destroy, m_identity));
}

// ---- synchronized variables ----

void NetworkObject::AddSyncVar(NetworkBehaviour& networkBehaviour, const Net::Object& target) {
  // Component 2 owns the ids 100 to 149, so a component has room for 50 variables before its ids
  // run into the next one's.
  const int32_t base = networkBehaviour.NetComponentID() * 50;
  auto client = RequireClient();
  // The callback refers to locals by reference and must not be called after this method returns.
  Share::SyncVarCollect collect([this, &networkBehaviour, base,
                                 &client](const std::shared_ptr<Share::SyncVarInfo>& info) {
    const int32_t id = base + networkBehaviour.SyncVarID();
    networkBehaviour.SyncVarID(networkBehaviour.SyncVarID() + 1);
    const auto id16 = static_cast<uint16_t>(id);
    if (info) SyncVarBridge::SetId(*info, id16);
    syncVarInfos.Add(id16, info);
    // A remote copy does not hold the current values, so it asks for each variable as it is
    // registered.
    if (!isLocal) {
      Share::Operation ask(Command::SyncVarGet, m_identity);
      ask.index = registerObjectIndex;
      ask.index1 = id;
      client->AddOperation(ask);
    }
  });
  client->AddRpcHandle(target, false, collect);
}

void NetworkObject::RemoveSyncVar(NetworkBehaviour& target) {
  SyncVarBridge::Remove(syncVarInfos, Net::Object::Box(Engine::RefOf(target).Shared()));
}

void NetworkObject::CheckSyncVar() {
  if (syncVarInfos.Count() == 0) return;
  Net::Array<uint8_t> buffer = SyncVarBridge::Check(isLocal, syncVarInfos);
  if (!buffer.IsNull()) SyncVarSend(buffer);
}

void NetworkObject::SyncVarSend(const Net::Array<uint8_t>& buffer) {
  auto client = RequireClient();
  Share::Operation opt(Command::SyncVarNetObj, m_identity);
  opt.uid = client->UID();
  opt.index = registerObjectIndex;
  opt.buffer = buffer;
  client->AddOperation(opt);
}

void NetworkObject::SyncVarHandler(const Share::Operation& opt) {
  auto client = Client::ClientBase::Instance();
  // An operation with the user's own uid is its own change coming back; applying it could put an
  // older value over a newer one.
  if (client && opt.uid == client->UID()) return;
  SyncVarBridge::Apply(syncVarInfos, opt.buffer);
}

void NetworkObject::PropertyAutoCheckHandler() {
  for (const auto& behaviour : networkBehaviours)
    if (behaviour && behaviour->CheckEnabled()) behaviour->OnPropertyAutoCheck();
}

}  // namespace Net::Component
