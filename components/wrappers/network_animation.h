#pragma once
// NetworkAnimation: the networked wrapper of Engine::Animation, expanded
// from the animation's slot table (wrapper_slots.h): its 5 properties, its
// 15 sending overloads (each ending in SendOptions), the receive switch, the
// automatic check and the creation snapshot. The queries go straight to the
// wrapped component and send nothing. See generated_wrapper.h for the paths
// and threads.

#include <memory>
#include <string>
#include <vector>

#include "components/wrappers/generated_wrapper.h"
#include "components/wrappers/wrapper_slots.h"
#include "platform/engine/animation.h"

namespace BuildComponent {

class NetworkAnimation : public GeneratedWrapper<Engine::Animation, AnimationSlots::kSize> {
 public:
  using Wrapped = Engine::Animation;

  NetworkAnimation() = default;
  NetworkAnimation(const NetworkAnimation&) = default;

  std::string TypeName() const override { return "BuildComponent.NetworkAnimation"; }
  std::shared_ptr<Engine::Component> Clone() const override { return std::make_shared<NetworkAnimation>(*this); }

  BRENNICK_ANIMATION_PROPERTIES(BRENNICK_WRAPPER_PROPERTY)
  BRENNICK_ANIMATION_METHODS(BRENNICK_WRAPPER_METHOD)

  // ---- queries ----
  std::vector<Engine::AnimationState> GetEnumerator() const {
    return self ? self->GetEnumerator() : std::vector<Engine::AnimationState>{};
  }
  Engine::Ref<Engine::AnimationClip> GetClip(const std::string& name) const {
    return self ? self->GetClip(name) : Engine::Ref<Engine::AnimationClip>();
  }

  // ---- hooks ----
  void OnNetworkOperationHandler(const Net::Share::Operation& opt) override;
  void OnPropertyAutoCheck() override;

 protected:
  void OnCreate() override;
};

}  // namespace BuildComponent
