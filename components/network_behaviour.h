#pragma once
// NetworkBehaviour: the base of every networked component. At its first
// Init it finds its NetworkObject (on its own scene object or a parent),
// takes a component number from 0 to 10 (preset, or the next free one),
// registers its RPC methods and synchronized variables with the client
// instance, and then hears OnNetworkObjectInit (local object) or
// OnNetworkObjectCreate (remote copy). Received operations 109 and 115
// addressed to its number arrive at OnNetworkOperationHandler.
//
// netObj does not own: the object owns the component through its slot list
// and its scene object. The client holds the component (as an RPC target)
// until the destruction hook removes it.
//
// Game subclasses register `.Base<Net::Component::NetworkBehaviour>()` with
// their RPC methods and SyncVar members, and override Clone().

#include <cstdint>
#include <memory>

#include "components/network_object.h"
#include "platform/engine/world.h"
#include "serialize/operation.h"

namespace Net::Component {

class NetworkBehaviour : public Engine::Script {
 public:
  NetworkBehaviour() = default;

  std::weak_ptr<NetworkObject> netObj;
  int32_t netComponentID = -1;
  bool isInit = false;
  bool isEnabled = false;

  // netComponentID, or -1 above 10. Writing a value above 10 raises
  // "组件最多不能超过10个".
  int32_t NetComponentID() const noexcept { return netComponentID > 10 ? -1 : netComponentID; }
  void NetComponentID(int32_t value);
  // Synchronized variables registered so far.
  int32_t SyncVarID() const noexcept { return syncVarID_; }
  void SyncVarID(int32_t v) noexcept { syncVarID_ = v; }
  // The owning object's isLocal; NullReferenceError before Init.
  bool IsLocal() const;
  // The owning object, or null.
  Engine::Ref<NetworkObject> NetObj() const { return Engine::Ref<NetworkObject>(netObj.lock()); }

  void Init(const Share::Operation& opt);

  // Virtual operations, in slot order after the start hook.
  virtual void OnNetworkObjectInit(int32_t identity) { (void)identity; }
  virtual void OnNetworkObjectCreate(const Share::Operation& opt) { (void)opt; }
  virtual void OnNetworkOperationHandler(const Share::Operation& opt) { (void)opt; }
  virtual void OnPropertyAutoCheck() {}
  virtual bool CheckEnabled() { return isEnabled; }

  std::string TypeName() const override { return "Net.Component.NetworkBehaviour"; }

 protected:
  NetworkBehaviour(const NetworkBehaviour& other);

  void OnStart() override { Init(Share::Operation()); }
  void OnEnable() override { isEnabled = true; }
  void OnDisable() override { isEnabled = false; }
  // Marks this component's variables disposed and takes it out of the
  // client instance's RPC tables.
  void OnDestroy() override;
  // Makes sure there is a NetworkObject: own, nearest parent's (inactive
  // ones included), or a new one on the own scene object.
  void OnEditorChange() override;

 private:
  int32_t syncVarID_ = 0;
};

}  // namespace Net::Component
