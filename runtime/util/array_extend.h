#pragma once
// Convenience operations for game logic over collections and engine objects.
//
// Indexed collections are Net::Array<T>, Net::List<T>, std::vector<T> and
// std::span<T>; a null Array or List is an ArgumentNullError naming "self".
// Sets are any iterable with a key_type (std::unordered_set, std::set) or a
// HashSetSafe. The "empty value" of Find is T{} (null for references).
//
// The loop forms of For pick their callback by what it accepts: (index,
// element), then (element), then (index); over integer elements a
// one-argument callback is the element form (Loop::For loops over indexes).
// Exceptions of callbacks pass to the caller and end the loop.
//
// The engine-object operations run on the engine's main thread. Elements are
// Engine::Ref<X>; elements that are null or destroyed are passed over, and
// destruction takes effect at the end of the frame.

#include <concepts>
#include <cstdint>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/core/array.h"
#include "platform/core/errors.h"
#include "platform/core/list.h"
#include "platform/engine/scene_object.h"
#include "platform/engine/ui.h"
#include "platform/engine/world.h"
#include "platform/reflection/registry.h"
#include "runtime/util/random_safe.h"

namespace Net {

namespace detail {

template <typename C>
struct IsNetArray : std::false_type {};
template <typename T>
struct IsNetArray<Array<T>> : std::true_type {};
template <typename C>
struct IsNetList : std::false_type {};
template <typename T>
struct IsNetList<List<T>> : std::true_type {};
template <typename C>
struct IsStdVector : std::false_type {};
template <typename T, typename A>
struct IsStdVector<std::vector<T, A>> : std::true_type {};
template <typename C>
struct IsStdSpan : std::false_type {};
template <typename T, size_t N>
struct IsStdSpan<std::span<T, N>> : std::true_type {};

template <typename C>
concept IndexedCollection = IsNetArray<std::remove_cvref_t<C>>::value || IsNetList<std::remove_cvref_t<C>>::value ||
    IsStdVector<std::remove_cvref_t<C>>::value || IsStdSpan<std::remove_cvref_t<C>>::value;

template <typename C>
concept SetCollection = !IndexedCollection<C> && requires(const C& c) {
  typename C::value_type;
  c.begin();
  c.end();
}
&&(
    requires { typename C::key_type; } || requires(const C& c) { c.Count(); });

template <typename C>
concept MapCollection = requires(C& c) {
  (*c.begin()).second;
};

template <IndexedCollection C>
void CheckNotNull(const C& c) {
  if constexpr (IsNetArray<std::remove_cvref_t<C>>::value || IsNetList<std::remove_cvref_t<C>>::value) {
    if (c.IsNull()) throw ArgumentNullError("self");
  }
}

template <IndexedCollection C>
int32_t SizeOf(const C& c) {
  CheckNotNull(c);
  if constexpr (IsNetList<std::remove_cvref_t<C>>::value)
    return c.Count();
  else
    return static_cast<int32_t>(c.size());
}

template <IndexedCollection C>
decltype(auto) At(const C& c, int32_t i) {
  if constexpr (IsStdVector<std::remove_cvref_t<C>>::value)
    return c[static_cast<size_t>(i)];
  else if constexpr (IsStdSpan<std::remove_cvref_t<C>>::value)
    return c[static_cast<size_t>(i)];
  else
    return c[i];
}

template <IndexedCollection C>
using ElementOf = std::remove_cvref_t<decltype(At(std::declval<const C&>(), 0))>;

template <typename R>
struct RefTarget {};
template <typename X>
struct RefTarget<Engine::Ref<X>> {
  using type = X;
};

inline void CheckRange(int32_t count, int32_t start, int32_t end) {
  if (start < 0 || end > count) throw IndexOutOfRangeError("Index was outside the bounds of the array.");
}

template <typename X>
void SetActiveOf(const Engine::Ref<X>& e, bool active) {
  if (!e) return;
  Engine::Object* o = e.Get();
  if (auto* so = dynamic_cast<Engine::SceneObject*>(o)) {
    so->SetActive(active);
  } else if (auto* sc = dynamic_cast<Engine::Script*>(o)) {
    auto owner = sc->GetSceneObject();
    if (owner) owner->SetActive(active);
  }
}

template <typename X>
void SetEnabledOf(const Engine::Ref<X>& e, bool active) {
  if (!e) return;
  if (auto* sc = dynamic_cast<Engine::Script*>(static_cast<Engine::Object*>(e.Get()))) sc->Enabled(active);
}

template <typename X>
Engine::World* WorldOf(X* o) {
  Engine::World* w = nullptr;
  if constexpr (requires { o->GetWorld(); }) w = o->GetWorld();
  return w != nullptr ? w : Engine::World::Running();
}

// Destroys a live engine object (a component alone, or a scene object).
template <typename X>
void DestroyLive(const Engine::Ref<X>& e) {
  if (!e) return;
  Engine::Object* o = e.Get();
  Engine::World* w = nullptr;
  if (auto* so = dynamic_cast<Engine::SceneObject*>(o))
    w = WorldOf(so);
  else if (auto* c = dynamic_cast<Engine::Component*>(o))
    w = WorldOf(c);
  else
    w = Engine::World::Running();
  if (w != nullptr) w->Destroy(Engine::Ref<Engine::Object>(e));
}

}  // namespace detail

class ArrayExtend {
 public:
  // ---- Loops ----
  template <detail::IndexedCollection C, typename F>
  static void For(const C& self, F&& action) {
    using T = detail::ElementOf<C>;
    const int32_t n = detail::SizeOf(self);
    for (int32_t i = 0; i < n; ++i) {
      if constexpr (std::is_invocable_v<F&, int32_t, const T&>)
        action(i, detail::At(self, i));
      else if constexpr (std::is_invocable_v<F&, const T&>)
        action(detail::At(self, i));
      else
        action(i);
    }
  }
  // Elements from index to the end.
  template <detail::IndexedCollection C, typename F>
  static void For(const C& self, int32_t index, F&& action) {
    For(self, index, detail::SizeOf(self), std::forward<F>(action));
  }
  // Elements at positions index to count - 1: count is an end position.
  template <detail::IndexedCollection C, typename F>
  static void For(const C& self, int32_t index, int32_t count, F&& action) {
    const int32_t n = detail::SizeOf(self);
    if (index >= count) return;
    detail::CheckRange(n, index, count);
    for (int32_t i = index; i < count; ++i) action(detail::At(self, i));
  }
  template <detail::SetCollection S, typename F>
  static void For(const S& self, F&& action) {
    for (const auto& e : self) action(e);
  }

