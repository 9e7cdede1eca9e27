// The demo's game module ("Assembly-Tolvar.dll" of the demo's resource
// set). Its entry keeps the sample entry's name, so "gameentry.tmpl" is the
// same, and its start-up steps (the took-over line and the preload events);
// then it runs the session of the role its launch options give it.

#include <memory>
#include <string>

#include "examples/demo_server.h"
#include "examples/demo_session.h"
#include "examples/launch_options.h"
#include "launcher/testdata/sample_entry_steps.h"
#include "platform/engine/engine_types.h"
#include "platform/engine/scene_object.h"
#include "platform/hotupdate/module_abi.h"
#include "platform/reflection/registry.h"
#include "serialize/net_convert_fast2.h"

namespace {

class DemoGameEntry : public Engine::Script {
 public:
  DemoGameEntry() = default;
  DemoGameEntry(const DemoGameEntry&) : Engine::Script() {}
  std::string TypeName() const override { return "Sample.GameEntry"; }
  std::shared_ptr<Engine::Component> Clone() const override { return std::make_shared<DemoGameEntry>(*this); }

 protected:
  void OnStart() override {
    steps_.Start();
    auto& o = Demo::HostLaunchOptions();
    if (o.SessionStarted) o.SessionStarted();
  }
  void OnUpdate() override {
    Engine::World* world = GetWorld();
    if (world == nullptr) return;
    if (!session_) {
      if (!steps_.Update()) return;
      auto& o = Demo::HostLaunchOptions();
      switch (o.role) {
        case Demo::Role::Orchestrator: session_ = Demo::MakeOrchestrator(o); break;
        case Demo::Role::Server: session_ = Demo::MakeServerRole(o); break;
        case Demo::Role::Client: session_ = Demo::MakeClientRole(o); break;
      }
    }
    session_->Update(*world);
  }
  // The session's children and threads end with the world.
  void OnDestroy() override { session_.reset(); }
  void OnQuit() override { session_.reset(); }

 private:
  Sample::EntrySteps steps_;
  std::unique_ptr<Demo::Session> session_;
};

}  // namespace

BRENNICK_MODULE_ENTRY(moduleName) {
  Engine::EngineTypesModule();
  Net::Registry::LoadModule(moduleName, [](Net::ModuleBuilder& m) {
    m.Type<DemoGameEntry>("Sample.GameEntry").Base<Engine::Script>().DefaultCtor();
    Demo::RegisterDemoTypes(m);
  });
  // The module's table applies after the framework's.
  Net::Serialize::NetConvertFast2::Init();
  Engine::Log("Demo game module entered as " + std::string(moduleName));
}
