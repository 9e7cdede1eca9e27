/*
 * Keeps the scene tree consistent and derives world-space values and active state from it. The
 * tree hangs on the transforms: each scene object has its Transform at the front of components_,
 * children are held by shared pointers, and the way up goes through weak links that are locked at
 * each step. Changes to activity or attachment are stored here first and then passed to the World,
 * so that it sees the new state. World positions, rotations and scales are computed by recursion
 * up the parents on each call, with nothing cached.
 */
#include "platform/engine/scene_object.h"

#include <algorithm>

#include "platform/core/errors.h"
#include "platform/engine/world.h"

namespace Engine {

// ---- Component ----

Component::~Component() = default;

Ref<SceneObject> Component::GetSceneObject() const { return Ref<SceneObject>(object_.lock()); }

Ref<Transform> Component::GetTransform() const {
  auto o = object_.lock();
  return o ? o->GetTransform() : Ref<Transform>();
}

World* Component::GetWorld() const {
  auto o = object_.lock();
  return o ? o->GetWorld() : nullptr;
}

std::string Component::ToString() const {
  auto o = object_.lock();
  return (o ? o->Name() : Name()) + " (" + TypeName() + ")";
}

std::shared_ptr<Component> Component::Clone() const {
  // cloner_ knows the concrete type. AddComponent<T> leaves it null when T has no copy
  // constructor, and such a type has to override Clone.
  if (!cloner_) throw Net::NotSupportedError(TypeName() + " cannot be cloned.");
  return cloner_(*this);
}

void Component::Remap(const CloneMap&) {}

void Component::ApplyFields(const nlohmann::json&) {}

// ---- Behaviour ----

void Behaviour::Enabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  if (World* w = GetWorld()) w->OnBehaviourToggled(*this);
}

bool Behaviour::IsActiveAndEnabled() const {
  auto o = object_.lock();
  return enabled_ && o && o->IsActiveInTree() && !IsDestroyed();
}

// ---- SceneObject ----

SceneObject::SceneObject(Key, World* world, std::string name) : Object(std::move(name)), world_(world) {
  // Must stay the first component, since the tree walks cast components_.front() to Transform
  // without a check. Its object_ link cannot be set here: shared_from_this() works only once a
  // shared_ptr owns the object.
  auto t = std::make_shared<Transform>();
  t->Name(Object::Name());
  components_.push_back(std::move(t));
}

SceneObject::~SceneObject() = default;

// Only the topmost object's place_ counts. SetParent leaves place_ untouched when an object goes
// under a parent, so a child's own value can be out of date.
SceneObject::Place SceneObject::RootPlace() const {
  const SceneObject* o = this;
  for (;;) {
    auto t = std::static_pointer_cast<Transform>(o->components_.front());
    auto p = t->parent_.lock();
    if (!p) return o->place_;
    auto po = p->object_.lock();
    if (!po) return o->place_;
    o = po.get();
  }
}

bool SceneObject::IsTemplate() const { return RootPlace() == Place::Template; }

bool SceneObject::IsActiveInTree() const {
  if (IsDestroyed()) return false;
  const SceneObject* o = this;
  for (;;) {
    if (!o->active_) return false;
    auto t = std::static_pointer_cast<Transform>(o->components_.front());
    auto p = t->parent_.lock();
    std::shared_ptr<SceneObject> po = p ? p->object_.lock() : nullptr;
    // Even with every flag set, a tree whose root is a template or detached counts as inactive.
    if (!po) return o->place_ == Place::Scene;
    o = po.get();
  }
}

void SceneObject::SetActive(bool active) {
  if (active_ == active) return;
  active_ = active;
  if (world_ && !IsDestroyed()) world_->Refresh(*this);
}

Ref<Transform> SceneObject::GetTransform() const {
  return Ref<Transform>(std::static_pointer_cast<Transform>(components_.front()));
}

Ref<Component> SceneObject::AddComponent(std::shared_ptr<Component> component,
                                         std::shared_ptr<Component> (*cloner)(const Component&)) {
  if (component == nullptr) throw Net::ArgumentNullError("component", "The component is null.");
  if (dynamic_cast<const Transform*>(component.get()) != nullptr)
    throw Net::ArgumentError("Every scene object already has its transform.", "component");
  if (!component->object_.expired() || component->IsDestroyed())
    throw Net::ArgumentError("The component is already attached or destroyed.", "component");
  return Attach(std::move(component), cloner);
}

