#include "launcher/launcher_settings_file.h"

#include <filesystem>

#include "launcher/io_util.h"
#include "launcher/json_helper.h"
#include "launcher/launcher_settings.h"
#include "platform/core/errors.h"
#include "platform/crypto/ed25519.h"

namespace Main {

namespace {

using Json = nlohmann::ordered_json;

template <typename T>
void Get(const Json& j, const char* name, T& out) {
  auto it = j.find(name);
  if (it == j.end() || it->is_null()) return;
  try {
    it->get_to(out);
  } catch (const nlohmann::json::exception&) {
    throw Net::FormatError(std::string("Launcher settings: member \"") + name + "\" has the wrong type.");
  }
}

}  // namespace

LauncherSettingsFile LauncherSettingsFile::FromJson(std::string_view text) {
  Json j = JsonHelper::Parse(text);
  if (!j.is_object()) throw Net::FormatError("Launcher settings: not a JSON object.");
  LauncherSettingsFile f;
  auto& p = *f.Params;
  Get(j, "WebAccountUrl", p.WebAccountUrl);
  Get(j, "TestWebAccountUrl", p.TestWebAccountUrl);
  Get(j, "IsTest", p.IsTest);
  Get(j, "PostIsEncrypt", p.PostIsEncrypt);
  Get(j, "PostContentType", p.PostContentType);
  if (auto it = j.find("GeneralParams"); it != j.end() && !it->is_null()) {
    if (!it->is_array()) throw Net::FormatError("Launcher settings: \"GeneralParams\" is not an array.");
    std::vector<GeneralParamData> v;
    for (const auto& e : *it) {
      GeneralParamData d;
      if (!e.is_object()) throw Net::FormatError("Launcher settings: a general parameter is not an object.");
      Get(e, "Key", d.Key);
      Get(e, "Value", d.Value);
      v.push_back(std::move(d));
    }
    p.GeneralParams = Net::Array<GeneralParamData>::FromVector(std::move(v));
  }
  if (auto it = j.find("GradeParams"); it != j.end() && !it->is_null()) {
    if (!it->is_array()) throw Net::FormatError("Launcher settings: \"GradeParams\" is not an array.");
    std::vector<GradeParamData> v;
    for (const auto& e : *it) {
      GradeParamData d;
      if (!e.is_object()) throw Net::FormatError("Launcher settings: a grade parameter is not an object.");
      Get(e, "Key", d.Key);
      Get(e, "LowValue", d.LowValue);
      Get(e, "MiddleValue", d.MiddleValue);
      Get(e, "HighValue", d.HighValue);
      v.push_back(std::move(d));
    }
    p.GradeParams = Net::Array<GradeParamData>::FromVector(std::move(v));
  }
  std::string grade;
  Get(j, "DeviceGrade", grade);
  if (!grade.empty() && !TryParseDeviceGrade(grade, f.Grade))
    throw Net::FormatError("Launcher settings: unknown \"DeviceGrade\".");
  std::string url;
  if (j.contains("SourceUrl")) {
    Get(j, "SourceUrl", url);
    f.SourceUrl = url;
  }
  std::string key;
  Get(j, "BundlePublicKey", key);
  if (!key.empty()) {
    try {
      f.BundlePublicKey = Net::Ed25519KeyFromHex(key);
    } catch (const Net::GeneralError&) {
      throw Net::FormatError("Launcher settings: \"BundlePublicKey\" is not 64 hex digits.");
    }
  }
  if (j.contains("VersionListInflateCap")) {
    uint64_t cap = 0;
    Get(j, "VersionListInflateCap", cap);
    f.VersionListInflateCap = cap;
  }
  if (j.contains("HttpTimeoutSeconds")) {
    int32_t s = 0;
    Get(j, "HttpTimeoutSeconds", s);
    f.HttpTimeoutSeconds = s;
  }
  if (j.contains("DownloadStallSeconds")) {
    int32_t s = 0;
    Get(j, "DownloadStallSeconds", s);
    f.DownloadStallSeconds = s;
  }
  return f;
}

LauncherSettingsFile LauncherSettingsFile::Load(const std::string& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(std::filesystem::path(path), ec))
    throw Net::IOError("Launcher settings file not found: " + path);
  return FromJson(IOUtil::GetFileText(path));
}

void LauncherSettingsFile::Apply() const {
  if (SourceUrl) LauncherSettings::SourceUrl.Set(*SourceUrl);
  if (VersionListInflateCap) LauncherSettings::VersionListInflateCap.Set(*VersionListInflateCap);
  if (HttpTimeoutSeconds) LauncherSettings::HttpTimeoutSeconds.Set(*HttpTimeoutSeconds);
  if (DownloadStallSeconds) LauncherSettings::DownloadStallSeconds.Set(*DownloadStallSeconds);
}

Engine::Ref<MainEntry> CreateMainEntry(Engine::World& world, const LauncherSettingsFile& settings) {
  settings.Apply();
  world.SetBundlePublicKey(settings.BundlePublicKey);
  auto tmpl = world.CreateTemplate("MainEntry");
  auto entry = tmpl->AddComponent<MainEntry>();
  entry->m_ParamsSettings = settings.Params;
  entry->m_CurrDeviceGrade = settings.Grade;
  auto object = world.Instantiate(tmpl);
  return object->GetComponent<MainEntry>();
}

}  // namespace Main
