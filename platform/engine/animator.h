/*
 * Holds an animator's settings and playback state in plain fields and maps, with no state machine
 * behind them. Setters and plays write an entry keyed by name, id, goal, hint or layer, and the
 * matching getter reads it back or gives a default when the key was not set. A second path runs
 * beside this one: methods that change state leave an entry in the call log, which a test compares
 * with the calls it expects. Property writes skip the log. Parameters, behaviours and bone
 * transforms that a real engine would load come in through the set-up methods, so a test calls
 * those before the queries that need them.
 */
#pragma once
// Engine::Animator: the stand-in of the engine's state-machine animation
// component. Properties store their values; the parameter setters fill maps
// by name and by id that the getters read; plays and cross-fades record the
// layer's current state; every state-changing call is appended to CallLog()
// as (member, arguments). Nothing animates: a test writes a property itself
// to stand for the engine changing it.
//
// Engine thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/animation_types.h"
#include "platform/engine/scene_object.h"

namespace Engine {

class Animator : public Behaviour {
 public:
  // Must be spelled out: declaring the copy constructor below stops the language from supplying a
  // default one.
  Animator() = default;
  // Copies the maps, the parameter list and the call log too, so a copy starts with the source's
  // history. Clone relies on this constructor, so a new member must copy sensibly.
  Animator(const Animator&) = default;

  // The tests also look the type up in the registry under this text, so a rename has to reach both
  // places.
  std::string TypeName() const override { return "Engine.Animator"; }
  // Makes the copy as exactly an Animator. A derived class has to override this again, or its own
  // fields are lost in the clone. Handles such as the avatar still refer to the same object
  // afterwards, while the clone has its own instance id.
  std::shared_ptr<Component> Clone() const override { return std::make_shared<Animator>(*this); }

  // ---- properties ----
  Vector3 rootPosition() const noexcept { return rootPosition_; }
  // Like the other property setters, a bare store: the value is neither checked nor clamped, and
  // CallLog() gets no entry.
  void rootPosition(Vector3 v) noexcept { rootPosition_ = v; }
  Quaternion rootRotation() const noexcept { return rootRotation_; }
  void rootRotation(Quaternion v) noexcept { rootRotation_ = v; }
  bool applyRootMotion() const noexcept { return applyRootMotion_; }
  void applyRootMotion(bool v) noexcept { applyRootMotion_ = v; }
  Engine::UpdateMode updateMode() const noexcept { return updateMode_; }
  void updateMode(Engine::UpdateMode v) noexcept { updateMode_ = v; }
  Vector3 bodyPosition() const noexcept { return bodyPosition_; }
  void bodyPosition(Vector3 v) noexcept { bodyPosition_ = v; }
  Quaternion bodyRotation() const noexcept { return bodyRotation_; }
  void bodyRotation(Quaternion v) noexcept { bodyRotation_ = v; }
  bool stabilizeFeet() const noexcept { return stabilizeFeet_; }
  void stabilizeFeet(bool v) noexcept { stabilizeFeet_ = v; }
  float feetPivotActive() const noexcept { return feetPivotActive_; }
  void feetPivotActive(float v) noexcept { feetPivotActive_ = v; }
  float speed() const noexcept { return speed_; }
  void speed(float v) noexcept { speed_ = v; }
  Engine::CullingMode cullingMode() const noexcept { return cullingMode_; }
  void cullingMode(Engine::CullingMode v) noexcept { cullingMode_ = v; }
  float playbackTime() const noexcept { return playbackTime_; }
  void playbackTime(float v) noexcept { playbackTime_ = v; }
  float recorderStartTime() const noexcept { return recorderStartTime_; }
  void recorderStartTime(float v) noexcept { recorderStartTime_ = v; }
  float recorderStopTime() const noexcept { return recorderStopTime_; }
  void recorderStopTime(float v) noexcept { recorderStopTime_ = v; }
  // Refers to the stored handle itself, so a later call of the setter changes what a kept
  // reference shows. Copy the handle to keep the old one.
  const Ref<AnimatorController>& runtimeAnimatorController() const noexcept { return controller_; }
  void runtimeAnimatorController(Ref<AnimatorController> v) { controller_ = std::move(v); }
  const Ref<Engine::Avatar>& avatar() const noexcept { return avatar_; }
  void avatar(Ref<Engine::Avatar> v) { avatar_ = std::move(v); }
  bool layersAffectMassCenter() const noexcept { return layersAffectMassCenter_; }
  void layersAffectMassCenter(bool v) noexcept { layersAffectMassCenter_ = v; }
  bool logWarnings() const noexcept { return logWarnings_; }
  void logWarnings(bool v) noexcept { logWarnings_ = v; }
  bool fireEvents() const noexcept { return fireEvents_; }
  void fireEvents(bool v) noexcept { fireEvents_ = v; }

