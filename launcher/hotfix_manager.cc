#include "launcher/hotfix_manager.h"

#include <filesystem>
#include <vector>

#include "launcher/download_manager.h"
#include "launcher/json_helper.h"
#include "launcher/main_entry.h"
#include "launcher/resource_manager.h"
#include "platform/core/errors.h"
#include "platform/engine/resource_bundle.h"
#include "platform/engine/world.h"
#include "platform/files/files.h"
#include "platform/hotupdate/hot_update_runtime.h"

namespace Main {

std::shared_ptr<Engine::ResourceBundle>& HotfixManager::hotfixAb() {
  static auto* bundle = new std::shared_ptr<Engine::ResourceBundle>();
  return *bundle;
}

void HotfixManager::Init() {
  auto rm = MainEntry::ResourceManager();
  if (!rm) throw Net::InvalidOperationError("MainEntry.ResourceManager is not set.");
  auto keep = weak_from_this().lock();
  rm->CheckVersionComplete = [this, keep]() { OnCheckVersionComplete(); };
  rm->InitShippedFilesBundleInfo();
}

void HotfixManager::OnCheckVersionComplete() {
  if (!m_OnDownloadComplete) {
    // Made once and reused.
    auto keep = weak_from_this().lock();
    m_OnDownloadComplete = [this, keep](const std::string& path) { LoadHotfix(path); };
  }
  CheckAndDownload(std::string(kHotfixPath), m_OnDownloadComplete);
}

void HotfixManager::CheckAndDownload(const std::string& path, OnCompleteCallback onComplete) {
  auto rm = MainEntry::ResourceManager();
  if (!rm) throw Net::InvalidOperationError("MainEntry.ResourceManager is not set.");
  if (!rm->CheckVersionChangeSingle(path)) {
    MainEntry::Log(LogCategory::Resource, std::string("资源有更新, 重新下载, url==") + path);
    auto download = MainEntry::Download();
    if (!download) throw Net::InvalidOperationError("MainEntry.Download is not set.");
    download->BeginDownloadSingle(path, nullptr, std::move(onComplete));
    return;
  }
  MainEntry::Log(LogCategory::Resource, std::string("资源没变化, 不用重新下载, url==") + path);
  if (onComplete) onComplete(path);
}

std::optional<std::string> HotfixManager::HotfixFilePath(std::string_view path) {
  auto writable = Net::CheckedJoin(std::filesystem::path(Engine::Application::WritablePath()), path);
  if (!writable) return std::nullopt;
  std::error_code ec;
  if (std::filesystem::is_regular_file(*writable, ec)) return writable->string();
  auto packaged = Net::CheckedJoin(std::filesystem::path(Engine::Application::PackagedPath()), path);
  if (packaged && std::filesystem::is_regular_file(*packaged, ec)) return packaged->string();
  return writable->string();
}

namespace {

std::vector<uint8_t> Asset(Engine::ResourceBundle& bundle, std::string_view name) {
  auto bytes = bundle.LoadDataAsset(name);
  if (!bytes)
    throw Net::InvalidOperationError("The hot-update bundle has no valid asset \"" + std::string(name) + "\".");
  return std::move(*bytes);
}

}  // namespace

void HotfixManager::LoadMetadataForAOTAssemblies() {
  auto& bundle = hotfixAb();
  if (!bundle) throw Net::InvalidOperationError("The hot-update bundle is not loaded.");
  std::vector<std::string> names;
  for (auto n : kBaseLibraryModules) names.emplace_back(n);
  names.emplace_back(kFirstpassModule);
  names.emplace_back(kGameModule);
  for (const auto& name : names) {
    std::vector<uint8_t> bytes = Asset(*bundle, name + ".bytes");
    // The result code is not examined.
    (void)HotUpdate::HotUpdateRuntime::RegisterMetadataSupplement(name, bytes, HotUpdate::MetadataMode::SuperSet);
  }
  MainEntry::Log(LogCategory::Resource, std::string("补充元数据Dll加载完毕==") + JsonHelper::ToJson(names));
}

void HotfixManager::LoadHotfix(const std::string& path) {
  auto file = HotfixFilePath(path);
  if (!file) throw Net::InvalidOperationError("The hot-update bundle's name is refused: " + path);
  // Opens only with a valid signature; asset bytes come out only after
  // their digest check.
  auto bundle = Engine::ResourceBundle::LoadFromFile(*file);
  if (!bundle) throw Net::InvalidOperationError("The hot-update bundle did not load: " + *file);
  hotfixAb() = bundle;
  LoadMetadataForAOTAssemblies();
  const std::string game(kGameModule), firstpass(kFirstpassModule);
  std::vector<uint8_t> gameBytes = Asset(*bundle, game + ".bytes");
  std::vector<uint8_t> firstpassBytes = Asset(*bundle, firstpass + ".bytes");
  HotUpdate::HotUpdateRuntime::LoadModule(gameBytes, game);
  HotUpdate::HotUpdateRuntime::LoadModule(firstpassBytes, firstpass);
  MainEntry::Log(LogCategory::Resource, "Assembly-Tolvar.dll加载完毕");
  MainEntry::Log(LogCategory::Resource, "Assembly-Tolvar-firstpass.dll加载完毕");
  auto tmpl = bundle->LoadTemplate(kGameEntryTemplate);
  if (!tmpl) throw Net::InvalidOperationError("The hot-update bundle has no valid \"gameentry.tmpl\".");
  Engine::World* world = Engine::World::Running();
  if (world == nullptr) throw Net::InvalidOperationError("No running world for the game entry.");
  world->Instantiate(tmpl);
}

}  // namespace Main
