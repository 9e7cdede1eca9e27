#include "launcher/resource_manager.h"

#include <filesystem>

#include "launcher/channel_config_entity.h"
#include "launcher/class_object_pool.h"
#include "launcher/download_manager.h"
#include "launcher/http_routine.h"
#include "launcher/json_helper.h"
#include "launcher/launcher_settings.h"
#include "launcher/local_assets_manager.h"
#include "launcher/main_entry.h"
#include "launcher/mmo_memory_stream.h"
#include "launcher/shipped_files_manager.h"
#include "launcher/string_builder_extension.h"
#include "launcher/string_helper.h"
#include "launcher/sys_data_mgr.h"
#include "launcher/zlib_helper.h"
#include "platform/core/errors.h"
#include "platform/engine/console.h"
#include "platform/engine/world.h"
#include "platform/text/utf.h"
#include "platform/text/white_space.h"

namespace Main {

bool Md5Equals(std::string_view a, std::string_view b) noexcept {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

ResourceManager::ResourceManager()
    : m_ShippedFilesManager(std::make_shared<Main::ShippedFilesManager>()),
      m_LocalAssetsManager(std::make_shared<Main::LocalAssetsManager>()) {}

ResourceManager::~ResourceManager() = default;

void ResourceManager::Init() { m_LocalFilePath = Engine::Application::WritablePath(); }

ResPackMap ResourceManager::GetResPackVersionList(std::span<const uint8_t> bytes, std::string& version) {
  const std::vector<uint8_t> plain = ZlibHelper::DeCompressBytes(bytes);
  MMO_MemoryStream ms(plain);
  ResPackMap map;
  try {
    const int32_t count = ms.ReadInt();
    if (count <= 0) return map;
    // The smallest record: two empty strings, the size and two flags.
    constexpr uint64_t kMinEntry = 2 + 2 + 8 + 1 + 1;
    if (2 + static_cast<uint64_t>(count - 1) * kMinEntry > ms.Remaining())
      throw Net::FormatError("The version list's count is beyond its data.");
    std::string listVersion(Net::Trim(std::string_view(ms.ReadUTF8String())));
    for (int32_t i = 1; i < count; ++i) {
      ResPackInfoEntity e;
      e.ResPackName = ms.ReadUTF8String();
      e.MD5 = ms.ReadUTF8String();
      e.Size = ms.ReadULong();
      e.IsFirstData = ms.ReadBool();
      e.IsEncrypt = ms.ReadBool();
      std::string name = e.ResPackName;
      map.Set(name, std::move(e));
    }
    version = std::move(listVersion);
  } catch (const Net::IOError&) {
    throw Net::FormatError("The version list ends inside a record.");
  }
  return map;
}

std::optional<ResPackInfoEntity> ResourceManager::GetResPackInfo(std::string_view path) const {
  if (const ResPackInfoEntity* e = m_CDNVersionDic.Find(path)) return *e;
  return std::nullopt;
}

bool ResourceManager::CheckVersionChangeSingle(std::string_view path) const {
  const ResPackInfoEntity* remote = m_CDNVersionDic.Find(path);
  if (remote == nullptr) return false;
  const ResPackInfoEntity* found = nullptr;
  if (m_LocalAssetsVersionDic) found = m_LocalAssetsVersionDic->Find(remote->ResPackName);
  if (found == nullptr) found = m_ShippedFilesVersionDic.Find(remote->ResPackName);
  if (found == nullptr) return false;
  return Md5Equals(remote->MD5, found->MD5);
}

namespace {

double EngineNow() {
  Engine::World* world = Engine::World::Running();
  return world ? world->TimeAsDouble() : 0.0;
}

}  // namespace

void ResourceManager::WriteVersionFile() {
  if (!m_LocalAssetsVersionDic) m_LocalAssetsVersionDic.emplace();
  LocalAssetsManager::SaveVersionFile(*m_LocalAssetsVersionDic);
  m_VersionFileDirty = false;
  m_VersionFileWritten = true;
  m_DirtyEntries = 0;
  m_EntriesAtLastWrite = m_LocalAssetsVersionDic->Count();
  m_LastVersionFileWrite = EngineNow();
  ++m_VersionFileWrites;
  std::error_code ec;
  const auto size = std::filesystem::file_size(LocalAssetsManager::LocalVersionFilePath(), ec);
  if (!ec) m_VersionFileBytes += size;
}

void ResourceManager::SaveVersion(const ResPackInfoEntity& entity) {
  if (!m_LocalAssetsVersionDic) m_LocalAssetsVersionDic.emplace();
  m_LocalAssetsVersionDic->Set(entity.ResPackName, entity);
  m_VersionFileDirty = true;
  ++m_DirtyEntries;
  SaveVersionIfDue();
}

void ResourceManager::SaveVersionIfDue() {
  if (!m_VersionFileDirty) return;
  if (m_VersionFileWritten && EngineNow() - m_LastVersionFileWrite < LauncherSettings::ListSaveSeconds.Get()) return;
  // Besides the period, a write waits until the entries recorded since the
  // last one are at least as many as that one held: the sizes written at
  // least double, so a first install writes about three times the final
  // list whatever its count (a crash then costs at most the bundles of the
  // second half a new download).
  if (m_VersionFileWritten && m_DirtyEntries < m_EntriesAtLastWrite) return;
  WriteVersionFile();
}

void ResourceManager::FlushVersionFile() {
  if (m_VersionFileDirty) WriteVersionFile();
}

void ResourceManager::Complete() {
  FlushVersionFile();
  if (CheckVersionComplete) CheckVersionComplete();
}

void ResourceManager::SetResourceVersion() {
  FlushVersionFile();
  m_LocalAssetsVersion = m_CDNVersion;
  LocalAssetsManager::SetResourceVersion(m_LocalAssetsVersion);
}

// 1. The packaged list; with or without it, the remote list next.
void ResourceManager::InitShippedFilesBundleInfo() {
  // The callbacks keep a shared manager alive until they ran.
  auto keep = weak_from_this().lock();
  ShippedFilesManager::ReadResPackAsync(
      kVersionFileName, [this, keep](Net::Array<uint8_t> bytes) { OnReadShippedFiles(std::move(bytes)); });
}

void ResourceManager::OnReadShippedFiles(Net::Array<uint8_t> bytes) {
  if (!bytes.IsNull()) {
    m_IsExistsShippedFilesBundleInfo = true;
    m_ShippedFilesVersionDic = GetResPackVersionList(
        std::span<const uint8_t>(bytes.data(), static_cast<size_t>(bytes.Length())), m_ShippedFilesVersion);
    MainEntry::Log(LogCategory::Resource, "读取只读区的资源包成功=>ReadShippedFilesBundle=>onComplete()");
  }
  InitCDNResPackInfo();
}

// 2. GET "{RealSourceUrl}VersionFile.bytes".
void ResourceManager::InitCDNResPackInfo() {
  std::string base;
  if (auto data = MainEntry::Data(); data && data->CurrChannelConfig())
    base = data->CurrChannelConfig()->RealSourceUrl();
  const std::u16string base16 = Net::Utf8ToUtf16(base);
  auto sb = StringHelper::PoolNew();
  StringBuilderExtension::AppendFormatNoGC(*sb, u"{0}{1}", std::u16string_view(base16), u"VersionFile.bytes");
  const std::string url = Net::Utf16ToUtf8(StringHelper::PoolRet(sb));

  auto pool = MainEntry::ClassObjectPool();
  if (!pool) throw Net::InvalidOperationError("MainEntry.ClassObjectPool is not set.");
  auto keep = weak_from_this().lock();
  pool->Dequeue<HttpRoutine>()->Get(url, [this, keep](std::shared_ptr<HttpCallBackArgs> args) {
    if (!args || args->HasError) {
      OnInitCDNResPackInfo(true, {});
      return;
    }
    OnInitCDNResPackInfo(false, args->Data.IsNull() ? std::span<const uint8_t>()
                                                    : std::span<const uint8_t>(
                                                          args->Data.data(), static_cast<size_t>(args->Data.Length())));
  });
}

// 3. The remote list arrived, or start-up stops.
void ResourceManager::OnInitCDNResPackInfo(bool hasError, std::span<const uint8_t> data) {
  if (hasError) {
    Engine::LogError("UITipLogOut");
    return;
  }
  m_CDNVersionDic = GetResPackVersionList(data, m_CDNVersion);
  MainEntry::Log(LogCategory::Resource, "OnInitCDNResPackInfo");
  CheckVersionFileExistsInLocal();
}

// 4. The writable list, or one made from the packaged list.
void ResourceManager::CheckVersionFileExistsInLocal() {
  MainEntry::Log(LogCategory::Resource, "CheckVersionFileExistsInLocal");
  if (LocalAssetsManager::GetVersionFileExists()) {
    MainEntry::Log(LogCategory::Resource, "InitLocalAssetsBundleInfo");
    m_LocalAssetsVersionDic = LocalAssetsManager::GetResPackVersionList(m_LocalAssetsVersion);
  }
  // A writable list that does not read counts as missing: it is made again
  // from the packaged list when there is one.
  if (!m_LocalAssetsVersionDic && m_IsExistsShippedFilesBundleInfo) InitVersionFileFormShippedFilesToLocal();
  CheckVersionChange();
}

// 5. Compare the versions.
void ResourceManager::CheckVersionChange() {
  MainEntry::Log(LogCategory::Resource, "检查更新=>CheckVersionChange(), 版本号=>{0}", m_LocalAssetsVersion);
  if (!m_LocalAssetsVersionDic) {
    DownloadInitResources();
  } else if (m_LocalAssetsVersion.empty() || m_LocalAssetsVersion != m_CDNVersion) {
    MainEntry::Log(LogCategory::Resource, "可写区版本号和CDN版本号不一致 开始检查更新");
    BeginCheckVersionChange();
  } else {
    MainEntry::Log(LogCategory::Resource, "可写区版本号和CDN版本号一致 进入预加载流程");
    Complete();
  }
}

namespace {

std::shared_ptr<BaseParams> PooledParams() {
  auto pool = MainEntry::ClassObjectPool();
  auto p = pool ? pool->Dequeue<BaseParams>() : std::make_shared<BaseParams>();
  p->Reset();
  return p;
}

}  // namespace

void ResourceManager::OnDownloadMulitUpdate(int32_t currCount, int32_t needCount, uint64_t currSize,
                                            uint64_t totalSize) {
  if (!m_DownloadingParams) m_DownloadingParams = PooledParams();
  m_DownloadingParams->IntParam1 = currCount;
  m_DownloadingParams->IntParam2 = needCount;
  m_DownloadingParams->ULongParam1 = currSize;
  m_DownloadingParams->ULongParam2 = totalSize;
  CheckVersionDownloadUpdate(m_DownloadingParams);
}

void ResourceManager::OnDownloadMulitComplete() {
  SetResourceVersion();
  CheckVersionDownloadComplete();
  if (auto pool = MainEntry::ClassObjectPool(); pool && m_DownloadingParams) pool->Enqueue(m_DownloadingParams);
  m_DownloadingParams.reset();
  MainEntry::Log(LogCategory::Resource, "检查更新下载完毕 进入预加载流程");
  Complete();
}

void ResourceManager::BeginMulit(const std::vector<std::string>& list) {
  auto download = MainEntry::Download();
  if (!download) throw Net::InvalidOperationError("MainEntry.Download is not set.");
  auto keep = weak_from_this().lock();
  download->BeginDownloadMulit(
      list, [this, keep](int32_t a, int32_t b, uint64_t c, uint64_t d) { OnDownloadMulitUpdate(a, b, c, d); },
      [this, keep]() { OnDownloadMulitComplete(); });
}

// 6. First install without a packaged list.
void ResourceManager::DownloadInitResources() {
  CheckVersionBeginDownload();
  m_DownloadingParams = PooledParams();
  m_NeedDownloadList.clear();
  for (const auto& [name, e] : m_CDNVersionDic)
    if (e.IsFirstData) m_NeedDownloadList.push_back(name);
  if (m_NeedDownloadList.empty()) {
    BeginCheckVersionChange();
    return;
  }
  MainEntry::Log(LogCategory::Resource,
                 std::string("下载初始资源,文件数量==>>") + std::to_string(m_NeedDownloadList.size()));
  BeginMulit(m_NeedDownloadList);
}

// 7. The update plan.
void ResourceManager::BeginCheckVersionChange() {
  m_DownloadingParams = PooledParams();
  std::vector<std::string> deleteList, changeList, downloadList;
  if (m_LocalAssetsVersionDic) {
    for (const auto& [name, local] : *m_LocalAssetsVersionDic) {
      const ResPackInfoEntity* remote = m_CDNVersionDic.Find(name);
      if (remote == nullptr)
        deleteList.push_back(name);
      else if (!Md5Equals(remote->MD5, local.MD5))
        changeList.push_back(name);
    }
  }
  for (const auto& name : changeList) {
    const ResPackInfoEntity* remote = m_CDNVersionDic.Find(name);
    const ResPackInfoEntity* shipped = m_ShippedFilesVersionDic.Find(name);
    if (shipped != nullptr && Md5Equals(shipped->MD5, remote->MD5))
      deleteList.push_back(name);
    else
      downloadList.push_back(name);
  }
  MainEntry::Log(LogCategory::Resource, "删除旧资源=>{0}", JsonHelper::ToJson(deleteList));
  // A deleted file leaves the writable list too, so that it never counts as
  // current, and its unfinished work file and that file's preference go
  // with it; a refused name is logged and left alone.
  bool listChanged = false;
  for (const auto& name : deleteList) {
    auto path = LocalAssetsManager::ResPackPath(name);
    if (!path) continue;
    std::error_code ec;
    if (std::filesystem::exists(*path, ec)) std::filesystem::remove(*path, ec);
    std::filesystem::remove(*path + ".temp", ec);
    if (auto* world = Engine::World::Running(); world && world->GetPreferences().HasKey(name))
      world->GetPreferences().DeleteKey(name);
    if (m_LocalAssetsVersionDic && m_LocalAssetsVersionDic->Remove(name)) listChanged = true;
  }
  if (listChanged) WriteVersionFile();
  for (const auto& [name, remote] : m_CDNVersionDic) {
    if (!remote.IsFirstData) continue;
    if (m_LocalAssetsVersionDic && m_LocalAssetsVersionDic->ContainsKey(name)) continue;
    const ResPackInfoEntity* shipped = m_ShippedFilesVersionDic.Find(name);
    if (shipped != nullptr && Md5Equals(shipped->MD5, remote.MD5)) continue;
    downloadList.push_back(name);
  }
  CheckVersionBeginDownload();
  MainEntry::Log(LogCategory::Resource, std::string("下载更新资源,文件数量==>") + std::to_string(downloadList.size()) +
                                            "==>" + JsonHelper::ToJson(downloadList));
  BeginMulit(downloadList);
}

void ResourceManager::InitVersionFileFormShippedFilesToLocal() {
  MainEntry::Log(LogCategory::Resource, "将只读区版本文件初始化到可写区=>InitVersionFileFormShippedFilesToLocal()");
  ResPackMap map;
  for (const auto& [name, e] : m_ShippedFilesVersionDic) map.Set(name, e);
  m_LocalAssetsVersionDic = std::move(map);
  WriteVersionFile();
  m_LocalAssetsVersion = m_ShippedFilesVersion;
  LocalAssetsManager::SetResourceVersion(m_LocalAssetsVersion);
}

}  // namespace Main
