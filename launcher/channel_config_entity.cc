#include "launcher/channel_config_entity.h"

#include "launcher/launcher_settings.h"
#include "platform/text/format.h"

ChannelConfigEntity::ChannelConfigEntity() : SourceUrl(Main::LauncherSettings::SourceUrl.Get()) {}

const std::string& ChannelConfigEntity::RealSourceUrl() {
  if (m_RealSourceUrl.empty()) {
    // The base is a folder address: one without its closing slash gets it,
    // so the version folder is never glued to the host or the last folder.
    const bool folder = SourceUrl.empty() || SourceUrl.back() == '/';
    m_RealSourceUrl = Net::Format(folder ? "{0}{1}/{2}/" : "{0}/{1}/{2}/", SourceUrl, SourceVersion, "Android");
  }
  return m_RealSourceUrl;
}
