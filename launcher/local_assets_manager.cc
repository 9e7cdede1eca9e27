#include "launcher/local_assets_manager.h"

#include <filesystem>

#include "launcher/io_util.h"
#include "launcher/json_helper.h"
#include "launcher/main_entry.h"
#include "platform/core/errors.h"
#include "platform/engine/world.h"
#include "platform/files/files.h"
#include "platform/text/format.h"

namespace Main {

namespace {

Engine::Preferences& Prefs() {
  Engine::World* world = Engine::World::Running();
  if (world == nullptr) throw Net::InvalidOperationError("No engine world is running.");
  return world->GetPreferences();
}

}  // namespace

std::string LocalAssetsManager::LocalVersionFilePath() {
  return Net::Format("{0}/{1}", Engine::Application::WritablePath(), "VersionFile.bytes");
}

bool LocalAssetsManager::GetVersionFileExists() {
  std::error_code ec;
  return std::filesystem::is_regular_file(std::filesystem::path(LocalVersionFilePath()), ec);
}

std::optional<std::string> LocalAssetsManager::ResPackPath(std::string_view relativePath) {
  auto p = Net::CheckedJoin(std::filesystem::path(Engine::Application::WritablePath()), relativePath);
  if (!p) {
    MainEntry::LogError(LogCategory::Resource, "无效资源包=>" + std::string(relativePath));
    return std::nullopt;
  }
  return p->string();
}

Net::Array<uint8_t> LocalAssetsManager::GetFileBuffer(std::string_view relativePath) {
  auto p = ResPackPath(relativePath);
  if (!p) return {};
  return IOUtil::GetFileBuffer(*p);
}

bool LocalAssetsManager::CheckFileExists(std::string_view relativePath) {
  auto p = ResPackPath(relativePath);
  if (!p) return false;
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::path(*p), ec);
}

void LocalAssetsManager::SetResourceVersion(std::string_view version) { Prefs().SetString("ResourceVersion", version); }

void LocalAssetsManager::SaveVersionFile(const ResPackMap& map) {
  IOUtil::CreateTextFile(LocalVersionFilePath(), JsonHelper::ToJson(map, {}));
}

std::optional<ResPackMap> LocalAssetsManager::GetResPackVersionList(std::string& version) {
  version = Prefs().GetString("ResourceVersion");
  const std::string text = IOUtil::GetFileText(LocalVersionFilePath());
  try {
    return JsonHelper::ToObject<ResPackMap>(text);
  } catch (const Net::GeneralError& e) {
    // A damaged list is made again from the packaged one.
    MainEntry::LogError(LogCategory::Resource, "VersionFile unreadable, rebuilt from the packaged list: {0}",
                        e.Message());
    return std::nullopt;
  }
}

}  // namespace Main
