#pragma once
// CacheValue: one slot of a wrapper's value cache. A slot holds nothing
// (null) or a value of one kind, and keeps that kind: a value of another
// kind never equals it. Null equals only null; a null asset reference is
// stored as null. Equality is exact: floats by value as boxed peers compare
// them (NaN equals NaN, +0 equals -0), vectors and rotations component by
// component, strings by content, enumerations by their type and value,
// assets by object identity.

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>

#include "platform/engine/object.h"
#include "platform/engine/value_types.h"
#include "platform/reflection/type.h"

namespace BuildComponent {

// An engine enumeration's value with its registered type.
struct EnumValue {
  const Net::Type* type = nullptr;
  int32_t value = 0;
};

using CacheValue = std::variant<bool, int32_t, float, std::string, Engine::Vector3, Engine::Quaternion, EnumValue,
                                Engine::Ref<Engine::Object>>;
using CacheSlot = std::optional<CacheValue>;

namespace detail {

inline bool SameFloat(float a, float b) noexcept { return a == b || (std::isnan(a) && std::isnan(b)); }
inline bool Same(bool a, bool b) noexcept { return a == b; }
inline bool Same(int32_t a, int32_t b) noexcept { return a == b; }
inline bool Same(float a, float b) noexcept { return SameFloat(a, b); }
inline bool Same(const std::string& a, const std::string& b) noexcept { return a == b; }
inline bool Same(const Engine::Vector3& a, const Engine::Vector3& b) noexcept {
  return SameFloat(a.x, b.x) && SameFloat(a.y, b.y) && SameFloat(a.z, b.z);
}
inline bool Same(const Engine::Quaternion& a, const Engine::Quaternion& b) noexcept {
  return SameFloat(a.x, b.x) && SameFloat(a.y, b.y) && SameFloat(a.z, b.z) && SameFloat(a.w, b.w);
}
inline bool Same(const EnumValue& a, const EnumValue& b) noexcept { return a.type == b.type && a.value == b.value; }
inline bool Same(const Engine::Ref<Engine::Object>& a, const Engine::Ref<Engine::Object>& b) noexcept {
  return a.Get() == b.Get();
}

// The registered type of an enumeration, looked up once it is registered.
template <typename E>
const Net::Type* EnumType() {
  static const Net::Type* const type = Net::TypeOf<E>();
  return type != nullptr ? type : Net::TypeOf<E>();
}

}  // namespace detail

inline bool SameSlot(const CacheSlot& a, const CacheSlot& b) noexcept {
  if (!a.has_value() || !b.has_value()) return a.has_value() == b.has_value();
  if (a->index() != b->index()) return false;
  return std::visit(
      [&](const auto& x) {
        using X = std::decay_t<decltype(x)>;
        return detail::Same(x, std::get<X>(*b));
      },
      *a);
}

// The cache form of a wrapped value.
template <typename T>
CacheSlot ToCache(const T& v) {
  if constexpr (std::is_enum_v<T>) {
    return CacheValue(EnumValue{detail::EnumType<T>(), static_cast<int32_t>(v)});
  } else if constexpr (requires { v.IsNull(); typename T::element_type; }) {
    if (v.IsNull()) return std::nullopt;
    return CacheValue(Engine::Ref<Engine::Object>(v));
  } else {
    return CacheValue(v);
  }
}

// Whether slot holds exactly v; no copy of v is made.
template <typename T>
bool SlotHolds(const CacheSlot& slot, const T& v) {
  if constexpr (std::is_enum_v<T>) {
    if (!slot.has_value()) return false;
    const EnumValue* e = std::get_if<EnumValue>(&*slot);
    return e != nullptr && e->type == detail::EnumType<T>() && e->value == static_cast<int32_t>(v);
  } else if constexpr (requires { v.IsNull(); typename T::element_type; }) {
    if (v.IsNull()) return !slot.has_value();
    if (!slot.has_value()) return false;
    const auto* r = std::get_if<Engine::Ref<Engine::Object>>(&*slot);
    return r != nullptr && r->Get() == static_cast<const Engine::Object*>(v.Get());
  } else {
    if (!slot.has_value()) return false;
    const T* x = std::get_if<T>(&*slot);
    return x != nullptr && detail::Same(*x, v);
  }
}

}  // namespace BuildComponent
