/*
 * Records calls and keeps a small playing state for each named clip, without any passage of time.
 * A public call is first appended to the log with its arguments, and those that start a clip then
 * go through Start, which sets enabled and weight at once. Fade lengths, play modes and queue
 * modes reach the log only. Calls naming an unknown state are still logged but change no state.
 */
#include "platform/engine/animation.h"

#include <algorithm>
#include <utility>

namespace Engine {

void Animation::Log(std::string member, std::vector<CallArg> args) {
  calls_.push_back(AnimationCall{std::move(member), std::move(args)});
}

// The pointer refers into the states_ vector, so adding or removing a clip can invalidate it; use
// it at once and do not keep it.
AnimationState* Animation::State(const std::string& name) {
  for (AnimationState& s : states_)
    if (s.name == name) return &s;
  return nullptr;
}

// With Idle playing at 1, Start("Run", 1, true) leaves Idle disabled at 0 and Run at 1, while
// Start("Run", 0.5, false) leaves Idle at 1 beside Run at 0.5.
void Animation::Start(const std::string& name, float weight, bool alone) {
  AnimationState* target = nullptr;
  if (!name.empty()) {
    target = State(name);
  } else if (clip_) {
    // There is no break, so if several states share the default clip, the one added last is
    // started.
    for (AnimationState& s : states_)
      if (s.clip == clip_) target = &s;
  }
  // Returning before the loop below matters: an unknown name must not stop what is already
  // playing.
  if (target == nullptr) return;
  if (alone)
    for (AnimationState& s : states_) {
      // This also resets the target, so its own values have to be set after the loop.
      s.enabled = false;
      s.weight = 0.0f;
    }
  target->enabled = true;
  target->weight = weight;
}

void Animation::Stop(const std::string& name) {
  Log("Stop", {name});
  if (AnimationState* s = State(name)) {
    s->enabled = false;
    s->weight = 0.0f;
  }
}
void Animation::Rewind(const std::string& name) { Log("Rewind", {name}); }
void Animation::Play() {
  Log("Play", {});
  Start({}, 1.0f, true);
}
void Animation::Play(PlayMode mode) {
  Log("Play", {mode});
  Start({}, 1.0f, true);
}
void Animation::Play(const std::string& animation) {
  Log("Play", {animation});
  Start(animation, 1.0f, true);
}
void Animation::CrossFade(const std::string& animation) {
  Log("CrossFade", {animation});
  Start(animation, 1.0f, true);
}
void Animation::CrossFade(const std::string& animation, float fadeLength) {
  Log("CrossFade", {animation, fadeLength});
  Start(animation, 1.0f, true);
}
void Animation::Blend(const std::string& animation) {
  Log("Blend", {animation});
  Start(animation, 1.0f, false);
}
void Animation::Blend(const std::string& animation, float targetWeight) {
  Log("Blend", {animation, targetWeight});
  Start(animation, targetWeight, false);
}
// The queued variants only log; nothing here ever finishes, so no state would take its turn.
void Animation::CrossFadeQueued(const std::string& animation) { Log("CrossFadeQueued", {animation}); }
void Animation::CrossFadeQueued(const std::string& animation, float fadeLength) {
  Log("CrossFadeQueued", {animation, fadeLength});
}
void Animation::CrossFadeQueued(const std::string& animation, float fadeLength, QueueMode queue) {
  Log("CrossFadeQueued", {animation, fadeLength, queue});
}
void Animation::PlayQueued(const std::string& animation) { Log("PlayQueued", {animation}); }
void Animation::PlayQueued(const std::string& animation, QueueMode queue) { Log("PlayQueued", {animation, queue}); }
void Animation::RemoveClip(const std::string& clipName) {
  Log("RemoveClip", {clipName});
  std::erase_if(states_, [&](const AnimationState& s) { return s.name == clipName; });
}

// Searches states_ itself because State is not const.
Ref<AnimationClip> Animation::GetClip(const std::string& name) const {
  for (const AnimationState& s : states_)
    if (s.name == name) return s.clip;
  return {};
}

void Animation::AddClip(Ref<AnimationClip> clip, std::string name) {
  // A known name keeps its place, enabled flag and weight and only gets the new clip, which keeps
  // names unique in states_.
  if (AnimationState* s = State(name)) {
    s->clip = std::move(clip);
    return;
  }
  states_.push_back(AnimationState{std::move(name), std::move(clip), false, 0.0f});
}

}  // namespace Engine
