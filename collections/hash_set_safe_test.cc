/*
 * Exercises HashSetSafe and BitHelper through their public calls, checking contents, enumeration
 * order, capacity, version and the errors raised. The comparer IgnoreCase treats different strings
 * as equal, and the id in Distinct decides whether two sets have equal comparers. Capacity and
 * version come from the snapshot that GetObjectData fills, which the serialization test also uses
 * to rebuild a set. The set operations run from one table, where WithOther presents the operand as
 * a set, a sized or unsized range, or the receiver itself.
 */
#include "collections/hash_set_safe.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <forward_list>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "collections/testdata/catch_error.h"

namespace Net::System {
namespace {

using testing::Catch;
using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

// Folds case in the hash as well as in the comparison, because strings that Equals accepts must
// hash alike or a lookup could miss them: "A" and "a" both hash as "a".
struct IgnoreCase {
  int32_t GetHashCode(const std::string& s) const {
    std::string l;
    // std::tolower needs a value that fits unsigned char, and a plain char may be negative for
    // bytes above 127, hence the inner cast.
    for (char c : s) l += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return HashCode<std::string>{}(l);
  }
  bool Equals(const std::string& a, const std::string& b) const {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
        return false;
    return true;
  }
  [[maybe_unused]] friend bool operator==(const IgnoreCase&, const IgnoreCase&) { return true; }
};

// A comparer whose instances are never equal, so no fast path applies.
struct Distinct {
  // Tells comparers apart without changing how ints hash or compare: sets with ids 0 and 1 agree
  // on their elements yet have unequal comparers.
  int id = 0;
  int32_t GetHashCode(int v) const { return v; }
  bool Equals(int a, int b) const { return a == b; }
  friend bool operator==(const Distinct& a, const Distinct& b) { return a.id == b.id; }
};

template <typename Set>
std::vector<typename Set::value_type> Items(const Set& s) {
  return std::vector<typename Set::value_type>(s.begin(), s.end());
}
template <typename Set>
int32_t Capacity(const Set& s) {
  typename Set::SerializationInfo info;
  s.GetObjectData(&info);
  return info.Capacity;
}

TEST(HashSetSafeTest, NewSetAddRemoveAndSlotReuse) {
  HashSetSafe<int> s;
  EXPECT_EQ(s.Count(), 0);
  EXPECT_FALSE(s.Contains(1));
  EXPECT_FALSE(s.Remove(1));
  EXPECT_EQ(Capacity(s), 0);
  EXPECT_TRUE(s.Add(1));
  EXPECT_EQ(Capacity(s), 3);
  EXPECT_FALSE(s.Add(1));
  EXPECT_EQ(s.Count(), 1);

  // Freed slots are reused, last freed first.
  for (int v : {2, 3}) s.Add(v);
  // 1, 2 and 3 occupy slots 0, 1 and 2. Removing 1 and then 2 makes slot 1 the last freed, so 10
  // goes there and 20 goes to slot 0.
  s.Remove(1);
  s.Remove(2);
  s.Add(10);
  s.Add(20);
  EXPECT_THAT(Items(s), ElementsAre(20, 10, 3));

  // The last removal resets the slots, so the next Add takes slot 0.
  HashSetSafe<int> r;
  for (int v : {1, 2, 3}) r.Add(v);
  // Had the freed slots stayed in line for reuse, 4 would land in slot 2 and 5 in slot 1, and the
  // walk would give 5, 4.
  for (int v : {1, 2, 3}) r.Remove(v);
  r.Add(4);
  r.Add(5);
  EXPECT_THAT(Items(r), ElementsAre(4, 5));
  EXPECT_EQ(Capacity(r), 3);

  HashSetSafe<std::shared_ptr<int>> ptrs;
  EXPECT_TRUE(ptrs.Add(nullptr));
  EXPECT_TRUE(ptrs.Contains(nullptr));
  EXPECT_FALSE(ptrs.Contains(std::make_shared<int>(0)));
}

TEST(HashSetSafeTest, ComparerKeepsFirstStoredElement) {
  HashSetSafe<std::string, IgnoreCase> s;
  EXPECT_TRUE(s.Add("A"));
  EXPECT_FALSE(s.Add("a"));
  std::string actual;
  EXPECT_TRUE(s.TryGetValue("a", actual));
  EXPECT_EQ(actual, "A");
  // `actual` still holds "A" here, so the next check shows that a miss overwrites the output.
  EXPECT_FALSE(s.TryGetValue("b", actual));
  EXPECT_EQ(actual, "");
  EXPECT_EQ(s.Count(), 1);
}

TEST(HashSetSafeTest, ConstructionAndTrim) {
  EXPECT_EQ(Catch<ArgumentOutOfRangeError>([] { HashSetSafe<int> s(-1); }).ParamName(), "capacity");
  // The braces matter: `s(Array<int>())` would declare a function, and no constructor would run.
  EXPECT_EQ(Catch<ArgumentNullError>([] { HashSetSafe<int> s(Array<int>{}); }).ParamName(), "collection");
  HashSetSafe<int> sized(10);
  EXPECT_EQ(Capacity(sized), 11);

  // A thousand equal values leave one element, and the set does not keep room for the 1000 it was
  // given.
  std::vector<int> same(1000, 7);
  HashSetSafe<int> trimmed(same);
  EXPECT_EQ(trimmed.Count(), 1);
  EXPECT_EQ(Capacity(trimmed), 3);

  std::forward_list<int> unsized = {3, 1, 2};
  HashSetSafe<int> fromUnsized(unsized);
  EXPECT_THAT(Items(fromUnsized), ElementsAre(3, 1, 2));

  // A same-comparer set is copied slot for slot, free slots included.
  HashSetSafe<int> src;
  for (int v : {1, 2, 3, 4}) src.Add(v);
  src.Remove(2);
  // Slot 1 is free in src. Adding the elements afresh would pack them and give 1, 3, 4, 9; the
  // expected order shows that the gap was copied too.
  HashSetSafe<int> copy(src);
  copy.Add(9);  // takes the freed slot
  EXPECT_THAT(Items(copy), ElementsAre(1, 9, 3, 4));
  EXPECT_EQ(Capacity(copy), Capacity(src));
  HashSetSafe<int> emptyCopy(HashSetSafe<int>{});
  EXPECT_EQ(Capacity(emptyCopy), 0);
}

TEST(HashSetSafeTest, RemoveWhereClearAndTrimExcess) {
  HashSetSafe<int> s;
  for (int v = 0; v < 20; ++v) s.Add(v);
  EXPECT_EQ(s.RemoveWhere([](int v) { return v % 2 == 1; }), 10);
  EXPECT_EQ(s.Count(), 10);
  EXPECT_EQ(Catch<ArgumentNullError>([&] { s.RemoveWhere(nullptr); }).ParamName(), "match");
  // Removing half the elements does not shrink the storage; TrimExcess does, and must then move
  // elements, since slot 18 does not exist at capacity 11.
  EXPECT_EQ(Capacity(s), 37);
  s.TrimExcess();
  EXPECT_EQ(Capacity(s), 11);
  EXPECT_THAT(Items(s), ElementsAre(0, 2, 4, 6, 8, 10, 12, 14, 16, 18));
  for (int v = 0; v < 20; v += 2) EXPECT_TRUE(s.Contains(v));

  typename HashSetSafe<int>::SerializationInfo info;
  s.GetObjectData(&info);
  // Saved now because the later GetObjectData call overwrites info. Clear and the TrimExcess after
  // it account for the rise of two.
  const int32_t version = info.Version;
  s.Clear();
  EXPECT_EQ(s.Count(), 0);
  EXPECT_EQ(Capacity(s), 11);
  s.TrimExcess();
  EXPECT_EQ(Capacity(s), 0);
  s.GetObjectData(&info);
  EXPECT_EQ(info.Version, version + 2);
  EXPECT_TRUE(info.Elements.IsNull());
}

TEST(HashSetSafeTest, CopyToChecks) {
  HashSetSafe<int> s;
  for (int v : {5, 6, 7}) s.Add(v);
  EXPECT_EQ(Catch<ArgumentNullError>([&] { s.CopyTo(Array<int>()); }).ParamName(), "array");
  auto idx = Catch<ArgumentOutOfRangeError>([&] { s.CopyTo(Array<int>(5), -1, 1); });
  EXPECT_EQ(idx.ParamName(), "arrayIndex");
  EXPECT_EQ(idx.Message(), "");
  auto cnt = Catch<ArgumentOutOfRangeError>([&] { s.CopyTo(Array<int>(5), 0, -1); });
  EXPECT_EQ(cnt.ParamName(), "count");
  EXPECT_EQ(cnt.Message(), "");
  auto room = Catch<ArgumentError>([&] { s.CopyTo(Array<int>(5), 3); });
  EXPECT_EQ(room.KindName(), "ArgumentError");
  EXPECT_EQ(room.Message(), "");
  // An offset beyond the array's length is refused even when nothing is to be copied.
  EXPECT_THROW(s.CopyTo(Array<int>(5), 6, 0), ArgumentError);

  Array<int> out(6);
  s.CopyTo(out, 1, 5);  // room for 5, copies the 3 there are
  EXPECT_EQ(std::vector<int>(out.begin(), out.end()), (std::vector<int>{0, 5, 6, 7, 0, 0}));
  Array<int> two(2);
  s.CopyTo(two, 0, 2);
  EXPECT_EQ(two[1], 6);
  Array<int> all = s.ToArray();
  EXPECT_EQ(std::vector<int>(all.begin(), all.end()), (std::vector<int>{5, 6, 7}));
}

TEST(HashSetSafeTest, EnumeratorStates) {
  HashSetSafe<int> s;
  auto e = s.GetEnumerator();
  EXPECT_FALSE(e.MoveNext());
  // Adding after the enumerator was taken does not invalidate it: Reset succeeds and the walk sees
  // 4 and 8. ListSafe's enumerator raises in that situation.
  s.Add(4);
  s.Add(8);
  e.Reset();
  ASSERT_TRUE(e.MoveNext());
  EXPECT_EQ(e.Current(), 4);
  ASSERT_TRUE(e.MoveNext());
  EXPECT_EQ(e.Current(), 8);
  EXPECT_FALSE(e.MoveNext());
  EXPECT_EQ(e.Current(), 0);
}

enum class Kind { Set, OtherComparerSet, Sized, Unsized, Self };

// One row holds the receiver, the operand and the expected results. Result vectors must be in
// ascending order, since they are compared with sorted contents. UnionWith has no column because
// the test works its result out. For Kind::Self, `other` is ignored.
struct AlgebraCase {
  const char* name;
  std::vector<int> set;
  Kind kind;
  std::vector<int> other;
  std::vector<int> intersect, except, symmetric;
  bool subset, properSubset, superset, properSuperset, overlaps, equals;
};

// Runs an operation against `other` in the requested form.
template <typename F>
auto WithOther(HashSetSafe<int, Distinct>& self, Kind kind, const std::vector<int>& other, F&& f) {
  // The branches must agree on one type, because the `auto` return type is deduced from them
  // together. An operand built here dies when its branch returns, so f must not keep a reference
  // to it.
  switch (kind) {
    case Kind::Set: {
      HashSetSafe<int, Distinct> o(other, Distinct{});
      return f(o);
    }
    case Kind::OtherComparerSet: {
      HashSetSafe<int, Distinct> o(other, Distinct{1});
      return f(o);
    }
    case Kind::Sized:
      return f(other);
    case Kind::Unsized: {
      std::forward_list<int> o(other.begin(), other.end());
      return f(o);
    }
    // Self builds no operand: f gets the receiver, so an operation reads the same set it is
    // changing.
    case Kind::Self:
      break;
  }
  return f(self);
}

TEST(HashSetSafeTest, SetAlgebraTable) {
  // In the first row, {1, 2} with {2, 3, 3} leaves 2 after IntersectWith, 1 after ExceptWith and
  // 1, 3 after SymmetricExceptWith. The repeated 3 matters: toggling membership for each source
  // value would add 3 and then take it out again. The flags follow in the order of AlgebraCase.
  const std::vector<AlgebraCase> cases = {
      {"sym-dups-sized", {1, 2}, Kind::Sized, {2, 3, 3}, {2}, {1}, {1, 3}, false, false, false, false, true, false},
      {"sym-dups-unsized", {1, 2}, Kind::Unsized, {2, 3, 3}, {2}, {1}, {1, 3}, false, false, false, false, true, false},
      {"sym-set", {1, 2}, Kind::Set, {2, 3}, {2}, {1}, {1, 3}, false, false, false, false, true, false},
      {"sym-other-comparer",
       {1, 2},
       Kind::OtherComparerSet,
       {2, 3},
       {2},
       {1},
       {1, 3},
       false,
       false,
       false,
       false,
       true,
       false},
      {"equal-with-dups", {1, 2}, Kind::Sized, {1, 2, 2}, {1, 2}, {}, {}, true, false, true, false, true, true},
      {"equal-unsized", {1, 2}, Kind::Unsized, {2, 1, 1}, {1, 2}, {}, {}, true, false, true, false, true, true},
      {"superset", {1, 2, 3}, Kind::Set, {1, 2}, {1, 2}, {3}, {3}, false, false, true, true, true, false},
      {"proper-superset-unsized",
       {1, 2, 3},
       Kind::Unsized,
       {1, 1},
       {1},
       {2, 3},
       {2, 3},
       false,
       false,
       true,
       true,
       true,
       false},
      {"subset", {1, 2}, Kind::Set, {1, 2, 3}, {1, 2}, {}, {3}, true, true, false, false, true, false},
      {"subset-unsized", {1, 2}, Kind::Unsized, {3, 2, 1}, {1, 2}, {}, {3}, true, true, false, false, true, false},
      {"not-equal", {1, 2}, Kind::Sized, {1, 2, 3}, {1, 2}, {}, {3}, true, true, false, false, true, false},
      {"disjoint", {1, 2}, Kind::Unsized, {5}, {}, {1, 2}, {1, 2, 5}, false, false, false, false, false, false},
      {"empty-other-sized", {1, 2}, Kind::Sized, {}, {}, {1, 2}, {1, 2}, false, false, true, true, false, false},
      {"empty-other-unsized", {1, 2}, Kind::Unsized, {}, {}, {1, 2}, {1, 2}, false, false, true, true, false, false},
      {"empty-set-list", {}, Kind::Sized, {1}, {}, {}, {1}, true, true, false, false, false, false},
      {"empty-set-empty-list", {}, Kind::Sized, {}, {}, {}, {}, true, false, true, false, false, true},
      {"empty-set-unsized", {}, Kind::Unsized, {1}, {}, {}, {1}, true, true, false, false, false, false},
      {"self", {1, 2}, Kind::Self, {}, {1, 2}, {}, {}, true, false, true, false, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto make = [&] { return HashSetSafe<int, Distinct>(c.set, Distinct{}); };
    auto sorted = [](const HashSetSafe<int, Distinct>& s) {
      auto v = Items(s);
      std::sort(v.begin(), v.end());
      return v;
    };
    {
      auto s = make();
      WithOther(s, c.kind, c.other, [&](const auto& o) { return s.IntersectWith(o), 0; });
      EXPECT_EQ(sorted(s), c.intersect) << "IntersectWith";
    }
    {
      auto s = make();
      WithOther(s, c.kind, c.other, [&](const auto& o) { return s.ExceptWith(o), 0; });
      EXPECT_EQ(sorted(s), c.except) << "ExceptWith";
    }
    {
      auto s = make();
      WithOther(s, c.kind, c.other, [&](const auto& o) { return s.SymmetricExceptWith(o), 0; });
      EXPECT_EQ(sorted(s), c.symmetric) << "SymmetricExceptWith";
    }
    {
      auto s = make();
      WithOther(s, c.kind, c.other, [&](const auto& o) { return s.UnionWith(o), 0; });
      // The expected union is the receiver's values plus the operand's new ones. The Self row
      // leaves `other` empty, so `set` serves as the operand there.
      std::vector<int> u = c.set;
      for (int v : (c.kind == Kind::Self ? c.set : c.other))
        if (std::find(u.begin(), u.end(), v) == u.end()) u.push_back(v);
      std::sort(u.begin(), u.end());
      EXPECT_EQ(sorted(s), u) << "UnionWith";
    }
    auto s = make();
    EXPECT_EQ(WithOther(s, c.kind, c.other, [&](const auto& o) { return s.IsSubsetOf(o); }), c.subset) << "IsSubsetOf";
    // In "equal-with-dups" the operand lists three values but two distinct ones, so {1, 2} is a
    // subset and not a proper one; raw lengths would mislead.
    EXPECT_EQ(WithOther(s, c.kind, c.other, [&](const auto& o) { return s.IsProperSubsetOf(o); }), c.properSubset)
        << "IsProperSubsetOf";
    EXPECT_EQ(WithOther(s, c.kind, c.other, [&](const auto& o) { return s.IsSupersetOf(o); }), c.superset)
        << "IsSupersetOf";
    EXPECT_EQ(WithOther(s, c.kind, c.other, [&](const auto& o) { return s.IsProperSupersetOf(o); }), c.properSuperset)
        << "IsProperSupersetOf";
    EXPECT_EQ(WithOther(s, c.kind, c.other, [&](const auto& o) { return s.Overlaps(o); }), c.overlaps) << "Overlaps";
    EXPECT_EQ(WithOther(s, c.kind, c.other, [&](const auto& o) { return s.SetEquals(o); }), c.equals) << "SetEquals";
  }
}

TEST(HashSetSafeTest, NullOtherRaises) {
  HashSetSafe<int> s;
  // With an element in the set, an early return for an empty receiver cannot hide a missing null
  // check.
  s.Add(1);
  Array<int> null;
  std::vector<std::function<void()>> ops = {
      [&] { s.UnionWith(null); },           [&] { s.IntersectWith(null); },      [&] { s.ExceptWith(null); },
      [&] { s.SymmetricExceptWith(null); }, [&] { s.IsSubsetOf(null); },         [&] { s.IsProperSubsetOf(null); },
      [&] { s.IsSupersetOf(null); },        [&] { s.IsProperSupersetOf(null); }, [&] { s.Overlaps(null); },
      [&] { s.SetEquals(null); },
  };
  for (auto& op : ops) EXPECT_EQ(Catch<ArgumentNullError>(op).ParamName(), "other");
}

// Sets large enough that the bit sets leave the stack.
TEST(HashSetSafeTest, AlgebraOnBothSidesOfTheStackThreshold) {
  // Bits are packed 32 to a word: 3200 take 100 words and 3201 take 101, while 1600 and 1601 take
  // 50 and 51.
  for (int n : {3200, 3201, 1600, 1601}) {
    SCOPED_TRACE(n);
    std::vector<int> all(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) all[static_cast<size_t>(i)] = i;
    std::vector<int> evens, odds;
    for (int i = 0; i < n; ++i) (i % 2 ? odds : evens).push_back(i);
    std::forward_list<int> unsizedEvens(evens.begin(), evens.end());

    HashSetSafe<int> s(all);
    s.IntersectWith(unsizedEvens);
    EXPECT_EQ(s.Count(), static_cast<int32_t>(evens.size()));
    EXPECT_TRUE(s.SetEquals(unsizedEvens));

    HashSetSafe<int> t(all);
    std::vector<int> shifted;
    // The values shared with t, n/2 to n - 1, drop out and the ten from n on come in. For n = 3201
    // that leaves 1600 + 10 = 1610 elements.
    for (int i = n / 2; i < n + 10; ++i) shifted.push_back(i);
    t.SymmetricExceptWith(shifted);
    EXPECT_EQ(t.Count(), n / 2 + 10);
    EXPECT_TRUE(t.Contains(0));
    EXPECT_FALSE(t.Contains(n - 1));
    EXPECT_TRUE(t.Contains(n + 9));
  }
}

TEST(BitHelperTest, MarksAndStorage) {
  EXPECT_EQ(BitHelper::ToIntArrayLength(0), 0);
  EXPECT_EQ(BitHelper::ToIntArrayLength(1), 1);
  EXPECT_EQ(BitHelper::ToIntArrayLength(32), 1);
  EXPECT_EQ(BitHelper::ToIntArrayLength(33), 2);
  EXPECT_EQ(BitHelper::ToIntArrayLength(3200), 100);

  BitStorage<100> storage;
  BitHelper onStack = storage.Make(100);
  EXPECT_TRUE(onStack.UseStackAlloc());
  BitHelper onHeap = storage.Make(101);
  EXPECT_FALSE(onHeap.UseStackAlloc());
  for (BitHelper* b : {&onStack, &onHeap}) {
    // Bit 31 is the top bit of word 0 and 3199 the top bit of word 99, the last word both helpers
    // have, so an off-by-one would show here.
    b->MarkBit(31);
    b->MarkBit(3199);
    b->MarkBit(999999);  // outside: ignored
    EXPECT_TRUE(b->IsMarked(31));
    EXPECT_FALSE(b->IsMarked(30));
    EXPECT_TRUE(b->IsMarked(3199));
    EXPECT_FALSE(b->IsMarked(999999));
    EXPECT_FALSE(b->IsMarked(-1));
  }
  // 3231 is 100 * 32 + 31, the top bit of the 101st word, which the heap helper alone has. It must
  // read as unmarked before it is set.
  EXPECT_EQ(onHeap.IsMarked(3231), false);
  onHeap.MarkBit(3231);
  EXPECT_TRUE(onHeap.IsMarked(3231));
}

TEST(HashSetSafeTest, SerializationRoundTrip) {
  HashSetSafe<std::string, IgnoreCase> s(40);
  for (const char* v : {"Alpha", "beta", "Gamma"}) s.Add(v);
  s.Remove("beta");
  HashSetSafe<std::string, IgnoreCase>::SerializationInfo info;
  s.GetObjectData(&info);
  EXPECT_EQ(info.Capacity, 47);
  EXPECT_EQ(info.Version, 4);
  ASSERT_FALSE(info.Elements.IsNull());
  EXPECT_EQ(info.Elements.Length(), 2);

  // Rebuilding takes two steps: the constructor keeps the snapshot, and OnDeserialization fills
  // the set from it.
  HashSetSafe<std::string, IgnoreCase> back(info);
  back.OnDeserialization(nullptr);
  EXPECT_THAT(Items(back), ElementsAre("Alpha", "Gamma"));
  EXPECT_TRUE(back.Contains("ALPHA"));
  HashSetSafe<std::string, IgnoreCase>::SerializationInfo again;
  back.GetObjectData(&again);
  // Capacity and version are restored from the snapshot, not derived from the two elements put
  // back.
  EXPECT_EQ(again.Capacity, 47);
  EXPECT_EQ(again.Version, 4);
  back.OnDeserialization(nullptr);  // nothing kept: no effect
  EXPECT_EQ(back.Count(), 2);

  EXPECT_EQ(Catch<ArgumentNullError>([&] { s.GetObjectData(nullptr); }).ParamName(), "info");

  HashSetSafe<int>::SerializationInfo missing;
  missing.Capacity = 7;
  // The constructor accepts a snapshot that has a capacity but no Elements; the error waits for
  // OnDeserialization. The negative capacity below is also reported there.
  HashSetSafe<int> bad(missing);
  auto e = Catch<SerializationError>([&] { bad.OnDeserialization(nullptr); });
  EXPECT_EQ(e.Message(), "");
  HashSetSafe<int>::SerializationInfo negative;
  negative.Capacity = -1;
  negative.Elements = Array<int>{1};
  HashSetSafe<int> neg(negative);
  EXPECT_THROW(neg.OnDeserialization(nullptr), OverflowError);
  HashSetSafe<int>::SerializationInfo none;
  none.Version = 9;
  HashSetSafe<int> zero(none);
  zero.OnDeserialization(nullptr);
  EXPECT_EQ(Capacity(zero), 0);
  zero.Add(1);
  EXPECT_TRUE(zero.Contains(1));
}

TEST(HashSetSafeTest, HashSetEquals) {
  HashSetSafe<int, Distinct> a(std::vector<int>{1, 2}, Distinct{});
  HashSetSafe<int, Distinct> b(std::vector<int>{2, 1}, Distinct{});
  // c has an unequal comparer and an extra element. The last two checks show that the answer then
  // depends on argument order: the second set's elements are looked up in the first, and extras in
  // the first go unnoticed.
  HashSetSafe<int, Distinct> c(std::vector<int>{2, 1, 3}, Distinct{1});
  using S = HashSetSafe<int, Distinct>;
  EXPECT_TRUE(S::HashSetEquals(nullptr, nullptr, Distinct{}));
  EXPECT_FALSE(S::HashSetEquals(&a, nullptr, Distinct{}));
  EXPECT_FALSE(S::HashSetEquals(nullptr, &a, Distinct{}));
  EXPECT_TRUE(S::HashSetEquals(&a, &b, Distinct{}));
  EXPECT_FALSE(S::HashSetEquals(&a, &c, Distinct{}));  // 3 has no partner in a
  EXPECT_TRUE(S::HashSetEquals(&c, &a, Distinct{}));   // each of a's elements is in c
}

}  // namespace
}  // namespace Net::System
