#pragma once
// Object templates as a bundle stores them: UTF-8 JSON of the form
//   {"name": "...", "active": true,
//    "components": [{"type": "<full type name>", "fields": {...}}],
//    "children": [ ...the same form... ]}
// "active" (default true), "components", "fields" and "children" may be
// left out; other members are ignored. Nesting deeper than
// EngineSettings::TemplateMaxDepth is refused.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/engine/object.h"

namespace Engine {

class World;
class SceneObject;

struct TemplateComponent {
  std::string type;
  nlohmann::json fields;  // an object, or null when absent
};

struct TemplateNode {
  std::string name;
  bool active = true;
  std::vector<TemplateComponent> components;
  std::vector<TemplateNode> children;
};

// The parsed template, or nullopt with a short reason in `error`.
std::optional<TemplateNode> ParseObjectTemplate(std::string_view json, std::string& error);

// Builds a template root in the world. Each component is made by its
// registered full type name (the type registry), which must derive from
// Engine.Component and have a default constructor; an unknown name or any
// other type logs an error line naming the template and is skipped. Fields
// go to the component's ApplyFields; one that throws is logged and the
// component kept. Instantiate copies such components through their own
// Clone override.
Ref<SceneObject> BuildObjectTemplate(World& world, const TemplateNode& node, std::string_view templateName);

}  // namespace Engine
