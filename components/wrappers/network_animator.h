/*
 * Puts the animator's properties, calls and queries behind one networked component. A property
 * setter compares the value with the cache, applies a change to the local animator and queues an
 * operation. A method call queues its operation without touching the local animator, which plays
 * the call when the operation is received, the sender's own included. Queries read the animator
 * itself, so they do not show a call that was sent but not yet received.
 */
#pragma once
// NetworkAnimator: the networked wrapper of Engine::Animator, expanded from
// the animator's slot table (wrapper_slots.h): its 18 properties, its 51
// sending overloads (each ending in SendOptions), the receive switch, the
// automatic check and the creation snapshot. The queries go straight to the
// wrapped component and send nothing. See generated_wrapper.h for the paths
// and threads.

#include <memory>
#include <string>
#include <vector>

#include "components/wrappers/generated_wrapper.h"
#include "components/wrappers/wrapper_slots.h"
#include "platform/engine/animator.h"

namespace BuildComponent {

// Members and their arguments share one numbering: SetFloat by name is member 20 and keeps its
// name argument in slot 21, so a new entry must not reuse an argument's number.
class NetworkAnimator : public GeneratedWrapper<Engine::Animator, AnimatorSlots::kSize> {
 public:
  using Wrapped = Engine::Animator;

  NetworkAnimator() = default;
  // What a copy carries is settled by the base: autoCheck is kept, while cached arguments, repeat
  // timers and the bound animator start empty.
  NetworkAnimator(const NetworkAnimator&) = default;

  std::string TypeName() const override { return "BuildComponent.NetworkAnimator"; }
  std::shared_ptr<Engine::Component> Clone() const override { return std::make_shared<NetworkAnimator>(*this); }

  BRENNICK_ANIMATOR_PROPERTIES(BRENNICK_WRAPPER_PROPERTY)
  BRENNICK_ANIMATOR_METHODS(BRENNICK_WRAPPER_METHOD)

  // ---- queries ----
  float GetFloat(const std::string& name) const { return self ? self->GetFloat(name) : 0.0f; }
  // Without an animator the result is 0, which a caller cannot tell from a parameter that really
  // is 0.
  float GetFloat(int32_t id) const { return self ? self->GetFloat(id) : 0.0f; }
  bool GetBool(const std::string& name) const { return self && self->GetBool(name); }
  bool GetBool(int32_t id) const { return self && self->GetBool(id); }
  int32_t GetInteger(const std::string& name) const { return self ? self->GetInteger(name) : 0; }
  int32_t GetInteger(int32_t id) const { return self ? self->GetInteger(id) : 0; }
  bool IsParameterControlledByCurve(const std::string& name) const {
    return self && self->IsParameterControlledByCurve(name);
  }
  bool IsParameterControlledByCurve(int32_t id) const { return self && self->IsParameterControlledByCurve(id); }
  Engine::Vector3 GetIKPosition(Engine::IKGoal goal) const { return self ? self->GetIKPosition(goal) : Engine::Vector3{}; }
  Engine::Quaternion GetIKRotation(Engine::IKGoal goal) const {
    return self ? self->GetIKRotation(goal) : Engine::Quaternion{};
  }
  float GetIKPositionWeight(Engine::IKGoal goal) const { return self ? self->GetIKPositionWeight(goal) : 0.0f; }
  float GetIKRotationWeight(Engine::IKGoal goal) const { return self ? self->GetIKRotationWeight(goal) : 0.0f; }
  Engine::Vector3 GetIKHintPosition(Engine::IKHint hint) const {
    return self ? self->GetIKHintPosition(hint) : Engine::Vector3{};
  }
  float GetIKHintPositionWeight(Engine::IKHint hint) const { return self ? self->GetIKHintPositionWeight(hint) : 0.0f; }
  std::vector<Engine::Ref<Engine::StateMachineBehaviour>> GetBehaviours(int32_t fullPathHash, int32_t layerIndex) const {
    return self ? self->GetBehaviours(fullPathHash, layerIndex) : std::vector<Engine::Ref<Engine::StateMachineBehaviour>>{};
  }
  Engine::AnimatorStateInfo GetCurrentAnimatorStateInfo(int32_t layerIndex) const {
    return self ? self->GetCurrentAnimatorStateInfo(layerIndex) : Engine::AnimatorStateInfo{};
  }
  Engine::AnimatorStateInfo GetNextAnimatorStateInfo(int32_t layerIndex) const {
    return self ? self->GetNextAnimatorStateInfo(layerIndex) : Engine::AnimatorStateInfo{};
  }
  Engine::AnimatorTransitionInfo GetAnimatorTransitionInfo(int32_t layerIndex) const {
    return self ? self->GetAnimatorTransitionInfo(layerIndex) : Engine::AnimatorTransitionInfo{};
  }
  int32_t GetCurrentAnimatorClipInfoCount(int32_t layerIndex) const {
    // A loop over this count runs no pass when there is no animator.
    return self ? self->GetCurrentAnimatorClipInfoCount(layerIndex) : 0;
  }
  int32_t GetNextAnimatorClipInfoCount(int32_t layerIndex) const {
    return self ? self->GetNextAnimatorClipInfoCount(layerIndex) : 0;
  }
  // NullReferenceError without the wrapped component, as the engine call
  // on a missing component.
  Engine::AnimatorControllerParameter GetParameter(int32_t index) const { return self->GetParameter(index); }
  // Unlike GetParameter, this gives a null Ref without an animator, so test the result before use.
  Engine::Ref<Engine::Transform> GetBoneTransform(Engine::HumanBone humanBoneId) const {
    return self ? self->GetBoneTransform(humanBoneId) : Engine::Ref<Engine::Transform>();
  }

  // ---- hooks ----
  void OnNetworkOperationHandler(const Net::Share::Operation& opt) override;
  // Returns early unless autoCheck is set and an animator is bound. Changes go out in table order,
  // for example bodyPosition (5) before speed (9).
  void OnPropertyAutoCheck() override;

 protected:
  // Until this has run the other hooks do nothing, since it binds self and takes the snapshot that
  // setters compare against.
  void OnCreate() override;
};

}  // namespace BuildComponent
