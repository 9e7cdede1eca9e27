#pragma once
// NetworkResources loads every engine resource once, at its creation, and
// numbers them in load order, so peers can name a resource by its number.
// ObjectRecord is one numbered resource. Engine thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "components/single_case.h"
#include "platform/core/errors.h"

namespace Net::Component {

class ObjectRecord {
 public:
  int32_t ID = 0;
  Engine::Ref<Engine::Object> obj;
  std::string path;  // never set
};

class NetworkResources : public SingleCase<NetworkResources> {
 public:
  NetworkResources() = default;
  NetworkResources(const NetworkResources& other) : SingleCase(other) {}

  std::vector<std::shared_ptr<ObjectRecord>> objectRecords;
  std::unordered_map<const Engine::Object*, std::shared_ptr<ObjectRecord>> dic;
  std::unordered_map<std::string, std::shared_ptr<ObjectRecord>> dic1;  // never filled

  bool TryGetValue(const Engine::Ref<Engine::Object>& obj, std::shared_ptr<ObjectRecord>& objectRecord) const;
  // The resource numbered `index` as a T: null when it is empty,
  // InvalidCastError when it is not a T. `path` is not read.
  template <typename T>
  Engine::Ref<T> GetObject(int32_t index, std::string_view path = {}) const {
    (void)path;
    if (index < 0 || static_cast<size_t>(index) >= objectRecords.size())
      throw IndexOutOfRangeError("Index was outside the bounds of the array.");
    const auto& record = objectRecords[static_cast<size_t>(index)];
    if (!record || record->obj.IsNull()) return {};
    Engine::Ref<T> t = Engine::RefCast<T>(record->obj);
    if (t.IsNull()) throw InvalidCastError("Specified cast is not valid.");
    return t;
  }

  std::string TypeName() const override { return "Net.Component.NetworkResources"; }
  std::shared_ptr<Engine::Component> Clone() const override { return std::make_shared<NetworkResources>(*this); }

 protected:
  void OnCreate() override;
};

}  // namespace Net::Component
