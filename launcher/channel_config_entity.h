#pragma once
// Channel settings: the channel number, the server time base and the
// resource server's address and version folder.

#include <cstdint>
#include <string>

class ChannelConfigEntity {
 public:
  // SourceUrl starts as the Launcher.SourceUrl setting.
  ChannelConfigEntity();

  int16_t ChannelId = 146;
  int64_t ServerTime = 0;
  std::string SourceVersion = "1.0.0";
  std::string SourceUrl;

  // SourceUrl (a folder: a closing "/" is added when it lacks one),
  // SourceVersion, "/Android/"; computed on the first read and
  // kept, so later changes of either do not change it.
  const std::string& RealSourceUrl();

 private:
  std::string m_RealSourceUrl;
};
