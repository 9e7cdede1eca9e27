#include "launcher/download_mulit_routine.h"

#include <algorithm>
#include <utility>

#include "launcher/class_object_pool.h"
#include "launcher/download_manager.h"
#include "launcher/main_entry.h"

namespace Main {

void DownloadMulitRoutine::BeginDownloadMulit(const std::vector<std::string>& lst,
                                              OnUpdateCallback onDownloadMulitUpdate,
                                              OnCompleteCallback onDownloadMulitComplete) {
  m_OnDownloadMulitUpdate = std::move(onDownloadMulitUpdate);
  m_OnDownloadMulitComplete = std::move(onDownloadMulitComplete);
  m_NeedDownloadList.clear();
  m_DownloadMulitCurrSizeDic.clear();
  m_DownloadMulitNeedCount = 0;
  m_DownloadMulitCurrCount = 0;
  m_DownloadMulitTotalSize = 0;
  m_DownloadMulitCurrSize = 0;
  for (const auto& path : lst) {
    auto info = download_detail::Resolve(path);
    if (!info) continue;
    m_DownloadMulitTotalSize += info->Size;
    ++m_DownloadMulitNeedCount;
    m_NeedDownloadList.push_back(path);
    m_DownloadMulitCurrSizeDic[path] = 0;
  }
  if (m_DownloadMulitNeedCount == 0) {
    auto onComplete = m_OnDownloadMulitComplete;
    if (onComplete) onComplete(shared_from_this());
    return;
  }
  auto download = MainEntry::Download();
  const int32_t routineCount = download ? download->DownloadRoutineCount() : 0;
  const int32_t count = std::min(routineCount, m_DownloadMulitNeedCount);
  for (int32_t i = 0; i < count; ++i) {
    auto routine = MainEntry::ClassObjectPool()->Dequeue<DownloadRoutine>();
    m_DownloadRoutineList.push_back(routine);
    StartRoutine(routine);
  }
}

void DownloadMulitRoutine::StartRoutine(const std::shared_ptr<DownloadRoutine>& routine) {
  std::string path = std::move(m_NeedDownloadList.front());
  m_NeedDownloadList.pop_front();
  // Resolve succeeded when the path was listed.
  auto info = download_detail::GetResPackInfo(path).value_or(ResPackInfoEntity{});
  std::weak_ptr<DownloadMulitRoutine> weak = weak_from_this();
  routine->BeginDownload(
      path, info,
      [weak](const std::string& fileUrl, uint64_t size, float progress) {
        if (auto self = weak.lock()) self->OnDownloadMulitUpdate(fileUrl, size, progress);
      },
      [weak](const std::string& fileUrl, std::shared_ptr<DownloadRoutine> r) {
        if (auto self = weak.lock()) self->OnDownloadMulitComplete(fileUrl, std::move(r));
      });
}

void DownloadMulitRoutine::OnUpdate() {
  auto routines =
      std::vector<std::shared_ptr<DownloadRoutine>>(m_DownloadRoutineList.begin(), m_DownloadRoutineList.end());
  for (const auto& routine : routines) routine->OnUpdate();
}

void DownloadMulitRoutine::Dispose() {
  for (const auto& routine : m_DownloadRoutineList) routine->Reset();
  m_DownloadMulitCurrSizeDic.clear();
  m_DownloadRoutineList.clear();
  m_NeedDownloadList.clear();
}

void DownloadMulitRoutine::OnDownloadMulitUpdate(const std::string& fileUrl, uint64_t size, float /*progress*/) {
  m_DownloadMulitCurrSizeDic[fileUrl] = size;
  uint64_t sum = 0;
  for (const auto& [path, bytes] : m_DownloadMulitCurrSizeDic) sum += bytes;
  m_DownloadMulitCurrSize = std::min(m_DownloadMulitTotalSize, sum);
  if (m_OnDownloadMulitUpdate)
    m_OnDownloadMulitUpdate(m_DownloadMulitCurrCount, m_DownloadMulitNeedCount, m_DownloadMulitCurrSize,
                            m_DownloadMulitTotalSize);
}

void DownloadMulitRoutine::OnDownloadMulitComplete(const std::string& /*fileUrl*/,
                                                   std::shared_ptr<DownloadRoutine> routine) {
  if (m_NeedDownloadList.empty()) {
    m_DownloadRoutineList.remove(routine);
    MainEntry::ClassObjectPool()->Enqueue(std::move(routine));
  } else {
    StartRoutine(routine);
  }
  ++m_DownloadMulitCurrCount;
  if (m_OnDownloadMulitUpdate)
    m_OnDownloadMulitUpdate(m_DownloadMulitCurrCount, m_DownloadMulitNeedCount, m_DownloadMulitCurrSize,
                            m_DownloadMulitTotalSize);
  if (m_DownloadMulitCurrCount == m_DownloadMulitNeedCount) {
    m_DownloadMulitCurrSize = m_DownloadMulitTotalSize;
    if (m_OnDownloadMulitUpdate)
      m_OnDownloadMulitUpdate(m_DownloadMulitNeedCount, m_DownloadMulitNeedCount, m_DownloadMulitTotalSize,
                              m_DownloadMulitTotalSize);
    // The completion may pool this routine and hand it out again.
    auto onComplete = m_OnDownloadMulitComplete;
    if (onComplete) onComplete(shared_from_this());
  }
}

}  // namespace Main
