// The sample game-logic module ("Assembly-Tolvar.dll" of the sample
// hot-update bundle). Its entry component, named by "gameentry.tmpl", logs
// that it took over and then fires the preload events of the launcher's
// data manager over a few frames, so the check-version form finishes.

#include <memory>
#include <string>

#include "launcher/main_entry.h"
#include "launcher/sys_data_mgr.h"
#include "platform/engine/console.h"
#include "platform/engine/engine_types.h"
#include "platform/engine/scene_object.h"
#include "platform/hotupdate/module_abi.h"
#include "platform/reflection/registry.h"

namespace {

class SampleGameEntry : public Engine::Script {
 public:
  SampleGameEntry() = default;
  SampleGameEntry(const SampleGameEntry&) = default;
  std::string TypeName() const override { return "Sample.GameEntry"; }
  std::shared_ptr<Engine::Component> Clone() const override { return std::make_shared<SampleGameEntry>(*this); }

 protected:
  void OnStart() override {
    Engine::Log("Sample.GameEntry: the game logic took over start-up");
    if (auto data = Main::MainEntry::Data()) data->Dispatch(Main::SysDataMgr::EventName::PreloadBegin);
  }
  void OnUpdate() override {
    auto data = Main::MainEntry::Data();
    if (!data || step_ > kSteps) return;
    ++step_;
    // One frame per step, and one more showing 100% before the end.
    if (step_ <= kSteps) {
      const float p = static_cast<float>(step_) / static_cast<float>(kSteps);
      data->Dispatch(Main::SysDataMgr::EventName::PreloadUpdate, Net::Object::Box(p));
    } else {
      data->Dispatch(Main::SysDataMgr::EventName::PreloadComplete);
    }
  }

 private:
  static constexpr int kSteps = 4;
  int step_ = 0;
};

}  // namespace

BRENNICK_MODULE_ENTRY(moduleName) {
  Engine::EngineTypesModule();
  Net::Registry::LoadModule(moduleName, [](Net::ModuleBuilder& m) {
    m.Type<SampleGameEntry>("Sample.GameEntry").Base<Engine::Script>().DefaultCtor();
  });
  Engine::Log("Sample game module entered as " + std::string(moduleName));
}
