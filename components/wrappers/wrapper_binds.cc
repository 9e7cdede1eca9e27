/*
 * Converts engine assets to record IDs and back, fills the bind table for the animation types, and
 * registers the same binds by name. A write goes from AssetReferenceBind through WriteAsset and
 * AssetId to the NetworkResources dictionary; a read goes through ReadAsset and AssetById to its
 * record list, after which the bind casts the result. The BindingType constructor and
 * RegisterWrapperTypes both go through the same nine enumerations and three asset types, so a type
 * added to one list belongs in the other too.
 */
#include "components/wrappers/wrapper_binds.h"

#include <optional>

#include "components/network_resources.h"
#include "components/wrappers/network_animation.h"
#include "components/wrappers/network_animator.h"
#include "platform/engine/animation_types.h"
#include "platform/reflection/registry.h"
#include "platform/text/to_text.h"
#include "runtime/logging/n_debug.h"
#include "serialize/binds/base_binds.h"
#include "serialize/net_convert_fast2.h"

namespace Binding::BrennickComponents {

namespace {

// NetworkResources' record ID of the asset; none when it is not listed or
// there is no NetworkResources.
std::optional<int32_t> AssetId(const Engine::Object& asset) {
  Engine::Ref<Net::Component::NetworkResources> resources = Net::Component::NetworkResources::Instance();
  if (!resources) return std::nullopt;
  // The lookup goes by the object's address, so another object with an equal name is no match. A
  // key whose record is null counts as not listed.
  auto it = resources->dic.find(&asset);
  if (it == resources->dic.end() || it->second == nullptr) return std::nullopt;
  return it->second->ID;
}

// The asset of a record ID; null when there is none.
std::shared_ptr<Engine::Object> AssetById(int32_t id) {
  Engine::Ref<Net::Component::NetworkResources> resources = Net::Component::NetworkResources::Instance();
  // The sign is tested before the cast, since -1 as a size_t would be a huge index. With 3
  // records, IDs 0 to 2 pass and 3 gives null.
  if (!resources || id < 0 || static_cast<size_t>(id) >= resources->objectRecords.size()) return nullptr;
  const auto& record = resources->objectRecords[static_cast<size_t>(id)];
  return record == nullptr ? nullptr : record->obj.Shared();
}

template <typename E>
void KeepEnum(Net::Serialize::BindTypeMap& pairs) {
  Net::Serialize::NetConvertFast2::KeepEnumBinds<E>();
  Net::Serialize::AddTablePairs<E, BaseBind<E>, BaseArrayBind<E>, BaseListBind<E>>(pairs);
}

}  // namespace

namespace detail {

void WriteAsset(const Engine::Object* asset, Net::System::Segment& stream) {
  if (asset == nullptr) {
    stream.WriteByte(0);
    return;
  }
  const std::optional<int32_t> id = AssetId(*asset);
  // An unlisted asset leaves the same single 0 byte as a null one. The reader cannot tell them
  // apart, so only this side's warning shows the loss.
  if (!id.has_value()) {
    Net::NDebug::LogWarning("资源" + asset->Name() + "不在NetworkResources中,按空引用发送!");
    stream.WriteByte(0);
    return;
  }
  stream.WriteByte(1);
  stream.Write(*id);
}

// Takes the flag and the ID off the stream before the lookup, so an unknown ID still leaves the
// stream at the next value.
std::shared_ptr<Engine::Object> ReadAsset(Net::System::Segment& stream) {
  const uint8_t flag = stream.ReadByte();
  Net::Serialize::CheckWindow(stream);
  if (flag == 0) return nullptr;
  // Any other flag means the bytes do not have WriteAsset's layout, so the length of the reference
  // is unknown. That is why this throws while an unknown ID only warns.
  if (flag != 1) throw Net::SerializationError("An asset reference's flag is neither 0 nor 1.");
  const int32_t id = stream.ReadInt32();
  Net::Serialize::CheckWindow(stream);
  std::shared_ptr<Engine::Object> asset = AssetById(id);
  if (asset == nullptr) Net::NDebug::LogWarning("NetworkResources中没有资源ID:" + Net::ToText(id) + ",按空引用处理!");
  return asset;
}

// Reached when the ID names an asset but the cast fails, such as an Avatar's ID read where an
// AnimationClip is wanted. A null want gives an empty type name in the message.
void LogWrongAsset(const Engine::Object& asset, const Net::Type* want) {
  Net::NDebug::LogWarning("资源" + asset.Name() + "的类型不是" + (want != nullptr ? want->FullName() : std::string()) +
                          ",按空引用处理!");
}

}  // namespace detail

// The order of these lines decides the wire indices. Three pairs per enumeration put UpdateMode at
// 96 to 98, CullingMode at 99 to 101 and IKGoal at 102 to 104, so a line inserted or moved shifts
// the ones after it. The reserve is 9 * 3 + 3 = 30.
BindingType::BindingType() {
  bindTypes_.reserve(30);
  KeepEnum<Engine::UpdateMode>(bindTypes_);
  KeepEnum<Engine::CullingMode>(bindTypes_);
  KeepEnum<Engine::IKGoal>(bindTypes_);
  KeepEnum<Engine::IKHint>(bindTypes_);
  KeepEnum<Engine::HumanBone>(bindTypes_);
  KeepEnum<Engine::WrapMode>(bindTypes_);
  KeepEnum<Engine::CullingType>(bindTypes_);
  KeepEnum<Engine::PlayMode>(bindTypes_);
  KeepEnum<Engine::QueueMode>(bindTypes_);
  bindTypes_.emplace_back(Net::TypeOf<Engine::AnimatorController>(),
                          Net::TypeOf<AssetReferenceBind<Engine::AnimatorController>>());
  bindTypes_.emplace_back(Net::TypeOf<Engine::Avatar>(), Net::TypeOf<AssetReferenceBind<Engine::Avatar>>());
  bindTypes_.emplace_back(Net::TypeOf<Engine::AnimationClip>(),
                          Net::TypeOf<AssetReferenceBind<Engine::AnimationClip>>());
}

}  // namespace Binding::BrennickComponents

