#include "launcher/download_manager.h"

#include "launcher/main_entry.h"

namespace Main {

void DownloadManager::Init() {
  auto settings = MainEntry::ParamsSettings();
  if (!settings) return;
  auto grade = MainEntry::CurrDeviceGrade();
  m_Retry = settings->GetGradeParamData("Download_Retry", grade);
  m_RoutineCount = settings->GetGradeParamData("Download_RoutineCount", grade);
  m_FlushSize = settings->GetGradeParamData("Download_FlushSize", grade);
}

}  // namespace Main
