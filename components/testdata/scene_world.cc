/*
 * Sets up a world whose time moves by a fixed step, with a scene manager ready before any test
 * object is made. Templates are numbered by their place in the manager's list, and the counting
 * helpers read the world's state back.
 */
#include "components/testdata/scene_world.h"

#include <algorithm>

#include "components/network_object.h"

namespace Net::Component::Testing {

Engine::WorldConfig QuietWorld(double step) {
  Engine::WorldConfig c;
  c.clock = std::make_shared<Engine::ManualEngineClock>(step);
  c.memoryPreferences = true;
  c.echoConsole = false;
  return c;
}

SceneWorld::SceneWorld(double step) : world(QuietWorld(step)) {
  auto object = world.CreateSceneObject("NetworkSceneManager");
  manager = object->AddComponent<NetworkSceneManager>();
  // The manager points at a member of this object, so the destructor quits the world while `tick`
  // still exists.
  manager->tickClock = &tick;
}

// Quits first, so every component's destruction hook runs (as in the app)
// and takes itself out of the clients it registered with.
SceneWorld::~SceneWorld() {
  if (!world.HasQuit()) world.Quit();
}

Engine::Ref<NetworkObject> SceneWorld::AddObject(const std::string& name, int32_t presetIdentity) {
  auto object = world.CreateSceneObject(name);
  auto net = object->AddComponent<NetworkObject>();
  net->identity = presetIdentity;
  return net;
}

Engine::Ref<Engine::SceneObject> SceneWorld::AddTemplate(const std::string& name) {
  auto object = world.CreateTemplate(name);
  auto net = object->AddComponent<NetworkObject>();
  // The index is read before the push, so it equals the template's own position: the first gets 0,
  // the second 1.
  net->registerObjectIndex = static_cast<int32_t>(manager->registerObjects.size());
  manager->registerObjects.push_back(net);
  return object;
}

int SceneWorld::Count(Engine::LogLevel level, const std::string& text) {
  const auto texts = Texts(level);
  // Only whole texts match; a message that merely contains `text` is not counted.
  return static_cast<int>(std::count(texts.begin(), texts.end(), text));
}

int SceneWorld::LiveObjects() {
  int n = 0;
  for (const auto& o : world.SceneObjects(true))
    if (!o->IsDestroyed() && !o->GetComponent<NetworkObject>().IsNull()) ++n;
  return n;
}

}  // namespace Net::Component::Testing
