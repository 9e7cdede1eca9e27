#include "launcher/first_scene.h"

namespace Main {

FirstScene BuildFirstScene(Engine::World& world, const LauncherSettingsFile& settings) {
  FirstScene scene;
  auto object = world.CreateSceneObject("FormCheckVersion");
  scene.text = object->AddComponent<Engine::Text>();
  scene.scrollbar = object->AddComponent<Engine::Scrollbar>();
  scene.form = object->AddComponent<FormCheckVersion>();
  scene.form->txtTip = scene.text;
  scene.form->scrollbar = scene.scrollbar;
  scene.entry = CreateMainEntry(world, settings);
  return scene;
}

}  // namespace Main
