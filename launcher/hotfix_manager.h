#pragma once
// The hot-update loader. Init starts the version check; when it is over the
// loader makes sure the hot-update bundle is current (downloading it when
// it changed), opens it through the signed bundle loader, registers the
// metadata supplements, loads the two game-logic modules from the bundle
// and instantiates its game-entry object, whose code takes over. Any fault
// on the way is thrown from its step: the engine logs it and start-up ends
// there. Main thread only.

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace Engine {
class ResourceBundle;
}

namespace Main {

class HotfixManager : public std::enable_shared_from_this<HotfixManager> {
 public:
  // The hot-update bundle's path in the version lists.
  static constexpr std::string_view kHotfixPath = "game/download/hotfix.respack";
  // The base library modules of the downloaded code's run time.
  static constexpr std::array<std::string_view, 3> kBaseLibraryModules = {
      "Brennick.Platform.dll", "Brennick.Engine.dll", "Brennick.Launcher.dll"};
  static constexpr std::string_view kFirstpassModule = "Assembly-Tolvar-firstpass.dll";
  static constexpr std::string_view kGameModule = "Assembly-Tolvar.dll";
  static constexpr std::string_view kGameEntryTemplate = "gameentry.tmpl";

  using OnCompleteCallback = std::function<void(const std::string& path)>;

  virtual ~HotfixManager() = default;

  // Sets ResourceManager::CheckVersionComplete to the hand-over and starts
  // the version check.
  virtual void Init();
  // Downloads the bundle (one single download, no progress callback) when
  // it is not current, then calls the completion with the path.
  virtual void CheckAndDownload(const std::string& path, OnCompleteCallback onComplete);
  // Registers the five supplements of the loaded bundle, in list order.
  static void LoadMetadataForAOTAssemblies();

  // The loaded hot-update bundle (null until loaded).
  static std::shared_ptr<Engine::ResourceBundle>& hotfixAb();

  // The file the loader opens: the writable copy, or without one the
  // packaged copy (same relative path); none when the name is refused.
  static std::optional<std::string> HotfixFilePath(std::string_view path);

 protected:
  void OnCheckVersionComplete();
  // Opens the bundle, loads the modules and instantiates the game entry.
  void LoadHotfix(const std::string& path);

 private:
  OnCompleteCallback m_OnDownloadComplete;
};

}  // namespace Main
