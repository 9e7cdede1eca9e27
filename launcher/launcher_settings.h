#pragma once
// Settings of the launcher. They are members of the launcher's settings file
// (launcher_settings_file.h) where one is given; tests set them directly.

#include <cstdint>
#include <string>

#include "platform/settings/setting.h"

namespace Main::LauncherSettings {

// The resource server's base address (an http address ending with a slash):
// the default SourceUrl of every new ChannelConfigEntity.
inline Net::Setting<std::string> SourceUrl{"Launcher.SourceUrl", std::string("http://127.0.0.1:8080/")};

// Bytes: the most one binary version list may inflate to; more is an error.
// Default 64 MiB.
inline Net::Setting<uint64_t> VersionListInflateCap{"Launcher.VersionListInflateCap", uint64_t{64} << 20, uint64_t{1}};

// Seconds one try of an HttpRoutine request may take. Default 5.
inline Net::Setting<int32_t> HttpTimeoutSeconds{"Launcher.HttpTimeoutSeconds", 5, 1, 3600};

// Engine seconds a bundle download may go without receiving a byte before
// the try counts as failed. Default 30.
inline Net::Setting<int32_t> DownloadStallSeconds{"Launcher.DownloadStallSeconds", 30, 1, 86400};

// Engine seconds between two writes of the writable version list while
// downloads finish: a finished bundle marks the list dirty and it is
// written at most once per period, once the entries recorded since the
// last write are at least as many as that write held (and always
// before "ResourceVersion" is set, before the check completes and at
// quit). 0 drops the period. Default 1.
inline Net::Setting<double> ListSaveSeconds{"Launcher.ListSaveSeconds", 1.0, 0.0, 3600.0};

}  // namespace Main::LauncherSettings
