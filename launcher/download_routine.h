#pragma once
// One bundle download into the writable folder. The bytes go to a work file
// (the final path followed by ".temp") whose bundle MD5 is kept in the
// player preference named by the bundle path, so an interrupted download
// resumes with "Range: bytes={0}-" when the MD5 is unchanged. The body is
// streamed: every poll appends the bytes received since the last one to
// the work file and feeds them to an incremental MD5 (seeded once from the
// bytes already in a resumed work file), so no response is kept whole in
// memory and the check before the rename reads nothing again. The MD5 of a
// poll's bytes runs on a worker of the process-wide pool while the next
// frame goes on; the next poll takes new bytes only once it finished (the
// transfer waits meanwhile), so at most one poll's bytes are held here. A failed try is
// retried at once up to DownloadManager::Retry times. On success the work
// file is checked (length and MD5 against the remote entry), renamed into
// place and recorded in the writable version list, then the completion is
// called. Polled once per frame by its owner; pooled (std::shared_ptr from
// the class object pool). Main thread only.
//
// After calling the completion the routine touches none of its members: the
// completion may start it again or return it to the pool. Destroying a
// routine closes its work file with what was written and aborts its request,
// so the next start resumes.

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "launcher/launcher_settings.h"
#include "launcher/res_pack_info_entity.h"
#include "platform/crypto/digest.h"
#include "platform/engine/web_request.h"
#include "platform/settings/setting.h"
#include "platform/threading/task.h"

namespace Main {

namespace download_detail {
// The remote list's entry of a bundle path, or none.
std::optional<ResPackInfoEntity> GetResPackInfo(std::string_view fileUrl);
// The bundle's path in the writable folder; none when the name would leave it.
std::optional<std::string> FinalPath(std::string_view fileUrl);
// The entry when the path is known and its name is a safe path; otherwise
// logs "无效资源包=>" with the path and gives none.
std::optional<ResPackInfoEntity> Resolve(std::string_view fileUrl);
}  // namespace download_detail

class DownloadRoutine : public std::enable_shared_from_this<DownloadRoutine> {
 public:
  // (bundle path, bytes received by the current request, bytes / Content-Length)
  using OnUpdateCallback = std::function<void(const std::string& fileUrl, uint64_t size, float progress)>;
  // (bundle path, this routine)
  using OnCompleteCallback = std::function<void(const std::string& fileUrl, std::shared_ptr<DownloadRoutine> routine)>;

  DownloadRoutine() = default;
  ~DownloadRoutine();
  DownloadRoutine(const DownloadRoutine&) = delete;
  DownloadRoutine& operator=(const DownloadRoutine&) = delete;

  // Starts downloading `fileUrl` (a path of the remote list) described by
  // `resPackInfo`. Either callback may be empty.
  void BeginDownload(std::string_view fileUrl, const ResPackInfoEntity& resPackInfo, OnUpdateCallback onUpdate,
                     OnCompleteCallback onComplete);
  // Polls the request; called once per frame.
  void OnUpdate();
  // Releases the request and closes the work file; clears the counters.
  void Reset();

  const std::string& CurrFileUrl() const noexcept { return m_CurrFileUrl; }
  int32_t CurrRetry() const noexcept { return m_CurrRetry; }
  // A request is running.
  bool IsDownloading() const noexcept { return m_StageWebRequest != nullptr; }
  // The last try failed and no retry is left.
  bool IsFailed() const noexcept { return m_Failed; }
  // The work file's path, empty when none.
  const std::string& DownloadLocalFilePath() const noexcept { return m_DownloadLocalFilePath; }

 private:
  void DownloadInner();
  // Fresh start: an empty work file and a plain GET.
  void BeginDownload();
  void Download(const std::string& url);
  void Download(const std::string& url, uint64_t beginPos);
  // Appends the new bytes to the work file and the MD5; false when the work
  // file cannot be written.
  bool Sava(std::span<const uint8_t> data, bool isComplete);
  // The MD5 restarts with the bytes already in the work file; false when
  // they cannot be read.
  bool SeedMd5FromWorkFile();
  // Whether the current response's body goes to the work file (200 or 206).
  bool CheckResponse();
  void Progress();
  // Renames the checked work file into place, records it, completes.
  void Finish();
  void Send(std::shared_ptr<Engine::WebRequest> request);
  // Counts a failed try: retries at once or gives up.
  void Fail(const std::string& error);
  void DeleteWorkFile();
  void CloseFile();
  std::string DownloadUrl() const;

  std::shared_ptr<Engine::WebRequest> m_StageWebRequest;
  std::FILE* m_FileStream = nullptr;
  int64_t m_CurrWaitFlushSize = 0;
  uint64_t m_PrevWriteSize = 0;  // bytes of the current response written
  uint64_t m_TotalSize = 0;
  uint64_t m_CurrDownloaderSize = 0;
  uint64_t m_BeginPos = 0;
  std::string m_CurrFileUrl;
  ResPackInfoEntity m_CurrResPackInfo;
  int32_t m_CurrRetry = 0;
  std::string m_DownloadLocalFilePath;
  OnUpdateCallback m_OnUpdate;
  OnCompleteCallback m_OnComplete;
  // Our own state: the final path, whether the current response may be
  // written (checked once per response) and when a byte last arrived.
  std::string m_FinalFilePath;
  bool m_RangeSent = false;
  bool m_ResponseChecked = false;
  bool m_ResponseWritable = false;
  double m_LastProgressTime = 0;
  bool m_CompleteWithoutRequest = false;
  bool m_Failed = false;
  // The MD5 of the work file's bytes so far, the bytes of one poll, and the
  // hash of those bytes while it runs (neither is touched meanwhile).
  Net::Md5Hasher m_Md5;
  std::vector<uint8_t> m_Received;
  std::optional<Net::Task<void>> m_Hashing;
  bool HashBusy() const { return m_Hashing && !m_Hashing->IsDone(); }
  void WaitHash();
};

}  // namespace Main
