/*
 * Samples a transform on the sending side and applies received values on copies, with currMode
 * choosing between the two each frame. Sending runs from OnUpdate through Check and
 * StartSyncTransformState to BuildOperation, which reads the stored values, not the live
 * transform. Receiving stores net targets, which are then written at once or approached frame by
 * frame. Both directions share sendTime: a received operation pushes it forward, so a component
 * that could also send stays quiet meanwhile. The multi variant puts its children behind the same
 * time gate and routes operations by index2.
 */
#include "components/network_transform.h"

#include "components/command.h"
#include "net/client/client_base.h"
#include "platform/engine/console.h"
#include "platform/text/format.h"

namespace Net::Component {

namespace {

bool AllZero(const Net::Quaternion& q) { return q.x == 0.0f && q.y == 0.0f && q.z == 0.0f && q.w == 0.0f; }

bool Jumps(SyncMode mode) { return mode == SyncMode::Control || mode == SyncMode::SynchronizedAll; }

int32_t OwnUid() {
  auto client = Client::ClientBase::Instance();
  return client ? client->UID() : 0;
}

void Queue(const Share::Operation& opt) {
  if (auto client = Client::ClientBase::Instance()) client->AddOperation(opt);
}

// A part that is switched off is replaced by its default value; for rotation that is the all-zero
// value receivers skip. Scale travels in the direction field.
Share::Operation Transform109(uint8_t mode, int32_t identity, const Net::Vector3& p, const Net::Quaternion& r,
                              const Net::Vector3& s, bool withP, bool withR, bool withS) {
  Share::Operation opt(Command::Transform, identity);
  opt.cmd1 = mode;
  opt.position = withP ? p : Net::Vector3();
  opt.rotation = withR ? r : Net::Quaternion();
  opt.direction = withS ? s : Net::Vector3();
  opt.uid = OwnUid();
  return opt;
}

}  // namespace

// Bytes 1 and 4 give SynchronizedAll; any other byte, such as 0, gives Synchronized. A copy
// therefore never becomes Control through this function.
SyncMode CopyModeOf(uint8_t senderMode) {
  return senderMode == 1 || senderMode == 4 ? SyncMode::SynchronizedAll : SyncMode::Synchronized;
}

// ---- NetworkTransformBase ----

int32_t NetworkTransformBase::ObjectIdentity() const {
  auto obj = netObj.lock();
  return obj ? obj->m_identity : -1;
}

float NetworkTransformBase::Now() const {
  Engine::World* world = GetWorld();
  return world != nullptr ? world->Time() : 0.0f;
}

// Looks the transform up again once the kept one is null or destroyed. The result can still be
// null, so callers test it.
const Engine::Ref<Engine::Transform>& NetworkTransformBase::Tf() {
  if (tf_.ref.IsNull() || tf_.ref->IsDestroyed()) tf_.ref = GetTransform();
  return tf_.ref;
}

void NetworkTransformBase::OnUpdate() {
  if (ObjectIdentity() == -1 || currMode == SyncMode::None) return;
  // Only Synchronized glides; Local, Control, Authorize and SynchronizedAll all go on to the timed
  // check below.
  if (currMode == SyncMode::Synchronized) {
    SyncTransform();
    return;
  }
  const float now = Now();
  if (now > sendTime) {
    Check();
    sendTime = now + 1.0f / rate;
  }
}

void NetworkTransformBase::Check() {
  const auto& t = Tf();
  if (t.IsNull()) return;
  const Engine::Vector3 p = t->Position();
  const Engine::Quaternion r = t->Rotation();
  const Engine::Vector3 s = t->LocalScale();
  // All three values are compared whatever the sync flags say, so a scale change causes a send
  // even with syncScale off.
  const bool changed = p != position || r != rotation || s != localScale;
  // The engine time is read only when it decides something.
  if (!changed && !fixedSync) return;
  const float now = Now();
  // fixedTime starts at 0, so with fixedSync on even an object at rest sends at its first check
  // once the time is above 0.
  if (!changed && !(now > fixedTime)) return;
  // Stored before the send, because BuildOperation reads these fields and the next Check compares
  // against them.
  position = p;
  rotation = r;
  localScale = s;
  // Counted from the latest send of either kind: with fixedSendTime 1, a change sent at 5.0 puts
  // off the next unchanged send until after 6.0.
  fixedTime = now + fixedSendTime;
  StartSyncTransformState();
}

Share::Operation NetworkTransformBase::BuildOperation() const {
  Share::Operation opt = Transform109(static_cast<uint8_t>(currMode), ObjectIdentity(), position, rotation, localScale,
                                      syncPosition, syncRotation, syncScale);
  if (auto obj = netObj.lock()) opt.index = obj->registerObjectIndex;
  opt.index1 = NetComponentID();
  return opt;
}

void NetworkTransformBase::StartSyncTransformState() { Queue(BuildOperation()); }

void NetworkTransformBase::SyncTransform() {
  const auto& t = Tf();
  if (t.IsNull()) return;
  // The step is a share of the remaining distance per frame, not per second: at 0.3, going from 0
  // to 10 gives 3, then 5.1, then 6.57.
  if (syncPosition) t->Position(Engine::Vector3::Lerp(t->Position(), netPosition, lerpSpeed));
  if (syncRotation && !AllZero(netRotation))
    t->Rotation(Engine::Quaternion::Lerp(t->Rotation(), netRotation, lerpSpeed));
  if (syncScale) t->LocalScale(netLocalScale);
}

// Also overwrites the stored values, so that the next Check does not take a received move for a
// local change and send it back.
void NetworkTransformBase::SyncControlTransform() {
  const auto& t = Tf();
  if (t.IsNull()) return;
  if (syncPosition) {
    position = netPosition;
    t->Position(netPosition);
  }
  if (syncRotation && !AllZero(netRotation)) {
    rotation = netRotation;
    t->Rotation(netRotation);
  }
  if (syncScale) {
    localScale = netLocalScale;
    t->LocalScale(netLocalScale);
  }
}

void NetworkTransformBase::OnNetworkObjectInit(int32_t) { currMode = syncMode; }

// Jumps whatever the mode, so a gliding copy also starts at the sent place. Any other command than
// Transform leaves currMode as it was, and ApplyReceived can pick it later.
void NetworkTransformBase::OnNetworkObjectCreate(const Share::Operation& opt) {
  if (opt.cmd == Command::Transform) currMode = CopyModeOf(opt.cmd1);
  netPosition = opt.position;
  netRotation = opt.rotation;
  netLocalScale = opt.direction;
  SyncControlTransform();
}

void NetworkTransformBase::ApplyReceived(const Share::Operation& opt) {
  netPosition = opt.position;
  netRotation = opt.rotation;
  netLocalScale = opt.direction;
  if (Jumps(currMode))
    SyncControlTransform();
  else if (currMode == SyncMode::None)
    currMode = CopyModeOf(opt.cmd1);
}

void NetworkTransformBase::OnNetworkOperationHandler(const Share::Operation& opt) {
  // The own user's operations return before sendTime is touched, so an echo neither moves the
  // object nor delays its next send.
  if (opt.cmd != Command::Transform || opt.uid == OwnUid()) return;
  sendTime = Now() + interval;
  ApplyReceived(opt);
}

void NetworkTransformBase::OnDestroy() {
  NetworkBehaviour::OnDestroy();
  auto client = Client::ClientBase::Instance();
  const int32_t identity = ObjectIdentity();
  // Synchronized copies announce nothing; SynchronizedAll copies do, like Control objects.
  if (client && Jumps(currMode) && identity != -1 && client->Connected())
    client->AddOperation(Share::Operation(Command::Destroy, identity));
}

// ---- ChildTransform ----

void ChildTransform::Init(int32_t number) {
  // Set before the null test, so a child without a transform still keeps the number of its place
  // in the list.
  identity = number;
  if (transform.IsNull()) return;
  position = transform->LocalPosition();
  rotation = transform->LocalRotation();
  localScale = transform->LocalScale();
}

// Has no timer and no periodic resend: the parent decides when it runs, and an unchanged child
// sends nothing.
void ChildTransform::Check(int32_t objectIdentity, int32_t index, int32_t netIndex) {
  if (transform.IsNull()) return;
  const Engine::Vector3 p = transform->LocalPosition();
  const Engine::Quaternion r = transform->LocalRotation();
  const Engine::Vector3 s = transform->LocalScale();
  if (!(p != position || r != rotation || s != localScale)) return;
  position = p;
  rotation = r;
  localScale = s;
  Share::Operation opt = Transform109(static_cast<uint8_t>(mode), objectIdentity, position, rotation, localScale,
                                      syncPosition, syncRotation, syncScale);
  opt.index = index;
  opt.index1 = netIndex;
  opt.index2 = identity;
  Queue(opt);
}

void ChildTransform::SyncTransform() {
  if (transform.IsNull()) return;
  if (syncPosition) transform->LocalPosition(Engine::Vector3::Lerp(transform->LocalPosition(), netPosition, 0.3f));
  if (syncRotation && !AllZero(netRotation))
    transform->LocalRotation(Engine::Quaternion::Lerp(transform->LocalRotation(), netRotation, 0.3f));
  if (syncScale) transform->LocalScale(netLocalScale);
}

void ChildTransform::SyncControlTransform() {
  if (transform.IsNull()) return;
  if (syncPosition) transform->LocalPosition(netPosition);
  if (syncRotation && !AllZero(netRotation)) transform->LocalRotation(netRotation);
  if (syncScale) transform->LocalScale(netLocalScale);
}

// ---- NetworkTransformMulti ----

void NetworkTransformMulti::Remap(const Engine::CloneMap& map) {
  NetworkTransformBase::Remap(map);
  for (auto& child : childs) child.transform = map.Map(child.transform);
}

void NetworkTransformMulti::OnStart() {
  Init(Share::Operation());
  // Numbers start at 1 because index2 0 means the root.
  for (size_t i = 0; i < childs.size(); ++i) childs[i].Init(static_cast<int32_t>(i) + 1);
}

void NetworkTransformMulti::OnUpdate() {
  const int32_t identity = ObjectIdentity();
  if (identity == -1 || currMode == SyncMode::None) return;
  if (currMode == SyncMode::Synchronized) {
    SyncTransform();
    for (auto& child : childs) child.SyncTransform();
    return;
  }
  const float now = Now();
  if (now > sendTime) {
    Check();
    const int32_t index = netObj.lock() ? netObj.lock()->registerObjectIndex : 0;
    for (auto& child : childs) child.Check(identity, index, NetComponentID());
    sendTime = now + 1.0f / rate;
  }
}

void NetworkTransformMulti::StartSyncTransformState() { NetworkTransformBase::StartSyncTransformState(); }

void NetworkTransformMulti::OnNetworkOperationHandler(const Share::Operation& opt) {
  if (opt.cmd != Command::Transform || opt.uid == OwnUid()) return;
  // Set before routing, so an operation for a child, even one dropped below, holds back the root
  // and all children alike.
  sendTime = Now() + interval;
  if (opt.index2 == 0) {
    ApplyReceived(opt);
    return;
  }
  // Valid numbers run from 1 to the list size: with two children, 2 reaches childs[1] and 3 is
  // dropped.
  if (opt.index2 < 0 || static_cast<size_t>(opt.index2) > childs.size()) {
    Engine::LogWarning(Net::Format("dropped operation 109 for identity {0}: no child {1}", opt.identity, opt.index2));
    return;
  }
  ChildTransform& child = childs[static_cast<size_t>(opt.index2) - 1];
  child.netPosition = opt.position;
  child.netRotation = opt.rotation;
  child.netLocalScale = opt.direction;
  // A child in another mode only gets its targets here; OnUpdate glides it while the parent is
  // Synchronized.
  if (Jumps(child.mode)) child.SyncControlTransform();
}

}  // namespace Net::Component
