/*
 * Drives a scene's networked objects from connection to destruction. OnStart launches
 * WaitConnecting, which polls the client once a frame and, on success, has FinishConnecting
 * prepare identities, subscribe and run the queued callbacks. From then on OperationSync passes
 * received operations to OnNetworkOperSync, whose handlers look up their target in the identitys
 * table, some of them creating it through OnCheckIdentity. OnUpdate lets live objects send their
 * changes and then works off waitDestroyList.
 */
#include "components/network_scene_manager.h"

#include <exception>

#include "components/command.h"
#include "components/network_behaviour.h"
#include "components/network_time.h"
#include "components/sync_var_bridge.h"
#include "platform/core/errors.h"
#include "platform/engine/console.h"
#include "platform/text/format.h"

namespace Net::Component {

namespace {

constexpr const char* kTimeout = "连接超时!";

// Runs `fn`; an escaping exception is logged under `what()` and swallowed.
template <typename W, typename F>
void Guarded(W&& what, F&& fn) {
  try {
    fn();
  } catch (...) {
    // The label is a callable, so its text is built only when fn has thrown.
    Engine::LogError(Net::Format("{0}: {1}", what(), ExceptionText(std::current_exception())));
  }
}

}  // namespace

// Only settings are copied. The table, queue, pending releases, client and syncHandler_ start
// empty, so a clone later builds a handler of its own instead of sharing one whose weak link
// points at the source.
NetworkSceneManager::NetworkSceneManager(const NetworkSceneManager& other)
    : SingleCase(other),
      registerObjects(other.registerObjects),
      onExitDelectAll(other.onExitDelectAll),
      tickClock(other.tickClock),
      connectTimeout(other.connectTimeout) {}

// ---- connection ----

void NetworkSceneManager::OnStart() {
  if (!IsSingleInstance()) return;
  if (Engine::World* world = GetWorld()) {
    world->StartRoutine(Engine::RefOf(*this), WaitConnecting());
    // SendFrame depends on the flag that a NetworkTime sets, so one is added when the search finds
    // none.
    if (world->FindInScenes<NetworkTime>(true).IsNull()) GetSceneObject()->AddComponent<NetworkTime>();
  }
}

Engine::Routine NetworkSceneManager::WaitConnecting() {
  const TickClock& clock = tickClock != nullptr ? *tickClock : RealTickClock();
  // The unsigned sum may wrap, and the signed difference below still orders the two ticks.
  // Starting at 4294960000 with a timeout of 10000, the deadline is 2704; at tick 4294967000 the
  // difference is -3000, so 3000 ms remain.
  const uint32_t deadline = clock.NowMs() + static_cast<uint32_t>(connectTimeout);
  for (;;) {
    auto c = Client::ClientBase::Instance();
    // Tested before the deadline, so a client that is connected by the last poll still counts as a
    // success.
    if (c && c->Connected()) break;
    if (static_cast<int32_t>(clock.NowMs() - deadline) >= 0) {
      Engine::Log(kTimeout);
      co_return;
    }
    co_await Engine::NextFrame();
  }
  FinishConnecting();
}

void NetworkSceneManager::FinishConnecting() {
  // Identities come first, because the actions drained below were held back until they exist.
  OnConnected();
  Subscribe(Client::ClientBase::Instance());
  while (!waitNetworkIdentityQueue.empty()) {
    // Taken off the queue before it runs, so an action may append others, which this same loop
    // then reaches.
    Action action = std::move(waitNetworkIdentityQueue.front());
    waitNetworkIdentityQueue.pop_front();
    if (action) Guarded([] { return std::string("WaitNetworkIdentityInit"); }, action);
  }
}

void NetworkSceneManager::Subscribe(const std::shared_ptr<Client::ClientBase>& c) {
  if (client) client->OnOperationSync().Remove(syncHandler_);
  client = c;
  if (!client) return;
  // The client reaches the manager through a weak link, so neither keeps
  // the other alive; the destruction hook unsubscribes.
  if (syncHandler_.IsNull()) {
    // shared_from_this requires that a shared_ptr already owns the manager.
    std::weak_ptr<NetworkSceneManager> weak = std::static_pointer_cast<NetworkSceneManager>(shared_from_this());
    syncHandler_ = SyncHandler([weak](const Share::OperationList& list) {
      if (auto self = weak.lock()) self->OperationSync(list);
    });
  }
  client->OnOperationSync().Add(syncHandler_);
}

void NetworkSceneManager::OnConnected() { NetworkObject::Init(5000); }

// Once identities exist, the action runs at once on the caller's stack, outside any guard, so its
// exceptions reach the caller. Before that it is stored for FinishConnecting, which logs them
// instead.
void NetworkSceneManager::WaitNetworkIdentityInit(Action onInitComplete) {
  if (!NetworkObject::IsInitIdentity()) {
    waitNetworkIdentityQueue.push_back(std::move(onInitComplete));
    return;
  }
  if (onInitComplete) onInitComplete();
}

// ---- frames ----

void NetworkSceneManager::OnUpdate() {
  if (!IsSingleInstance()) return;
  SendFrame();
  if (Engine::World* world = GetWorld()) ReleaseDue(world->Time());
}

void NetworkSceneManager::SendFrame() {
  if (!NetworkTime::CanSent()) return;
  for (const auto& entry : identitys) {
    const Engine::Ref<NetworkObject>& obj = entry.value;
    // Destroyed objects can still be in the table while they await release, hence the live test.
    if (!obj || !obj->Enabled() || obj->IsDispose()) continue;
    obj->CheckSyncVar();
    obj->PropertyAutoCheckHandler();
  }
}

void NetworkSceneManager::ReleaseDue(float now) {
  for (size_t i = 0; i < waitDestroyList.size();) {
    // Copied because the entry is erased before its last use. The index advances only past kept
    // entries: with times 5, 9, 6 and now 7, the first is erased, 9 slides to index 0 and stays,
    // and 6 is erased at index 1.
    const WaitDestroy wait = waitDestroyList[i];
    if (now < wait.time) {
      ++i;
      continue;
    }
    // The table entry goes before the identity returns to the pool, so a reused number cannot meet
    // the old object.
    RemoveIdentity(wait.identity);
    waitDestroyList.erase(waitDestroyList.begin() + static_cast<std::ptrdiff_t>(i));
    if (wait.isPush) NetworkObject::PushIdentity(wait.identity);
  }
}

void NetworkSceneManager::RemoveIdentity(int32_t identity) { identitys.Remove(identity); }

// ---- receiving ----

void NetworkSceneManager::OperationSync(const Share::OperationList& list) {
  if (list.operations.IsNull()) return;
  const int32_t count = list.operations.Length();
  for (int32_t i = 0; i < count; ++i) {
    const Share::Operation& opt = list.operations[i];
    Guarded([&] { return Net::Format("operation {0} for identity {1}", opt.cmd, opt.identity); },
            [&] { OnNetworkOperSync(opt); });
  }
}

void NetworkSceneManager::OnNetworkOperSync(const Share::Operation& opt) {
  switch (opt.cmd) {
    case Command::CallRpc: {
      if (!client || opt.buffer.IsNull()) return;
      auto decode = client->OnDeserializeRPC();
      if (decode.IsNull()) return;
      Share::FuncData data = decode(opt.buffer, 0, opt.buffer.Length());
      // A non-empty name takes precedence over the hash. With neither a name nor a nonzero hash,
      // nothing is dispatched.
      if (data.name.has_value() && !data.name->empty())
        client->DispatchRpc(*data.name, data.pars);
      else if (data.hash != 0)
        client->DispatchRpc(Share::RpcHash{data.hash}, data.pars);
      break;
    }
    case Command::SyncVarGet:
      SyncVarGetHandler(opt);
      break;
    case Command::SyncVarNetObj:
      OnSyncVarHandler(opt);
      break;
    case Command::Transform:
    case Command::BuildComponent:
      OnBuildOrTransformSync(opt);
      break;
    case Command::Destroy:
      OnNetworkObjectDestroy(opt);
      break;
    case Command::OnPlayerExit:
      OnPlayerExit(opt);
      break;
    default:
      OnOtherOperator(opt);
      break;
  }
}

// Finds the target of an operation, or instantiates the template at opt.index and registers it.
// The result may be null or an object already destroyed, so callers test it before use.
Engine::Ref<NetworkObject> NetworkSceneManager::OnCheckIdentity(const Share::Operation& opt) {
  Engine::Ref<NetworkObject> found;
  // An entry awaiting release is returned too, which keeps a late operation from creating a second
  // copy.
  if (identitys.TryGetValue(opt.identity, found)) return found;
  if (opt.index < 0) {
    Engine::LogWarning(Net::Format("dropped operation {0} for identity {1}: template index {2} is negative", opt.cmd,
                                   opt.identity, opt.index));
    return {};
  }
  if (static_cast<size_t>(opt.index) >= registerObjects.size()) return {};
  const Engine::Ref<NetworkObject>& prefab = registerObjects[static_cast<size_t>(opt.index)];
  Engine::World* world = GetWorld();
  if (prefab.IsNull() || world == nullptr) return {};
  Engine::Ref<Engine::SceneObject> copy = world->Instantiate(prefab->GetSceneObject());
  Engine::Ref<NetworkObject> obj = copy->GetComponent<NetworkObject>();
  if (obj.IsNull()) return {};
  // Set before InitAll and the creation hook run, so both see a remote object with its final
  // identity. SyncVarGetHandler later ignores the copy because isLocal is false.
  obj->isLocal = false;
  obj->m_identity = opt.identity;
  obj->isInit = true;
  // Registered first, so a component that fails to initialise leaves a copy
  // the table knows (and a later operation does not make another).
  identitys.Set(opt.identity, obj);
  obj->InitAll(opt);
  OnNetworkObjectCreate(opt, obj);
  return obj;
}

void NetworkSceneManager::OnBuildOrTransformSync(const Share::Operation& opt) {
  Engine::Ref<NetworkObject> obj = OnCheckIdentity(opt);
  if (!obj || obj->IsDispose()) return;
  const auto& slots = obj->networkBehaviours;
  if (opt.index1 < 0 || static_cast<size_t>(opt.index1) >= slots.size()) {
    Engine::LogWarning(Net::Format("dropped operation {0} for identity {1}: no component {2}", opt.cmd, opt.identity,
                                   opt.index1));
    return;
  }
  const Engine::Ref<NetworkBehaviour>& behaviour = slots[static_cast<size_t>(opt.index1)];
  // An empty slot is passed over without a warning, unlike an index outside the list.
  if (behaviour) behaviour->OnNetworkOperationHandler(opt);
}

void NetworkSceneManager::OnSyncVarHandler(const Share::Operation& opt) {
  Engine::Ref<NetworkObject> obj = OnCheckIdentity(opt);
  if (!obj || obj->IsDispose()) return;
  obj->SyncVarHandler(opt);
}

void NetworkSceneManager::SyncVarGetHandler(const Share::Operation& opt) {
  Engine::Ref<NetworkObject> obj = OnCheckIdentity(opt);
  if (!obj || obj->IsDispose() || !obj->isLocal) return;
  std::shared_ptr<Share::SyncVarInfo> info;
  // The range is checked before narrowing to the 16-bit key; otherwise 65539 would become 3 and
  // select another variable.
  if (opt.index1 < 0 || opt.index1 > 0xFFFF ||
      !obj->syncVarInfos.TryGetValue(static_cast<uint16_t>(opt.index1), info)) {
    Engine::LogWarning(Net::Format("dropped operation {0} for identity {1}: no synchronized variable {2}", opt.cmd,
                                   opt.identity, opt.index1));
    return;
  }
  if (info) SyncVarBridge::SetDefaultValue(*info);
}

void NetworkSceneManager::OnNetworkObjectDestroy(const Share::Operation& opt) {
  Engine::Ref<NetworkObject> obj;
  // A plain lookup: destroying an unknown identity must not create a copy first, as
  // OnCheckIdentity could.
  if (identitys.TryGetValue(opt.identity, obj)) OnPlayerDestroy(obj, false);
}

void NetworkSceneManager::OnPlayerExit(const Share::Operation& opt) {
  Engine::Ref<NetworkObject> obj;
  if (identitys.TryGetValue(opt.identity, obj)) OnPlayerDestroy(obj, true);
  if (!onExitDelectAll) return;
  // The range is half open and computed in 64 bits, so the sum cannot overflow an identity's 32
  // bits. A start of 10000 and a capacity of 5000 would cover 10000 to 14999.
  const int64_t start = NetworkObject::GetUserIdOffset(opt.identity);
  const int64_t end = start + NetworkObject::Capacity();
  // Collected first, since the overridable hooks reached from OnPlayerDestroy could change the
  // table during iteration.
  std::vector<Engine::Ref<NetworkObject>> leaving;
  for (const auto& entry : identitys)
    if (entry.key >= start && entry.key < end) leaving.push_back(entry.value);
  for (const auto& o : leaving) OnPlayerDestroy(o, false);
}

void NetworkSceneManager::OnPlayerDestroy(const Engine::Ref<NetworkObject>& identity, bool isPlayer) {
  if (!identity || identity->IsDispose()) return;
  // The exit hook runs before destruction, so an override still sees a live object.
  if (isPlayer) OnOtherExit(identity);
  OnOtherDestroy(identity);
}

// Called once the copy is registered and InitAll has returned; does nothing unless overridden.
void NetworkSceneManager::OnNetworkObjectCreate(const Share::Operation&, const Engine::Ref<NetworkObject>&) {}

void NetworkSceneManager::OnOtherDestroy(const Engine::Ref<NetworkObject>& identity) {
  if (Engine::World* world = GetWorld()) world->Destroy(identity->GetSceneObject());
}

void NetworkSceneManager::OnOtherExit(const Engine::Ref<NetworkObject>&) {}

// Receives commands that the switch in OnNetworkOperSync does not list, and ignores them unless
// overridden.
void NetworkSceneManager::OnOtherOperator(const Share::Operation&) {}

// ---- quit and destruction ----

void NetworkSceneManager::ExitSceneHandler() {
  // Changes only the objects; the table still holds them under their old keys.
  for (const auto& entry : identitys)
    if (!entry.value.IsNull()) entry.value->m_identity = -1;
}

void NetworkSceneManager::OnDestroy() {
  // UnInit acts on static state, so a manager that is not the single instance must not reach it.
  if (!IsSingleInstance()) return;
  NetworkObject::UnInit();
  if (client) {
    client->OnOperationSync().Remove(syncHandler_);
    client.reset();
  }
}

}  // namespace Net::Component
