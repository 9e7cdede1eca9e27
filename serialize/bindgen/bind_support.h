#pragma once
// What the generated binds call beyond the framework's binds: presence
// tests, dereferencing with the null failure, creation and the collection
// helpers. Every generated header includes this one.

#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>

#include "collections/my_dictionary.h"
#include "platform/core/array.h"
#include "platform/core/dictionary.h"
#include "platform/core/list.h"
#include "platform/reflection/registry.h"
#include "runtime/buffers/net_convert_base.h"
#include "runtime/buffers/segment.h"
#include "serialize/binds/base_binds.h"
#include "serialize/binds/dictionary_binds.h"
#include "serialize/binds/iserialize.h"
#include "serialize/binds/math_binds.h"
#include "serialize/binds/operation_binds.h"
#include "serialize/binds/struct_binds.h"
#include "serialize/depth_guard.h"

namespace Net::Serialize::BindGen {

template <typename T>
struct IsShared : std::false_type {};
template <typename T>
struct IsShared<std::shared_ptr<T>> : std::true_type {};

// The value behind a class handle (a null one is a bind failure), or the value itself.
template <typename T>
const auto& Deref(const T& value) {
  if constexpr (IsShared<T>::value) {
    if (value == nullptr) detail::ThrowNullInstance();
    return *value;
  } else {
    return value;
  }
}
template <typename T>
auto& Deref(T& value) {
  if constexpr (IsShared<T>::value) {
    if (value == nullptr) detail::ThrowNullInstance();
    return *value;
  } else {
    return value;
  }
}

// A new value: a new instance for a class, the default value otherwise.
template <typename T, typename... A>
T New(A&&... args) {
  if constexpr (IsShared<T>::value) {
    return std::make_shared<typename T::element_type>(std::forward<A>(args)...);
  } else if constexpr (requires { T::New(std::forward<A>(args)...); }) {
    return T::New(std::forward<A>(args)...);
  } else {
    return T(std::forward<A>(args)...);
  }
}

// The framework's and the engine's vectors: present when any component is
// not 0, compared exactly (-0.0 is 0, NaN is present).
template <typename V>
bool AnyNonZero(const V& v) noexcept {
  if constexpr (requires { v.w; })
    return v.x != 0 || v.y != 0 || v.z != 0 || v.w != 0;
  else if constexpr (requires { v.z; })
    return v.x != 0 || v.y != 0 || v.z != 0;
  else
    return v.x != 0 || v.y != 0;
}

// Other structures: different from their default value, through their own
// != or ==, else member by member through their registered fields.
template <typename S>
bool NotDefault(const S& value) {
  const S zero{};
  if constexpr (requires { value != zero; }) {
    return static_cast<bool>(value != zero);
  } else if constexpr (requires { value == zero; }) {
    return !static_cast<bool>(value == zero);
  } else {
    const Net::Type* t = Net::TypeOf<S>();
    if (t == nullptr) detail::ThrowNullInstance();
    return !t->Ops().equals(*t, &value, &zero);
  }
}

// The count the segment's own list read is about to take, checked as every
// bind checks its counts: negative, or more elements than the window has
// bytes left, is a failure. Position stays where it was.
inline void CheckCount(Net::System::Segment& stream) {
  const int32_t at = stream.Position();
  const auto n = static_cast<int32_t>(stream.ReadUInt32());
  const int64_t left = WindowLeft(stream);
  stream.Position(at);
  if (n < 0) detail::ThrowNegativeCount();
  if (n > left) detail::ThrowBeyondWindow();
}

// Element count of a one-argument collection.
template <typename C>
int32_t Count(const C& c) {
  if constexpr (requires { c.Count(); })
    return static_cast<int32_t>(c.Count());
  else
    return static_cast<int32_t>(c.size());
}

template <typename C, typename E>
void Add(C& c, E&& item) {
  if constexpr (requires { c.Add(std::forward<E>(item)); })
    c.Add(std::forward<E>(item));
  else
    c.push_back(std::forward<E>(item));
}

// Calls f(key, value) for each entry, in the map's enumeration order.
template <typename K, typename V, typename H, typename Q, typename F>
void EachPair(const Net::Dictionary<K, V, H, Q>& map, F&& f) {
  for (const auto& entry : map) f(entry.first, entry.second);
}
template <typename K, typename V, typename F>
void EachPair(const Net::System::MyDictionary<K, V>& map, F&& f) {
  for (const auto& entry : map) f(entry.key, entry.value);
}

}  // namespace Net::Serialize::BindGen
