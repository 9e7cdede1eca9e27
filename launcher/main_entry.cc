#include "launcher/main_entry.h"

#include "launcher/class_object_pool.h"
#include "launcher/download_manager.h"
#include "launcher/hotfix_manager.h"
#include "launcher/resource_manager.h"
#include "launcher/sys_data_mgr.h"
#include "platform/engine/world.h"

namespace Main {

namespace {

// Process-wide values: made on first use, never destroyed.
struct Statics {
  std::shared_ptr<MainEntry> instance;
  ::ParamsSettings::DeviceGrade grade = ::ParamsSettings::DeviceGrade::Low;
  std::shared_ptr<::ParamsSettings> settings;
  int32_t httpRetry = 0;
  int32_t httpRetryInterval = 0;
  std::shared_ptr<DownloadManager> download;
  std::shared_ptr<Main::ResourceManager> resource;
  std::shared_ptr<Main::ClassObjectPool> pool;
  std::shared_ptr<SysDataMgr> data;
  std::shared_ptr<HotfixManager> hotfix;
};

Statics& S() {
  static Statics* s = new Statics();
  return *s;
}

}  // namespace

std::shared_ptr<MainEntry> MainEntry::Instance() { return S().instance; }
void MainEntry::Instance(std::shared_ptr<MainEntry> v) { S().instance = std::move(v); }
::ParamsSettings::DeviceGrade MainEntry::CurrDeviceGrade() { return S().grade; }
void MainEntry::CurrDeviceGrade(::ParamsSettings::DeviceGrade v) { S().grade = v; }
std::shared_ptr<::ParamsSettings> MainEntry::ParamsSettings() { return S().settings; }
void MainEntry::ParamsSettings(std::shared_ptr<::ParamsSettings> v) { S().settings = std::move(v); }
int32_t MainEntry::HttpRetry() { return S().httpRetry; }
void MainEntry::HttpRetry(int32_t v) { S().httpRetry = v; }
int32_t MainEntry::HttpRetryInterval() { return S().httpRetryInterval; }
void MainEntry::HttpRetryInterval(int32_t v) { S().httpRetryInterval = v; }
std::shared_ptr<DownloadManager> MainEntry::Download() { return S().download; }
void MainEntry::Download(std::shared_ptr<DownloadManager> v) { S().download = std::move(v); }
std::shared_ptr<Main::ResourceManager> MainEntry::ResourceManager() { return S().resource; }
void MainEntry::ResourceManager(std::shared_ptr<Main::ResourceManager> v) { S().resource = std::move(v); }
std::shared_ptr<Main::ClassObjectPool> MainEntry::ClassObjectPool() { return S().pool; }
void MainEntry::ClassObjectPool(std::shared_ptr<Main::ClassObjectPool> v) { S().pool = std::move(v); }
std::shared_ptr<SysDataMgr> MainEntry::Data() { return S().data; }
void MainEntry::Data(std::shared_ptr<SysDataMgr> v) { S().data = std::move(v); }
std::shared_ptr<HotfixManager> MainEntry::Hotfix() { return S().hotfix; }
void MainEntry::Hotfix(std::shared_ptr<HotfixManager> v) { S().hotfix = std::move(v); }

std::string_view MainEntry::CategoryName(LogCategory category) noexcept {
  switch (category) {
    case LogCategory::Framework:
      return "Framework";
    case LogCategory::Procedure:
      return "Procedure";
    case LogCategory::Resource:
      return "Resource";
    case LogCategory::NetWork:
      return "NetWork";
  }
  return {};
}

std::string MainEntry::Line(LogCategory category, std::string_view text) {
  std::string name(CategoryName(category));
  if (name.empty()) name = std::to_string(static_cast<int32_t>(category));
  std::string line = "wexleyLog==";
  line += name;
  line += "==";
  line += text;
  return line;
}

void MainEntry::OnCreate() {
  Instance(std::static_pointer_cast<MainEntry>(shared_from_this()));
  if (Engine::World* world = GetWorld()) world->SleepTimeout(Engine::kSleepNever);
  CurrDeviceGrade(m_CurrDeviceGrade);
  ParamsSettings(m_ParamsSettings);
  if (!m_ParamsSettings) throw Net::InvalidOperationError("MainEntry.m_ParamsSettings is not set.");
  HttpRetry(m_ParamsSettings->GetGradeParamData("Http_Retry", CurrDeviceGrade()));
  HttpRetryInterval(m_ParamsSettings->GetGradeParamData("Http_RetryInterval", CurrDeviceGrade()));
  Download(std::make_shared<DownloadManager>());
  ResourceManager(std::make_shared<Main::ResourceManager>());
  ClassObjectPool(std::make_shared<Main::ClassObjectPool>());
  Data(std::make_shared<SysDataMgr>());
  Hotfix(std::make_shared<HotfixManager>());
  Download()->Init();
  ResourceManager()->LocalFilePath(Engine::Application::WritablePath());
  Hotfix()->Init();
}

void MainEntry::OnUpdate() {
  if (auto d = Download()) d->OnUpdate();
  // The finished bundles of this frame reach the writable list once its
  // save period has passed.
  if (auto rm = ResourceManager()) rm->SaveVersionIfDue();
}

void MainEntry::OnQuit() {
  if (auto d = Download()) d->Dispose();
  if (auto rm = ResourceManager()) rm->FlushVersionFile();
}

}  // namespace Main
