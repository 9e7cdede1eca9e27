#pragma once
// Engine::Animation: the stand-in of the engine's clip-list animation
// component. Properties store their values; the clips are named states
// (AddClip); plays, fades and blends mark the state they name playing;
// every state-changing call is appended to CallLog() as (member,
// arguments). Nothing animates.
//
// Engine thread only.

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/animation_types.h"
#include "platform/engine/scene_object.h"

namespace Engine {

class Animation : public Behaviour {
 public:
  Animation() = default;
  Animation(const Animation&) = default;

  std::string TypeName() const override { return "Engine.Animation"; }
  std::shared_ptr<Component> Clone() const override { return std::make_shared<Animation>(*this); }

  // ---- properties ----
  const Ref<AnimationClip>& clip() const noexcept { return clip_; }
  void clip(Ref<AnimationClip> v) { clip_ = std::move(v); }
  bool playAutomatically() const noexcept { return playAutomatically_; }
  void playAutomatically(bool v) noexcept { playAutomatically_ = v; }
  Engine::WrapMode wrapMode() const noexcept { return wrapMode_; }
  void wrapMode(Engine::WrapMode v) noexcept { wrapMode_ = v; }
  bool animatePhysics() const noexcept { return animatePhysics_; }
  void animatePhysics(bool v) noexcept { animatePhysics_ = v; }
  Engine::CullingType cullingType() const noexcept { return cullingType_; }
  void cullingType(Engine::CullingType v) noexcept { cullingType_ = v; }

  // ---- state-changing methods ----
  void Stop(const std::string& name);
  void Rewind(const std::string& name);
  // The default clip.
  void Play();
  void Play(PlayMode mode);
  void Play(const std::string& animation);
  void CrossFade(const std::string& animation);
  void CrossFade(const std::string& animation, float fadeLength);
  void Blend(const std::string& animation);
  void Blend(const std::string& animation, float targetWeight);
  void CrossFadeQueued(const std::string& animation);
  void CrossFadeQueued(const std::string& animation, float fadeLength);
  void CrossFadeQueued(const std::string& animation, float fadeLength, QueueMode queue);
  void PlayQueued(const std::string& animation);
  void PlayQueued(const std::string& animation, QueueMode queue);
  void RemoveClip(const std::string& clipName);

  // ---- queries ----
  // The states in the order their clips were added.
  const std::vector<AnimationState>& GetEnumerator() const noexcept { return states_; }
  // Null when no state has that name.
  Ref<AnimationClip> GetClip(const std::string& name) const;

  // ---- what the engine sets up (tests) ----
  void AddClip(Ref<AnimationClip> clip, std::string name);

  const std::vector<AnimationCall>& CallLog() const noexcept { return calls_; }

 private:
  void Log(std::string member, std::vector<CallArg> args);
  AnimationState* State(const std::string& name);
  // Marks the named state (or the default clip's, for an empty name)
  // playing at `weight`; with `alone`, every other state stops.
  void Start(const std::string& name, float weight, bool alone);

  Ref<AnimationClip> clip_;
  bool playAutomatically_ = true;
  Engine::WrapMode wrapMode_ = Engine::WrapMode::Default;
  bool animatePhysics_ = false;
  Engine::CullingType cullingType_ = Engine::CullingType::Always;
  std::vector<AnimationState> states_;
  std::vector<AnimationCall> calls_;
};

}  // namespace Engine
