#include "launcher/channel_config_entity.h"

#include "launcher/launcher_settings.h"
#include "platform/text/format.h"

ChannelConfigEntity::ChannelConfigEntity() : SourceUrl(Main::LauncherSettings::SourceUrl.Get()) {}

const std::string& ChannelConfigEntity::RealSourceUrl() {
  if (m_RealSourceUrl.empty()) m_RealSourceUrl = Net::Format("{0}{1}/{2}/", SourceUrl, SourceVersion, "Android");
  return m_RealSourceUrl;
}
