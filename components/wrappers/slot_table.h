#pragma once
// The slot tables of the generated wrappers: each wrapped property and each
// sending method overload is a row with its member number and the kinds of
// its values. The wrappers' properties, sending methods, receive switch,
// automatic check and creation snapshot are all expanded from the rows of
// wrapper_slots.h, and the checks below run on every table at compile time:
//   - properties are numbered 1 to P in order;
//   - the first method takes the table's first method number;
//   - a method k with n leading arguments is followed by k + n + 1;
//   - the highest number (a last method's last argument, or the last
//     argument-less method) is the table's highest;
//   - no number repeats, and the cache has highest + 1 slots.
// Numbers are wire values: every copy of an object must use the same.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/engine/animation_types.h"
#include "platform/engine/object.h"
#include "platform/engine/value_types.h"

namespace BuildComponent {

enum class SlotKind : uint8_t { Bool, Int, Float, String, Vector, Rotation, Enum, Asset };

template <typename T>
struct SlotKindOf;
template <>
struct SlotKindOf<bool> : std::integral_constant<SlotKind, SlotKind::Bool> {};
template <>
struct SlotKindOf<int32_t> : std::integral_constant<SlotKind, SlotKind::Int> {};
template <>
struct SlotKindOf<float> : std::integral_constant<SlotKind, SlotKind::Float> {};
template <>
struct SlotKindOf<std::string> : std::integral_constant<SlotKind, SlotKind::String> {};
template <>
struct SlotKindOf<Engine::Vector3> : std::integral_constant<SlotKind, SlotKind::Vector> {};
template <>
struct SlotKindOf<Engine::Quaternion> : std::integral_constant<SlotKind, SlotKind::Rotation> {};
template <typename E>
requires std::is_enum_v<E> && std::is_same_v<std::underlying_type_t<E>, int32_t>
struct SlotKindOf<E> : std::integral_constant<SlotKind, SlotKind::Enum> {};
template <typename A>
requires std::is_base_of_v<Engine::Object, A>
struct SlotKindOf<Engine::Ref<A>> : std::integral_constant<SlotKind, SlotKind::Asset> {};

// The role of an enumeration or asset kind: its type's name in the engine
// module ("Engine.IKGoal"); empty for the other kinds.
template <typename T>
constexpr std::string_view SlotRole() {
  return {};
}
#define BRENNICK_SLOT_ROLE(T, Name) \
  template <>                       \
  constexpr std::string_view SlotRole<T>() { return Name; }
BRENNICK_SLOT_ROLE(Engine::UpdateMode, "Engine.UpdateMode")
BRENNICK_SLOT_ROLE(Engine::CullingMode, "Engine.CullingMode")
BRENNICK_SLOT_ROLE(Engine::IKGoal, "Engine.IKGoal")
BRENNICK_SLOT_ROLE(Engine::IKHint, "Engine.IKHint")
BRENNICK_SLOT_ROLE(Engine::HumanBone, "Engine.HumanBone")
BRENNICK_SLOT_ROLE(Engine::WrapMode, "Engine.WrapMode")
BRENNICK_SLOT_ROLE(Engine::CullingType, "Engine.CullingType")
BRENNICK_SLOT_ROLE(Engine::PlayMode, "Engine.PlayMode")
BRENNICK_SLOT_ROLE(Engine::QueueMode, "Engine.QueueMode")
BRENNICK_SLOT_ROLE(Engine::Ref<Engine::AnimatorController>, "Engine.AnimatorController")
BRENNICK_SLOT_ROLE(Engine::Ref<Engine::Avatar>, "Engine.Avatar")
BRENNICK_SLOT_ROLE(Engine::Ref<Engine::AnimationClip>, "Engine.AnimationClip")
#undef BRENNICK_SLOT_ROLE

inline constexpr int kMaxSlotArgs = 5;

struct SlotArg {
  SlotKind kind = SlotKind::Bool;
  std::string_view role;
};

// One row: a property (one value, at its own number) or a method overload
// (its arguments at number + 1 ... number + argc).
struct Slot {
  int number = 0;
  std::string_view member;
  bool property = false;
  int argc = 0;
  std::array<SlotArg, kMaxSlotArgs> args{};
};

template <typename... A>
constexpr Slot MakeSlot(int number, std::string_view member, bool property) {
  static_assert(sizeof...(A) <= kMaxSlotArgs);
  Slot s{number, member, property, static_cast<int>(sizeof...(A)), {}};
  int i = 0;
  ((s.args[static_cast<size_t>(i++)] = SlotArg{SlotKindOf<A>::value, SlotRole<A>()}), ...);
  return s;
}

// Highest number a row occupies.
constexpr int LastNumber(const Slot& s) { return s.property ? s.number : s.number + s.argc; }

// The checks of the header comment; true when the table holds them. Each
// row starts after the previous row's last slot, so no number repeats.
template <size_t N>
constexpr bool CheckSlots(const std::array<Slot, N>& rows, int properties, int firstMethod, int highest) {
  if (N == 0 || properties < 0 || static_cast<size_t>(properties) >= N) return false;
  for (size_t i = 0; i < N; ++i) {
    const Slot& s = rows[i];
    if (i < static_cast<size_t>(properties)) {
      if (!s.property || s.argc != 1 || s.number != static_cast<int>(i) + 1) return false;
    } else {
      const int want = i == static_cast<size_t>(properties) ? firstMethod : LastNumber(rows[i - 1]) + 1;
      if (s.property || s.number != want) return false;
    }
  }
  return firstMethod > properties && LastNumber(rows[N - 1]) == highest;
}

}  // namespace BuildComponent
