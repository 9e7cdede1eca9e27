#pragma once
// Test support: a stand-in world at a fixed frame step with a scene manager
// on its own object, and helpers to make networked objects and templates.

#include <memory>
#include <string>
#include <vector>

#include "components/network_object.h"
#include "components/network_scene_manager.h"
#include "components/testdata/scene_client.h"
#include "platform/engine/world.h"
#include "platform/time/clock.h"

namespace Net::Component::Testing {

Engine::WorldConfig QuietWorld(double step = 1.0 / 60.0);

class SceneWorld {
 public:
  // A world at `step` seconds per frame with a manager (of type M) whose
  // connection wait runs on `tick`.
  explicit SceneWorld(double step = 1.0 / 60.0);
  ~SceneWorld();

  Engine::World world;
  ManualTickClock tick;
  Engine::Ref<NetworkSceneManager> manager;

  // A scene object with a NetworkObject (not yet started).
  Engine::Ref<NetworkObject> AddObject(const std::string& name, int32_t presetIdentity = 0);
  // A template with a NetworkObject and its registerObjectIndex, appended to
  // the manager's templates.
  Engine::Ref<Engine::SceneObject> AddTemplate(const std::string& name);
  // Texts written to the console at a level.
  std::vector<std::string> Texts(Engine::LogLevel level) { return world.GetConsole().Texts(level); }
  int Count(Engine::LogLevel level, const std::string& text);
  // Live scene objects holding a NetworkObject.
  int LiveObjects();
};

}  // namespace Net::Component::Testing
