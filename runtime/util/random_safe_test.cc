#include "runtime/util/random_safe.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/errors.h"
#include "platform/reflection/registry.h"
#include "runtime/util/object_id_generator.h"

namespace Net {
namespace {

// "raw <seed>:" lines of the golden file: Next() values from an independent
// implementation.
std::vector<std::pair<int32_t, std::vector<int32_t>>> RawGolden() {
  std::ifstream f(std::string(BRENNICK_SOURCE_DIR) + "/runtime/util/testdata/scrambler_golden.txt");
  std::vector<std::pair<int32_t, std::vector<int32_t>>> out;
  std::string line;
  while (std::getline(f, line)) {
    if (line.rfind("raw ", 0) != 0) continue;
    std::istringstream in(line.substr(4));
    int64_t seed;
    char colon;
    in >> seed >> colon;
    std::vector<int32_t> v;
    int64_t x;
    while (in >> x) v.push_back(static_cast<int32_t>(x));
    out.emplace_back(static_cast<int32_t>(seed), v);
  }
  return out;
}

TEST(RandomSafeTest, MatchesIndependentSequenceIncludingWrappingSeeds) {
  auto golden = RawGolden();
  ASSERT_EQ(golden.size(), 5u);
  for (auto& [seed, values] : golden) {
    RandomSafe r(seed);
    for (size_t i = 0; i < values.size(); ++i) EXPECT_EQ(r.Next(), values[i]) << "seed " << seed << " draw " << i;
  }
}

TEST(RandomSafeTest, EqualSeedsAndNegatedSeedsGiveEqualSequences) {
  for (int32_t seed : {5, 123456789, INT32_MAX}) {
    RandomSafe a(seed), b(seed), c(-seed);
    for (int i = 0; i < 50; ++i) {
      const int32_t x = a.Next(-1000, 1000);
      EXPECT_EQ(x, b.Next(-1000, 1000));
      EXPECT_EQ(x, c.Next(-1000, 1000));
    }
    EXPECT_EQ(a.NextDouble(), b.NextDouble());
    EXPECT_EQ(a.Next(77), b.Next(77));
    auto ba = Array<uint8_t>(int32_t{9}), bb = Array<uint8_t>(int32_t{9});
    a.NextBytes(ba);
    b.NextBytes(bb);
    EXPECT_TRUE(ContentEquals(ba, bb));
  }
  // INT32_MIN seeds like INT32_MAX.
  RandomSafe m(INT32_MIN), x(INT32_MAX);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(m.Next(), x.Next());
}

TEST(RandomSafeTest, BoundsAndArgumentErrors) {
  RandomSafe r(42);
  EXPECT_EQ(r.Next(3, 3), 3);
  EXPECT_EQ(r.Next(0), 0);
  try {
    r.Next(5, 3);
    FAIL();
  } catch (const ArgumentError& e) {
    EXPECT_EQ(e.ParamName(), "minValue");
  }
  try {
    r.Next(-1);
    FAIL();
  } catch (const ArgumentError& e) {
    EXPECT_EQ(e.ParamName(), "maxValue");
  }
  try {
    r.NextBytes(Array<uint8_t>());
    FAIL();
  } catch (const ArgumentNullError& e) {
    EXPECT_EQ(e.ParamName(), "buffer");
  }
  bool sawNegative = false, sawPositive = false;
  for (int i = 0; i < 2000; ++i) {
    const int32_t v = r.Next(INT32_MIN, INT32_MAX);  // the large-range path
    EXPECT_LT(v, INT32_MAX);
    sawNegative |= v < 0;
    sawPositive |= v > 0;
    const double d = r.NextDouble();
    EXPECT_GE(d, 0.0);
    EXPECT_LT(d, 1.0);
    const int32_t s = r.Next(-7, 9);
    EXPECT_GE(s, -7);
    EXPECT_LT(s, 9);
  }
  EXPECT_TRUE(sawNegative && sawPositive);
}

TEST(RandomHelperTest, RangesSwapAndFloatRanges) {
  RandomHelper::InitSeed(1234);
  for (int i = 0; i < 500; ++i) {
    const int32_t v = RandomHelper::Range(10, 2);
    EXPECT_GE(v, 2);
    EXPECT_LE(v, 9);
    const float f = RandomHelper::Range(2.5f, 0.25f);
    EXPECT_GE(f, 0.25f);
    EXPECT_LE(f, 2.5f);
  }
  EXPECT_EQ(RandomHelper::Range(0.5f, 0.5f), 0.5f);
  EXPECT_EQ(RandomHelper::Range(7, 7), 7);
  // Both bounds inside one 0.0001 step and off its start: no draw can land
  // between them, so the fallback clamps.
  const float lo = 0.50002f, hi = 0.50004f;
  const float f = RandomHelper::Range(lo, hi);
  EXPECT_GE(f, lo);
  EXPECT_LE(f, hi);

  // InitSeed makes the shared draws repeatable; Range1 uses the own generator.
  RandomHelper::InitSeed(99);
  std::vector<int32_t> first;
  for (int i = 0; i < 10; ++i) first.push_back(RandomHelper::Range(0, 1000));
  RandomHelper::InitSeed(99);
  RandomHelper own(99);
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(RandomHelper::Range(0, 1000), first[static_cast<size_t>(i)]);
    EXPECT_EQ(own.Range1(1000, 0), first[static_cast<size_t>(i)]);
  }
  EXPECT_EQ(own.Range1(0.5f, 0.5f), 0.5f);
}

struct IdThing {
  int x = 0;
};

TEST(ObjectIDGeneratorTest, IdsAreSequentialAndNeverReused) {
  Registry::LoadModule("ObjectIDGeneratorTest", [](ModuleBuilder& m) { m.Type<IdThing>("Test.IdThing"); });
  ObjectIDGenerator g;
  auto a = Object::Box(std::make_shared<IdThing>());
  auto b = Object::Box(std::make_shared<IdThing>());
  auto c = Object::Box(std::make_shared<IdThing>());
  EXPECT_EQ(g.GetId(a), 0);
  EXPECT_EQ(g.GetId(b), 1);
  EXPECT_EQ(g.GetId(c), 2);
  EXPECT_EQ(g.GetId(a), 0);
  int64_t id = -1;
  EXPECT_TRUE(g.TryRemove(b, id));
  EXPECT_EQ(id, 1);
  EXPECT_FALSE(g.TryRemove(b, id));
  EXPECT_EQ(g.GetId(b), 3);
  // Value kinds: equal values are one key.
  EXPECT_EQ(g.GetId(Object::Box(int32_t{5})), 4);
  EXPECT_EQ(g.GetId(Object::Box(int32_t{5})), 4);
  EXPECT_THROW(g.GetId(Object()), ArgumentNullError);
  EXPECT_THROW(g.TryRemove(Object(), id), ArgumentNullError);
}

}  // namespace
}  // namespace Net
