/*
 * Tests Dictionary as a shared handle onto a hash table whose enumeration order follows from how
 * slots are reused. The null handle and the plain operations come first; then the order is pinned,
 * once by a short hand-worked sequence and once by 20000 random steps mirrored in a vector model.
 * The rest covers keys with their own equality and hash, and tables that change while being
 * enumerated. KeysOf copies the keys out in enumeration order for the comparisons.
 */
#include "platform/core/dictionary.h"

#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/errors.h"
#include "platform/time/decimal.h"

namespace Net {
namespace {

template <typename K, typename V>
std::vector<K> KeysOf(const Dictionary<K, V>& d) {
  std::vector<K> out;
  for (auto [k, v] : d) out.push_back(k);
  return out;
}

TEST(DictionaryTest, NullApartFromEmpty) {
  Dictionary<std::string, int> null;
  EXPECT_TRUE(null.IsNull());
  EXPECT_TRUE(null == nullptr);
  EXPECT_THROW(null.Count(), NullReferenceError);
  EXPECT_THROW(null.Add("a", 1), NullReferenceError);
  EXPECT_THROW(null["a"], NullReferenceError);
  EXPECT_THROW(null.Keys(), NullReferenceError);
  EXPECT_THROW(null.begin(), NullReferenceError);

  auto empty = Dictionary<std::string, int>::New();
  EXPECT_EQ(empty.Count(), 0);
  EXPECT_TRUE(KeysOf(empty).empty());
  EXPECT_FALSE(empty.Remove("a"));
  auto other = Dictionary<std::string, int>::New();
  EXPECT_FALSE(empty == other);
  auto same = empty;
  // Copies of a handle share one table, so this add shows through `empty`. Equality follows the
  // table, not the contents: the two empty tables above differ.
  same.Add("a", 1);
  EXPECT_EQ(empty.Count(), 1);
  EXPECT_TRUE(empty == same);
}

TEST(DictionaryTest, Operations) {
  Dictionary<std::string, int> d{{"a", 1}, {"b", 2}};
  EXPECT_THROW(d.Add("a", 5), ArgumentError);
  EXPECT_EQ(d["a"], 1);
  EXPECT_THROW(d["zz"], KeyNotFoundError);
  d.Set("a", 10);  // replaces
  d.Set("c", 3);   // adds
  // The indexer gives access to the stored value itself, so 2 becomes 7 without a call to Set.
  d["b"] += 5;
  int v = -1;
  EXPECT_TRUE(d.TryGetValue("b", v));
  EXPECT_EQ(v, 7);
  // A miss overwrites the output with the empty value, so v drops from 7 to 0.
  EXPECT_FALSE(d.TryGetValue("zz", v));
  EXPECT_EQ(v, 0);
  EXPECT_TRUE(d.ContainsKey("c"));
  EXPECT_TRUE(d.Remove("c"));
  EXPECT_FALSE(d.Remove("c"));
  EXPECT_FALSE(d.ContainsKey("c"));
  EXPECT_EQ(d.Count(), 2);
  EXPECT_EQ(d.Keys().Count(), 2);
  std::vector<int> values;
  for (int x : d.Values()) values.push_back(x);
  EXPECT_EQ(values, (std::vector<int>{10, 7}));
  d.Clear();
  EXPECT_EQ(d.Count(), 0);
  d.Add("z", 1);
  EXPECT_EQ(KeysOf(d), std::vector<std::string>{"z"});
}

// The keys a to d fill slots 0 to 3. Removing b, then d, frees 1 and then 3, so e goes to 3, f to
// 1 and g to a new slot 4.
TEST(DictionaryTest, SlotOrderAfterRemovalsAndReinsertions) {
  Dictionary<std::string, int> d = Dictionary<std::string, int>::New();
  for (const char* k : {"a", "b", "c", "d"}) d.Add(k, 0);
  d.Remove("b");
  d.Remove("d");
  d.Add("e", 0);  // takes d's slot, freed last
  d.Add("f", 0);  // then b's
  d.Add("g", 0);  // then a new one
  const std::vector<std::string> expected{"a", "f", "c", "e", "g"};
  EXPECT_EQ(KeysOf(d), expected);
  std::vector<std::string> keys;
  for (const std::string& k : d.Keys()) keys.push_back(k);
  EXPECT_EQ(keys, expected);
}

// Slot model: the order the table must enumerate in.
TEST(DictionaryTest, SlotOrderMatchesModelThroughGrowth) {
  std::mt19937 rng(7);
  Dictionary<int, int> d = Dictionary<int, int>::New();
  std::vector<std::optional<int>> slots;
  std::vector<size_t> free;  // last freed on top
  for (int step = 0; step < 20000; ++step) {
    int key = static_cast<int>(rng() % 3000) * 1024;  // hashes that share low bits
    if (rng() % 3 == 0) {
      bool removed = d.Remove(key);
      bool in_model = false;
      for (size_t i = 0; i < slots.size(); ++i) {
        // At most one slot can match, since a key is added only when absent; an emptied slot
        // equals no key.
        if (slots[i] == key) {
          slots[i].reset();
          free.push_back(i);
          in_model = true;
        }
      }
      ASSERT_EQ(removed, in_model);
    } else if (!d.ContainsKey(key)) {
      d.Add(key, step);
      if (!free.empty()) {
        slots[free.back()] = key;
        free.pop_back();
      } else {
        slots.push_back(key);
      }
    }
  }
  std::vector<int> expected;
  for (const auto& s : slots)
    if (s) expected.push_back(*s);
  EXPECT_EQ(KeysOf(d), expected);
  EXPECT_EQ(d.Count(), static_cast<int32_t>(expected.size()));
}

struct Colliding {
  int v;
  bool operator==(const Colliding&) const = default;
};
// One hash for every key leaves operator== alone to tell the 50 entries apart, so removing 25 must
// not cut off the others.
struct CollidingHash {
  size_t operator()(const Colliding&) const noexcept { return 42; }
};

TEST(DictionaryTest, KeysByTheirOwnEqualityAndHash) {
  Dictionary<Colliding, int, CollidingHash> c = Dictionary<Colliding, int, CollidingHash>::New();
  for (int i = 0; i < 50; ++i) c.Add({i}, i);
  EXPECT_TRUE(c.Remove({25}));
  EXPECT_EQ(c[{49}], 49);
  EXPECT_FALSE(c.ContainsKey({25}));

  // Decimals equal in value but not in scale count as one key, so their hashes must agree as well.
  Dictionary<Decimal, int> dec = Dictionary<Decimal, int>::New();
  dec.Add(Decimal(10, 0, 0, false, 1), 1);                                // 1.0
  EXPECT_THROW(dec.Add(Decimal(100, 0, 0, false, 2), 2), ArgumentError);  // 1.00
  EXPECT_EQ(dec[Decimal(1)], 1);
}

TEST(DictionaryTest, ChangeDuringEnumeration) {
  using Change = void (*)(const Dictionary<int, int>&);
  const Change changes[] = {
      [](const Dictionary<int, int>& d) { d.Add(100, 0); },
      [](const Dictionary<int, int>& d) { d.Remove(1); },
      [](const Dictionary<int, int>& d) { d.Set(1, 5); },
      [](const Dictionary<int, int>& d) { d.Clear(); },
  };
  for (Change change : changes) {
    // Each change gets a fresh table. Set(1, 5) counts as a change although the table keeps its
    // three keys.
    Dictionary<int, int> d{{1, 1}, {2, 2}, {3, 3}};
    EXPECT_THROW(
        for ([[maybe_unused]] auto [k, v]
             : d) { change(d); },
        InvalidOperationError);
    Dictionary<int, int> e{{1, 1}, {2, 2}};
    EXPECT_THROW(
        for (int k
             : e.Keys()) {
          (void)k;
          change(e);
        },
        InvalidOperationError);
  }
  // Changing a value in place, or a failed removal, is no change.
  Dictionary<int, int> d{{1, 1}, {2, 2}};
  // v refers to the stored value despite the plain auto, so 1 and 2 become 11 and 12 in the table.
  for (auto [k, v] : d) {
    v += 10;
    d.Remove(99);
  }
  EXPECT_EQ(d[1], 11);
  EXPECT_EQ(d[2], 12);
}

}  // namespace
}  // namespace Net
