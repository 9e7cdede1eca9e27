// The sample firstpass companion ("Assembly-Tolvar-firstpass.dll" of the
// sample hot-update bundle): registers one plain script type.

#include <memory>
#include <string>

#include "platform/engine/console.h"
#include "platform/engine/engine_types.h"
#include "platform/engine/scene_object.h"
#include "platform/hotupdate/module_abi.h"
#include "platform/reflection/registry.h"

namespace {

class SampleFirstpassMarker : public Engine::Script {
 public:
  SampleFirstpassMarker() = default;
  SampleFirstpassMarker(const SampleFirstpassMarker&) = default;
  std::string TypeName() const override { return "Sample.FirstpassMarker"; }
  std::shared_ptr<Engine::Component> Clone() const override { return std::make_shared<SampleFirstpassMarker>(*this); }
};

}  // namespace

BRENNICK_MODULE_ENTRY(moduleName) {
  Engine::EngineTypesModule();
  Net::Registry::LoadModule(moduleName, [](Net::ModuleBuilder& m) {
    m.Type<SampleFirstpassMarker>("Sample.FirstpassMarker").Base<Engine::Script>().DefaultCtor();
  });
  Engine::Log("Sample firstpass module entered as " + std::string(moduleName));
}
