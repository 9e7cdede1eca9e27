/*
 * Checks what MyDictionary promises: which keys count as the same, what operations report on a hit
 * or a miss, which slot an entry lands in, and when the array grows or is rebuilt. Pairs lists a
 * map in enumeration order and Probe opens the array length, so the tests can observe the layout
 * from outside. Colliding, Salted and Crowded are keys with chosen hash codes that force long
 * chains or stale hashes. AgreeWithModel then runs mixed operations against a std::map and
 * compares results. Each test builds its own maps; the one variable kept between tests is g_salt,
 * which the rebuild test sets before use and returns to 0.
 */
#include "collections/my_dictionary.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "collections/safe_dictionary.h"
#include "collections/testdata/catch_error.h"

namespace Net::System {
namespace {

using testing::Catch;
using ::testing::ElementsAre;
using ::testing::Pair;

// Keys with a constant hash code, told apart by `id`; `tag` is not part of
// equality, so a test can see which key object was kept.
struct Colliding {
  int id = 0;
  std::string tag;
  int32_t GetHashCode() const { return 42; }
  bool Equals(const Colliding& o) const { return id == o.id; }
};

// Hash code from a test-controlled salt, for keys whose hash changes while
// they are stored.
int32_t g_salt = 0;
struct Salted {
  int id = 0;
  bool movable = false;
  // With the salt at 0, movable and fixed keys hash alike, but `movable` takes part in equality,
  // so {0, true} and {0, false} remain two keys in one bucket.
  int32_t GetHashCode() const { return movable ? g_salt : 0; }
  bool Equals(const Salted& o) const { return id == o.id && movable == o.movable; }
};

// Copies entries into std::pair so that gmock's Pair matcher applies, and keeps enumeration order
// so that ElementsAre also checks slot positions.
template <typename Map>
std::vector<std::pair<typename Map::key_type, typename Map::mapped_type>> Pairs(const Map& map) {
  std::vector<std::pair<typename Map::key_type, typename Map::mapped_type>> out;
  for (const auto& p : map) out.emplace_back(p.key, p.value);
  return out;
}

// Exposes the array length.
template <typename K, typename V>
struct Probe : MyDictionary<K, V> {
  using MyDictionary<K, V>::MyDictionary;
  using MyDictionary<K, V>::BucketCount;
};

// -1 is 0xFFFFFFFF and 2147483647 is 0x7FFFFFFF: they differ in bit 31 alone, and the map takes
// them for the same key.
TEST(MyDictionaryTest, SignedKeysDifferingInTopBitAreOneKey) {
  MyDictionary<int32_t, std::string> map;
  map.Add(-1, "a");
  auto e = Catch<GeneralError>([&] { map.Add(2147483647, "b"); });
  // The message names the key that was refused, not the equal key -1 that is already stored.
  EXPECT_EQ(e.Message(), "已经有2147483647键存在!, 添加失败!");
  EXPECT_EQ(e.KindName(), "GeneralError");
  EXPECT_EQ(map.Count(), 1);
  EXPECT_EQ(map.Get(-1), "a");

  // A false return means that the key was present, not that nothing happened: the value is
  // replaced while the stored key stays -1.
  EXPECT_FALSE(map.TryAdd(2147483647, "b"));
  EXPECT_EQ(map.Get(-1), "b");
  EXPECT_EQ(map[2147483647], "b");
  EXPECT_THAT(Pairs(map), ElementsAre(Pair(-1, "b")));
}

TEST(MyDictionaryTest, UnsignedKeysDifferingInTopBitAreOneKeyAnd16BitKeysStayApart) {
  MyDictionary<uint32_t, int> u;
  u.Add(1u, 10);
  // 2147483649 is 2^31 + 1, so without its top bit it equals the stored key 1.
  EXPECT_THROW(u.Add(2147483649u, 20), GeneralError);
  EXPECT_TRUE(u.ContainsKey(2147483649u));

  MyDictionary<uint16_t, int> s;
  // The step 4369 is 0x1111, giving 0x0000, 0x1111 and so on up to 0xFFFF, 16 keys in all. The
  // counter is 32 bits wide because a uint16_t would wrap before reaching 65536 and the loop would
  // not end.
  for (uint32_t k = 0; k < 65536; k += 4369) s.Add(static_cast<uint16_t>(k), static_cast<int>(k));
  EXPECT_EQ(s.Count(), 16);
  EXPECT_EQ(s.Get(65535), 65535);
}

TEST(MyDictionaryTest, CollidingKeysOfOtherTypesStayApart) {
  MyDictionary<Colliding, int> objects;
  objects.Add({1, "one"}, 1);
  objects.Add({2, "two"}, 2);
  EXPECT_EQ(objects.Count(), 2);
  EXPECT_EQ(objects.Get({1, ""}), 1);
  EXPECT_EQ(objects.Get({2, ""}), 2);
  // Both keys sit in one chain, so unlinking the first must leave the second reachable.
  EXPECT_TRUE(objects.Remove(Colliding{1, ""}));
  EXPECT_FALSE(objects.ContainsKey({1, ""}));
  EXPECT_EQ(objects.Get({2, ""}), 2);

  // Text and shared objects are matched by equality as well.
  MyDictionary<std::string, int> text;
  text.Add("OnLogin", 1);
  text.Add("OnLogout", 2);
  EXPECT_EQ(text.Get("OnLogout"), 2);
  auto e = Catch<GeneralError>([&] { text.Add("OnLogin", 3); });
  EXPECT_EQ(e.Message(), "已经有OnLogin键存在!, 添加失败!");

  // Two pointers to equal ints: std::shared_ptr compares addresses, so `a` and `b` are separate
  // keys although both point to 1.
  auto a = std::make_shared<int>(1);
  auto b = std::make_shared<int>(1);
  MyDictionary<std::shared_ptr<int>, int64_t> ids;
  ids.Add(a, 1);
  ids.Add(b, 2);
  EXPECT_EQ(ids.Get(a), 1);
  EXPECT_EQ(ids.Get(b), 2);
}

TEST(MyDictionaryTest, TryAddOverwritesAndKeepsFirstKeyObject) {
  MyDictionary<Colliding, int> map;
  map.Add({1, "first"}, 10);
  int old = -1;
  // On an overwrite the last argument receives the replaced value, here 10. On a fresh add it is
  // zeroed, so the 10 left from this call must not survive the next one.
  EXPECT_FALSE(map.TryAdd({1, "second"}, 20, old));
  EXPECT_EQ(old, 10);
  EXPECT_TRUE(map.TryAdd({2, "other"}, 30, old));
  EXPECT_EQ(old, 0);
  auto it = map.begin();
  EXPECT_EQ(it->key.tag, "first");
  EXPECT_EQ(it->value, 20);
}

TEST(MyDictionaryTest, FreedSlotsAreReusedLastFreedFirstAndEnumerationIsSlotOrder) {
  // The capacity covers all seven keys, so no growth disturbs the slots and key k starts in slot
  // k.
  MyDictionary<int32_t, int> map(10);
  for (int k = 0; k < 7; ++k) map.Add(k, k);
  EXPECT_TRUE(map.Remove(2));
  EXPECT_TRUE(map.Remove(5));
  // Slot 2 was freed first and slot 5 last, so 100 takes slot 5 and 200 then takes slot 2.
  map.Add(100, 100);
  map.Add(200, 200);
  int v = 0, slot = -1;
  ASSERT_TRUE(map.TryGetValue(100, v, slot));
  EXPECT_EQ(slot, 5);
  ASSERT_TRUE(map.TryGetValue(200, v, slot));
  EXPECT_EQ(slot, 2);
  // A miss overwrites both outputs, with 0 for the value and -1 for the slot, so results of an
  // earlier hit cannot leak through.
  EXPECT_FALSE(map.TryGetValue(5, v, slot));
  EXPECT_EQ(slot, -1);
  EXPECT_EQ(v, 0);
  EXPECT_THAT(Pairs(map),
              ElementsAre(Pair(0, 0), Pair(1, 1), Pair(200, 200), Pair(3, 3), Pair(4, 4), Pair(100, 100), Pair(6, 6)));

  map.Clear();
  EXPECT_EQ(map.Count(), 0);
  // Seven slots were in use before Clear; landing in slot 0 shows that filling starts over instead
  // of continuing at slot 7.
  map.Add(9, 9);
  ASSERT_TRUE(map.TryGetValue(9, v, slot));
  EXPECT_EQ(slot, 0);
}

TEST(MyDictionaryTest, GrowthSequence) {
  Probe<int32_t, int> map;
  EXPECT_EQ(map.BucketCount(), 3);
  std::vector<int> sizes;
  for (int k = 1; k <= 90; ++k) {
    int before = map.BucketCount();
    map.Add(k * 31, k);
    // Records the add that forced a growth. The array grows only when full, so a growth at add 4
    // means that 3 slots were taken, and those at 8, 18, 38 and 90 mean 7, 17, 37 and 89.
    if (map.BucketCount() != before) sizes.push_back(k);
  }
  EXPECT_THAT(sizes, ElementsAre(4, 8, 18, 38, 90));
  EXPECT_EQ(map.BucketCount(), 197);
  EXPECT_EQ(map.Count(), 90);
  int expect = 1;
  // Growth keeps entries in their slots, so the values still come out in the order they were
  // added.
  for (const auto& p : map) EXPECT_EQ(p.value, expect++);
}

TEST(MyDictionaryTest, UnsizedMaps) {
  Probe<int32_t, int> zero(0);
  // Copied from a map without an array, so it has none either. The loop adds to `zero` first, and
  // `empty` must still report a count of 0 afterwards, which shows that the two share nothing.
  Probe<int32_t, int> empty(&zero);
  for (Probe<int32_t, int>* map : {&zero, &empty}) {
    EXPECT_EQ(map->BucketCount(), 0);
    EXPECT_EQ(map->Count(), 0);
    EXPECT_FALSE(map->ContainsKey(1));
    // Starts at a nonzero value so that the check for 0 proves the miss wrote to it.
    int v = 7;
    EXPECT_FALSE(map->TryGetValue(1, v));
    EXPECT_EQ(v, 0);
    EXPECT_FALSE(map->Remove(1));
    EXPECT_THROW(map->Get(1), KeyNotFoundError);
    EXPECT_FALSE(map->GetEnumerator().MoveNext());
    EXPECT_EQ(map->begin(), map->end());
    // The first add to a map without an array must create one, at the same length 3 that a
    // default-constructed map starts with.
    map->Add(1, 1);
    EXPECT_EQ(map->BucketCount(), 3);
  }
}

TEST(MyDictionaryTest, ConstructionErrorsAndCopyFromSource) {
  auto e = Catch<ArgumentOutOfRangeError>([] { MyDictionary<int32_t, int> m(-1); });
  EXPECT_EQ(e.ParamName(), "capacity");
  // The cast gives the null pointer a type, which selects the constructor that takes a source
  // dictionary.
  auto n = Catch<ArgumentNullError>(
      [] { MyDictionary<int32_t, int> m(static_cast<const MyDictionary<int32_t, int>*>(nullptr)); });
  EXPECT_EQ(n.ParamName(), "dictionary");

  MyDictionary<int32_t, int> src;
  for (int k : {5, 3, 9}) src.Add(k, k * 2);
  // Removing 3 frees slot 1 and key 4 moves into it, so the source enumerates as 5, 4, 9, and the
  // copy must keep that order.
  src.Remove(3);
  src.Add(4, 8);
  MyDictionary<int32_t, int> copy(src);
  EXPECT_THAT(Pairs(copy), ElementsAre(Pair(5, 10), Pair(4, 8), Pair(9, 18)));
}

TEST(MyDictionaryTest, NullKeysRaiseArgumentNull) {
  MyDictionary<std::shared_ptr<int>, int> map;
  std::shared_ptr<int> null;
  int v = 0;
  // Lookups and the Try forms are included on purpose: a null key raises there too, rather than
  // giving a false return.
  std::vector<std::function<void()>> ops = {
      [&] { map.Add(null, 1); },      [&] { map.Set(null, 1); },         [&] { map.TryAdd(null, 1); },
      [&] { map.ContainsKey(null); }, [&] { map.TryGetValue(null, v); }, [&] { map.Get(null); },
      [&] { map.Remove(null); },
  };
  for (auto& op : ops) EXPECT_EQ(Catch<ArgumentNullError>(op).ParamName(), "key");
  EXPECT_EQ(map.Count(), 0);
}

// A walk that passes more than 100 entries rebuilds the table, taking fresh
// hash codes; one that passes exactly 100 does not.
TEST(MyDictionaryTest, RebuildAfterWalkPastCollisionThreshold) {
  for (int stored : {100, 101}) {
    // Must be reset on each pass. If the salt were still 1 from the first pass, the keys would be
    // stored under hash 1 and the lookup below would find them.
    g_salt = 0;
    // Room for 300 keeps growth out of the test. Storing the 101st key walks only 100 entries, so
    // the setup does not trigger a rebuild itself.
    MyDictionary<Salted, int> map(300);
    for (int i = 0; i < stored; ++i) map.Add({i, true}, i);
    g_salt = 1;  // the stored keys now hash elsewhere
    EXPECT_FALSE(map.ContainsKey({0, true}));
    map.Add({0, false}, -1);  // walks the `stored` entries of bucket 0
    // With 101 stored, the add walks past the threshold and the rebuild files {0, true} under its
    // new hash 1, so it is found again. With 100 there is no rebuild and the key stays
    // unreachable, though Count still includes it.
    EXPECT_EQ(map.ContainsKey({0, true}), stored == 101) << stored;
    EXPECT_EQ(map.Count(), stored + 1);
    EXPECT_EQ(map.Get({0, false}), -1);
  }
  g_salt = 0;
}

// 64-bit keys whose halves agree all hash to 0: one long chain of distinct
// keys, past the rebuild threshold, in both kinds of map.
template <typename Map>
void LongChainOfScalarKeys() {
  Map map;
  // For example, key(7) is 0x0000000700000007, and 7 ^ 7 is 0. The shift is done on an unsigned
  // value.
  auto key = [](int64_t i) {
    return static_cast<int64_t>((static_cast<uint64_t>(i) << 32) | static_cast<uint64_t>(i));
  };
  // 150 keys exceed the threshold of 100, but a rebuild cannot shorten this chain because the
  // fresh hash codes are 0 again. Adds and lookups must still work on it.
  for (int64_t i = 0; i < 150; ++i) map.Add(key(i), static_cast<int>(i));
  EXPECT_EQ(map.Count(), 150);
  for (int64_t i = 0; i < 150; ++i) EXPECT_EQ(map.Get(key(i)), i);
  EXPECT_THROW(map.Add(key(7), 0), GeneralError);
  EXPECT_TRUE(map.Remove(key(7)));
  EXPECT_FALSE(map.ContainsKey(key(7)));
  EXPECT_EQ(map.Get(key(8)), 8);
}

TEST(MyDictionaryTest, LongChainsOfCollidingScalarKeys) {
  LongChainOfScalarKeys<MyDictionary<int64_t, int>>();
  LongChainOfScalarKeys<SafeDictionary<int64_t, int>>();
}

TEST(MyDictionaryTest, EnumerationSeesAdditionsAndSurvivesGrowth) {
  MyDictionary<int32_t, int> map;
  map.Add(1, 1);
  auto en = map.GetEnumerator();
  // Before the first MoveNext, Current gives a zeroed pair instead of the entry 1.
  EXPECT_EQ(en.Current().key, 0);
  EXPECT_EQ(en.Current().value, 0);
  std::vector<int> seen;
  while (en.MoveNext()) {
    seen.push_back(en.Current().key);
    // Each visited key below 20 adds its successor in the next slot, so the walk sees 1 to 20. The
    // array outgrows its initial 3 slots on the way, so the enumerator cannot depend on the array
    // it started with.
    if (en.Current().key < 20) map.Add(en.Current().key + 1, 0);
  }
  EXPECT_EQ(seen.size(), 20u);
  EXPECT_EQ(en.Current().key, 0);  // zero after the end
  EXPECT_FALSE(en.MoveNext());
  en.Reset();
  EXPECT_TRUE(en.MoveNext());
  EXPECT_EQ(en.Current().key, 1);

  MyDictionary<std::string, int> text;
  text.Add("k0", 0);
  int n = 0;
  for (auto it = text.begin(); it != text.end(); ++it, ++n) {
    // Passes 0 to 9 add k1 to k10 behind the iterator's position, which together with k0 makes 11
    // visits.
    if (n < 10) text.Add("k" + std::to_string(n + 1), n + 1);
  }
  EXPECT_EQ(n, 11);
}

TEST(MyDictionaryTest, ValuesPairsAndViews) {
  MyDictionary<int32_t, std::shared_ptr<int>> map;
  auto one = std::make_shared<int>(1);
  map.Add(1, one);
  map.Add(2, nullptr);
  EXPECT_TRUE(map.ContainsValue(one));
  EXPECT_TRUE(map.ContainsValue(nullptr));
  // Equal contents are not enough: a new pointer to another 1 has a different address.
  EXPECT_FALSE(map.ContainsValue(std::make_shared<int>(1)));
  EXPECT_TRUE(map.Contains({1, one}));
  EXPECT_FALSE(map.Contains({1, nullptr}));
  // The pair form removes only when the value matches as well; key 1 holds `one`, so it stays.
  EXPECT_FALSE(map.Remove(KeyValuePair<int32_t, std::shared_ptr<int>>{1, nullptr}));
  EXPECT_TRUE(map.Remove(KeyValuePair<int32_t, std::shared_ptr<int>>{2, nullptr}));
  // Key 2 is gone by now, but a stored null would give the same result, so this call cannot tell
  // the two apart.
  EXPECT_EQ(map.GetValueOrDefault(2), nullptr);
  EXPECT_EQ(map.GetValueOrDefault(1), one);

  MyDictionary<int32_t, int> m;
  for (int k : {3, 1, 2}) m.Add(k, k * 10);
  EXPECT_EQ(m.Keys().Count(), 3);
  EXPECT_TRUE(m.Keys().Contains(1));
  EXPECT_TRUE(m.Values().Contains(20));
  // The two iterators come from separate Keys() calls and form a valid range because both calls
  // return the same view object, as the address check below confirms.
  EXPECT_EQ(std::vector<int>(m.Keys().begin(), m.Keys().end()), (std::vector<int>{3, 1, 2}));
  EXPECT_EQ(std::vector<int>(m.Values().begin(), m.Values().end()), (std::vector<int>{30, 10, 20}));
  auto ke = m.Keys().GetEnumerator();
  EXPECT_EQ(ke.Current(), 0);
  ASSERT_TRUE(ke.MoveNext());
  EXPECT_EQ(ke.Current(), 3);
  m.Add(4, 40);  // views are live
  EXPECT_EQ(m.Values().Count(), 4);
  EXPECT_EQ(&m.Keys(), &m.Keys());
  EXPECT_TRUE(m.Keys().IsReadOnly());

  // The views refuse changes, so entries are altered through the dictionary itself. The count of 4
  // further down confirms that the refused calls, Clear included, had no effect.
  EXPECT_EQ(Catch<NotSupportedError>([&] { m.Keys().Add(1); }).Message(), "NotSupported_KeyCollectionSet");
  EXPECT_EQ(Catch<NotSupportedError>([&] { m.Keys().Remove(1); }).Message(), "NotSupported_KeyCollectionSet");
  EXPECT_EQ(Catch<NotSupportedError>([&] { m.Keys().Clear(); }).Message(), "NotSupported_KeyCollectionSet");
  EXPECT_EQ(Catch<NotSupportedError>([&] { m.Values().Add(1); }).Message(), "NotSupported_ValueCollectionSet");
  EXPECT_EQ(Catch<NotSupportedError>([&] { m.Values().Remove(1); }).Message(), "NotSupported_ValueCollectionSet");
  EXPECT_EQ(Catch<NotSupportedError>([&] { m.Values().Clear(); }).Message(), "NotSupported_ValueCollectionSet");
  EXPECT_EQ(m.Count(), 4);
  EXPECT_EQ(Catch<ArgumentNullError>([] { MyDictionary<int32_t, int>::KeyCollection k(nullptr); }).ParamName(),
            "dictionary");
}

TEST(MyDictionaryTest, CopyToChecks) {
  MyDictionary<int32_t, int> m;
  for (int k : {7, 8, 9}) m.Add(k, -k);
  using P = KeyValuePair<int32_t, int>;
  EXPECT_EQ(Catch<ArgumentNullError>([&] { m.CopyTo(Array<P>(), 0); }).ParamName(), "array");
  EXPECT_EQ(Catch<ArgumentOutOfRangeError>([&] { m.CopyTo(Array<P>(5), -1); }).ParamName(), "index");
  // An index past the array's length is out of range by itself. Index 3 in the next check is
  // within the length 5 but leaves 2 places for 3 entries, which is a different error.
  EXPECT_EQ(Catch<ArgumentOutOfRangeError>([&] { m.CopyTo(Array<P>(5), 6); }).ParamName(), "index");
  EXPECT_EQ(Catch<ArgumentError>([&] { m.CopyTo(Array<P>(5), 3); }).Message(), "Arg_ArrayPlusOffTooSmall");
  EXPECT_EQ(Catch<ArgumentError>([&] { m.Keys().CopyTo(Array<int32_t>(2), 0); }).Message(), "Arg_ArrayPlusOffTooSmall");
  EXPECT_EQ(Catch<ArgumentNullError>([&] { m.Values().CopyTo(Array<int>(), 0); }).ParamName(), "array");

  Array<P> out(5);
  m.CopyTo(out, 2);
  // Copying starts at index 2, so the places before it keep their zeroed content.
  EXPECT_EQ(out[0], (P{0, 0}));
  EXPECT_EQ(out[2], (P{7, -7}));
  EXPECT_EQ(out[4], (P{9, -9}));
  Array<int32_t> keys(3);
  m.Keys().CopyTo(keys, 0);
  EXPECT_EQ(keys[1], 8);
  Array<int> values(4);
  m.Values().CopyTo(values, 1);
  EXPECT_EQ(values[3], -9);
  m.CopyTo(Array<P>(3), 3 - m.Count());  // exactly enough room
}

// A key whose hash takes few values, so chains grow long and heads change.
struct Crowded {
  int32_t id;
  // With ids 0 to 59, as used below, up to 12 keys share each hash code.
  int32_t GetHashCode() const { return id % 5; }
  bool Equals(const Crowded& o) const { return id == o.id; }
};

// Random adds, sets and removals against a std::map model: every lookup,
// hit or miss, agrees (bucket heads, chain flags and growth included).
template <typename K, typename MakeKey>
void AgreeWithModel(MakeKey makeKey, int keyRange) {
  // The model is indexed by id and the map by makeKey(id), so makeKey must give unequal keys for
  // different ids, or the two would drift apart.
  MyDictionary<K, int32_t> d;
  std::map<int32_t, int32_t> model;
  uint32_t x = 12345;
  for (int step = 0; step < 20000; ++step) {
    // A fixed seed and wrapping unsigned arithmetic repeat the same sequence on each run, so a
    // reported step can be reproduced.
    x = x * 1103515245u + 12345u;
    const int32_t id = static_cast<int32_t>((x >> 8) % static_cast<uint32_t>(keyRange));
    const K key = makeKey(id);
    // Bits 4 and 5 choose the operation while the id comes from bit 8 upwards. Two of the four
    // outcomes are lookups.
    switch ((x >> 4) % 4) {
      case 0:
        d.Set(key, step);
        model[id] = step;
        break;
      case 1:
        // std::map::erase returns how many entries it removed, 0 or 1, which must match the map's
        // own report for absent keys too.
        EXPECT_EQ(d.Remove(key), model.erase(id) == 1) << step;
        break;
      default: {
        int32_t v = -1;
        const bool found = d.TryGetValue(key, v);
        auto it = model.find(id);
        ASSERT_EQ(found, it != model.end()) << step;
        if (found) {
          ASSERT_EQ(v, it->second) << step;
        }
      }
    }
    ASSERT_EQ(d.Count(), static_cast<int32_t>(model.size()));
  }
  // The last sweep covers the whole id range, so keys that were removed or not stored are checked
  // for absence as well.
  for (int32_t id = 0; id < keyRange; ++id) EXPECT_EQ(d.ContainsKey(makeKey(id)), model.count(id) == 1) << id;
}

TEST(MyDictionaryTest, LookupsAgreeWithAModel) {
  // The largest key is 299 * 7919 = 2367781. All keys are non-negative, so no two differ only in
  // the top bit and merge into one.
  AgreeWithModel<int32_t>([](int32_t id) { return id * 7919; }, 300);
  AgreeWithModel<Crowded>([](int32_t id) { return Crowded{id}; }, 60);
  AgreeWithModel<std::string>([](int32_t id) { return "key" + std::to_string(id); }, 500);
}

}  // namespace
}  // namespace Net::System