  // ---- state-changing methods ----
  void SetFloat(const std::string& name, float value);
  // The value lands at once, without damping: after SetFloat(7, 1.5f, 0.1f, 0.02f), GetFloat(7)
  // reads 1.5. The two times still appear in the log entry.
  void SetFloat(const std::string& name, float value, float dampTime, float deltaTime);
  // An id is not tied to any name. SetInteger(3, -4), for example, leaves GetInteger("3") at 0, so
  // a test must read by the same kind of key the code under test wrote.
  void SetFloat(int32_t id, float value);
  void SetFloat(int32_t id, float value, float dampTime, float deltaTime);
  void SetBool(const std::string& name, bool value);
  void SetBool(int32_t id, bool value);
  void SetInteger(const std::string& name, int32_t value);
  void SetInteger(int32_t id, int32_t value);
  // Triggers have no map of their own and read back through GetBool, so a trigger and a bool with
  // one key are the same entry. No transition runs that would use the trigger up; ResetTrigger
  // clears it.
  void SetTrigger(const std::string& name);
  void SetTrigger(int32_t id);
  void ResetTrigger(const std::string& name);
  void ResetTrigger(int32_t id);
  void SetIKPosition(IKGoal goal, Vector3 goalPosition);
  void SetIKRotation(IKGoal goal, Quaternion goalRotation);
  void SetIKPositionWeight(IKGoal goal, float value);
  void SetIKRotationWeight(IKGoal goal, float value);
  void SetIKHintPosition(IKHint hint, Vector3 hintPosition);
  void SetIKHintPositionWeight(IKHint hint, float value);
  // No field holds the look-at target or the weights below, and there is no getter for them; a
  // test checks these calls through the log.
  void SetLookAtPosition(Vector3 lookAtPosition);
  void SetLookAtWeight(float weight);
  void SetLookAtWeight(float weight, float bodyWeight);
  void SetLookAtWeight(float weight, float bodyWeight, float headWeight);
  void SetLookAtWeight(float weight, float bodyWeight, float headWeight, float eyesWeight);
  // The overloads are separate, not one method with default arguments, so that the log shows what
  // the caller passed: SetLookAtWeight(0.5f, 1.0f) logs two values, not five.
  void SetLookAtWeight(float weight, float bodyWeight, float headWeight, float eyesWeight, float clampWeight);
  // Has no field of its own either; the log entry carries the bone and the rotation.
  void SetBoneLocalRotation(HumanBone humanBoneId, Quaternion rotation);
  void InterruptMatchTarget();
  // The target state becomes the layer's current state immediately and is also reported as its
  // next state. The transition info keeps the duration with fixedTime set.
  void CrossFadeInFixedTime(const std::string& stateName, float fixedTransitionDuration);
  void CrossFadeInFixedTime(const std::string& stateName, float fixedTransitionDuration, int32_t layer);
  void CrossFadeInFixedTime(const std::string& stateName, float fixedTransitionDuration, int32_t layer,
                            float fixedTimeOffset);
  void CrossFadeInFixedTime(const std::string& stateName, float fixedTransitionDuration, int32_t layer,
                            float fixedTimeOffset, float normalizedTransitionTime);
  // A state given by hash reads back with an empty name: fading to 42 gives nameHash 42 and name
  // "".
  void CrossFadeInFixedTime(int32_t stateHashName, float fixedTransitionDuration, int32_t layer,
                            float fixedTimeOffset);
  void CrossFadeInFixedTime(int32_t stateHashName, float fixedTransitionDuration, int32_t layer);
  void CrossFadeInFixedTime(int32_t stateHashName, float fixedTransitionDuration);
  void CrossFade(const std::string& stateName, float normalizedTransitionDuration, int32_t layer,
                 float normalizedTimeOffset);
  void CrossFade(const std::string& stateName, float normalizedTransitionDuration, int32_t layer);
  void CrossFade(const std::string& stateName, float normalizedTransitionDuration);
  void CrossFade(const std::string& stateName, float normalizedTransitionDuration, int32_t layer,
                 float normalizedTimeOffset, float normalizedTransitionTime);
  void CrossFade(int32_t stateHashName, float normalizedTransitionDuration, int32_t layer, float normalizedTimeOffset);
  void CrossFade(int32_t stateHashName, float normalizedTransitionDuration, int32_t layer);
  void CrossFade(int32_t stateHashName, float normalizedTransitionDuration);
  // Layer -1 stands for the first layer, so the state is then read back with layer 0.
  void PlayInFixedTime(const std::string& stateName, int32_t layer);
  void PlayInFixedTime(const std::string& stateName);
  void PlayInFixedTime(const std::string& stateName, int32_t layer, float fixedTime);
  void PlayInFixedTime(int32_t stateNameHash, int32_t layer);
  void PlayInFixedTime(int32_t stateNameHash);
  void Play(const std::string& stateName, int32_t layer);
  void Play(const std::string& stateName);
  // The start time is kept in the state info: Play("idle", 2, 0.5f) makes layer 2 report a
  // normalizedTime of 0.5.
  void Play(const std::string& stateName, int32_t layer, float normalizedTime);
  void Play(int32_t stateNameHash, int32_t layer);
  void Play(int32_t stateNameHash);
  // Drops the recorded states of all layers but keeps the log, to which it adds its own entry.
  void Rebind();

