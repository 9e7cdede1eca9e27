// The sample game-logic module ("Assembly-Tolvar.dll" of the sample
// hot-update bundle). Its entry component, named by "gameentry.tmpl", logs
// that it took over and then fires the preload events of the launcher's
// data manager over a few frames, so the check-version form finishes.

#include <memory>
#include <string>

#include "launcher/testdata/sample_entry_steps.h"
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
  void OnStart() override { steps_.Start(); }
  void OnUpdate() override { steps_.Update(); }

 private:
  Sample::EntrySteps steps_;
};

}  // namespace
BRENNICK_MODULE_ENTRY(moduleName) {
  Engine::EngineTypesModule();
  Net::Registry::LoadModule(moduleName, [](Net::ModuleBuilder& m) {
    m.Type<SampleGameEntry>("Sample.GameEntry").Base<Engine::Script>().DefaultCtor();
  });
  Engine::Log("Sample game module entered as " + std::string(moduleName));
}
