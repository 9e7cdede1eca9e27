#pragma once
// The dictionary binds: not binds themselves, but the map bodies that a
// structured bind writes for a map-typed field, with the bind of the map's
// value type. The entry count in the compact 32-bit form, then for each
// entry, in the map's enumeration order, the key in its codec form (a codec
// value type) and the value with the value bind.
//   DictionaryBind<K,V>    Net::Dictionary<K,V> (slot order: a freed slot
//                          is reused by the next insertion, and that order
//                          reaches the wire); a repeated key read raises the
//                          dictionary's duplicate-key error.
//   MyDictionaryBind<K,V>  std::shared_ptr<Net::System::MyDictionary<K,V>>;
//                          a repeated key raises "已经有{0}键存在!, 添加失败!".
// A null map is a failure; a count read from the wire is checked against the
// window before the map is made.

#include <cstdint>
#include <memory>

#include "collections/my_dictionary.h"
#include "platform/core/dictionary.h"
#include "serialize/binds/iserialize.h"

namespace Binding {

template <typename TKey, typename TValue>
struct DictionaryBind {
  template <typename B>
  void Write(const Net::Dictionary<TKey, TValue>& map, Net::System::Segment& stream, const B& bind) const {
    if (map.IsNull()) Net::Serialize::detail::ThrowNullInstance();
    stream.Write(static_cast<uint32_t>(map.Count()));
    for (auto entry : map) {
      stream.WriteValue<TKey>(entry.first);
      bind.Write(entry.second, stream);
    }
  }
  template <typename B>
  Net::Dictionary<TKey, TValue> Read(Net::System::Segment& stream, const B& bind) const {
    const int32_t n = Net::Serialize::ReadCount(stream);
    auto map = Net::Dictionary<TKey, TValue>::New(n);
    for (int32_t i = 0; i < n; ++i) {
      TKey key = stream.ReadValue<TKey>();
      TValue value = bind.Read(stream);
      map.Add(std::move(key), std::move(value));
    }
    return map;
  }
};

template <typename TKey, typename TValue>
struct MyDictionaryBind {
  using Map = Net::System::MyDictionary<TKey, TValue>;
  template <typename B>
  void Write(const std::shared_ptr<Map>& map, Net::System::Segment& stream, const B& bind) const {
    if (map == nullptr) Net::Serialize::detail::ThrowNullInstance();
    stream.Write(static_cast<uint32_t>(map->Count()));
    for (const auto& entry : *map) {
      stream.WriteValue<TKey>(entry.key);
      bind.Write(entry.value, stream);
    }
  }
  template <typename B>
  std::shared_ptr<Map> Read(Net::System::Segment& stream, const B& bind) const {
    const int32_t n = Net::Serialize::ReadCount(stream);
    auto map = std::make_shared<Map>(n);
    for (int32_t i = 0; i < n; ++i) {
      TKey key = stream.ReadValue<TKey>();
      TValue value = bind.Read(stream);
      map->Add(key, value);
    }
    return map;
  }
};

}  // namespace Binding