namespace BuildComponent {

namespace {

// The name "EngineIKGoal" yields "Binding.EngineIKGoalBind", "Binding.EngineIKGoalArrayBind" and
// "Binding.EngineIKGoalGenericBind"; the list form is the one called Generic.
template <typename E>
void RegisterEnumBinds(Net::ModuleBuilder& m, const std::string& name) {
  Net::Serialize::RegisterBind<Binding::BaseBind<E>>(m, "Binding." + name + "Bind");
  Net::Serialize::RegisterBind<Binding::BaseArrayBind<E>>(m, "Binding." + name + "ArrayBind");
  Net::Serialize::RegisterBind<Binding::BaseListBind<E>>(m, "Binding." + name + "GenericBind");
}

}  // namespace

void RegisterWrapperTypes(Net::ModuleBuilder& m) {
  using namespace Binding::BrennickComponents;
  RegisterEnumBinds<Engine::UpdateMode>(m, "EngineUpdateMode");
  RegisterEnumBinds<Engine::CullingMode>(m, "EngineCullingMode");
  RegisterEnumBinds<Engine::IKGoal>(m, "EngineIKGoal");
  RegisterEnumBinds<Engine::IKHint>(m, "EngineIKHint");
  RegisterEnumBinds<Engine::HumanBone>(m, "EngineHumanBone");
  RegisterEnumBinds<Engine::WrapMode>(m, "EngineWrapMode");
  RegisterEnumBinds<Engine::CullingType>(m, "EngineCullingType");
  RegisterEnumBinds<Engine::PlayMode>(m, "EnginePlayMode");
  RegisterEnumBinds<Engine::QueueMode>(m, "EngineQueueMode");
  Net::Serialize::RegisterBind<AssetReferenceBind<Engine::AnimatorController>>(m, "Binding.EngineAnimatorControllerBind");
  Net::Serialize::RegisterBind<AssetReferenceBind<Engine::Avatar>>(m, "Binding.EngineAvatarBind");
  Net::Serialize::RegisterBind<AssetReferenceBind<Engine::AnimationClip>>(m, "Binding.EngineAnimationClipBind");
  m.Type<BindingType>("Binding.BindingType").Interface<Net::Serialize::IBindingType>().DefaultCtor();

  m.Type<NetworkAnimator>("BuildComponent.NetworkAnimator")
      .Base<Net::Component::NetworkBehaviour>()
      .DefaultCtor();
  m.Type<NetworkAnimation>("BuildComponent.NetworkAnimation")
      .Base<Net::Component::NetworkBehaviour>()
      .DefaultCtor();
}

}  // namespace BuildComponent
