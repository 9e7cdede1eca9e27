#pragma once
// NetworkObject marks a scene object as networked: its identity, the slot
// list of its networked components (by component number) and the table of
// their synchronized variables. The statics hand out identities from the
// block the connected user owns: user U (from 10000) owns the Capacity
// identities from (U - 9999) x Capacity + 10000; identities below 10000 are
// preset in the editor; -1 is none.
//
// Ownership: the slot list holds the components (they live on the same
// scene object or its children, so nothing outlives the object); a
// component's link back (NetworkBehaviour::netObj) does not own.
//
// Engine thread only; the identity statics are process-wide and unlocked.

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "collections/my_dictionary.h"
#include "platform/engine/world.h"
#include "platform/reflection/type.h"
#include "serialize/operation.h"

namespace Net::Share {
class SyncVarInfo;
}

namespace Net::Component {

class NetworkBehaviour;
class NetworkSceneManager;

class NetworkObject : public Engine::Script {
 public:
  using SyncVarInfos = System::MyDictionary<uint16_t, std::shared_ptr<Share::SyncVarInfo>>;

  NetworkObject() = default;
  NetworkObject(const NetworkObject& other);

  // ---- identity block (static) ----
  // Next identity of the counter; -1 before Init.
  static int32_t IDENTITY() noexcept { return identity_; }
  // End (exclusive) of the user's block.
  static int32_t IDENTITY_MAX() noexcept { return identityMax_; }
  // Identities freed by destroyed local objects, reused oldest first.
  static std::deque<int32_t>& IDENTITY_POOL() noexcept { return pool_; }
  static int32_t Capacity() noexcept { return capacity_; }
  static bool IsInitIdentity() noexcept { return identity_ != -1; }
  // Reserves the block of ClientBase::Instance()'s user. The block is
  // computed in 64 bits; one that does not lie within 10000 ... 2^31 - 1
  // hands out nothing (every request is refused as exhausted), while preset
  // identities still work. NullReferenceError without a client instance.
  static void Init(int32_t capacity);
  static void UnInit();
  // First identity of the user's block, in 64 bits.
  static int64_t GetUserIdOffset(int32_t uid);
  // Back into the pool while the block is initialised; dropped otherwise.
  static void PushIdentity(int32_t identity);

  // ---- fields ----
  int32_t m_identity = -1;
  int32_t identity = 0;             // preset in the editor; 0 = none
  int32_t registerObjectIndex = 0;  // template index, travels as `index`
  bool isLocal = true;
  std::vector<Engine::Ref<NetworkBehaviour>> networkBehaviours;
  SyncVarInfos syncVarInfos;
  bool isInit = false;

  int32_t Identity() const noexcept { return m_identity; }
  void Identity(int32_t v) noexcept { m_identity = v; }
  bool IsLocal() const noexcept { return isLocal; }
  void IsLocal(bool v) noexcept { isLocal = v; }
  bool IsInitialize() const noexcept { return isInit; }
  void IsInitialize(bool v) noexcept { isInit = v; }
  bool IsDispose() const noexcept { return isDispose_; }

  // Takes an identity and registers the object with the scene manager.
  void Init();
  void ReInit();
  // Init(), then Init(opt) of every NetworkBehaviour on the object and its
  // children, inactive ones included, in hierarchy order.
  void InitAll(const Share::Operation& opt);

  // Registers the component's RPC methods with ClientBase::Instance() and
  // gives each of its synchronized variables the id component x 50 + n.
  void AddSyncVar(NetworkBehaviour& networkBehaviour, const Net::Object& target);
  void RemoveSyncVar(NetworkBehaviour& target);
  void CheckSyncVar();
  void SyncVarSend(const Net::Array<uint8_t>& buffer);
  void SyncVarHandler(const Share::Operation& opt);
  void PropertyAutoCheckHandler();

  std::string TypeName() const override { return "Net.Component.NetworkObject"; }
  std::shared_ptr<Engine::Component> Clone() const override { return std::make_shared<NetworkObject>(*this); }

 protected:
  void OnStart() override { Init(); }
  void OnDestroy() override;

 private:
  void DestroyObject();

  bool isDispose_ = false;

  inline static int32_t identity_ = -1;
  inline static int32_t identityMax_ = 0;
  inline static int32_t capacity_ = 0;
  inline static std::deque<int32_t> pool_;
};

}  // namespace Net::Component
