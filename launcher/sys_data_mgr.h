#pragma once
// The system data manager: an event bus keyed by EventName with the channel
// settings and the server time.

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "launcher/channel_config_entity.h"
#include "launcher/data_mgr_base.h"

namespace Main {

enum class SysDataMgr_EventName : uint32_t {
  LoadingSceneUpdate = 0,
  PreloadBegin = 1,
  PreloadUpdate = 2,
  PreloadComplete = 3,
};

template <>
struct EnumNames<SysDataMgr_EventName> {
  static std::optional<std::string_view> Name(SysDataMgr_EventName e);
};

class SysDataMgr : public DataMgrBase<SysDataMgr_EventName> {
 public:
  using EventName = SysDataMgr_EventName;

  SysDataMgr() : m_CurrChannelConfig(std::make_shared<ChannelConfigEntity>()) {}

  const std::shared_ptr<ChannelConfigEntity>& CurrChannelConfig() const noexcept { return m_CurrChannelConfig; }
  void CurrChannelConfig(std::shared_ptr<ChannelConfigEntity> v) { m_CurrChannelConfig = std::move(v); }

  // ServerTime plus the running world's unscaled seconds, truncated toward
  // zero; the seconds alone without a channel config.
  int64_t CurrServerTime() const;

 private:
  std::shared_ptr<ChannelConfigEntity> m_CurrChannelConfig;
};

}  // namespace Main
