/*
 * Checks the two ways of comparing cached values against each other and against a table of
 * expected answers. The table drives SameSlot with pairs made by ToCache; the second test then
 * uses SameSlot as the reference for SlotHolds, which compares a raw value without building a
 * slot. A new kind of cached value needs cases in both.
 */
#include "components/wrappers/cache_value.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "platform/engine/animation_types.h"
#include "platform/engine/engine_types.h"

namespace BuildComponent {
namespace {

// Equality by kind: each pair says whether the second value is "the same"
// as a slot holding the first.
TEST(CacheValue, EqualityByKind) {
  // Enumeration slots carry their registered type. Without registration both types could be null,
  // and two enumerations with one value would then look equal.
  Engine::EngineTypesModule();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  auto clipA = Engine::MakeRef<Engine::AnimationClip>("a");
  // Same name as clipA but a separate object, for the identity cases.
  auto clipA2 = Engine::MakeRef<Engine::AnimationClip>("a");
  struct Case {
    const char* what;
    CacheSlot slot;
    CacheSlot value;
    bool same;
  };
  // Slots of different kinds fail on the variant index before any value is compared, so 1 and 1.0f
  // differ. 1.0000001f rounds to the next float above 1, the smallest step that must count as a
  // change.
  const Case cases[] = {
      {"null and null", std::nullopt, std::nullopt, true},
      {"null and a value", std::nullopt, ToCache(0), false},
      {"value and null", ToCache(false), std::nullopt, false},
      {"int and float of one value", ToCache(1), ToCache(1.0f), false},
      {"bool and int", ToCache(true), ToCache(1), false},
      {"NaN and NaN", ToCache(nan), ToCache(nan), true},
      {"+0 and -0", ToCache(0.0f), ToCache(-0.0f), true},
      {"floats apart", ToCache(1.0f), ToCache(1.0000001f), false},
      {"strings", ToCache(std::string("a")), ToCache(std::string("a")), true},
      {"empty string is not null", ToCache(std::string()), std::nullopt, false},
      {"vector NaN component", ToCache(Engine::Vector3(nan, 1, 2)), ToCache(Engine::Vector3(nan, 1, 2)), true},
      {"vector differs", ToCache(Engine::Vector3(0, 1, 2)), ToCache(Engine::Vector3(0, 1, 3)), false},
      {"rotation", ToCache(Engine::Quaternion(0, 0, 0, 1)), ToCache(Engine::Quaternion(0, 0, 0, 1)), true},
      {"vector and rotation", ToCache(Engine::Vector3()), ToCache(Engine::Quaternion()), false},
      {"enum values", ToCache(Engine::IKGoal::LeftHand), ToCache(Engine::IKGoal::LeftHand), true},
      {"enum and its int", ToCache(Engine::IKGoal::LeftHand), ToCache(2), false},
      {"enums of two types, one value", ToCache(Engine::IKGoal::RightFoot), ToCache(Engine::IKHint::RightKnee), false},
      {"asset by identity", ToCache(clipA), ToCache(clipA), true},
      {"assets equal by name only", ToCache(clipA), ToCache(clipA2), false},
      {"null asset is null", std::nullopt, ToCache(Engine::Ref<Engine::AnimationClip>()), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(SameSlot(c.slot, c.value), c.same);
    // Swapping the sides must not change the answer.
    EXPECT_EQ(SameSlot(c.value, c.slot), c.same);
  }
}

// SlotHolds agrees with SameSlot over ToCache for each kind.
TEST(CacheValue, SlotHoldsMatchesToCache) {
  Engine::EngineTypesModule();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  auto clip = Engine::MakeRef<Engine::AnimationClip>("c");
  // Holds one empty slot and one slot for each of four kinds, so every probe below meets a match
  // as well as mismatches, except CullingType, which no slot holds.
  const CacheSlot slots[] = {std::nullopt, ToCache(nan), ToCache(3), ToCache(Engine::WrapMode::Loop), ToCache(clip)};
  for (const CacheSlot& s : slots) {
    EXPECT_EQ(SlotHolds(s, nan), SameSlot(s, ToCache(nan)));
    EXPECT_EQ(SlotHolds(s, 3), SameSlot(s, ToCache(3)));
    EXPECT_EQ(SlotHolds(s, Engine::WrapMode::Loop), SameSlot(s, ToCache(Engine::WrapMode::Loop)));
    EXPECT_EQ(SlotHolds(s, Engine::CullingType::ByRenderers), SameSlot(s, ToCache(Engine::CullingType::ByRenderers)));
    EXPECT_EQ(SlotHolds(s, clip), SameSlot(s, ToCache(clip)));
    // ToCache turns a null reference into an empty slot, so only the empty slot may hold one.
    EXPECT_EQ(SlotHolds(s, Engine::Ref<Engine::AnimationClip>()), !s.has_value());
  }
}

}  // namespace
}  // namespace BuildComponent