  // ---- queries ----
  float GetFloat(const std::string& name) const;
  float GetFloat(int32_t id) const;
  bool GetBool(const std::string& name) const;
  bool GetBool(int32_t id) const;
  int32_t GetInteger(const std::string& name) const;
  int32_t GetInteger(int32_t id) const;
  // Whether a curve of the playing clip drives the parameter; the stand-in
  // plays no clips, so never.
  bool IsParameterControlledByCurve(const std::string& name) const;
  bool IsParameterControlledByCurve(int32_t id) const;
  Vector3 GetIKPosition(IKGoal goal) const;
  // A goal that was never set gives the identity rotation, with w at 1, not four zeros.
  Quaternion GetIKRotation(IKGoal goal) const;
  float GetIKPositionWeight(IKGoal goal) const;
  float GetIKRotationWeight(IKGoal goal) const;
  Vector3 GetIKHintPosition(IKHint hint) const;
  float GetIKHintPositionWeight(IKHint hint) const;
  // The behaviours attached to the state (AddBehaviour).
  std::vector<Ref<StateMachineBehaviour>> GetBehaviours(int32_t fullPathHash, int32_t layerIndex) const;
  // Returns a copy, so a state fetched before a later play keeps its old values.
  AnimatorStateInfo GetCurrentAnimatorStateInfo(int32_t layerIndex) const;
  AnimatorStateInfo GetNextAnimatorStateInfo(int32_t layerIndex) const;
  AnimatorTransitionInfo GetAnimatorTransitionInfo(int32_t layerIndex) const;
  // 1 while the layer plays a state, else 0.
  int32_t GetCurrentAnimatorClipInfoCount(int32_t layerIndex) const;
  // Stays 0 after a plain Play, which sets only the current state; a cross-fade is what gives a
  // layer a next one.
  int32_t GetNextAnimatorClipInfoCount(int32_t layerIndex) const;
  // ArgumentOutOfRangeError outside the parameter list (AddParameter).
  AnimatorControllerParameter GetParameter(int32_t index) const;
  // Null until SetBoneTransform.
  Ref<Transform> GetBoneTransform(HumanBone humanBoneId) const;

