/*
 * Keeps what callers set on the animator in maps and hands it back through the getters, with a log
 * of the calls made. Setters and plays log their arguments first and then store the value; the
 * look-at, bone rotation and match-target calls do nothing but log. All cross-fades and plays end
 * in Enter, which writes the per-layer current, next and transition records that the state queries
 * read. Nothing advances with time, so a fade stays recorded until another play, fade or Rebind on
 * it. Getters do not insert: a key never set yields a fixed default.
 */
#include "platform/engine/animator.h"

#include <cmath>
#include <utility>

#include "platform/core/errors.h"

namespace Engine {

namespace {

// Plain == is false for NaN against itself, which would make a logged call with a NaN argument
// unequal to an identical one. By this test 0.0f and -0.0f are equal.
bool SameFloat(float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// Looks a key up without inserting, which operator[] would do and which const getters cannot. The
// result is a copy, so it stays valid when the map changes later. The fallback's type comes from
// the map alone, so callers may pass {}.
template <typename M, typename K>
auto Find(const M& map, const K& key, typename M::mapped_type fallback) {
  auto it = map.find(key);
  return it == map.end() ? fallback : it->second;
}

// The IK maps are keyed by plain integers, and setters and getters must both go through Key to
// meet at the same entry.
int32_t Key(IKGoal g) { return static_cast<int32_t>(g); }
int32_t Key(IKHint h) { return static_cast<int32_t>(h); }
// A layer of -1 names the first layer.
int32_t LayerOf(int32_t layer) { return layer < 0 ? 0 : layer; }

}  // namespace

// Two arguments are equal only if they hold the same alternative: int32_t 1 differs from float
// 1.0f. An enumeration was stored as its int32_t value, so IKGoal::RightFoot equals a plain 1.
bool operator==(const CallArg& a, const CallArg& b) {
  // Must come first, as std::get below throws when b holds another alternative than a.
  if (a.value.index() != b.value.index()) return false;
  return std::visit(
      [&](const auto& x) -> bool {
        using T = std::decay_t<decltype(x)>;
        const T& y = std::get<T>(b.value);
        // Vectors and quaternions are compared field by field so that the NaN rule holds for each
        // component too.
        if constexpr (std::is_same_v<T, float>)
          return SameFloat(x, y);
        else if constexpr (std::is_same_v<T, Vector3>)
          return SameFloat(x.x, y.x) && SameFloat(x.y, y.y) && SameFloat(x.z, y.z);
        else if constexpr (std::is_same_v<T, Quaternion>)
          return SameFloat(x.x, y.x) && SameFloat(x.y, y.y) && SameFloat(x.z, y.z) && SameFloat(x.w, y.w);
        else
          return x == y;
      },
      a.value);
}

// Call sites pass a braced list such as {id}, which becomes a one-element vector and not a vector
// of that size, since the initializer-list constructor is preferred.
void Animator::Log(std::string member, std::vector<CallArg> args) {
  calls_.push_back(AnimationCall{std::move(member), std::move(args)});
}

// Puts a layer into a state. A fade of 0 or more also records a next state and a transition; a
// negative fade marks a direct play and clears both. CrossFade("Run", 0.25f, -1) resolves to layer
// 0, makes Run both current and next there and records a transition of 0.25; Play("Idle")
// afterwards leaves Idle current with no next and no transition.
void Animator::Enter(int32_t layer, std::string name, int32_t hash, float time, float fade, bool fixed) {
  const int32_t l = LayerOf(layer);
  // The time is kept as passed, so for the fixed-time calls normalizedTime holds their fixed-time
  // value.
  AnimatorStateInfo info{l, std::move(name), hash, time};
  // A duration of exactly 0 still counts as a fade and leaves a transition record.
  if (fade >= 0) {
    // Copied here because the same info is moved into current_ at the end.
    next_[l] = info;
    transition_[l] = AnimatorTransitionInfo{l, fade, fixed};
  } else {
    // Without this, a play that follows a fade would still report the old target and transition on
    // the layer.
    next_.erase(l);
    transition_.erase(l);
  }
  current_[l] = std::move(info);
}

// ---- parameters ----

void Animator::SetFloat(const std::string& name, float value) {
  Log("SetFloat", {name, value});
  floatsByName_[name] = value;
}
// The damping arguments are logged only; the value takes full effect at once, so GetFloat returns
// it right after the call.
void Animator::SetFloat(const std::string& name, float value, float dampTime, float deltaTime) {
  Log("SetFloat", {name, value, dampTime, deltaTime});
  floatsByName_[name] = value;
}
// Ids and names have separate maps and no hash links them: a value set by id is not seen by the
// getter that takes a name, and the reverse.
void Animator::SetFloat(int32_t id, float value) {
  Log("SetFloat", {id, value});
  floatsById_[id] = value;
}
void Animator::SetFloat(int32_t id, float value, float dampTime, float deltaTime) {
  Log("SetFloat", {id, value, dampTime, deltaTime});
  floatsById_[id] = value;
}
void Animator::SetBool(const std::string& name, bool value) {
  Log("SetBool", {name, value});
  boolsByName_[name] = value;
}
void Animator::SetBool(int32_t id, bool value) {
  Log("SetBool", {id, value});
  boolsById_[id] = value;
}
void Animator::SetInteger(const std::string& name, int32_t value) {
  Log("SetInteger", {name, value});
  intsByName_[name] = value;
}
void Animator::SetInteger(int32_t id, int32_t value) {
  Log("SetInteger", {id, value});
  intsById_[id] = value;
}
// A trigger is stored as a bool under the same name, so GetBool returns true after this until
// ResetTrigger or SetBool changes it. Nothing here consumes a trigger.
void Animator::SetTrigger(const std::string& name) {
  Log("SetTrigger", {name});
  boolsByName_[name] = true;
}
void Animator::SetTrigger(int32_t id) {
  Log("SetTrigger", {id});
  boolsById_[id] = true;
}
// Stores false rather than erasing the entry; GetBool gives the same answer either way.
void Animator::ResetTrigger(const std::string& name) {
  Log("ResetTrigger", {name});
  boolsByName_[name] = false;
}
void Animator::ResetTrigger(int32_t id) {
  Log("ResetTrigger", {id});
  boolsById_[id] = false;
}

// ---- inverse kinematics, look-at, bones ----

void Animator::SetIKPosition(IKGoal goal, Vector3 goalPosition) {
  Log("SetIKPosition", {goal, goalPosition});
  ikPosition_[Key(goal)] = goalPosition;
}
void Animator::SetIKRotation(IKGoal goal, Quaternion goalRotation) {
  Log("SetIKRotation", {goal, goalRotation});
  ikRotation_[Key(goal)] = goalRotation;
}
// Weights are stored as given, with no clamping to 0..1, and apart from the position, so either
// may be set first.
void Animator::SetIKPositionWeight(IKGoal goal, float value) {
  Log("SetIKPositionWeight", {goal, value});
  ikPositionWeight_[Key(goal)] = value;
}
void Animator::SetIKRotationWeight(IKGoal goal, float value) {
  Log("SetIKRotationWeight", {goal, value});
  ikRotationWeight_[Key(goal)] = value;
}
// Hints have their own maps, since LeftKnee and LeftFoot both have the value 0 and would otherwise
// share an entry.
void Animator::SetIKHintPosition(IKHint hint, Vector3 hintPosition) {
  Log("SetIKHintPosition", {hint, hintPosition});
  hintPosition_[Key(hint)] = hintPosition;
}
void Animator::SetIKHintPositionWeight(IKHint hint, float value) {
  Log("SetIKHintPositionWeight", {hint, value});
  hintWeight_[Key(hint)] = value;
}
// Look-at calls leave their trace in the log alone. Each overload logs just the arguments it
// received, so the length of the argument list tells which one was called.
void Animator::SetLookAtPosition(Vector3 lookAtPosition) { Log("SetLookAtPosition", {lookAtPosition}); }
void Animator::SetLookAtWeight(float weight) { Log("SetLookAtWeight", {weight}); }
void Animator::SetLookAtWeight(float weight, float bodyWeight) { Log("SetLookAtWeight", {weight, bodyWeight}); }
void Animator::SetLookAtWeight(float weight, float bodyWeight, float headWeight) {
  Log("SetLookAtWeight", {weight, bodyWeight, headWeight});
}
void Animator::SetLookAtWeight(float weight, float bodyWeight, float headWeight, float eyesWeight) {
  Log("SetLookAtWeight", {weight, bodyWeight, headWeight, eyesWeight});
}
void Animator::SetLookAtWeight(float weight, float bodyWeight, float headWeight, float eyesWeight,
                               float clampWeight) {
  Log("SetLookAtWeight", {weight, bodyWeight, headWeight, eyesWeight, clampWeight});
}
// Does not touch the transform set by SetBoneTransform; GetBoneTransform returns the same object
// as before.
void Animator::SetBoneLocalRotation(HumanBone humanBoneId, Quaternion rotation) {
  Log("SetBoneLocalRotation", {humanBoneId, rotation});
}
void Animator::InterruptMatchTarget() { Log("InterruptMatchTarget", {}); }

// ---- cross-fades and plays ----

void Animator::CrossFadeInFixedTime(const std::string& stateName, float fixedTransitionDuration) {
  // The overloads that take no layer enter layer 0 but log no layer argument, so the log shows the
  // call as made and not its resolved form.
  Log("CrossFadeInFixedTime", {stateName, fixedTransitionDuration});
  Enter(0, stateName, 0, 0.0f, fixedTransitionDuration, true);
}
void Animator::CrossFadeInFixedTime(const std::string& stateName, float fixedTransitionDuration, int32_t layer) {
  Log("CrossFadeInFixedTime", {stateName, fixedTransitionDuration, layer});
  Enter(layer, stateName, 0, 0.0f, fixedTransitionDuration, true);
}
void Animator::CrossFadeInFixedTime(const std::string& stateName, float fixedTransitionDuration, int32_t layer,
                                    float fixedTimeOffset) {
  Log("CrossFadeInFixedTime", {stateName, fixedTransitionDuration, layer, fixedTimeOffset});
  Enter(layer, stateName, 0, fixedTimeOffset, fixedTransitionDuration, true);
}
// The last argument is only logged; Enter gets the same values as in the overload without it.
void Animator::CrossFadeInFixedTime(const std::string& stateName, float fixedTransitionDuration, int32_t layer,
                                    float fixedTimeOffset, float normalizedTransitionTime) {
  Log("CrossFadeInFixedTime", {stateName, fixedTransitionDuration, layer, fixedTimeOffset, normalizedTransitionTime});
  Enter(layer, stateName, 0, fixedTimeOffset, fixedTransitionDuration, true);
}
// By hash the name stays empty, and by name the hash stays 0, because neither is computed from the
// other. A reader of the state info has to check the field that matches how the state was entered.
void Animator::CrossFadeInFixedTime(int32_t stateHashName, float fixedTransitionDuration, int32_t layer,
                                    float fixedTimeOffset) {
  Log("CrossFadeInFixedTime", {stateHashName, fixedTransitionDuration, layer, fixedTimeOffset});
  Enter(layer, {}, stateHashName, fixedTimeOffset, fixedTransitionDuration, true);
}
void Animator::CrossFadeInFixedTime(int32_t stateHashName, float fixedTransitionDuration, int32_t layer) {
  Log("CrossFadeInFixedTime", {stateHashName, fixedTransitionDuration, layer});
  Enter(layer, {}, stateHashName, 0.0f, fixedTransitionDuration, true);
}
void Animator::CrossFadeInFixedTime(int32_t stateHashName, float fixedTransitionDuration) {
  Log("CrossFadeInFixedTime", {stateHashName, fixedTransitionDuration});
  Enter(0, {}, stateHashName, 0.0f, fixedTransitionDuration, true);
}
// Differs from the fixed-time family in the false passed to Enter, which ends up as fixedTime in
// the transition info and tells the reader how to take the duration.
void Animator::CrossFade(const std::string& stateName, float normalizedTransitionDuration, int32_t layer,
                         float normalizedTimeOffset) {
  Log("CrossFade", {stateName, normalizedTransitionDuration, layer, normalizedTimeOffset});
  Enter(layer, stateName, 0, normalizedTimeOffset, normalizedTransitionDuration, false);
}
void Animator::CrossFade(const std::string& stateName, float normalizedTransitionDuration, int32_t layer) {
  Log("CrossFade", {stateName, normalizedTransitionDuration, layer});
  Enter(layer, stateName, 0, 0.0f, normalizedTransitionDuration, false);
}
void Animator::CrossFade(const std::string& stateName, float normalizedTransitionDuration) {
  Log("CrossFade", {stateName, normalizedTransitionDuration});
  Enter(0, stateName, 0, 0.0f, normalizedTransitionDuration, false);
}
// As with the fixed-time variant, normalizedTransitionTime goes no further than the log.
void Animator::CrossFade(const std::string& stateName, float normalizedTransitionDuration, int32_t layer,
                         float normalizedTimeOffset, float normalizedTransitionTime) {
  Log("CrossFade", {stateName, normalizedTransitionDuration, layer, normalizedTimeOffset, normalizedTransitionTime});
  Enter(layer, stateName, 0, normalizedTimeOffset, normalizedTransitionDuration, false);
}
void Animator::CrossFade(int32_t stateHashName, float normalizedTransitionDuration, int32_t layer,
                         float normalizedTimeOffset) {
  Log("CrossFade", {stateHashName, normalizedTransitionDuration, layer, normalizedTimeOffset});
  Enter(layer, {}, stateHashName, normalizedTimeOffset, normalizedTransitionDuration, false);
}
void Animator::CrossFade(int32_t stateHashName, float normalizedTransitionDuration, int32_t layer) {
  Log("CrossFade", {stateHashName, normalizedTransitionDuration, layer});
  Enter(layer, {}, stateHashName, 0.0f, normalizedTransitionDuration, false);
}
void Animator::CrossFade(int32_t stateHashName, float normalizedTransitionDuration) {
  Log("CrossFade", {stateHashName, normalizedTransitionDuration});
  Enter(0, {}, stateHashName, 0.0f, normalizedTransitionDuration, false);
}
// The -1.0f selects the direct-play branch of Enter. The true after it has no effect there, since
// the flag is stored only with a transition.
void Animator::PlayInFixedTime(const std::string& stateName, int32_t layer) {
  Log("PlayInFixedTime", {stateName, layer});
  Enter(layer, stateName, 0, 0.0f, -1.0f, true);
}
void Animator::PlayInFixedTime(const std::string& stateName) {
  Log("PlayInFixedTime", {stateName});
  Enter(0, stateName, 0, 0.0f, -1.0f, true);
}
void Animator::PlayInFixedTime(const std::string& stateName, int32_t layer, float fixedTime) {
  Log("PlayInFixedTime", {stateName, layer, fixedTime});
  Enter(layer, stateName, 0, fixedTime, -1.0f, true);
}
void Animator::PlayInFixedTime(int32_t stateNameHash, int32_t layer) {
  Log("PlayInFixedTime", {stateNameHash, layer});
  Enter(layer, {}, stateNameHash, 0.0f, -1.0f, true);
}
void Animator::PlayInFixedTime(int32_t stateNameHash) {
  Log("PlayInFixedTime", {stateNameHash});
  Enter(0, {}, stateNameHash, 0.0f, -1.0f, true);
}
void Animator::Play(const std::string& stateName, int32_t layer) {
  Log("Play", {stateName, layer});
  Enter(layer, stateName, 0, 0.0f, -1.0f, false);
}
void Animator::Play(const std::string& stateName) {
  Log("Play", {stateName});
  Enter(0, stateName, 0, 0.0f, -1.0f, false);
}
// The log keeps the layer as passed, for example -1, while Enter stores the state under layer 0.
void Animator::Play(const std::string& stateName, int32_t layer, float normalizedTime) {
  Log("Play", {stateName, layer, normalizedTime});
  Enter(layer, stateName, 0, normalizedTime, -1.0f, false);
}
void Animator::Play(int32_t stateNameHash, int32_t layer) {
  Log("Play", {stateNameHash, layer});
  Enter(layer, {}, stateNameHash, 0.0f, -1.0f, false);
}
void Animator::Play(int32_t stateNameHash) {
  Log("Play", {stateNameHash});
  Enter(0, {}, stateNameHash, 0.0f, -1.0f, false);
}
// Forgets what every layer plays, so the state queries return their defaults again. Parameters, IK
// values, behaviours, bones and the log are kept.
void Animator::Rebind() {
  Log("Rebind", {});
  current_.clear();
  next_.clear();
  transition_.clear();
}

// ---- queries ----

float Animator::GetFloat(const std::string& name) const { return Find(floatsByName_, name, 0.0f); }
float Animator::GetFloat(int32_t id) const { return Find(floatsById_, id, 0.0f); }
bool Animator::GetBool(const std::string& name) const { return Find(boolsByName_, name, false); }
bool Animator::GetBool(int32_t id) const { return Find(boolsById_, id, false); }
int32_t Animator::GetInteger(const std::string& name) const { return Find(intsByName_, name, 0); }
int32_t Animator::GetInteger(int32_t id) const { return Find(intsById_, id, 0); }
// No curves are modelled, so the answer is false for any parameter, known or not.
bool Animator::IsParameterControlledByCurve(const std::string&) const { return false; }
bool Animator::IsParameterControlledByCurve(int32_t) const { return false; }
Vector3 Animator::GetIKPosition(IKGoal goal) const { return Find(ikPosition_, Key(goal), Vector3{}); }
// The default is the identity rotation, set explicitly so that a goal never set reads as "no
// rotation".
Quaternion Animator::GetIKRotation(IKGoal goal) const {
  return Find(ikRotation_, Key(goal), Quaternion::Identity());
}
float Animator::GetIKPositionWeight(IKGoal goal) const { return Find(ikPositionWeight_, Key(goal), 0.0f); }
float Animator::GetIKRotationWeight(IKGoal goal) const { return Find(ikRotationWeight_, Key(goal), 0.0f); }
Vector3 Animator::GetIKHintPosition(IKHint hint) const { return Find(hintPosition_, Key(hint), Vector3{}); }
float Animator::GetIKHintPositionWeight(IKHint hint) const { return Find(hintWeight_, Key(hint), 0.0f); }

// Returns a copy of the list, empty when nothing was added for this exact pair of hash and layer.
std::vector<Ref<StateMachineBehaviour>> Animator::GetBehaviours(int32_t fullPathHash, int32_t layerIndex) const {
  return Find(behaviours_, std::pair{fullPathHash, layerIndex}, {});
}
// A layer that has played nothing yields an empty name, hash 0 and time 0, with the requested
// index filled in. The index is looked up as given, without the mapping of negative layers that
// Enter applies.
AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int32_t layerIndex) const {
  return Find(current_, layerIndex, AnimatorStateInfo{layerIndex, {}, 0, 0.0f});
}
// Set only by a fade. An empty name together with hash 0 is what a layer without a fade reports.
AnimatorStateInfo Animator::GetNextAnimatorStateInfo(int32_t layerIndex) const {
  return Find(next_, layerIndex, AnimatorStateInfo{layerIndex, {}, 0, 0.0f});
}
AnimatorTransitionInfo Animator::GetAnimatorTransitionInfo(int32_t layerIndex) const {
  return Find(transition_, layerIndex, AnimatorTransitionInfo{layerIndex, 0.0f, false});
}
// A layer counts as having one clip once it has entered a state, and none before that or after
// Rebind.
int32_t Animator::GetCurrentAnimatorClipInfoCount(int32_t layerIndex) const {
  return current_.count(layerIndex) ? 1 : 0;
}
int32_t Animator::GetNextAnimatorClipInfoCount(int32_t layerIndex) const { return next_.count(layerIndex) ? 1 : 0; }

// Unlike the other queries, this one throws for an unknown key instead of returning a default.
AnimatorControllerParameter Animator::GetParameter(int32_t index) const {
  // The sign is tested before the cast, as -1 turned into size_t would be a huge number and the
  // check would rest on wrap-around.
  if (index < 0 || static_cast<size_t>(index) >= parameters_.size())
    throw Net::ArgumentOutOfRangeError("index", "Index was out of range.");
  return parameters_[static_cast<size_t>(index)];
}
// An empty Ref means that no transform was set for the bone.
Ref<Transform> Animator::GetBoneTransform(HumanBone humanBoneId) const {
  return Find(bones_, static_cast<int32_t>(humanBoneId), Ref<Transform>());
}

// Setup calls like this one are not logged. Behaviours gather in the order added, and the same one
// added twice is listed twice.
void Animator::AddBehaviour(int32_t fullPathHash, int32_t layerIndex, Ref<StateMachineBehaviour> behaviour) {
  behaviours_[{fullPathHash, layerIndex}].push_back(std::move(behaviour));
}
// Replaces an earlier transform of the same bone.
void Animator::SetBoneTransform(HumanBone humanBoneId, Ref<Transform> bone) {
  bones_[static_cast<int32_t>(humanBoneId)] = std::move(bone);
}

}  // namespace Engine
