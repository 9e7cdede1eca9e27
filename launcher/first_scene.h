#pragma once
// The first scene as a host builds it: an object "FormCheckVersion" holding
// the form with its Text and Scrollbar, then the MainEntry object made from
// the launcher settings (its creation call starts the start-up chain).

#include "launcher/form_check_version.h"
#include "launcher/launcher_settings_file.h"
#include "launcher/main_entry.h"
#include "platform/engine/ui.h"
#include "platform/engine/world.h"

namespace Main {

struct FirstScene {
  Engine::Ref<FormCheckVersion> form;
  Engine::Ref<Engine::Text> text;
  Engine::Ref<Engine::Scrollbar> scrollbar;
  Engine::Ref<MainEntry> entry;
};

FirstScene BuildFirstScene(Engine::World& world, const LauncherSettingsFile& settings);

}  // namespace Main
