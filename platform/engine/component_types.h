#pragma once
// Engine object types creatable by their registered full name: how an
// object template from a bundle names its components, and how a code module
// loaded at run time makes its components known. A registration is kept
// for the rest of the process; a later registration of the same name
// replaces the earlier one (a newer module wins).
//
// Any type derived from Engine::Object may register; whether a created
// object is a component is the caller's check.
//
// Thread-safe.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/engine/scene_object.h"

namespace Engine {

using ComponentCloner = std::shared_ptr<Component> (*)(const Component&);

struct CreatedObject {
  std::shared_ptr<Object> object;
  // For components made with their copy constructor; null otherwise (the
  // component's own Clone serves Instantiate then).
  ComponentCloner cloner = nullptr;
};

class EngineTypes {
 public:
  // `create` must return a new object of the registered type.
  static void Register(std::string fullName, std::function<std::shared_ptr<Object>()> create,
                       ComponentCloner cloner = nullptr);

  template <typename T>
  static void Register(std::string fullName) {
    static_assert(std::is_base_of_v<Object, T>, "only engine objects register here");
    ComponentCloner cloner = nullptr;
    if constexpr (std::is_base_of_v<Component, T> && std::is_copy_constructible_v<T>)
      cloner = [](const Component& c) -> std::shared_ptr<Component> {
        return std::make_shared<T>(static_cast<const T&>(c));
      };
    Register(std::move(fullName), [] { return std::static_pointer_cast<Object>(std::make_shared<T>()); }, cloner);
  }

  // A new object of the type, or nullopt when the name is not registered.
  static std::optional<CreatedObject> Create(std::string_view fullName);
  static bool Contains(std::string_view fullName);
  // Registered names in registration order.
  static std::vector<std::string> Names();
};

}  // namespace Engine
