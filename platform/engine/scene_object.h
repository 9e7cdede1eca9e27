#pragma once
// Scene objects and their components. A SceneObject is a node of a scene
// with a name, a layer, an active flag and an ordered list of components;
// its first component is always its Transform, which holds the children.
// Behaviour adds the enabled switch; Script is the base of script
// components and receives the lifecycle calls from the World.
//
// Ownership: the world owns the roots of its scenes (and the templates), a
// transform owns its children, a scene object owns its components. Back
// links (component to scene object, transform to parent) never own; once
// the object at either end is destroyed they read empty.
//
// Engine thread only.

#include <cstdint>
#include <memory>

#include <nlohmann/json_fwd.hpp>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/engine/object.h"
#include "platform/engine/value_types.h"

namespace Engine {

class World;
class SceneObject;
class Transform;

// Selects the frame of reference of Transform::Rotate.
enum class Space : int32_t { World = 0, Self = 1 };

// Maps the objects of an instantiated hierarchy to their clones; Map gives
// back any reference from outside the hierarchy unchanged.
class CloneMap {
 public:
  void Add(const Object* original, std::shared_ptr<Object> clone) { map_[original] = std::move(clone); }
  template <typename T>
  Ref<T> Map(const Ref<T>& original) const {
    if (original.IsNull()) return original;
    auto it = map_.find(static_cast<const Object*>(original.Get()));
    if (it == map_.end()) return original;
    return Ref<T>(std::dynamic_pointer_cast<T>(it->second));
  }

 private:
  std::unordered_map<const Object*, std::shared_ptr<Object>> map_;
};

class Component : public Object {
 public:
  Component() = default;
  ~Component() override;

  // The scene object this component is attached to; empty once destroyed.
  Ref<SceneObject> GetSceneObject() const;
  Ref<Transform> GetTransform() const;
  // The world of the scene object; null once destroyed.
  World* GetWorld() const;

  // "{object name} ({type name})".
  std::string ToString() const override;

  // Lookups relative to the component's scene object (empty when detached).
  template <typename T>
  Ref<T> GetComponent() const;
  template <typename T>
  std::vector<Ref<T>> GetComponents() const;
  template <typename T>
  Ref<T> FindInParents(bool includeInactive = false) const;
  template <typename T>
  Ref<T> FindInChildren(bool includeInactive = false) const;
  template <typename T>
  std::vector<Ref<T>> FindAllInChildren(bool includeInactive = false) const;

  // A copy of this component for Instantiate, not yet attached. The default
  // copies the component with its copy constructor (any type added with
  // AddComponent<T> and copyable); override for anything else.
  virtual std::shared_ptr<Component> Clone() const;
  // Called on each clone after the whole hierarchy is cloned, so that
  // references into the original hierarchy can be pointed at the clones.
  virtual void Remap(const CloneMap& map);
  // The "fields" object of a component in an object template; the default
  // ignores them.
  virtual void ApplyFields(const nlohmann::json& fields);

 protected:
  // Copies the fields of a derived component; the copy is not attached.
  Component(const Component& other) : Object(other) {}

 private:
  friend class SceneObject;
  friend class World;
  friend class Behaviour;
  friend class Transform;
  using Cloner = std::shared_ptr<Component> (*)(const Component&);

  std::weak_ptr<SceneObject> object_;
  Cloner cloner_ = nullptr;
};

class Behaviour : public Component {
 public:
  Behaviour() = default;
  bool Enabled() const noexcept { return enabled_; }
  // Runs the enable or disable call at once when that changes whether the
  // component is active and enabled.
  void Enabled(bool enabled);
  bool IsActiveAndEnabled() const;

 protected:
  Behaviour(const Behaviour& other) : Component(other), enabled_(other.enabled_) {}

 private:
  bool enabled_ = true;
};

// Base of script components. The World calls, each inside its own guard:
// OnCreate once, when first on an object active in the tree; OnEnable and
// OnDisable as active-and-enabled changes; OnStart once, in the frame after
// the first enable, before the first OnUpdate; OnUpdate and OnLateUpdate
// every frame while active and enabled; OnDestroy when destroyed (after
// OnDisable); OnQuit when the app quits; OnEditorChange when an editor value
// changes (World::EditorChange).
class Script : public Behaviour {
 public:
  Script() = default;

  bool IsCreated() const noexcept { return created_; }
  bool IsStarted() const noexcept { return started_; }

