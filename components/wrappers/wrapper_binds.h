#pragma once
// The components' bind table, "Binding.BindingType" of the module
// "Brennick.Components" (C++ Binding::BrennickComponents::BindingType), and
// the asset-reference bind. SortingOrder 0, so its indices follow the
// framework's 96 and come before every generated table's. Its pairs, in
// order (indices from 96):
//   the nine animation enumerations, each as (E, E[], List<E>) with the base
//   enumeration binds: Engine.UpdateMode, Engine.CullingMode, Engine.IKGoal,
//   Engine.IKHint, Engine.HumanBone, Engine.WrapMode, Engine.CullingType,
//   Engine.PlayMode, Engine.QueueMode (96 to 122);
//   the asset types Engine.AnimatorController, Engine.Avatar and
//   Engine.AnimationClip, each with the asset-reference bind (123 to 125).
//
// An asset reference travels as the ID of the asset's record in
// NetworkResources (its place in load order): a byte 00 for null, or 01
// then the ID as a compact 32-bit integer. An asset NetworkResources does
// not list is written as null, and an ID it does not hold (or that names an
// object of another type) reads as null, each with a warning; so do both
// directions when there is no NetworkResources. The bind runs on the engine
// thread (the wrappers' properties), like NetworkResources itself.

#include <memory>
#include <string>

#include "platform/engine/object.h"

#include "serialize/binds/iserialize.h"

namespace Net {
class ModuleBuilder;
}

namespace Binding::BrennickComponents {

class BindingType : public Net::Serialize::IBindingType {
 public:
  BindingType();
  int32_t SortingOrder() const override { return 0; }
  const Net::Serialize::BindTypeMap& BindTypes() const override { return bindTypes_; }

 private:
  Net::Serialize::BindTypeMap bindTypes_;
};

namespace detail {
void WriteAsset(const Engine::Object* asset, Net::System::Segment& stream);
// The asset of the ID read, or null (an unknown ID logged).
std::shared_ptr<Engine::Object> ReadAsset(Net::System::Segment& stream);
void LogWrongAsset(const Engine::Object& asset, const Net::Type* want);
}  // namespace detail

template <typename A>
class AssetReferenceBind final : public Net::Serialize::Bind<AssetReferenceBind<A>, std::shared_ptr<A>> {
 public:
  void Write(const std::shared_ptr<A>& value, Net::System::Segment& stream) const override {
    detail::WriteAsset(value.get(), stream);
  }
  std::shared_ptr<A> Read(Net::System::Segment& stream) const override {
    std::shared_ptr<Engine::Object> asset = detail::ReadAsset(stream);
    std::shared_ptr<A> typed = std::dynamic_pointer_cast<A>(asset);
    if (asset != nullptr && typed == nullptr) detail::LogWrongAsset(*asset, Net::TypeOf<A>());
    return typed;
  }
};

}  // namespace Binding::BrennickComponents

namespace BuildComponent {

// Registers into the components module's build: the enumeration and asset
// binds as "Binding.<Name>", the table as "Binding.BindingType", then
// "BuildComponent.NetworkAnimator" and "BuildComponent.NetworkAnimation"
// (Base NetworkBehaviour, default constructor).
void RegisterWrapperTypes(Net::ModuleBuilder& m);

}  // namespace BuildComponent