Ref<Component> SceneObject::Attach(std::shared_ptr<Component> component, Component::Cloner cloner) {
  if (IsDestroyed()) throw Net::InvalidOperationError("Cannot add a component to a destroyed scene object.");
  component->cloner_ = cloner;
  component->object_ = std::static_pointer_cast<SceneObject>(shared_from_this());
  component->Name(Name());
  components_.push_back(component);
  // Comes last because creation and enable calls can run in here, and they may look up the object,
  // its name or its other components.
  if (world_) world_->OnComponentAttached(*this, *component);
  return Ref<Component>(std::move(component));
}

std::vector<std::shared_ptr<SceneObject>> SceneObject::Subtree(bool includeInactive) const {
  std::vector<std::shared_ptr<SceneObject>> out;
  auto self = std::static_pointer_cast<SceneObject>(std::const_pointer_cast<Object>(shared_from_this()));
  // Once this passes, the loop needs to test only each object's own flag; skipping an object drops
  // its whole subtree.
  if (!includeInactive && !IsActiveInTree()) return out;
  // Explicit stack, children pushed in reverse so they pop in order.
  std::vector<std::shared_ptr<SceneObject>> stack{self};
  while (!stack.empty()) {
    auto o = std::move(stack.back());
    stack.pop_back();
    if (!includeInactive && !o->active_) continue;
    out.push_back(o);
    auto t = std::static_pointer_cast<Transform>(o->components_.front());
    for (auto it = t->children_.rbegin(); it != t->children_.rend(); ++it) stack.push_back(*it);
  }
  return out;
}

// ---- Transform ----

Ref<Transform> Transform::Parent() const { return Ref<Transform>(parent_.lock()); }

std::vector<std::shared_ptr<SceneObject>>* Transform::SiblingList() const {
  if (auto p = parent_.lock()) return &p->children_;
  auto o = object_.lock();
  if (!o || !o->world_) return nullptr;
  World* w = o->world_;
  for (auto* list : {&w->roots_, &w->kept_, &w->templates_})
    if (std::find(list->begin(), list->end(), o) != list->end()) return list;
  return nullptr;
}

void Transform::DetachFromSiblings() {
  auto o = object_.lock();
  if (auto* list = SiblingList()) {
    auto it = std::find(list->begin(), list->end(), o);
    if (it != list->end()) list->erase(it);
  }
  // Reset last, since SiblingList chooses the list by parent_.
  parent_.reset();
}

void Transform::SetParent(const Ref<Transform>& parent, bool keepWorld) {
  auto self = OwnerShared();
  if (!self || IsDestroyed()) throw Net::InvalidOperationError("The transform is destroyed.");
  std::shared_ptr<Transform> np = parent.Shared();
  if (np && np->IsDestroyed()) throw Net::ArgumentError("The parent is destroyed.", "parent");
  // Starts at the new parent itself, so a transform cannot be put under itself either. The checks
  // all come before the first change, so a throw leaves the tree as it was.
  for (auto a = np; a; a = a->parent_.lock())
    if (a.get() == this) throw Net::ArgumentError("A transform cannot be its own ancestor.", "parent");

  // Read before detaching: world values, the root's place and the old activity all depend on the
  // old parent chain.
  Vector3 pos = Position();
  Quaternion rot = Rotation();
  Vector3 scale = LossyScale();
  SceneObject::Place place = self->RootPlace();
  bool wasActive = self->IsActiveInTree();

  DetachFromSiblings();
  if (np) {
    np->children_.push_back(self);
    parent_ = np;
  } else {
    // A new root takes the place of its former root, so a child moved out of a template becomes a
    // template root.
    self->place_ = place;
    World* w = self->world_;
    if (w) {
      auto& list = place == SceneObject::Place::Template ? w->templates_ : w->roots_;
      list.push_back(self);
    }
  }
  if (keepWorld) {
    Position(pos);
    Rotation(rot);
    Vector3 ps = np ? np->LossyScale() : Vector3::One();
    // World scale 6 under a parent scale of 2 gives local 3. On an axis where the parent's scale
    // is 0, the world scale is stored as it is.
    localScale_ = {ps.x != 0.0f ? scale.x / ps.x : scale.x, ps.y != 0.0f ? scale.y / ps.y : scale.y,
                   ps.z != 0.0f ? scale.z / ps.z : scale.z};
  }
  if (wasActive != self->IsActiveInTree() && self->world_) self->world_->Refresh(*self);
}

