#pragma once
// Bundle downloads: single downloads and multi-downloads, polled once per
// frame. MainEntry calls Init at start, OnUpdate every frame and Dispose at
// quit. Main thread only.

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "launcher/download_mulit_routine.h"
#include "launcher/download_routine.h"

namespace Main {

class DownloadManager {
 public:
  // (bundle path, bytes, fraction)
  using OnUpdateCallback = DownloadRoutine::OnUpdateCallback;
  // (bundle path)
  using OnCompleteCallback = std::function<void(const std::string& fileUrl)>;
  // (files done, files needed, bytes, total bytes)
  using OnMulitUpdateCallback = DownloadMulitRoutine::OnUpdateCallback;
  using OnMulitCompleteCallback = std::function<void()>;

  DownloadManager() = default;
  virtual ~DownloadManager() = default;

  // Reads the download grade parameters.
  virtual void Init();
  // Polls every single download, then every multi-download.
  virtual void OnUpdate();
  // Drops every routine: work files are closed with what they hold and the
  // requests end, so the next start resumes.
  virtual void Dispose();

  // Downloads one bundle of the remote list. A path the list lacks is
  // logged and nothing follows. Either callback may be empty.
  void BeginDownloadSingle(std::string_view fileUrl, OnUpdateCallback onUpdate = nullptr,
                           OnCompleteCallback onComplete = nullptr);
  // Downloads a list of bundles; the completion is called once all are
  // done (at once when none is known to the remote list).
  void BeginDownloadMulit(const std::vector<std::string>& lst, OnMulitUpdateCallback onDownloadMulitUpdate,
                          OnMulitCompleteCallback onDownloadMulitComplete);

  // Bytes written to a work file between two flushes.
  int32_t FlushSize() const noexcept { return m_FlushSize; }
  void FlushSize(int32_t v) noexcept { m_FlushSize = v; }
  // File routines per multi-download (at least 1 to make progress).
  int32_t DownloadRoutineCount() const noexcept { return m_RoutineCount; }
  void DownloadRoutineCount(int32_t v) noexcept { m_RoutineCount = v; }
  int32_t RoutineCount() const noexcept { return m_RoutineCount; }
  // Retries of a failed file download.
  int32_t Retry() const noexcept { return m_Retry; }
  void Retry(int32_t v) noexcept { m_Retry = v; }

  size_t SingleRoutineCount() const noexcept { return m_DownloadSingleRoutineList.size(); }
  size_t MulitRoutineCount() const noexcept { return m_DownloadMulitRoutineList.size(); }

 protected:
  int32_t m_Retry = 0;
  int32_t m_RoutineCount = 0;
  int32_t m_FlushSize = 0;

 private:
  std::list<std::shared_ptr<DownloadRoutine>> m_DownloadSingleRoutineList;
  std::list<std::shared_ptr<DownloadMulitRoutine>> m_DownloadMulitRoutineList;
};

}  // namespace Main
