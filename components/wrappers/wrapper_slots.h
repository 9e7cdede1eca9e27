/*
 * Lists each networked property and method overload of the two wrappers once, with its wire number
 * and value types. The lists are macros that take another macro, so each expansion turns the same
 * rows into different code. Here they become two constexpr arrays of Slot, which AnimatorSlots and
 * AnimationSlots publish beside their limits. The assertions at the end compare rows and limits,
 * so a row and its constants have to change together.
 */
#pragma once
// The rows of the two wrappers' slot tables, as X-macros:
//   P(number, property, value type)
//   M(number, method, leading argument types...)
// in declaration order. NetworkAnimator and NetworkAnimation expand them
// into their members, receive switch, automatic check and creation
// snapshot; the constexpr tables below are expanded from the same rows and
// checked at compile time (slot_table.h).

#include <array>
#include <cstdint>
#include <string>

#include "components/wrappers/slot_table.h"
#include "platform/engine/animation_types.h"
#include "platform/engine/value_types.h"

// clang-format off
#define BRENNICK_ANIMATOR_PROPERTIES(P)                                          \
  P(1, rootPosition, Engine::Vector3)                                            \
  P(2, rootRotation, Engine::Quaternion)                                         \
  P(3, applyRootMotion, bool)                                                    \
  P(4, updateMode, Engine::UpdateMode)                                           \
  P(5, bodyPosition, Engine::Vector3)                                            \
  P(6, bodyRotation, Engine::Quaternion)                                         \
  P(7, stabilizeFeet, bool)                                                      \
  P(8, feetPivotActive, float)                                                   \
  P(9, speed, float)                                                             \
  P(10, cullingMode, Engine::CullingMode)                                        \
  P(11, playbackTime, float)                                                     \
  P(12, recorderStartTime, float)                                                \
  P(13, recorderStopTime, float)                                                 \
  P(14, runtimeAnimatorController, Engine::Ref<Engine::AnimatorController>)      \
  P(15, avatar, Engine::Ref<Engine::Avatar>)                                     \
  P(16, layersAffectMassCenter, bool)                                            \
  P(17, logWarnings, bool)                                                       \
  P(18, fireEvents, bool)