Ref<Transform> Transform::GetChild(int32_t index) const {
  if (index < 0 || index >= ChildCount()) throw Net::ArgumentOutOfRangeError("index", "Transform child out of bounds");
  return children_[static_cast<size_t>(index)]->GetTransform();
}

int32_t Transform::GetSiblingIndex() const {
  auto o = object_.lock();
  if (auto* list = SiblingList()) {
    auto it = std::find(list->begin(), list->end(), o);
    if (it != list->end()) return static_cast<int32_t>(it - list->begin());
  }
  return 0;
}

void Transform::SetSiblingIndex(int32_t index) {
  auto o = object_.lock();
  auto* list = SiblingList();
  if (!list) return;
  auto it = std::find(list->begin(), list->end(), o);
  if (it == list->end()) return;
  list->erase(it);
  int32_t n = static_cast<int32_t>(list->size());
  // The object is already out of the list, so n itself is a valid position: in A, B, C, moving A
  // to 2 or to 99 gives B, C, A.
  int32_t i = std::clamp(index, 0, n);
  list->insert(list->begin() + i, o);
}

Vector3 Transform::Position() const {
  auto p = parent_.lock();
  if (!p) return localPosition_;
  // Scale, then rotate, then move: under an unrotated parent at x = 1 with scale 2, local x = 3
  // gives 1 + 2 * 3 = 7.
  return p->Position() + p->Rotation() * Vector3::Scale(p->LossyScale(), localPosition_);
}

void Transform::Position(Vector3 v) {
  auto p = parent_.lock();
  if (!p) {
    localPosition_ = v;
    return;
  }
  // Undoes the getter's steps in reverse: x = 7 becomes 6, then 3. On an axis scaled by 0 no local
  // value could move the point, so 0 is stored.
  Vector3 local = Quaternion::Inverse(p->Rotation()) * (v - p->Position());
  Vector3 s = p->LossyScale();
  localPosition_ = {s.x != 0.0f ? local.x / s.x : 0.0f, s.y != 0.0f ? local.y / s.y : 0.0f,
                    s.z != 0.0f ? local.z / s.z : 0.0f};
}

Quaternion Transform::Rotation() const {
  auto p = parent_.lock();
  if (!p) return localRotation_;
  return p->Rotation() * localRotation_;
}

void Transform::Rotation(Quaternion q) {
  auto p = parent_.lock();
  if (!p) {
    localRotation_ = q;
    return;
  }
  localRotation_ = Quaternion::Inverse(p->Rotation()) * q;
}

Vector3 Transform::LossyScale() const {
  auto p = parent_.lock();
  if (!p) return localScale_;
  // Multiplied axis by axis without regard to rotations, so a turned child under an unevenly
  // scaled parent gets only an approximate scale.
  return Vector3::Scale(p->LossyScale(), localScale_);
}

Vector3 Transform::Forward() const { return Rotation() * Vector3::Forward(); }

Vector3 Transform::TransformDirection(Vector3 direction) const { return Rotation() * direction; }

void Transform::Rotate(float x, float y, float z, Space space) {
  Quaternion e = Quaternion::Euler(x, y, z);
  // Multiplying on the right turns in local axes. World space multiplies the world rotation on the
  // left and lets the setter convert the result back to local.
  if (space == Space::Self)
    localRotation_ = localRotation_ * e;
  else
    Rotation(e * Rotation());
}

// Needed because the constructor gives a transform no cloner_, so the base version would throw.
// The copy has no parent, children or object; whoever clones a hierarchy has to link it.
std::shared_ptr<Component> Transform::Clone() const {
  auto t = std::make_shared<Transform>();
  t->localPosition_ = localPosition_;
  t->localRotation_ = localRotation_;
  t->localScale_ = localScale_;
  return t;
}

}  // namespace Engine
