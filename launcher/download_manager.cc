/*
 * Starts bundle downloads on routines taken from the object pool and lists each one while it runs,
 * so the per-frame poll reaches it. On completion a routine leaves its list and returns to the
 * pool before the caller's callback runs, so that callback can start another download at once.
 * Dispose empties both lists without calling any completion.
 */
#include "launcher/download_manager.h"

#include <utility>

#include "launcher/class_object_pool.h"
#include "launcher/main_entry.h"

namespace Main {

void DownloadManager::Init() {
  auto settings = MainEntry::ParamsSettings();
  // Without settings the three values stay as they are, 0 unless a setter has changed them.
  if (!settings) return;
  auto grade = MainEntry::CurrDeviceGrade();
  m_Retry = settings->GetGradeParamData("Download_Retry", grade);
  m_RoutineCount = settings->GetGradeParamData("Download_RoutineCount", grade);
  m_FlushSize = settings->GetGradeParamData("Download_FlushSize", grade);
}

void DownloadManager::OnUpdate() {
  // Polls a copy, because a routine that completes removes itself from the list and its callback
  // may add another.
  auto singles = std::vector<std::shared_ptr<DownloadRoutine>>(m_DownloadSingleRoutineList.begin(),
                                                               m_DownloadSingleRoutineList.end());
  for (const auto& routine : singles) routine->OnUpdate();
  // Copied after the singles were polled, so a multi-download begun by a single's callback is
  // already polled in this frame.
  auto mulits = std::vector<std::shared_ptr<DownloadMulitRoutine>>(m_DownloadMulitRoutineList.begin(),
                                                                   m_DownloadMulitRoutineList.end());
  for (const auto& routine : mulits) routine->OnUpdate();
}

void DownloadManager::Dispose() {
  for (const auto& routine : m_DownloadSingleRoutineList) routine->Reset();
  m_DownloadSingleRoutineList.clear();
  for (const auto& routine : m_DownloadMulitRoutineList) routine->Dispose();
  m_DownloadMulitRoutineList.clear();
}

void DownloadManager::BeginDownloadSingle(std::string_view fileUrl, OnUpdateCallback onUpdate,
                                          OnCompleteCallback onComplete) {
  // Resolved before a routine is taken, so a refused path leaves nothing to undo.
  auto info = download_detail::Resolve(fileUrl);
  if (!info) return;
  auto routine = MainEntry::ClassObjectPool()->Dequeue<DownloadRoutine>();
  m_DownloadSingleRoutineList.push_back(routine);
  // The completion captures this manager, which must therefore outlive the running download.
  routine->BeginDownload(
      fileUrl, *info, std::move(onUpdate),
      [this, onComplete = std::move(onComplete)](const std::string& path, std::shared_ptr<DownloadRoutine> r) {
        m_DownloadSingleRoutineList.remove(r);
        MainEntry::ClassObjectPool()->Enqueue(std::move(r));
        // Copies: the pooled routine may be handed out by the callee.
        auto callback = onComplete;
        auto p = path;
        if (callback) callback(p);
      });
}

void DownloadManager::BeginDownloadMulit(const std::vector<std::string>& lst,
                                         OnMulitUpdateCallback onDownloadMulitUpdate,
                                         OnMulitCompleteCallback onDownloadMulitComplete) {
  auto routine = MainEntry::ClassObjectPool()->Dequeue<DownloadMulitRoutine>();
  // Listed before it starts, because an empty list completes inside BeginDownloadMulit; listing it
  // afterwards would leave a finished routine behind.
  m_DownloadMulitRoutineList.push_back(routine);
  routine->BeginDownloadMulit(
      lst, std::move(onDownloadMulitUpdate),
      [this, onComplete = std::move(onDownloadMulitComplete)](std::shared_ptr<DownloadMulitRoutine> r) {
        m_DownloadMulitRoutineList.remove(r);
        MainEntry::ClassObjectPool()->Enqueue(std::move(r));
        auto callback = onComplete;
        if (callback) callback();
      });
}

}  // namespace Main
