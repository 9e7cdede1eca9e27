#pragma once
// Bundle downloads. MainEntry calls Init at start, OnUpdate every frame and
// Dispose at quit.

#include <cstdint>

namespace Main {

class DownloadManager {
 public:
  virtual ~DownloadManager() = default;

  // Reads the download grade parameters.
  virtual void Init();
  virtual void OnUpdate() {}
  virtual void Dispose() {}

  int32_t Retry() const noexcept { return m_Retry; }
  int32_t RoutineCount() const noexcept { return m_RoutineCount; }
  int32_t FlushSize() const noexcept { return m_FlushSize; }

 protected:
  int32_t m_Retry = 0;
  int32_t m_RoutineCount = 0;
  int32_t m_FlushSize = 0;
};

}  // namespace Main
