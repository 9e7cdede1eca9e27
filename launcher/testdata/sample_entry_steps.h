#pragma once
// The start-up steps of the sample game entry ("Sample.GameEntry"), shared
// by the launcher's sample game module and the demo's game module: it logs
// that it took over, then fires the preload events of the launcher's data
// manager over a few frames, so the check-version form finishes. Header
// only: the modules link no library.

#include "launcher/main_entry.h"
#include "launcher/sys_data_mgr.h"
#include "platform/engine/console.h"
#include "platform/reflection/registry.h"

namespace Sample {

inline constexpr const char* kTookOver = "Sample.GameEntry: the game logic took over start-up";

class EntrySteps {
 public:
  // From the entry's OnStart.
  void Start() {
    Engine::Log(kTookOver);
    if (auto data = Main::MainEntry::Data()) data->Dispatch(Main::SysDataMgr::EventName::PreloadBegin);
  }
  // From the entry's OnUpdate, once a frame; true once the preload is
  // complete (the frame after it too).
  bool Update() {
    auto data = Main::MainEntry::Data();
    if (!data || step_ > kSteps) return step_ > kSteps;
    ++step_;
    // One frame per step, and one more showing 100% before the end.
    if (step_ <= kSteps) {
      const float p = static_cast<float>(step_) / static_cast<float>(kSteps);
      data->Dispatch(Main::SysDataMgr::EventName::PreloadUpdate, Net::Object::Box(p));
      return false;
    }
    data->Dispatch(Main::SysDataMgr::EventName::PreloadComplete);
    return true;
  }

 private:
  static constexpr int kSteps = 4;
  int step_ = 0;
};

}  // namespace Sample