  // ---- Lookup and copies ----
  template <detail::IndexedCollection C, typename P>
  static detail::ElementOf<C> Find(const C& self, P&& func) {
    detail::ElementOf<C> item{};
    Find(self, std::forward<P>(func), item);
    return item;
  }
  template <detail::IndexedCollection C, typename P>
  static bool Find(const C& self, P&& func, detail::ElementOf<C>& item) {
    const int32_t n = detail::SizeOf(self);
    for (int32_t i = 0; i < n; ++i) {
      const auto& e = detail::At(self, i);
      if (func(e)) {
        item = e;
        return true;
      }
    }
    item = detail::ElementOf<C>{};
    return false;
  }
  // Uniform over the positions, from the shared generator;
  // IndexOutOfRangeError for an empty array.
  template <typename T>
  static T Random(const Array<T>& self) {
    const int32_t n = detail::SizeOf(self);
    if (n == 0) throw IndexOutOfRangeError("Index was outside the bounds of the array.");
    return self[RandomHelper::Range(0, n)];
  }
  template <detail::SetCollection S>
  static Array<typename S::value_type> ToArray(const S& self) {
    std::vector<typename S::value_type> v;
    for (const auto& e : self) v.push_back(e);
    return Array<typename S::value_type>::FromVector(std::move(v));
  }
  // count bytes from index into a new array; a range beyond the source is an
  // ArgumentOutOfRangeError.
  static Array<uint8_t> ToArray(const Array<uint8_t>& self, int32_t index, int32_t count);