 protected:
  Script(const Script& other) : Behaviour(other) {}

  virtual void OnCreate() {}
  virtual void OnEnable() {}
  virtual void OnStart() {}
  virtual void OnUpdate() {}
  virtual void OnLateUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnQuit() {}
  virtual void OnEditorChange() {}

 private:
  friend class World;
  bool created_ = false;
  bool enableCalled_ = false;
  bool startQueued_ = false;
  bool started_ = false;
  int64_t startStamp_ = 0;
  uint64_t sequence_ = 0;
};

class SceneObject : public Object {
 public:
  // Scene objects are made by World::CreateSceneObject, CreateTemplate and
  // Instantiate only.
  class Key {
    Key() = default;
    friend class World;
  };
  SceneObject(Key, World* world, std::string name);
  ~SceneObject() override;

  int32_t Layer() const noexcept { return layer_; }
  void Layer(int32_t layer) noexcept { layer_ = layer; }

  // The object's own flag.
  bool IsActive() const noexcept { return active_; }
  // Own flag and every parent's, inside a scene (templates never are).
  bool IsActiveInTree() const;
  // Runs the creation, enable and disable calls that follow from the change.
  void SetActive(bool active);

  // A template: an asset outside any scene, never updated or found.
  bool IsTemplate() const;

  Ref<Transform> GetTransform() const;
  World* GetWorld() const noexcept { return world_; }

  // Adds a new T; its creation and enable calls run at once when the object
  // is active in the tree.
  template <typename T>
  Ref<T> AddComponent();
  // Adds a component made elsewhere (by a type factory); `cloner` copies it
  // for Instantiate, else its own Clone does. ArgumentError for null, a
  // transform or a component that is already attached.
  Ref<Component> AddComponent(std::shared_ptr<Component> component,
                              std::shared_ptr<Component> (*cloner)(const Component&) = nullptr);

  // Lookups. A lookup by a base class finds derived components.
  // On this object, in attach order.
  template <typename T>
  Ref<T> GetComponent() const;
  template <typename T>
  std::vector<Ref<T>> GetComponents() const;
  // This object first, then each parent up to the root.
  template <typename T>
  Ref<T> FindInParents(bool includeInactive = false) const;
  // This object and its descendants, depth-first pre-order.
  template <typename T>
  Ref<T> FindInChildren(bool includeInactive = false) const;
  template <typename T>
  std::vector<Ref<T>> FindAllInChildren(bool includeInactive = false) const;

  // The components in attach order (the transform first).
  const std::vector<std::shared_ptr<Component>>& Components() const noexcept { return components_; }

  // The objects of this subtree in depth-first pre-order, this one first.
  std::vector<std::shared_ptr<SceneObject>> Subtree(bool includeInactive = true) const;

 private:
  friend class World;
  friend class Transform;
  friend class Component;
  enum class Place { Detached, Scene, Template };

  Ref<Component> Attach(std::shared_ptr<Component> component, Component::Cloner cloner);
  Place RootPlace() const;

  World* world_;
  int32_t layer_ = 0;
  bool active_ = true;
  Place place_ = Place::Detached;  // meaningful on roots
  std::vector<std::shared_ptr<Component>> components_;
};

class Transform : public Component {
 public:
  Transform() = default;

  Ref<Transform> Parent() const;
  // Moves this transform under `parent` (null: a root of its scene), last
  // among the siblings. With keepWorld, the world position, rotation and
  // scale stay as they were; otherwise the local values stay.
  void SetParent(const Ref<Transform>& parent, bool keepWorld = true);

  int32_t ChildCount() const noexcept { return static_cast<int32_t>(children_.size()); }
  // ArgumentOutOfRangeError outside [0, ChildCount()).
  Ref<Transform> GetChild(int32_t index) const;
  // Position among the parent's children, or among the roots of the scene.
  int32_t GetSiblingIndex() const;
  // Clamped into the sibling range.
  void SetSiblingIndex(int32_t index);

  Vector3 LocalPosition() const noexcept { return localPosition_; }
  void LocalPosition(Vector3 v) noexcept { localPosition_ = v; }
  Quaternion LocalRotation() const noexcept { return localRotation_; }
  void LocalRotation(Quaternion q) noexcept { localRotation_ = q; }
  Vector3 LocalScale() const noexcept { return localScale_; }
  void LocalScale(Vector3 v) noexcept { localScale_ = v; }

