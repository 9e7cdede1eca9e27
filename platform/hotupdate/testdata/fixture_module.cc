// A code module for the hot-update tests: its entry registers one script
// component, which reports its lifecycle calls and fields on the console.

#include <nlohmann/json.hpp>
#include <string>

#include "platform/engine/component_types.h"
#include "platform/engine/console.h"
#include "platform/hotupdate/module_abi.h"

namespace {

class FixtureSpinner : public Engine::Script {
 public:
  FixtureSpinner() = default;
  FixtureSpinner(const FixtureSpinner&) = default;
  std::string TypeName() const override { return "Fixture.Spinner"; }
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
  Engine::EngineTypes::Register<FixtureSpinner>("Fixture.Spinner");
  Engine::Log("Fixture module entered as " + std::string(moduleName));
}
