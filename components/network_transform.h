#pragma once
// Transform synchronisation. The owner's component samples its transform at
// most `rate` times a second and sends operation 109 when something changed
// (and every fixedSendTime seconds in any case); other players' copies
// glide towards the received values every frame (Synchronized) or jump to
// them (Control, SynchronizedAll). NetworkTransformMulti also keeps a list
// of child transforms in step, in local space, each named in index2.
//
// A received rotation that is exactly all-zero (what a sender with
// syncRotation off carries) is skipped by the glide and the jump; every
// other rotation, the identity included, is applied.
//
// Engine thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "components/network_behaviour.h"
#include "runtime/math/quaternion.h"
#include "runtime/math/vector3.h"
#include "serialize/operation.h"

namespace Net::Component {

enum class SyncMode : int32_t { Local = 0, Control = 1, Authorize = 2, Synchronized = 3, SynchronizedAll = 4, None = 5 };

// The mode a copy takes from the sender's mode byte.
SyncMode CopyModeOf(uint8_t senderMode);

class NetworkTransformBase : public NetworkBehaviour {
 public:
  NetworkTransformBase() = default;

  Net::Vector3 position;
  Net::Quaternion rotation;
  Net::Vector3 localScale;
  SyncMode syncMode = SyncMode::Local;
  bool syncPosition = true;
  bool syncRotation = true;
  bool syncScale = false;
  SyncMode currMode = SyncMode::None;
  float sendTime = 0.0f;
  float interval = 0.5f;
  Net::Vector3 netPosition;
  Net::Quaternion netRotation;
  Net::Vector3 netLocalScale;
  float rate = 30.0f;
  float lerpSpeed = 0.3f;
  bool fixedSync = true;
  float fixedSendTime = 1.0f;
  float fixedTime = 0.0f;

  // Virtual operations added here, in slot order after the per-frame hook.
  virtual void Check();
  virtual void StartSyncTransformState();
  virtual void SyncTransform();
  virtual void SyncControlTransform();

  void SetNetworkPosition(const Net::Vector3& value) { netPosition = value; }
  void SetNetworkRotation(const Net::Quaternion& value) { netRotation = value; }
  void SetNetworkPositionAndRotation(const Net::Vector3& p, const Net::Quaternion& r) {
    netPosition = p;
    netRotation = r;
  }

  void OnNetworkObjectInit(int32_t identity) override;
  void OnNetworkObjectCreate(const Share::Operation& opt) override;
  void OnNetworkOperationHandler(const Share::Operation& opt) override;

  // The operation 109 of the root's last sent values.
  Share::Operation BuildOperation() const;

 protected:
  NetworkTransformBase(const NetworkTransformBase& other) = default;

  void OnUpdate() override;
  void OnDestroy() override;
  // The owning object's identity, -1 without one.
  int32_t ObjectIdentity() const;
  float Now() const;
  // Receiving steps 3 and 4: take the targets, then jump or pick the mode.
  void ApplyReceived(const Share::Operation& opt);
  // The own transform, kept after the first look-up (a copy looks its own up).
  const Engine::Ref<Engine::Transform>& Tf();

 private:
  struct TransformCache {
    Engine::Ref<Engine::Transform> ref;
    TransformCache() = default;
    TransformCache(const TransformCache&) {}
    TransformCache& operator=(const TransformCache&) { return *this; }
  };
  TransformCache tf_;
};

class NetworkTransform : public NetworkTransformBase {
 public:
  NetworkTransform() = default;
  NetworkTransform(const NetworkTransform& other) = default;
  std::string TypeName() const override { return "Net.Component.NetworkTransform"; }
  std::shared_ptr<Engine::Component> Clone() const override { return std::make_shared<NetworkTransform>(*this); }
};

class ChildTransform {
 public:
  std::string name;
  Engine::Ref<Engine::Transform> transform;
  Net::Vector3 position;
  Net::Quaternion rotation;
  Net::Vector3 localScale;
  SyncMode mode = SyncMode::Control;
  bool syncPosition = true;
  bool syncRotation = true;
  bool syncScale = false;
  int32_t identity = -1;
  Net::Vector3 netPosition;
  Net::Quaternion netRotation;
  Net::Vector3 netLocalScale;

  // Numbers the child and takes its local values as last sent.
  void Init(int32_t identity);
  // Sends one operation 109 when a local value changed.
  void Check(int32_t identity, int32_t index, int32_t netIndex);
  void SyncTransform();
  void SyncControlTransform();
};

class NetworkTransformMulti : public NetworkTransformBase {
 public:
  NetworkTransformMulti() = default;
  NetworkTransformMulti(const NetworkTransformMulti& other) = default;

  std::vector<ChildTransform> childs;

  void StartSyncTransformState() override;
  void OnNetworkOperationHandler(const Share::Operation& opt) override;

  std::string TypeName() const override { return "Net.Component.NetworkTransformMulti"; }
  std::shared_ptr<Engine::Component> Clone() const override { return std::make_shared<NetworkTransformMulti>(*this); }
  // Points the children at the clone's own transforms.
  void Remap(const Engine::CloneMap& map) override;

 protected:
  void OnStart() override;
  void OnUpdate() override;
};

}  // namespace Net::Component
