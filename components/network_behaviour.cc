/*
 * Gives a networked component its number and ties it to its NetworkObject and the client. Init
 * does this once: it finds the object, takes a slot in the object's list, registers variables and
 * RPC methods, and last calls one of the two notification hooks, so a hook already sees a
 * numbered, registered component. OnDestroy undoes the registration through the weak link.
 */
#include "components/network_behaviour.h"

#include "components/component_types.h"
#include "net/client/client_base.h"
#include "platform/core/errors.h"
#include "platform/text/format.h"

namespace Net::Component {

namespace {
constexpr const char* kTooMany = "组件最多不能超过10个";
constexpr const char* kConflict = "索引有冲突!打开预制体设置{0}组件的NetComponentID值为唯一ID!";
constexpr const char* kIndexError =
    "Index was out of range. Must be non-negative and less than the size of the collection.";
}  // namespace

NetworkBehaviour::NetworkBehaviour(const NetworkBehaviour& other)
    : Engine::Script(other), netComponentID(other.netComponentID) {}

void NetworkBehaviour::NetComponentID(int32_t value) {
  if (value > 10) throw GeneralError(kTooMany);
  netComponentID = value;
}

bool NetworkBehaviour::IsLocal() const {
  auto obj = netObj.lock();
  if (!obj) throw NullReferenceError("Object reference not set to an instance of an object.");
  return obj->isLocal;
}

void NetworkBehaviour::Init(const Share::Operation& opt) {
  if (isInit) return;
  isInit = true;
  Engine::Ref<NetworkObject> obj = FindInParents<NetworkObject>(true);
  if (obj.IsNull()) throw NullReferenceError("Object reference not set to an instance of an object.");
  netObj = obj.Shared();
  auto& slots = obj->networkBehaviours;
  Engine::Ref<NetworkBehaviour> self = Engine::RefOf(*this);
  if (netComponentID == -1 || netComponentID > 10) {
    // The next free number is the list's length, so a preset 3 initialised first makes the next
    // automatic one 4. The setter runs before the push: at length 11 it throws and the list stays
    // as it was.
    NetComponentID(static_cast<int32_t>(slots.size()));
    slots.push_back(self);
  } else if (netComponentID < -1) {
    throw IndexOutOfRangeError(kIndexError);
  } else {
    const auto slot = static_cast<size_t>(netComponentID);
    // A preset may leave empty slots below it, so code walking the list has to skip nulls.
    if (slots.size() <= slot) slots.resize(slot + 1);
    if (slots[slot] && !(slots[slot] == self)) throw GeneralError(Net::Format(kConflict, ToString()));
    slots[slot] = self;
  }
  obj->AddSyncVar(*this, BoxComponent(*this));
  if (obj->isLocal)
    OnNetworkObjectInit(obj->m_identity);
  else
    OnNetworkObjectCreate(opt);
}

void NetworkBehaviour::OnDestroy() {
  Net::Object self = BoxComponent(*this);
  if (auto obj = netObj.lock()) obj->RemoveSyncVar(*this);
  if (auto client = Client::ClientBase::Instance()) client->RemoveRpc(self);
}

void NetworkBehaviour::OnEditorChange() {
  if (!GetComponent<NetworkObject>().IsNull()) return;
  if (!FindInParents<NetworkObject>(true).IsNull()) return;
  if (auto object = GetSceneObject(); !object.IsNull()) object->AddComponent<NetworkObject>();
}

}  // namespace Net::Component
