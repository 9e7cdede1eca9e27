#pragma once
// The version check of start-up. HotfixManager sets CheckVersionComplete and
// calls InitShippedFilesBundleInfo; the chain then reads the packaged list,
// fetches the remote list, reads or creates the writable list, deletes stale
// bundles and downloads changed and first-install ones, raising the three
// download events for the check-version form. Also the reader of the binary
// version lists and the single-bundle currency check. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "launcher/base_params.h"
#include "launcher/res_pack_info_entity.h"
#include "platform/core/array.h"
#include "platform/core/event.h"

namespace Main {

class ShippedFilesManager;
class LocalAssetsManager;

class ResourceManager : public std::enable_shared_from_this<ResourceManager> {
 public:
  // The version list's name, in the packaged, remote and writable areas.
  static constexpr std::string_view kVersionFileName = "VersionFile.bytes";

  ResourceManager();
  virtual ~ResourceManager();

  virtual void Init();
  // Starts the check with the read of the packaged version list.
  virtual void InitShippedFilesBundleInfo();

  const std::shared_ptr<Main::ShippedFilesManager>& ShippedFilesManager() const noexcept {
    return m_ShippedFilesManager;
  }
  const std::shared_ptr<Main::LocalAssetsManager>& LocalAssetsManager() const noexcept { return m_LocalAssetsManager; }

  const std::string& LocalFilePath() const noexcept { return m_LocalFilePath; }
  void LocalFilePath(std::string v) { m_LocalFilePath = std::move(v); }
  const std::string& CDNVersion() const noexcept { return m_CDNVersion; }

  // Inflates a binary version list and reads its records: a count (int32),
  // the version (trimmed), then name, MD5, size, two flag bytes per entry; a
  // name given twice keeps its first place and its last record. A count of
  // 0 or less gives an empty map and leaves `version` unchanged. Bad zlib,
  // output past Launcher.VersionListInflateCap, or records that end before
  // the count: FormatError, and `version` is unchanged.
  static ResPackMap GetResPackVersionList(std::span<const uint8_t> bytes, std::string& version);

  // The remote list's entry of that path, or none.
  std::optional<ResPackInfoEntity> GetResPackInfo(std::string_view path) const;
  // True when the remote entry's MD5 equals (ignoring ASCII case) the
  // writable entry's, or without one the packaged entry's.
  bool CheckVersionChangeSingle(std::string_view path) const;
  // Records a finished download in the writable list. The file is
  // rewritten at once when the last write is at least
  // Launcher.ListSaveSeconds of engine time old and the entries recorded
  // since then are at least as many as it held; otherwise the list
  // stays dirty until SaveVersionIfDue or FlushVersionFile writes it.
  void SaveVersion(const ResPackInfoEntity& entity);
  // Called every frame: writes a dirty list once its period has passed.
  void SaveVersionIfDue();
  // Writes a dirty list now (at quit, and before the version is recorded).
  void FlushVersionFile();
  bool VersionFileDirty() const noexcept { return m_VersionFileDirty; }
  // Writes of the writable list file so far (for tests and benchmarks).
  uint64_t VersionFileWrites() const noexcept { return m_VersionFileWrites; }
  uint64_t VersionFileBytesWritten() const noexcept { return m_VersionFileBytes; }
  // The writable version := the remote version, also in "ResourceVersion";
  // a dirty list is written first, so the version never outruns its entries.
  void SetResourceVersion();

  // Events of the download phase, for the check-version form.
  Net::Event<void()> CheckVersionBeginDownload;
  Net::Event<void(std::shared_ptr<BaseParams>)> CheckVersionDownloadUpdate;
  Net::Event<void()> CheckVersionDownloadComplete;
  // The check is over; set by the hot-update loader.
  std::function<void()> CheckVersionComplete;

  // Read-only views for tests and the game logic.
  const std::string& LocalAssetsVersion() const noexcept { return m_LocalAssetsVersion; }
  const std::optional<ResPackMap>& LocalAssetsVersionDic() const noexcept { return m_LocalAssetsVersionDic; }
  const ResPackMap& CDNVersionDic() const noexcept { return m_CDNVersionDic; }
  const ResPackMap& ShippedFilesVersionDic() const noexcept { return m_ShippedFilesVersionDic; }
  const std::string& ShippedFilesVersion() const noexcept { return m_ShippedFilesVersion; }
  bool IsExistsShippedFilesBundleInfo() const noexcept { return m_IsExistsShippedFilesBundleInfo; }
  const std::vector<std::string>& NeedDownloadList() const noexcept { return m_NeedDownloadList; }

 protected:
  // The chain, in order.
  void OnReadShippedFiles(Net::Array<uint8_t> bytes);
  void InitCDNResPackInfo();
  void OnInitCDNResPackInfo(bool hasError, std::span<const uint8_t> data);
  void CheckVersionFileExistsInLocal();
  void CheckVersionChange();
  void DownloadInitResources();
  void BeginCheckVersionChange();
  void OnDownloadMulitUpdate(int32_t currCount, int32_t needCount, uint64_t currSize, uint64_t totalSize);
  void OnDownloadMulitComplete();
  void InitVersionFileFormShippedFilesToLocal();
  void BeginMulit(const std::vector<std::string>& list);
  void WriteVersionFile();
  void Complete();

  std::shared_ptr<Main::ShippedFilesManager> m_ShippedFilesManager;
  std::shared_ptr<Main::LocalAssetsManager> m_LocalAssetsManager;
  std::vector<std::string> m_NeedDownloadList;
  std::shared_ptr<BaseParams> m_DownloadingParams;
  std::string m_LocalFilePath;
  std::string m_ShippedFilesVersion;
  ResPackMap m_ShippedFilesVersionDic;
  bool m_IsExistsShippedFilesBundleInfo = false;
  std::string m_CDNVersion;
  ResPackMap m_CDNVersionDic;
  std::string m_LocalAssetsVersion;
  std::optional<ResPackMap> m_LocalAssetsVersionDic;
  bool m_VersionFileDirty = false;
  bool m_VersionFileWritten = false;
  double m_LastVersionFileWrite = 0;
  uint64_t m_VersionFileWrites = 0;
  uint64_t m_VersionFileBytes = 0;
  size_t m_DirtyEntries = 0;
  size_t m_EntriesAtLastWrite = 0;
};

// MD5 texts compare ignoring ASCII case.
bool Md5Equals(std::string_view a, std::string_view b) noexcept;

}  // namespace Main
