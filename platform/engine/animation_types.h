#pragma once
// The value types of the animation components (Animator, Animation): their
// enumerations, their assets and the records their queries return, and the
// call log every state-changing member of theirs appends to. Engine thread
// only, as every component.

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "platform/engine/object.h"
#include "platform/engine/value_types.h"

namespace Engine {

// ---- enumerations (values ours, from 0) ----

enum class UpdateMode : int32_t { Normal = 0, Physics = 1, Unscaled = 2 };
enum class CullingMode : int32_t { Always = 0, CullTransforms = 1, CullAll = 2 };
enum class IKGoal : int32_t { LeftFoot = 0, RightFoot = 1, LeftHand = 2, RightHand = 3 };
enum class IKHint : int32_t { LeftKnee = 0, RightKnee = 1, LeftElbow = 2, RightElbow = 3 };
enum class HumanBone : int32_t {
  Hips = 0,
  Spine = 1,
  Chest = 2,
  Neck = 3,
  Head = 4,
  LeftUpperArm = 5,
  RightUpperArm = 6,
  LeftHand = 7,
  RightHand = 8,
  LeftUpperLeg = 9,
  RightUpperLeg = 10,
  LeftFoot = 11,
  RightFoot = 12,
};
enum class WrapMode : int32_t { Default = 0, Once = 1, Loop = 2, PingPong = 3, Clamp = 4 };
enum class CullingType : int32_t { Always = 0, ByRenderers = 1 };
enum class PlayMode : int32_t { StopSameLayer = 0, StopAll = 1 };
enum class QueueMode : int32_t { AfterOthers = 0, Now = 1 };

// ---- assets ----

class AnimatorController : public Object {
 public:
  AnimatorController() = default;
  explicit AnimatorController(std::string name) : Object(std::move(name)) {}
};

class Avatar : public Object {
 public:
  Avatar() = default;
  explicit Avatar(std::string name) : Object(std::move(name)) {}
};

class AnimationClip : public Object {
 public:
  AnimationClip() = default;
  explicit AnimationClip(std::string name) : Object(std::move(name)) {}
};

// A script object attached to a controller state.
class StateMachineBehaviour : public Object {
 public:
  StateMachineBehaviour() = default;
  explicit StateMachineBehaviour(std::string name) : Object(std::move(name)) {}
};

// ---- query records ----

// The state a layer plays (or fades to): by name, or by hash when the call
// named none (name empty).
struct AnimatorStateInfo {
  int32_t layer = 0;
  std::string name;
  int32_t nameHash = 0;
  float normalizedTime = 0.0f;
};

struct AnimatorTransitionInfo {
  int32_t layer = 0;
  float duration = 0.0f;
  bool fixedTime = false;
};

enum class ParameterKind : int32_t { Float = 0, Int = 1, Bool = 2, Trigger = 3 };

struct AnimatorControllerParameter {
  std::string name;
  ParameterKind kind = ParameterKind::Float;
};

// One clip of an Animation component, as its enumerator yields it.
struct AnimationState {
  std::string name;
  Ref<AnimationClip> clip;
  bool enabled = false;
  float weight = 0.0f;
};

// ---- call log ----

// One argument of a logged call; an enumeration is logged as its value.
struct CallArg {
  std::variant<bool, int32_t, float, std::string, Vector3, Quaternion> value;

  CallArg(bool v) : value(v) {}                           // NOLINT
  CallArg(int32_t v) : value(v) {}                        // NOLINT
  CallArg(float v) : value(v) {}                          // NOLINT
  CallArg(std::string v) : value(std::move(v)) {}         // NOLINT
  CallArg(const char* v) : value(std::string(v)) {}       // NOLINT
  CallArg(Vector3 v) : value(v) {}                        // NOLINT
  CallArg(Quaternion v) : value(v) {}                     // NOLINT
  template <typename E>
  requires std::is_enum_v<E> CallArg(E v) : value(static_cast<int32_t>(v)) {}  // NOLINT

  // Exact: floats and components by bits' value (NaN equals NaN).
  friend bool operator==(const CallArg& a, const CallArg& b);
};

struct AnimationCall {
  std::string member;
  std::vector<CallArg> args;
  friend bool operator==(const AnimationCall& a, const AnimationCall& b) = default;
};

}  // namespace Engine
