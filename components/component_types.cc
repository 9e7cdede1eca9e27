#include "components/component_types.h"

#include "components/command.h"
#include "components/network_behaviour.h"
#include "components/network_object.h"
#include "components/network_scene_manager.h"
#include "components/network_time.h"
#include "components/wrappers/wrapper_binds.h"
#include "net/net_types.h"
#include "platform/engine/engine_types.h"
#include "platform/reflection/registry.h"

namespace Net::Component {

namespace {

void RegisterIdentityTypes(ModuleBuilder& m) {
  m.Type<Command>("Net.Component.Command")
      .Base<Share::NetCmd>()
      .Constant("Input", Command::Input)
      .Constant("Movement", Command::Movement)
      .Constant("CreatePlayer", Command::CreatePlayer)
      .Constant("Attack", Command::Attack)
      .Constant("SyncHealth", Command::SyncHealth)
      .Constant("Damage", Command::Damage)
      .Constant("EnemySync", Command::EnemySync)
      .Constant("SwitchState", Command::SwitchState)
      .Constant("EnemySwitchState", Command::EnemySwitchState)
      .Constant("Transform", Command::Transform)
      .Constant("Destroy", Command::Destroy)
      .Constant("OnPlayerExit", Command::OnPlayerExit)
      .Constant("BuildComponent", Command::BuildComponent);
  m.Type<NetworkObject>("Net.Component.NetworkObject")
      .Base<Engine::Script>()
      .DefaultCtor()
      .Field("m_identity", &NetworkObject::m_identity)
      .Field("identity", &NetworkObject::identity)
      .Field("registerObjectIndex", &NetworkObject::registerObjectIndex)
      .Field("isLocal", &NetworkObject::isLocal)
      .Field("isInit", &NetworkObject::isInit);
  m.Type<NetworkBehaviour>("Net.Component.NetworkBehaviour")
      .Base<Engine::Script>()
      .Abstract()
      .Field("netComponentID", &NetworkBehaviour::netComponentID)
      .Field("isInit", &NetworkBehaviour::isInit)
      .Field("isEnabled", &NetworkBehaviour::isEnabled);
  m.Struct<WaitDestroy>("Net.Component.WaitDestroy")
      .DefaultCtor()
      .Field("identity", &WaitDestroy::identity)
      .Field("isPush", &WaitDestroy::isPush)
      .Field("time", &WaitDestroy::time);
  m.Type<NetworkSceneManager>("Net.Component.NetworkSceneManager")
      .Base<Engine::Script>()
      .DefaultCtor()
      .Field("onExitDelectAll", &NetworkSceneManager::onExitDelectAll);
  m.Type<NetworkTime>("Net.Component.NetworkTime")
      .Base<Engine::Script>()
      .DefaultCtor()
      .Field("time", &NetworkTime::time)
      .Field("CanSentTime", &NetworkTime::CanSentTime);
}

void Build(ModuleBuilder& m) {
  RegisterIdentityTypes(m);
  // The animation wrappers and the components' bind table.
  BuildComponent::RegisterWrapperTypes(m);
}

}  // namespace

const Net::Module& ComponentTypesModule() {
  NetTypesModule();
  static const Module& module = Registry::LoadModule("Brennick.Components", &Build);
  return module;
}

Net::Object BoxComponent(NetworkBehaviour& component) {
  ComponentTypesModule();
  return Net::Object::Box(Engine::RefOf(component).Shared());
}

}  // namespace Net::Component
