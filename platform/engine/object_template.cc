/*
 * Turns template JSON into a tree of TemplateNode values, and that tree into scene objects in a
 * World. The two steps are separate: ParseObjectTemplate caps the nesting and has ReadNode check
 * the shape of the whole tree without touching a world, so a malformed text creates no objects.
 * BuildObjectTemplate then walks the finished tree and has AddComponents make the components by
 * registered type name. A fault of shape refuses the whole template, while a component that cannot
 * be made costs only itself.
 */
#include "platform/engine/object_template.h"

#include "platform/core/errors.h"
#include "platform/engine/engine_types.h"
#include "platform/engine/world.h"
#include "platform/reflection/registry.h"
#include "platform/settings/engine_settings.h"

namespace Engine {

namespace {

// Reads one node and, by recursion, its children. The first fault sets `error` and ends the whole
// read, leaving `out` partly filled, so a caller must drop it on false. ParseObjectTemplate has
// already capped the depth this recursion can reach.
bool ReadNode(const nlohmann::json& j, TemplateNode& out, std::string& error) {
  if (!j.is_object()) {
    error = "a template node is not an object";
    return false;
  }
  auto name = j.find("name");
  if (name == j.end() || !name->is_string()) {
    error = "a template node has no name";
    return false;
  }
  out.name = name->get<std::string>();
  if (auto a = j.find("active"); a != j.end()) {
    if (!a->is_boolean()) {
      error = "\"active\" is not true or false";
      return false;
    }
    out.active = a->get<bool>();
  }
  if (auto cs = j.find("components"); cs != j.end()) {
    if (!cs->is_array()) {
      error = "\"components\" is not an array";
      return false;
    }
    for (const auto& c : *cs) {
      auto type = c.is_object() ? c.find("type") : c.end();
      if (!c.is_object() || type == c.end() || !type->is_string()) {
        error = "a component has no type";
        return false;
      }
      TemplateComponent tc;
      tc.type = type->get<std::string>();
      // A null "fields" counts as absent and leaves tc.fields null, which is what AddComponents
      // tests before calling ApplyFields. A null "active" or "components" is refused instead.
      if (auto f = c.find("fields"); f != c.end() && !f->is_null()) {
        if (!f->is_object()) {
          error = "\"fields\" is not an object";
          return false;
        }
        tc.fields = *f;
      }
      out.components.push_back(std::move(tc));
    }
  }
  if (auto ch = j.find("children"); ch != j.end()) {
    if (!ch->is_array()) {
      error = "\"children\" is not an array";
      return false;
    }
    for (const auto& c : *ch) {
      TemplateNode child;
      if (!ReadNode(c, child, error)) return false;
      out.children.push_back(std::move(child));
    }
  }
  return true;
}

void AddComponents(SceneObject& object, const TemplateNode& node, std::string_view templateName) {
  const Net::Type* base = ComponentType();
  for (const auto& c : node.components) {
    const std::string where = "Template \"" + std::string(templateName) + "\": ";
    // A signed bundle names its types: any registered component type is
    // made, no wire mark needed.
    const Net::Type* type = Net::Registry::FindType(c.type);
    if (type == nullptr) {
      LogError(where + "unknown component type \"" + c.type + "\", skipped");
      continue;
    }
    // The base type is named separately because "Engine.Component" itself would otherwise pass as
    // a component.
    if (!type->IsAssignableTo(base) || type == base) {
      LogError(where + "type \"" + c.type + "\" is not a component, skipped");
      continue;
    }
    // Stays null for an abstract type or one without a default constructor; the check after the
    // try block reports that case.
    std::shared_ptr<Component> component;
    try {
      if (!type->IsAbstract() && type->DefaultConstructor() != nullptr)
        component = type->CreateInstance().To<std::shared_ptr<Component>>();
    } catch (const std::exception& e) {
      LogError(where + "\"" + c.type + "\" could not be made: " + e.what());
      continue;
    }
    // A Transform is refused although it is a component: the object already has the one that
    // BuildObjectTemplate hangs children on.
    if (!component || std::dynamic_pointer_cast<Transform>(component)) {
      LogError(where + "type \"" + c.type + "\" cannot be made, skipped");
      continue;
    }
    if (!c.fields.is_null()) {
      // Fields are applied before the object receives the component. After a throw it is still
      // added, with whatever it had set by then.
      try {
        component->ApplyFields(c.fields);
      } catch (const std::exception& e) {
        LogError(where + "fields of \"" + c.type + "\" not applied: " + e.what());
      }
    }
    object.AddComponent(std::move(component));
  }
}

}  // namespace

std::optional<TemplateNode> ParseObjectTemplate(std::string_view json, std::string& error) {
  const int maxDepth = Net::EngineSettings::TemplateMaxDepth.Get();
  bool tooDeep = false;
  // Once the cap is passed, every later value is discarded too, so an overdeep text builds no deep
  // tree. Each level of children costs two levels of depth, its array and its object.
  nlohmann::json::parser_callback_t limit = [&](int depth, nlohmann::json::parse_event_t, nlohmann::json&) {
    if (depth > maxDepth) tooDeep = true;
    return !tooDeep;
  };
  nlohmann::json j;
  try {
    j = nlohmann::json::parse(json.begin(), json.end(), limit);
  } catch (const nlohmann::json::exception& e) {
    error = std::string("the template is not JSON: ") + e.what();
    return std::nullopt;
  }
  // Must come before ReadNode, since the discarding leaves `j` incomplete.
  if (tooDeep) {
    error = "the template nests deeper than the cap";
    return std::nullopt;
  }
  TemplateNode root;
  if (!ReadNode(j, root, error)) return std::nullopt;
  return root;
}

Ref<SceneObject> BuildObjectTemplate(World& world, const TemplateNode& node, std::string_view templateName) {
  Ref<SceneObject> root = world.CreateTemplate(node.name);
  // Depth-first with an explicit stack: (template node, its object).
  std::vector<std::pair<const TemplateNode*, Ref<SceneObject>>> work{{&node, root}};
  while (!work.empty()) {
    // The pair is copied out, so neither pop_back nor the emplace_back calls below can invalidate
    // it.
    auto [n, object] = work.back();
    work.pop_back();
    object->SetActive(n->active);
    AddComponents(*object, *n, templateName);
    // Children are created here, in order, so sibling order is kept
    // whatever order the stack fills them in.
    for (const auto& child : n->children)
      work.emplace_back(&child, world.CreateSceneObject(child.name, object->GetTransform()));
  }
  return root;
}

}  // namespace Engine