// A row takes its own number plus one per argument. SetFloat at 20 has two arguments in 21 and 22,
// so the next row is 23; that one has four, in 24 to 27, so the next is 28. InterruptMatchTarget
// has none and takes only 99. Overloads by name and by int32_t are separate rows with separate
// numbers. A row put in the middle renumbers all that follow, while one added after Rebind would
// take 189 and leave the existing numbers alone.
#define BRENNICK_ANIMATOR_METHODS(M)                                             \
  M(20, SetFloat, std::string, float)                                            \
  M(23, SetFloat, std::string, float, float, float)                              \
  M(28, SetFloat, int32_t, float)                                                \
  M(31, SetFloat, int32_t, float, float, float)                                  \
  M(36, SetBool, std::string, bool)                                              \
  M(39, SetBool, int32_t, bool)                                                  \
  M(42, SetInteger, std::string, int32_t)                                        \
  M(45, SetInteger, int32_t, int32_t)                                            \
  M(48, SetTrigger, std::string)                                                 \
  M(50, SetTrigger, int32_t)                                                     \
  M(52, ResetTrigger, std::string)                                               \
  M(54, ResetTrigger, int32_t)                                                   \
  M(56, SetIKPosition, Engine::IKGoal, Engine::Vector3)                          \
  M(59, SetIKRotation, Engine::IKGoal, Engine::Quaternion)                       \
  M(62, SetIKPositionWeight, Engine::IKGoal, float)                              \
  M(65, SetIKRotationWeight, Engine::IKGoal, float)                              \
  M(68, SetIKHintPosition, Engine::IKHint, Engine::Vector3)                      \
  M(71, SetIKHintPositionWeight, Engine::IKHint, float)                          \
  M(74, SetLookAtPosition, Engine::Vector3)                                      \
  M(76, SetLookAtWeight, float)                                                  \
  M(78, SetLookAtWeight, float, float)                                           \
  M(81, SetLookAtWeight, float, float, float)                                    \
  M(85, SetLookAtWeight, float, float, float, float)                             \
  M(90, SetLookAtWeight, float, float, float, float, float)                      \
  M(96, SetBoneLocalRotation, Engine::HumanBone, Engine::Quaternion)             \
  M(99, InterruptMatchTarget)                                                    \
  M(100, CrossFadeInFixedTime, std::string, float)                               \
  M(103, CrossFadeInFixedTime, std::string, float, int32_t)                      \
  M(107, CrossFadeInFixedTime, std::string, float, int32_t, float)               \
  M(112, CrossFadeInFixedTime, std::string, float, int32_t, float, float)        \
  M(118, CrossFadeInFixedTime, int32_t, float, int32_t, float)                   \
  M(123, CrossFadeInFixedTime, int32_t, float, int32_t)                          \
  M(127, CrossFadeInFixedTime, int32_t, float)                                   \
  M(130, CrossFade, std::string, float, int32_t, float)                          \
  M(135, CrossFade, std::string, float, int32_t)                                 \
  M(139, CrossFade, std::string, float)                                          \
  M(142, CrossFade, std::string, float, int32_t, float, float)                   \
  M(148, CrossFade, int32_t, float, int32_t, float)                              \
  M(153, CrossFade, int32_t, float, int32_t)                                     \
  M(157, CrossFade, int32_t, float)                                              \
  M(160, PlayInFixedTime, std::string, int32_t)                                  \
  M(163, PlayInFixedTime, std::string)                                           \
  M(165, PlayInFixedTime, std::string, int32_t, float)                           \
  M(169, PlayInFixedTime, int32_t, int32_t)                                      \
  M(172, PlayInFixedTime, int32_t)                                               \
  M(174, Play, std::string, int32_t)                                             \
  M(177, Play, std::string)                                                      \
  M(179, Play, std::string, int32_t, float)                                      \
  M(183, Play, int32_t, int32_t)                                                 \
  M(186, Play, int32_t)                                                          \
  M(188, Rebind)

// Numbers run from 1 without a gap, and methods follow directly at 6. Each type needs a SlotKindOf
// specialization: bool gives Bool, the two enumerations give Enum, and the clip reference gives
// Asset. A type without one does not compile, because the primary template is only declared.
#define BRENNICK_ANIMATION_PROPERTIES(P)                                         \
  P(1, clip, Engine::Ref<Engine::AnimationClip>)                                 \
  P(2, playAutomatically, bool)                                                  \
  P(3, wrapMode, Engine::WrapMode)                                               \
  P(4, animatePhysics, bool)                                                     \
  P(5, cullingType, Engine::CullingType)

// The three Play forms show the numbering: the bare one takes 10 alone, the PlayMode one takes 11
// with its argument at 12, and the string one takes 13 with its argument at 14. CrossFadeQueued at
// 30 has three arguments in 31 to 33, so PlayQueued starts at 34.
#define BRENNICK_ANIMATION_METHODS(M)                                            \
  M(6, Stop, std::string)                                                        \
  M(8, Rewind, std::string)                                                      \
  M(10, Play)                                                                    \
  M(11, Play, Engine::PlayMode)                                                  \
  M(13, Play, std::string)                                                       \
  M(15, CrossFade, std::string)                                                  \
  M(17, CrossFade, std::string, float)                                           \
  M(20, Blend, std::string)                                                      \
  M(22, Blend, std::string, float)                                               \
  M(25, CrossFadeQueued, std::string)                                            \
  M(27, CrossFadeQueued, std::string, float)                                     \
  M(30, CrossFadeQueued, std::string, float, Engine::QueueMode)                  \
  M(34, PlayQueued, std::string)                                                 \
  M(36, PlayQueued, std::string, Engine::QueueMode)                              \
  M(39, RemoveClip, std::string)
// clang-format on