  // ---- Engine objects ----
  template <detail::IndexedCollection C>
  static void SetActives(const C& self, bool active) {
    const int32_t n = detail::SizeOf(self);
    for (int32_t i = 0; i < n; ++i) detail::SetActiveOf(detail::At(self, i), active);
  }
  // Positions start to end - 1 only; a range beyond the collection is an
  // IndexOutOfRangeError.
  template <detail::IndexedCollection C>
  static void SetActives(const C& self, bool active, int32_t start, int32_t end) {
    const int32_t n = detail::SizeOf(self);
    detail::CheckRange(n, start, end);
    for (int32_t i = start; i < end; ++i) detail::SetActiveOf(detail::At(self, i), active);
  }
  // active at index, the opposite elsewhere.
  template <detail::IndexedCollection C>
  static void SetActiveAll(const C& self, bool active, int32_t index) {
    const int32_t n = detail::SizeOf(self);
    for (int32_t i = 0; i < n; ++i) detail::SetActiveOf(detail::At(self, i), i == index ? active : !active);
  }
  template <detail::IndexedCollection C>
  static void SetActiveAll(const C& self, bool active, int32_t start, int32_t end) {
    const int32_t n = detail::SizeOf(self);
    for (int32_t i = 0; i < n; ++i)
      detail::SetActiveOf(detail::At(self, i), (i >= start && i < end) ? active : !active);
  }
  // The member is looked up once on the declared element type; a name it
  // lacks is an ArgumentNullError at the first element.
  template <detail::IndexedCollection C>
  static void SetField(const C& self, std::string_view name, const Object& value) {
    SetMember(self, name, value, true);
  }
  template <detail::IndexedCollection C>
  static void SetProperty(const C& self, std::string_view name, const Object& value) {
    SetMember(self, name, value, false);
  }
  // Script components get their enabled switch; other behaviours are passed over.
  template <detail::IndexedCollection C>
  static void SetEnableds(const C& self, bool active) {
    const int32_t n = detail::SizeOf(self);
    for (int32_t i = 0; i < n; ++i) detail::SetEnabledOf(detail::At(self, i), active);
  }
  template <detail::IndexedCollection C>
  static void SetEnabledsAll(const C& self, bool active, int32_t index) {
    const int32_t n = detail::SizeOf(self);
    for (int32_t i = 0; i < n; ++i) detail::SetEnabledOf(detail::At(self, i), i == index ? active : !active);
  }
  template <detail::IndexedCollection C>
  static void SetEnabledsAll(const C& self, bool active, int32_t start, int32_t end) {
    const int32_t n = detail::SizeOf(self);
    for (int32_t i = 0; i < n; ++i)
      detail::SetEnabledOf(detail::At(self, i), (i >= start && i < end) ? active : !active);
  }
  template <detail::IndexedCollection C>
  static void SetSprites(const C& self, const Engine::Ref<Engine::Sprite>& sprite) {
    const int32_t n = detail::SizeOf(self);
    for (int32_t i = 0; i < n; ++i) {
      const auto& image = detail::At(self, i);
      if (image) image->SetSprite(sprite);
    }
  }

