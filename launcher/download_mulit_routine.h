#pragma once
// One multi-download: spreads a list of bundle paths over at most
// DownloadManager::DownloadRoutineCount file routines, each taking the next
// path when it finishes, and reports aggregate progress (files done, files
// needed, bytes, total bytes; bytes never above the total). Pooled; polled
// once per frame by the download manager. Main thread only.

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "launcher/download_routine.h"

namespace Main {

class DownloadMulitRoutine : public std::enable_shared_from_this<DownloadMulitRoutine> {
 public:
  // (files done, files needed, bytes, total bytes)
  using OnUpdateCallback =
      std::function<void(int32_t currCount, int32_t needCount, uint64_t currSize, uint64_t totalSize)>;
  using OnCompleteCallback = std::function<void(std::shared_ptr<DownloadMulitRoutine> routine)>;

  DownloadMulitRoutine() = default;
  DownloadMulitRoutine(const DownloadMulitRoutine&) = delete;
  DownloadMulitRoutine& operator=(const DownloadMulitRoutine&) = delete;

  // Paths the remote list lacks are logged and skipped; with none left the
  // completion is called at once.
  void BeginDownloadMulit(const std::vector<std::string>& lst, OnUpdateCallback onDownloadMulitUpdate,
                          OnCompleteCallback onDownloadMulitComplete);
  // Polls the file routines over a copy of their list.
  void OnUpdate();
  // Drops the file routines (closing their work files) and the paths.
  void Dispose();

  size_t RoutineCount() const noexcept { return m_DownloadRoutineList.size(); }
  int32_t DownloadMulitNeedCount() const noexcept { return m_DownloadMulitNeedCount; }
  int32_t DownloadMulitCurrCount() const noexcept { return m_DownloadMulitCurrCount; }
  uint64_t DownloadMulitTotalSize() const noexcept { return m_DownloadMulitTotalSize; }
  uint64_t DownloadMulitCurrSize() const noexcept { return m_DownloadMulitCurrSize; }

 private:
  void OnDownloadMulitUpdate(const std::string& fileUrl, uint64_t size, float progress);
  void OnDownloadMulitComplete(const std::string& fileUrl, std::shared_ptr<DownloadRoutine> routine);
  void StartRoutine(const std::shared_ptr<DownloadRoutine>& routine);

  std::list<std::shared_ptr<DownloadRoutine>> m_DownloadRoutineList;
  std::list<std::string> m_NeedDownloadList;
  OnUpdateCallback m_OnDownloadMulitUpdate;
  OnCompleteCallback m_OnDownloadMulitComplete;
  int32_t m_DownloadMulitNeedCount = 0;
  int32_t m_DownloadMulitCurrCount = 0;
  uint64_t m_DownloadMulitTotalSize = 0;
  uint64_t m_DownloadMulitCurrSize = 0;
  std::unordered_map<std::string, uint64_t> m_DownloadMulitCurrSizeDic;
};

}  // namespace Main
