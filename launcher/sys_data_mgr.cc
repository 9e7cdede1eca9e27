#include "launcher/sys_data_mgr.h"

#include "platform/engine/world.h"

namespace Main {

std::optional<std::string_view> EnumNames<SysDataMgr_EventName>::Name(SysDataMgr_EventName e) {
  switch (e) {
    case SysDataMgr_EventName::LoadingSceneUpdate:
      return "LoadingSceneUpdate";
    case SysDataMgr_EventName::PreloadBegin:
      return "PreloadBegin";
    case SysDataMgr_EventName::PreloadUpdate:
      return "PreloadUpdate";
    case SysDataMgr_EventName::PreloadComplete:
      return "PreloadComplete";
  }
  return std::nullopt;
}

int64_t SysDataMgr::CurrServerTime() const {
  Engine::World* world = Engine::World::Running();
  double unscaled = world != nullptr ? static_cast<double>(world->UnscaledTime()) : 0.0;
  int64_t seconds = static_cast<int64_t>(unscaled);  // toward zero
  return m_CurrChannelConfig ? m_CurrChannelConfig->ServerTime + seconds : seconds;
}

}  // namespace Main
