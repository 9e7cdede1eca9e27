/*
 * Pins the slot numbers of the Animator and Animation wrappers. Rows turns each table into short
 * strings that are compared, in order, with a written list, so a renumbered, reordered or retyped
 * member shows up as a text difference. Owners then lays the same rows onto a vector of kSize
 * slots, where overlaps, numbers past the end and unexpected holes come to light. The last test
 * feeds small hand-built tables to CheckSlots at compile time, one that keeps the numbering rule
 * and six that break it, so a wrong answer there stops the build.
 */
#include "components/wrappers/wrapper_slots.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace BuildComponent {
namespace {

// Each row as "number member kinds...": s string, i int, f float, b bool,
// v vector, q rotation, E.<role> an enumeration, A.<role> an asset.
template <size_t N>
std::vector<std::string> Rows(const std::array<Slot, N>& rows) {
  std::vector<std::string> out;
  for (const Slot& s : rows) {
    std::string r = std::to_string(s.number) + " " + std::string(s.member);
    for (int i = 0; i < s.argc; ++i) {
      const SlotArg& a = s.args[static_cast<size_t>(i)];
      // Indexed by the numeric value of the kind, so this order must match the enumeration's; a
      // kind inserted in the middle there would shift the letters after it.
      static const char* const letters[] = {"b", "i", "f", "s", "v", "q", "E", "A"};
      r += std::string(" ") + letters[static_cast<int>(a.kind)];
      // Keeps the role from its first dot on, which turns the letter E into E.UpdateMode, for
      // example. A role without a dot would make find return npos and substr throw.
      if (!a.role.empty()) r += std::string(a.role.substr(a.role.find('.')));
    }
    out.push_back(r);
  }
  return out;
}

// Who owns each cache slot: "n" for a member number, "n+i" for argument i
// of member n, "" for an unused slot.
template <size_t N>
std::vector<std::string> Owners(const std::array<Slot, N>& rows, int size) {
  std::vector<std::string> out(static_cast<size_t>(size));
  for (const Slot& s : rows) {
    auto put = [&](int at, std::string who) {
      // The assertion returns from the lambda alone: a number past the table is reported, its
      // write is skipped, and the remaining rows are still laid out.
      ASSERT_LT(at, size);
      // The empty string doubles as the mark of a free slot. On a clash the later owner replaces
      // the earlier one after the failure is recorded.
      EXPECT_EQ(out[static_cast<size_t>(at)], "") << "slot " << at << " taken twice";
      out[static_cast<size_t>(at)] = std::move(who);
    };
    put(s.number, std::to_string(s.number));
    // A property takes its own number alone, a method also the argc numbers after it: 23 SetFloat
    // s f f f fills 23 to 27, so the next method starts at 28.
    if (!s.property)
      for (int i = 1; i <= s.argc; ++i) put(s.number + i, std::to_string(s.number) + "+" + std::to_string(i));
  }
  return out;
}

TEST(WrapperSlots, AnimatorRowsAsListed) {
  const std::vector<std::string> want = {
      "1 rootPosition v", "2 rootRotation q", "3 applyRootMotion b", "4 updateMode E.UpdateMode",
      "5 bodyPosition v", "6 bodyRotation q", "7 stabilizeFeet b", "8 feetPivotActive f", "9 speed f",
      "10 cullingMode E.CullingMode", "11 playbackTime f", "12 recorderStartTime f", "13 recorderStopTime f",
      "14 runtimeAnimatorController A.AnimatorController", "15 avatar A.Avatar", "16 layersAffectMassCenter b",
      "17 logWarnings b", "18 fireEvents b",
      "20 SetFloat s f", "23 SetFloat s f f f", "28 SetFloat i f", "31 SetFloat i f f f",
      "36 SetBool s b", "39 SetBool i b", "42 SetInteger s i", "45 SetInteger i i",
      "48 SetTrigger s", "50 SetTrigger i", "52 ResetTrigger s", "54 ResetTrigger i",
      "56 SetIKPosition E.IKGoal v", "59 SetIKRotation E.IKGoal q", "62 SetIKPositionWeight E.IKGoal f",
      "65 SetIKRotationWeight E.IKGoal f", "68 SetIKHintPosition E.IKHint v",
      "71 SetIKHintPositionWeight E.IKHint f", "74 SetLookAtPosition v",
      "76 SetLookAtWeight f", "78 SetLookAtWeight f f", "81 SetLookAtWeight f f f",
      "85 SetLookAtWeight f f f f", "90 SetLookAtWeight f f f f f",
      "96 SetBoneLocalRotation E.HumanBone q", "99 InterruptMatchTarget",
      "100 CrossFadeInFixedTime s f", "103 CrossFadeInFixedTime s f i", "107 CrossFadeInFixedTime s f i f",
      "112 CrossFadeInFixedTime s f i f f", "118 CrossFadeInFixedTime i f i f", "123 CrossFadeInFixedTime i f i",
      "127 CrossFadeInFixedTime i f",
      "130 CrossFade s f i f", "135 CrossFade s f i", "139 CrossFade s f", "142 CrossFade s f i f f",
      "148 CrossFade i f i f", "153 CrossFade i f i", "157 CrossFade i f",
      "160 PlayInFixedTime s i", "163 PlayInFixedTime s", "165 PlayInFixedTime s i f", "169 PlayInFixedTime i i",
      "172 PlayInFixedTime i",
      "174 Play s i", "177 Play s", "179 Play s i f", "183 Play i i", "186 Play i",
      "188 Rebind",
  };
  EXPECT_EQ(Rows(AnimatorSlots::kRows), want);
  // Rebind at 188 has no arguments, so 188 is the highest slot and the size is one more.
  EXPECT_EQ(AnimatorSlots::kSize, 189);

  const std::vector<std::string> owners = Owners(AnimatorSlots::kRows, AnimatorSlots::kSize);
  // Asserted, not expected, because the fixed indices below would read out of bounds in a shorter
  // vector.
  ASSERT_EQ(owners.size(), 189u);
  EXPECT_EQ(owners[0], "");
  // The properties end at 18 and the methods start at 20, so 19 has no owner; the loop below skips
  // it for that reason.
  EXPECT_EQ(owners[19], "");
  EXPECT_EQ(owners[20], "20");
  EXPECT_EQ(owners[21], "20+1");
  EXPECT_EQ(owners[22], "20+2");
  EXPECT_EQ(owners[27], "23+4");
  EXPECT_EQ(owners[28], "28");
  EXPECT_EQ(owners[30], "28+2");
  EXPECT_EQ(owners[99], "99");
  EXPECT_EQ(owners[100], "100");
  // 186 Play i has one argument, which takes 187 and puts Rebind at 188.
  EXPECT_EQ(owners[187], "186+1");
  EXPECT_EQ(owners[188], "188");
  for (size_t i = 1; i < owners.size(); ++i)
    if (i != 19) {
      EXPECT_NE(owners[i], "") << "slot " << i << " unused";
    }
}

TEST(WrapperSlots, AnimationRowsAsListed) {
  const std::vector<std::string> want = {
      "1 clip A.AnimationClip", "2 playAutomatically b", "3 wrapMode E.WrapMode", "4 animatePhysics b",
      "5 cullingType E.CullingType",
      "6 Stop s", "8 Rewind s", "10 Play", "11 Play E.PlayMode", "13 Play s", "15 CrossFade s",
      "17 CrossFade s f", "20 Blend s", "22 Blend s f", "25 CrossFadeQueued s", "27 CrossFadeQueued s f",
      "30 CrossFadeQueued s f E.QueueMode", "34 PlayQueued s", "36 PlayQueued s E.QueueMode", "39 RemoveClip s",
  };
  EXPECT_EQ(Rows(AnimationSlots::kRows), want);
  // The last row, 39 RemoveClip s, places its argument at 40, which makes 41 slots.
  EXPECT_EQ(AnimationSlots::kSize, 41);
  const std::vector<std::string> owners = Owners(AnimationSlots::kRows, AnimationSlots::kSize);
  ASSERT_EQ(owners.size(), 41u);
  EXPECT_EQ(owners[0], "");
  EXPECT_EQ(owners[10], "10");
  // Play without arguments fills slot 10 alone, so the overload with a mode starts right after it
  // and has its argument at 12.
  EXPECT_EQ(owners[11], "11");
  EXPECT_EQ(owners[12], "11+1");
  EXPECT_EQ(owners[13], "13");
  EXPECT_EQ(owners[39], "39");
  EXPECT_EQ(owners[40], "39+1");
  // Here method 6 follows property 5 directly, so slot 0 is the one slot without an owner.
  for (size_t i = 1; i < owners.size(); ++i) EXPECT_NE(owners[i], "") << "slot " << i << " unused";
}

// The compile-time check refuses each way a table can break the rule.
TEST(WrapperSlots, CheckRefusesBrokenTables) {
  constexpr auto P = [](int n) { return MakeSlot<float>(n, "p", true); };
  constexpr auto M2 = [](int n) { return MakeSlot<float, float>(n, "m", false); };
  constexpr auto M0 = [](int n) { return MakeSlot<>(n, "m", false); };
  // The numbers after the table are the last property, the first method and the highest slot.
  // M2(4) covers 4 to 6, M0(7) just 7 and M2(8) 8 to 10, hence 2, 4 and 10.
  static_assert(CheckSlots(std::array{P(1), P(2), M2(4), M0(7), M2(8)}, 2, 4, 10));
  static_assert(!CheckSlots(std::array{P(1), P(3), M2(4)}, 2, 4, 6));        // property gap
  // Methods are declared to start at 4, so one at 3 is refused although it follows the last
  // property without a gap.
  static_assert(!CheckSlots(std::array{P(1), P(2), M2(3)}, 2, 4, 5));        // first method
  // M2(4) reaches 6, so a method at 6 lands on its second argument.
  static_assert(!CheckSlots(std::array{P(1), P(2), M2(4), M2(6)}, 2, 4, 8)); // overlaps an argument
  // After 4 to 6 the next method belongs at 7; starting at 8 leaves 7 without an owner.
  static_assert(!CheckSlots(std::array{P(1), P(2), M2(4), M2(8)}, 2, 4, 10)); // gap after k + n
  // The highest slot in use is 4 + 2 = 6, not 7.
  static_assert(!CheckSlots(std::array{P(1), P(2), M2(4)}, 2, 4, 7));        // highest
  static_assert(!CheckSlots(std::array{P(1), M2(3), P(2)}, 1, 3, 2));        // property after a method
  SUCCEED();
}

}  // namespace
}  // namespace BuildComponent
