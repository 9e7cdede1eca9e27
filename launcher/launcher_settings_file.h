#pragma once
// The launcher's settings file (JSON), read by the host before the first
// scene, and the host helper that builds the entry object from it.
//
//   { "WebAccountUrl": "", "TestWebAccountUrl": "", "IsTest": false,
//     "PostIsEncrypt": false, "PostContentType": "",
//     "GeneralParams": [ { "Key": "...", "Value": 0 } ],
//     "GradeParams": [ { "Key": "Http_Retry", "LowValue": 0, "MiddleValue": 0, "HighValue": 0 } ],
//     "DeviceGrade": "Low",
//     "SourceUrl": "http://127.0.0.1:8080/",
//     "BundlePublicKey": "<64 hex digits>",
//     "VersionListInflateCap": 67108864, "HttpTimeoutSeconds": 5,
//     "DownloadStallSeconds": 30 }
//
// Every member is optional. Without "BundlePublicKey" no bundle loads.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "launcher/main_entry.h"
#include "launcher/params_settings.h"
#include "platform/engine/world.h"

namespace Main {

struct LauncherSettingsFile {
  std::shared_ptr<::ParamsSettings> Params = std::make_shared<::ParamsSettings>();
  ::ParamsSettings::DeviceGrade Grade = ::ParamsSettings::DeviceGrade::Low;
  std::optional<std::string> SourceUrl;
  std::optional<std::array<uint8_t, 32>> BundlePublicKey;
  std::optional<uint64_t> VersionListInflateCap;
  std::optional<int32_t> HttpTimeoutSeconds;
  std::optional<int32_t> DownloadStallSeconds;

  // FormatError for malformed JSON, a member of the wrong type, an unknown
  // grade or a key that is not 64 hex digits.
  static LauncherSettingsFile FromJson(std::string_view text);
  // IOError when the file cannot be read.
  static LauncherSettingsFile Load(const std::string& path);

  // Sets the Launcher.* settings the file gives.
  void Apply() const;
};

// Applies the settings, hands the public key to the world's bundle loader
// and instantiates the entry object: MainEntry with its editor fields set
// before its creation call (which starts the launcher).
Engine::Ref<MainEntry> CreateMainEntry(Engine::World& world, const LauncherSettingsFile& settings);

}  // namespace Main