  // ---- what the engine sets up (tests) ----
  void AddParameter(AnimatorControllerParameter parameter) { parameters_.push_back(std::move(parameter)); }
  // Hash and layer together form the key: a behaviour added for (5, 1) is not found under (5, 0).
  void AddBehaviour(int32_t fullPathHash, int32_t layerIndex, Ref<StateMachineBehaviour> behaviour);
  void SetBoneTransform(HumanBone humanBoneId, Ref<Transform> bone);

  // This is the live list, which grows with later calls, so copy it to compare two moments. The
  // class declares no way to empty it.
  const std::vector<AnimationCall>& CallLog() const noexcept { return calls_; }

 private:
  void Log(std::string member, std::vector<CallArg> args);
  void Enter(int32_t layer, std::string name, int32_t hash, float time, float fade, bool fixed);

  Vector3 rootPosition_{};
  Quaternion rootRotation_ = Quaternion::Identity();
  bool applyRootMotion_ = false;
  Engine::UpdateMode updateMode_ = Engine::UpdateMode::Normal;
  Vector3 bodyPosition_{};
  Quaternion bodyRotation_ = Quaternion::Identity();
  bool stabilizeFeet_ = false;
  float feetPivotActive_ = 0.0f;
  float speed_ = 1.0f;
  Engine::CullingMode cullingMode_ = Engine::CullingMode::Always;
  // Starts at -1, like the two recorder times, so an untouched value differs from a real time of
  // 0.
  float playbackTime_ = -1.0f;
  float recorderStartTime_ = -1.0f;
  float recorderStopTime_ = -1.0f;
  Ref<AnimatorController> controller_;
  Ref<Engine::Avatar> avatar_;
  bool layersAffectMassCenter_ = false;
  bool logWarnings_ = true;
  bool fireEvents_ = true;

  // Names and ids get separate maps for each value type, with nothing linking a pair.
  std::map<std::string, float> floatsByName_;
  std::map<int32_t, float> floatsById_;
  std::map<std::string, bool> boolsByName_;
  std::map<int32_t, bool> boolsById_;
  std::map<std::string, int32_t> intsByName_;
  std::map<int32_t, int32_t> intsById_;
  // The IK and hint maps are keyed by the enum's integer value.
  std::map<int32_t, Vector3> ikPosition_;
  std::map<int32_t, Quaternion> ikRotation_;
  std::map<int32_t, float> ikPositionWeight_;
  std::map<int32_t, float> ikRotationWeight_;
  std::map<int32_t, Vector3> hintPosition_;
  std::map<int32_t, float> hintWeight_;
  // Keyed by layer index; a missing entry means that the layer plays nothing.
  std::map<int32_t, AnimatorStateInfo> current_;
  std::map<int32_t, AnimatorStateInfo> next_;
  std::map<int32_t, AnimatorTransitionInfo> transition_;
  std::map<std::pair<int32_t, int32_t>, std::vector<Ref<StateMachineBehaviour>>> behaviours_;
  std::map<int32_t, Ref<Transform>> bones_;
  std::vector<AnimatorControllerParameter> parameters_;
  // Kept in call order, which tests compare as well as the contents.
  std::vector<AnimationCall> calls_;
};

}  // namespace Engine
