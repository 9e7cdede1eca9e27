// A code module for the hot-update tests: its entry registers the module,
// with one script component, in the type registry; the component reports its
// lifecycle calls and fields on the console.

#include <nlohmann/json.hpp>
#include <string>

#include "platform/engine/console.h"
#include "platform/engine/engine_types.h"
#include "platform/engine/scene_object.h"
#include "platform/hotupdate/module_abi.h"
#include "platform/reflection/registry.h"

namespace {

class FixtureSpinner : public Engine::Script {
 public:
  FixtureSpinner() = default;
  FixtureSpinner(const FixtureSpinner&) = default;
  std::string TypeName() const override { return "Fixture.Spinner"; }
  std::shared_ptr<Engine::Component> Clone() const override { return std::make_shared<FixtureSpinner>(*this); }
  void ApplyFields(const nlohmann::json& fields) override {
    if (auto it = fields.find("speed"); it != fields.end() && it->is_number()) speed_ = it->get<double>();
  }

 protected:
  void OnCreate() override { Engine::Log("Fixture.Spinner created speed=" + std::to_string(static_cast<int>(speed_))); }
  void OnStart() override { Engine::Log("Fixture.Spinner started"); }
  void OnUpdate() override { Engine::Log("Fixture.Spinner updated"); }
  void OnDestroy() override { Engine::Log("Fixture.Spinner destroyed"); }

 private:
  double speed_ = 0;
};

}  // namespace

BRENNICK_MODULE_ENTRY(moduleName) {
  Engine::EngineTypesModule();
  Net::Registry::LoadModule(moduleName, [](Net::ModuleBuilder& m) {
    m.Type<FixtureSpinner>("Fixture.Spinner").Base<Engine::Script>().DefaultCtor();
  });
  Engine::Log("Fixture module entered as " + std::string(moduleName));
}
