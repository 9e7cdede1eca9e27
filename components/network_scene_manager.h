#pragma once
// NetworkSceneManager: the per-scene manager. It waits for the process-wide
// client (ClientBase::Instance()) to connect, reserves the user's identity
// block, keeps the table from identity to object, dispatches every received
// operation by its command, makes remote copies from registered templates
// and, in frames of the 30 Hz send clock, sends the local objects'
// synchronized variables and property checks. Identities are released one
// second after their objects are destroyed.
//
// Received operations go in one at a time: each is checked and handled in
// its own guard, so a bad one (from any peer) is logged and dropped and the
// rest of the batch is applied.
//
// The table holds Ref<NetworkObject>, so a destroyed object stays readable
// (its live test false) for its last second in the table. The manager
// subscribes to its client's OnOperationSync through a weak link and
// unsubscribes in its destruction hook. Engine thread only.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "collections/my_dictionary.h"
#include "components/network_object.h"
#include "components/single_case.h"
#include "net/client/client_base.h"
#include "platform/core/delegate.h"
#include "platform/engine/routine.h"
#include "platform/time/clock.h"
#include "serialize/operation.h"

namespace Net::Component {

struct WaitDestroy {
  int32_t identity = 0;
  bool isPush = false;  // give the identity back to the pool
  float time = 0.0f;    // engine time of the release

  WaitDestroy() = default;
  WaitDestroy(int32_t identity, bool isPush, float time) : identity(identity), isPush(isPush), time(time) {}
};

class NetworkSceneManager : public SingleCase<NetworkSceneManager> {
 public:
  using Action = std::function<void()>;
  using Identitys = System::MyDictionary<int32_t, Engine::Ref<NetworkObject>>;

  NetworkSceneManager() = default;
  NetworkSceneManager(const NetworkSceneManager& other);

  std::vector<Engine::Ref<NetworkObject>> registerObjects;
  Identitys identitys;
  bool onExitDelectAll = true;
  std::vector<WaitDestroy> waitDestroyList;
  std::shared_ptr<Client::ClientBase> client;
  std::deque<Action> waitNetworkIdentityQueue;

  // The millisecond tick of WaitConnecting's deadline (null: the real one).
  const TickClock* tickClock = nullptr;
  // How long WaitConnecting waits, in milliseconds.
  int32_t connectTimeout = 10000;

  // Virtual operations, in slot order after the creation and start hooks.
  virtual Engine::Routine WaitConnecting();
  virtual void OnConnected();
  virtual void WaitNetworkIdentityInit(Action onInitComplete);
  virtual Engine::Ref<NetworkObject> OnCheckIdentity(const Share::Operation& opt);
  virtual void OnBuildOrTransformSync(const Share::Operation& opt);
  virtual void OnSyncVarHandler(const Share::Operation& opt);
  virtual void SyncVarGetHandler(const Share::Operation& opt);
  virtual void OnNetworkObjectDestroy(const Share::Operation& opt);
  virtual void OnPlayerExit(const Share::Operation& opt);
  virtual void OnNetworkObjectCreate(const Share::Operation& opt, const Engine::Ref<NetworkObject>& identity);
  virtual void OnOtherDestroy(const Engine::Ref<NetworkObject>& identity);
  virtual void OnOtherExit(const Engine::Ref<NetworkObject>& identity);
  virtual void OnOtherOperator(const Share::Operation& opt);

  // The subscribed handler: every operation in order, each in its own guard.
  void OperationSync(const Share::OperationList& list);
  void OnNetworkOperSync(const Share::Operation& opt);
  void OnPlayerDestroy(const Engine::Ref<NetworkObject>& identity, bool isPlayer);
  void RemoveIdentity(int32_t identity);
  void ExitSceneHandler();
  // The send-clock part of the per-frame hook: in frames where
  // NetworkTime::CanSent() holds, each live, enabled object of the table
  // sends its changed variables and runs its property checks.
  void SendFrame();

  std::string TypeName() const override { return "Net.Component.NetworkSceneManager"; }
  std::shared_ptr<Engine::Component> Clone() const override { return std::make_shared<NetworkSceneManager>(*this); }

 protected:
  void OnStart() override;
  void OnUpdate() override;
  void OnQuit() override { ExitSceneHandler(); }
  void OnDestroy() override;

 private:
  // One routine step of WaitConnecting after the client connected.
  void FinishConnecting();
  void Subscribe(const std::shared_ptr<Client::ClientBase>& c);
  void ReleaseDue(float now);

  using SyncHandler = Net::Delegate<void(const Share::OperationList&)>;
  SyncHandler syncHandler_;
};

}  // namespace Net::Component