  // Lists (Net::List, std::vector) of scene objects: destroys each live one,
  // then empties the list. Lists of components: destroys each live
  // component's scene object, then empties the list.
  template <typename X>
  static void ClearObjects(const List<Engine::Ref<X>>& self) {
    const int32_t n = detail::SizeOf(self);
    for (int32_t i = 0; i < n; ++i) DestroyForList(self[i]);
    self.Clear();
  }
  template <typename X>
  static void ClearObjects(std::vector<Engine::Ref<X>>& self) {
    for (const auto& e : self) DestroyForList(e);
    self.clear();
  }
  // Arrays: destroys each live element itself (a component alone); the
  // array keeps its elements.
  template <typename X>
  static void ClearObjects(const Array<Engine::Ref<X>>& self) {
    const int32_t n = detail::SizeOf(self);
    for (int32_t i = 0; i < n; ++i) detail::DestroyLive(self[i]);
  }
  // Maps whose values are engine objects: destroys each live value, then
  // empties the map.
  template <detail::MapCollection M>
  static void ClearObjects(M& self) {
    for (auto&& kv : self) detail::DestroyLive(kv.second);
    if constexpr (requires { self.Clear(); })
      self.Clear();
    else
      self.clear();
  }
  // Destroys every direct child scene object present at the call.
  static void ClearChildObjects(const Engine::Ref<Engine::SceneObject>& self);
  static void ClearChildObjects(const Engine::Ref<Engine::Transform>& self);
  // Sets the layer of each direct child; the object and deeper descendants keep theirs.
  static void SetLayer(const Engine::Ref<Engine::SceneObject>& self, int32_t layer);
  // The transform of the element at position i gets sibling index offset + i.
  template <detail::IndexedCollection C>
  static void SortTransforms(const C& self, int32_t offset = 0) {
    const int32_t n = detail::SizeOf(self);
    for (int32_t i = 0; i < n; ++i) {
      const auto& c = detail::At(self, i);
      if (!c) continue;
      auto t = c->GetTransform();
      if (t) t->SetSiblingIndex(offset + i);
    }
  }

 private:
  template <typename X>
  static void DestroyForList(const Engine::Ref<X>& e) {
    if (!e) return;
    if constexpr (std::is_base_of_v<Engine::Component, X>) {
      auto owner = e->GetSceneObject();
      if (owner) detail::DestroyLive(owner);
    } else {
      detail::DestroyLive(e);
    }
  }

  template <detail::IndexedCollection C>
  static void SetMember(const C& self, std::string_view name, const Object& value, bool field) {
    const int32_t n = detail::SizeOf(self);
    if (n == 0) return;
    using X = typename detail::RefTarget<detail::ElementOf<C>>::type;
    const Type* type = TypeOf<X>();
    const MemberInfo* member = nullptr;
    if (type != nullptr) member = field ? type->GetField(name) : type->GetProperty(name);
    if (member == nullptr) throw ArgumentNullError(field ? "field" : "property");
    for (int32_t i = 0; i < n; ++i) {
      const auto& e = detail::At(self, i);
      if (e.IsNull()) continue;
      member->SetValue(Object::Box(e.Shared()), value);
    }
  }
};

class Loop {
 public:
  // index(0) to index(count - 1).
  template <typename F>
  static void For(int32_t count, F&& index) {
    for (int32_t i = 0; i < count; ++i) index(i);
  }
  template <detail::IndexedCollection C, typename F>
  static void Foreach(const C& list, F&& obj) {
    const int32_t n = detail::SizeOf(list);
    for (int32_t i = 0; i < n; ++i) obj(detail::At(list, i));
  }
};

class OtherExtend {
 public:
  // Component-wise product.
  static Engine::Vector3 Multiply(Engine::Vector3 self, Engine::Vector3 value) {
    return {self.x * value.x, self.y * value.y, self.z * value.z};
  }
};

class RectExt {
 public:
  // Per axis t = (p - min) / (max - min) clamped to [0, 1] (0 without
  // extent), mapped to 2t - 1: the rectangle onto [-1, 1].
  static Engine::Vector2 PointToAxis(Engine::Rect rectangle, Engine::Vector2 point);
};

}  // namespace Net