  // World values through the parent chain. A root's world values are its
  // local values, stored and returned as they are.
  Vector3 Position() const;
  void Position(Vector3 v);
  Quaternion Rotation() const;
  void Rotation(Quaternion q);
  // Product of the local scales up the chain.
  Vector3 LossyScale() const;

  // The rotated (0, 0, 1).
  Vector3 Forward() const;
  Vector3 TransformDirection(Vector3 direction) const;
  // Degrees, turned about Z, then X, then Y; Self turns in local axes,
  // World in world axes.
  void Rotate(float x, float y, float z, Space space = Space::Self);

  std::shared_ptr<Component> Clone() const override;

 private:
  friend class World;
  friend class SceneObject;
  std::shared_ptr<SceneObject> OwnerShared() const { return object_.lock(); }
  std::vector<std::shared_ptr<SceneObject>>* SiblingList() const;
  void DetachFromSiblings();

  std::weak_ptr<Transform> parent_;
  std::vector<std::shared_ptr<SceneObject>> children_;
  Vector3 localPosition_{};
  Quaternion localRotation_ = Quaternion::Identity();
  Vector3 localScale_ = Vector3::One();
};

// ---- templates ----

template <typename T>
Ref<T> SceneObject::AddComponent() {
  static_assert(std::is_base_of_v<Component, T>, "AddComponent needs a component type");
  static_assert(!std::is_same_v<T, Transform>, "every scene object already has its transform");
  Component::Cloner cloner = nullptr;
  if constexpr (std::is_copy_constructible_v<T>) {
    cloner = [](const Component& c) -> std::shared_ptr<Component> {
      return std::make_shared<T>(static_cast<const T&>(c));
    };
  }
  return RefCast<T>(Attach(std::make_shared<T>(), cloner));
}

template <typename T>
Ref<T> SceneObject::GetComponent() const {
  for (const auto& c : components_)
    if (auto t = std::dynamic_pointer_cast<T>(c)) return Ref<T>(std::move(t));
  return {};
}

template <typename T>
std::vector<Ref<T>> SceneObject::GetComponents() const {
  std::vector<Ref<T>> out;
  for (const auto& c : components_)
    if (auto t = std::dynamic_pointer_cast<T>(c)) out.emplace_back(std::move(t));
  return out;
}

template <typename T>
Ref<T> SceneObject::FindInChildren(bool includeInactive) const {
  for (const auto& o : Subtree(includeInactive))
    if (auto r = o->GetComponent<T>()) return r;
  return {};
}

template <typename T>
std::vector<Ref<T>> SceneObject::FindAllInChildren(bool includeInactive) const {
  std::vector<Ref<T>> out;
  for (const auto& o : Subtree(includeInactive))
    for (auto& r : o->GetComponents<T>()) out.push_back(std::move(r));
  return out;
}

template <typename T>
Ref<T> SceneObject::FindInParents(bool includeInactive) const {
  Ref<Transform> t = GetTransform();
  while (!t.IsNull()) {
    Ref<SceneObject> o = t->GetSceneObject();
    if (o.IsNull()) break;
    if (includeInactive || o->IsActiveInTree())
      if (auto r = o->GetComponent<T>(); !r.IsNull()) return r;
    t = t->Parent();
  }
  return {};
}

template <typename T>
Ref<T> Component::GetComponent() const {
  auto o = object_.lock();
  return o ? o->GetComponent<T>() : Ref<T>();
}
template <typename T>
std::vector<Ref<T>> Component::GetComponents() const {
  auto o = object_.lock();
  return o ? o->GetComponents<T>() : std::vector<Ref<T>>();
}
template <typename T>
Ref<T> Component::FindInParents(bool includeInactive) const {
  auto o = object_.lock();
  return o ? o->FindInParents<T>(includeInactive) : Ref<T>();
}
template <typename T>
Ref<T> Component::FindInChildren(bool includeInactive) const {
  auto o = object_.lock();
  return o ? o->FindInChildren<T>(includeInactive) : Ref<T>();
}
template <typename T>
std::vector<Ref<T>> Component::FindAllInChildren(bool includeInactive) const {
  auto o = object_.lock();
  return o ? o->FindAllInChildren<T>(includeInactive) : std::vector<Ref<T>>();
}

}  // namespace Engine
