/*
 * Builds the registry entries for the component library, so that scripts, enums and plain records
 * can be found by full name and their fields reached through reflection. ComponentTypesModule()
 * loads the net module, then hands Build to the registry; Build runs one function per group of
 * types and the wrapper table last. Each entry ties a string to a member pointer or enumerator by
 * hand, so an added member stays unknown to the registry until it gets a line here. BoxComponent()
 * makes sure of the same load before it wraps a live component.
 */
#include "components/component_types.h"

#include "components/arpg_camera.h"
#include "components/client_manager.h"
#include "components/command.h"
#include "components/host_types.h"
#include "components/network_behaviour.h"
#include "components/network_object.h"
#include "components/network_resources.h"
#include "components/network_scene_manager.h"
#include "components/network_manager.h"
#include "components/network_time.h"
#include "components/network_transform.h"
#include "components/sample_types.h"
#include "components/serialize_adapter.h"
#include "components/wrappers/wrapper_binds.h"
#include "net/net_types.h"
#include "platform/engine/engine_types.h"
#include "platform/reflection/registry.h"

namespace Net::Component {

namespace {

void RegisterIdentityTypes(ModuleBuilder& m) {
  // The 13 constants repeat command.h by hand, and nothing links the two lists, so a command added
  // to the class also needs a line here. NetCmd's own commands are not repeated; they belong to
  // the type named in Base<>().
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
  // Abstract() takes the place of DefaultCtor(): the type serves as a base for others, such as
  // NetworkTransformBase below, and the registry gets no constructor with which to make one by
  // name.
  m.Type<NetworkBehaviour>("Net.Component.NetworkBehaviour")
      .Base<Engine::Script>()
      .Abstract()
      .Field("netComponentID", &NetworkBehaviour::netComponentID)
      .Field("isInit", &NetworkBehaviour::isInit)
      .Field("isEnabled", &NetworkBehaviour::isEnabled);
  // Struct<>() rather than Type<>(), and no Base<>(): this is a plain value record, not a script
  // that can be attached to a scene object.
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

void RegisterHostTypes(ModuleBuilder& m) {
  // These names match the texts TransportName() returns in host_types.cc, which go into the
  // client's class name, but the two lists are written separately. A new transport needs a Value()
  // line here and a case there; without that case TransportName() returns an empty text and the
  // lookup is for Net.Client.Client.
  m.Enum<TransportProtocol>("Net.Component.TransportProtocol")
      .Value("Tcp", TransportProtocol::Tcp)
      .Value("Rlp", TransportProtocol::Rlp)
      .Value("Udx", TransportProtocol::Udx)
      .Value("Kcp", TransportProtocol::Kcp)
      .Value("Web", TransportProtocol::Web);
  m.Enum<LogMode>("Net.Component.LogMode")
      .Value("None", LogMode::None)
      .Value("Default", LogMode::Default)
      .Value("LogAll", LogMode::LogAll)
      .Value("LogAndWarning", LogMode::LogAndWarning)
      .Value("WarnAndError", LogMode::WarnAndError)
      .Value("OnlyError", LogMode::OnlyError)
      .Value("OnlyWarnAndError", LogMode::OnlyWarnAndError);
  m.Enum<SerializeAdapterType>("Net.Component.SerializeAdapterType")
      .Value("Default", SerializeAdapterType::Default)
      .Value("PB_JSON_FAST", SerializeAdapterType::PB_JSON_FAST)
      .Value("Binary", SerializeAdapterType::Binary)
      .Value("Binary2", SerializeAdapterType::Binary2)
      .Value("Binary3", SerializeAdapterType::Binary3);
  // A record of connection settings with no Base<>(), because a NetworkManager holds it in a list
  // instead of it being attached to an object. Eleven of its keys, all but name, are also keys of
  // ClientManager below, so a setting meant for both hosts needs a line in both tables.
  m.Type<ClientGourp>("Net.Component.ClientGourp")
      .DefaultCtor()
      .Field("name", &ClientGourp::name)
      .Field("protocol", &ClientGourp::protocol)
      .Field("ip", &ClientGourp::ip)
      .Field("port", &ClientGourp::port)
      .Field("debugRpc", &ClientGourp::debugRpc)
      .Field("authorize", &ClientGourp::authorize)
      .Field("startConnect", &ClientGourp::startConnect)
      .Field("singleThread", &ClientGourp::singleThread)
      .Field("reconnectCount", &ClientGourp::reconnectCount)
      .Field("reconnectInterval", &ClientGourp::reconnectInterval)
      .Field("heartLimit", &ClientGourp::heartLimit)
      .Field("heartInterval", &ClientGourp::heartInterval);
  // The clients list of ClientGourp records has no key here, so a walk over this entry's fields
  // does not reach the connection records.
  m.Type<NetworkManager>("Net.Component.NetworkManager")
      .Base<Engine::Script>()
      .DefaultCtor()
      .Field("logMode", &NetworkManager::logMode)
      .Field("dontDestroyOnLoad", &NetworkManager::dontDestroyOnLoad);
  m.Type<ClientManager>("Net.Component.ClientManager")
      .Base<Engine::Script>()
      .DefaultCtor()
      .Field("mainInstance", &ClientManager::mainInstance)
      .Field("protocol", &ClientManager::protocol)
      .Field("ip", &ClientManager::ip)
      .Field("port", &ClientManager::port)
      .Field("logMode", &ClientManager::logMode)
      .Field("debugRpc", &ClientManager::debugRpc)
      .Field("authorize", &ClientManager::authorize)
      .Field("startConnect", &ClientManager::startConnect)
      .Field("singleThread", &ClientManager::singleThread)
      .Field("reconnectCount", &ClientManager::reconnectCount)
      .Field("reconnectInterval", &ClientManager::reconnectInterval)
      .Field("heartLimit", &ClientManager::heartLimit)
      .Field("heartInterval", &ClientManager::heartInterval)
      .Field("dontDestroyOnLoad", &ClientManager::dontDestroyOnLoad);
  m.Type<SerializeAdapter>("Net.Component.SerializeAdapter")
      .Base<Engine::Script>()
      .DefaultCtor()
      .Field("type", &SerializeAdapter::type)
      .Field("isEncrypt", &SerializeAdapter::isEncrypt)
      .Field("password", &SerializeAdapter::password);
}

void RegisterTransformTypes(ModuleBuilder& m) {
  m.Enum<SyncMode>("Net.Component.SyncMode")
      .Value("Local", SyncMode::Local)
      .Value("Control", SyncMode::Control)
      .Value("Authorize", SyncMode::Authorize)
      .Value("Synchronized", SyncMode::Synchronized)
      .Value("SynchronizedAll", SyncMode::SynchronizedAll)
      .Value("None", SyncMode::None);
  // The base, NetworkBehaviour, has already been added by RegisterIdentityTypes(). The entries of
  // NetworkTransform and NetworkTransformMulti list no fields of their own, so these 18 keys serve
  // them through Base<>(). position and netPosition, like the rotation and scale pairs, are
  // separate members: a value set through one key leaves the other as it was.
  m.Type<NetworkTransformBase>("Net.Component.NetworkTransformBase")
      .Base<NetworkBehaviour>()
      .Abstract()
      .Field("position", &NetworkTransformBase::position)
      .Field("rotation", &NetworkTransformBase::rotation)
      .Field("localScale", &NetworkTransformBase::localScale)
      .Field("syncMode", &NetworkTransformBase::syncMode)
      .Field("syncPosition", &NetworkTransformBase::syncPosition)
      .Field("syncRotation", &NetworkTransformBase::syncRotation)
      .Field("syncScale", &NetworkTransformBase::syncScale)
      .Field("currMode", &NetworkTransformBase::currMode)
      .Field("sendTime", &NetworkTransformBase::sendTime)
      .Field("interval", &NetworkTransformBase::interval)
      .Field("netPosition", &NetworkTransformBase::netPosition)
      .Field("netRotation", &NetworkTransformBase::netRotation)
      .Field("netLocalScale", &NetworkTransformBase::netLocalScale)
      .Field("rate", &NetworkTransformBase::rate)
      .Field("lerpSpeed", &NetworkTransformBase::lerpSpeed)
      .Field("fixedSync", &NetworkTransformBase::fixedSync)
      .Field("fixedSendTime", &NetworkTransformBase::fixedSendTime)
      .Field("fixedTime", &NetworkTransformBase::fixedTime);
  m.Type<NetworkTransform>("Net.Component.NetworkTransform").Base<NetworkTransformBase>().DefaultCtor();
  // Not a script: the entry names no base, so keys such as position and netPosition are listed
  // again instead of coming from NetworkTransformBase.
  m.Type<ChildTransform>("Net.Component.ChildTransform")
      .DefaultCtor()
      .Field("name", &ChildTransform::name)
      .Field("position", &ChildTransform::position)
      .Field("rotation", &ChildTransform::rotation)
      .Field("localScale", &ChildTransform::localScale)
      .Field("mode", &ChildTransform::mode)
      .Field("syncPosition", &ChildTransform::syncPosition)
      .Field("syncRotation", &ChildTransform::syncRotation)
      .Field("syncScale", &ChildTransform::syncScale)
      .Field("identity", &ChildTransform::identity)
      .Field("netPosition", &ChildTransform::netPosition)
      .Field("netRotation", &ChildTransform::netRotation)
      .Field("netLocalScale", &ChildTransform::netLocalScale);
  m.Type<NetworkTransformMulti>("Net.Component.NetworkTransformMulti").Base<NetworkTransformBase>().DefaultCtor();
}

void RegisterUtilityTypes(ModuleBuilder& m) {
  m.Type<ObjectRecord>("Net.Component.ObjectRecord")
      .DefaultCtor()
      .Field("ID", &ObjectRecord::ID)
      .Field("path", &ObjectRecord::path);
  m.Type<NetworkResources>("Net.Component.NetworkResources").Base<Engine::Script>().DefaultCtor();
  m.Enum<NetState>("Net.Component.NetState")
      .Value("Idle", NetState::Idle)
      .Value("WaitTeam", NetState::WaitTeam)
      .Value("Team", NetState::Team)
      .Value("InCombat", NetState::InCombat)
      .Value("Disconnected", NetState::Disconnected)
      .Value("AwayStatus", NetState::AwayStatus)
      .Value("InGameHall", NetState::InGameHall)
      .Value("OutGameHall", NetState::OutGameHall);
  // Of the types registered in these functions, only this one and JoinData below get Wire(), and
  // both are plain data without a script base. Giving it to a component would break the rule in
  // component_types.h that no component can be constructed from the wire.
  m.Type<RoomData>("Net.Component.RoomData")
      .DefaultCtor()
      .Wire()
      .Field("name", &RoomData::name)
      .Field("num", &RoomData::num)
      .Field("currNum", &RoomData::currNum)
      .Field("state", &RoomData::state)
      .Field("mode", &RoomData::mode);
  m.Type<JoinData>("Net.Component.JoinData")
      .DefaultCtor()
      .Wire()
      .Field("name", &JoinData::name)
      .Field("ready", &JoinData::ready)
      .Field("teamTag", &JoinData::teamTag)
      .Field("iconName", &JoinData::iconName);
  m.Type<ARPGcamera>("Net.Component.ARPGcamera")
      .Base<Engine::Script>()
      .DefaultCtor()
      .Field("targetHeight", &ARPGcamera::targetHeight)
      .Field("distance", &ARPGcamera::distance)
      .Field("maxDistance", &ARPGcamera::maxDistance)
      .Field("minDistance", &ARPGcamera::minDistance)
      .Field("xSpeed", &ARPGcamera::xSpeed)
      .Field("ySpeed", &ARPGcamera::ySpeed)
      .Field("yMinLimit", &ARPGcamera::yMinLimit)
      .Field("yMaxLimit", &ARPGcamera::yMaxLimit)
      .Field("zoomRate", &ARPGcamera::zoomRate)
      .Field("rotationDampening", &ARPGcamera::rotationDampening)
      .Field("x", &ARPGcamera::x)
      .Field("y", &ARPGcamera::y)
      .Field("aimAngle", &ARPGcamera::aimAngle)
      .Field("key", &ARPGcamera::key);
}

// Passed to LoadModule() below. Bases come before the types built on them: NetworkBehaviour is
// added by the first call, the transforms that derive from it by the third. Nothing in here may
// call ComponentTypesModule() or BoxComponent(), because the static in ComponentTypesModule() is
// still being initialised and re-entering it on the same thread is undefined in C++.
void Build(ModuleBuilder& m) {
  RegisterIdentityTypes(m);
  RegisterHostTypes(m);
  RegisterTransformTypes(m);
  RegisterUtilityTypes(m);
  // The animation wrappers and the components' bind table.
  BuildComponent::RegisterWrapperTypes(m);
}

}  // namespace

const Net::Module& ComponentTypesModule() {
  // Runs on each call, ahead of the static, so the net module is loaded before Build registers
  // types that rest on net types, such as Command with its NetCmd base.
  NetTypesModule();
  // C++ runs this initialiser once even if several threads arrive together; the others wait for
  // it. If LoadModule() throws, the static stays uninitialised and the next call tries again.
  static const Module& module = Registry::LoadModule("Brennick.Components", &Build);
  return module;
}

// The argument is a reference, but the box holds the component's shared_ptr. The C++ object
// therefore lives at least as long as the box, and it must already be under shared ownership when
// this is called.
Net::Object BoxComponent(NetworkBehaviour& component) {
  ComponentTypesModule();
  return Net::Object::Box(Engine::RefOf(component).Shared());
}

}  // namespace Net::Component