namespace BuildComponent {

// Turns a property row into one array element; the trailing comma separates it from the next. The
// member name becomes a string literal through #name. The value type has to be a single macro
// argument, so a type with a comma between template arguments would be split. These two helpers
// are undefined again after use, while the row lists stay defined for the wrappers.
#define BRENNICK_SLOT_P(n, name, T) MakeSlot<T>(n, #name, true),
// The variadic part carries the argument types and may be left out: M(99, InterruptMatchTarget)
// becomes MakeSlot<>(99, "InterruptMatchTarget", false), a row with argc 0.
#define BRENNICK_SLOT_M(n, name, ...) MakeSlot<__VA_ARGS__>(n, #name, false),

namespace detail {
// The element type and the length are deduced from the rows, so no count is kept here. Properties
// have to be expanded before methods, since CheckSlots takes the first kProperties rows to be the
// properties.
inline constexpr std::array kAnimatorSlots = {
    BRENNICK_ANIMATOR_PROPERTIES(BRENNICK_SLOT_P) BRENNICK_ANIMATOR_METHODS(BRENNICK_SLOT_M)};
inline constexpr std::array kAnimationSlots = {
    BRENNICK_ANIMATION_PROPERTIES(BRENNICK_SLOT_P) BRENNICK_ANIMATION_METHODS(BRENNICK_SLOT_M)};
}  // namespace detail

#undef BRENNICK_SLOT_P
#undef BRENNICK_SLOT_M

// Limits of the animator's table. They are written by hand and not computed from the rows, which
// is what gives the assertions below something independent to compare with.
struct AnimatorSlots {
  static constexpr int kProperties = 18;
  // Properties end at 18 and methods start at 20, so number 19 belongs to no row. CheckSlots
  // allows the gap because it only wants the first method above the last property.
  static constexpr int kFirstMethod = 20;
  // Rebind has no arguments, so the last row's own number is the highest: 188 + 0.
  static constexpr int kHighest = 188;
  // One more than the highest number, so a wire number can index the cache directly without an
  // offset. That gives 189 slots, of which 0 and 19 match no row.
  static constexpr int kSize = kHighest + 1;
  // A reference to the array and not a copy, still usable in constant expressions such as the
  // assertions below.
  static constexpr const auto& kRows = detail::kAnimatorSlots;
};
struct AnimationSlots {
  static constexpr int kProperties = 5;
  static constexpr int kFirstMethod = 6;
  // RemoveClip starts at 39 and its one argument takes 40, so the highest number here is an
  // argument's. The cache then has 41 slots.
  static constexpr int kHighest = 40;
  static constexpr int kSize = kHighest + 1;
  static constexpr const auto& kRows = detail::kAnimationSlots;
};

// For the animator the check wants 20 at row index 18, the first method. At index 19 it adds one
// to the previous row's last number, 20 + 2 + 1 = 23, and so on down to Rebind at 188. A wrong
// number or limit stops the build.
static_assert(CheckSlots(AnimatorSlots::kRows, AnimatorSlots::kProperties, AnimatorSlots::kFirstMethod,
                         AnimatorSlots::kHighest),
              "the animator slot table breaks the numbering rule");
// Here the first method is at index 5 with number 6. Stop ends at 7, so Rewind has to be 8, and
// the last row ends at 39 + 1 = 40.
static_assert(CheckSlots(AnimationSlots::kRows, AnimationSlots::kProperties, AnimationSlots::kFirstMethod,
                         AnimationSlots::kHighest),
              "the animation slot table breaks the numbering rule");
// CheckSlots knows nothing of how many methods there should be. A row dropped with everything
// after it and kHighest renumbered to match would pass it, and these counts catch that case.
// Adding a row means raising the count here as well.
static_assert(AnimatorSlots::kRows.size() == 18 + 51 && AnimationSlots::kRows.size() == 5 + 15);
// The automatic check keeps a bit per property number in 64 bits.
static_assert(AnimatorSlots::kProperties < 64 && AnimationSlots::kProperties < 64);

}  // namespace BuildComponent
