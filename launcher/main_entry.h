#pragma once
// The launcher's entry component. On creation it turns its editor fields
// into process-wide values, creates the managers (kept in static
// properties, so launcher classes and the game logic reach them here), and
// starts the start-up chain through HotfixManager::Init. Every frame it
// drives the downloads; at quit it disposes them. Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "launcher/params_settings.h"
#include "platform/engine/console.h"
#include "platform/engine/scene_object.h"
#include "platform/text/format.h"
#include "platform/text/to_text.h"

namespace Main {

class DownloadManager;
class ResourceManager;
class ClassObjectPool;
class SysDataMgr;
class HotfixManager;

class MainEntry : public Engine::Script {
 public:
  enum class LogCategory : int32_t { Framework = 0, Procedure = 1, Resource = 2, NetWork = 3 };

  MainEntry() = default;
  MainEntry(const MainEntry& other) = default;

  // Editor fields.
  std::shared_ptr<::ParamsSettings> m_ParamsSettings;
  ::ParamsSettings::DeviceGrade m_CurrDeviceGrade = ::ParamsSettings::DeviceGrade::Low;

  // Static properties: a getter and a setter each.
  static std::shared_ptr<MainEntry> Instance();
  static void Instance(std::shared_ptr<MainEntry> v);
  static ::ParamsSettings::DeviceGrade CurrDeviceGrade();
  static void CurrDeviceGrade(::ParamsSettings::DeviceGrade v);
  static std::shared_ptr<::ParamsSettings> ParamsSettings();
  static void ParamsSettings(std::shared_ptr<::ParamsSettings> v);
  static int32_t HttpRetry();
  static void HttpRetry(int32_t v);
  static int32_t HttpRetryInterval();
  static void HttpRetryInterval(int32_t v);
  static std::shared_ptr<Main::DownloadManager> Download();
  static void Download(std::shared_ptr<Main::DownloadManager> v);
  static std::shared_ptr<Main::ResourceManager> ResourceManager();
  static void ResourceManager(std::shared_ptr<Main::ResourceManager> v);
  static std::shared_ptr<Main::ClassObjectPool> ClassObjectPool();
  static void ClassObjectPool(std::shared_ptr<Main::ClassObjectPool> v);
  static std::shared_ptr<Main::SysDataMgr> Data();
  static void Data(std::shared_ptr<Main::SysDataMgr> v);
  static std::shared_ptr<Main::HotfixManager> Hotfix();
  static void Hotfix(std::shared_ptr<Main::HotfixManager> v);

  // "wexleyLog=={category}=={text}": the message's text, formatted with the
  // arguments only when at least one is given.
  template <typename M, typename... A>
  static void Log(LogCategory category, const M& message, const A&... args) {
    Engine::Log(Line(category, Text(message, args...)));
  }
  template <typename M, typename... A>
  static void LogWarning(LogCategory category, const M& message, const A&... args) {
    Engine::LogWarning(Line(category, Text(message, args...)));
  }
  template <typename M, typename... A>
  static void LogError(LogCategory category, const M& message, const A&... args) {
    Engine::LogError(Line(category, Text(message, args...)));
  }

  static std::string_view CategoryName(LogCategory category) noexcept;

 protected:
  void OnCreate() override;
  void OnUpdate() override;
  void OnQuit() override;

 private:
  template <typename M, typename... A>
  static std::string Text(const M& message, const A&... args) {
    std::string text = Net::ToText(message);
    if constexpr (sizeof...(A) > 0) text = Net::Format(text, args...);
    return text;
  }
  static std::string Line(LogCategory category, std::string_view text);
};

using LogCategory = MainEntry::LogCategory;

}  // namespace Main
