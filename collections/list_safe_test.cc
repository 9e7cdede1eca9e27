/*
 * Checks ListSafe on a single thread: element order after edits, which calls raise the version,
 * how enumeration and ForEach react to a change, and the errors for bad arguments. FastListSafe
 * joins only for a record type whose reads take the lock. Two tables hold many of the rules, and
 * their loops run each row on a new list from Five(), comparing the version before and after.
 * Other tests trace longer sequences, such as draining in chunks or inserting a list into itself.
 */
#include "collections/list_safe.h"

#include <gtest/gtest.h>

#include <forward_list>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "collections/fast_list_safe.h"
#include "collections/testdata/list_test_support.h"

namespace Net::System {
namespace {

using testing::Elements;
using testing::ExpectRaises;
using testing::Raises;
using testing::ToVector;
using IntList = ListSafe<int>;
using Ints = std::vector<int>;
using Strs = std::vector<std::string>;

// Values equal their indexes and Count is 5, so in the tables below 5 is the index at Count and 6
// the first one past it.
IntList Five() { return IntList{0, 1, 2, 3, 4}; }

// An 8-byte record: its std::atomic would be a library call with some
// compilers, so its slots are plain and its reads take the lock.
struct Cell {
  int32_t x;
  int32_t y;
  bool operator==(const Cell&) const = default;
};
// Pins which path the tests take: Cell slots are read under SyncRoot, int64_t and double slots
// without it.
static_assert(ListSafe<Cell>::kReadsLock && FastListSafe<Cell>::kReadsLock);
static_assert(!ListSafe<int64_t>::kReadsLock && !FastListSafe<double>::kReadsLock);

TEST(ListSafeTest, RecordsOfTwoIntsWorkUnderTheLock) {
  ListSafe<Cell> l;
  FastListSafe<Cell> f;
  for (int32_t i = 0; i < 20; ++i) {
    // y mirrors x, so a slot with halves from two different records would fail the comparisons
    // below.
    l.Add(Cell{i, -i});
    f.Add(Cell{i, -i});
  }
  EXPECT_EQ(l.Count(), 20);
  EXPECT_EQ(l[7], (Cell{7, -7}));
  EXPECT_EQ(f[19], (Cell{19, -19}));
  EXPECT_TRUE(l.Contains(Cell{3, -3}));
  EXPECT_EQ(l.IndexOf(Cell{5, -5}), 5);
  l.RemoveAt(0);
  EXPECT_EQ(l[0], (Cell{1, -1}));
  int64_t sum = 0;
  for (const Cell& c : f) sum += c.x;
  EXPECT_EQ(sum, 190);
}

TEST(ListSafeTest, RemovalsKeepOrder) {
  ListSafe<std::string> l{std::string("a"), "b", "c", "d"};
  l.RemoveAt(1);
  EXPECT_EQ(Elements(l), (Strs{"a", "c", "d"}));
  EXPECT_TRUE(l.Remove("c"));
  EXPECT_EQ(Elements(l), (Strs{"a", "d"}));
  EXPECT_EQ(l.Items()[2], "");
  IntList r;
  for (int i = 0; i < 8; ++i) r.Add(i);
  // Count 8 becomes 5: RemoveRange moves the four elements from index 4 down to index 1, then
  // resets slots 5 to 7.
  r.RemoveRange(1, 3);
  EXPECT_EQ(Elements(r), (Ints{0, 4, 5, 6, 7}));
  EXPECT_EQ(r.RemoveAll([](const int& v) { return v % 2 == 0; }), 3);
  EXPECT_EQ(Elements(r), (Ints{5, 7}));
  // Slots past Count go back to a default value, so the list does not hold on to removed elements.
  for (int32_t i = 2; i < r.Items().Length(); ++i) EXPECT_EQ(r.Items()[i], 0);
}

struct VersionCase {
  const char* name;
  std::function<void(IntList&)> op;
  bool raises;
};

TEST(ListSafeTest, WhichOperationsRaiseTheVersion) {
  // The rows turn on where an operation returns. A null source, a refused index or an absent
  // element returns before BumpVersion; an empty source, or an empty block in GetRemoveRange,
  // still reaches it. RemoveAll raises the version only if something matched, and Sort with a
  // comparison function leaves it alone.
  const std::vector<VersionCase> cases = {
      {"indexer write", [](IntList& l) { l.Set(0, 9); }, true},
      {"Add", [](IntList& l) { l.Add(9); }, true},
      {"Insert", [](IntList& l) { l.Insert(1, 9); }, true},
      {"Insert past Count", [](IntList& l) { l.Insert(6, 9); }, false},
      {"InsertRange",
       [](IntList& l) {
         l.InsertRange(1, Net::Array<int>{8, 9});
       },
       true},
      {"InsertRange empty source", [](IntList& l) { l.InsertRange(1, Net::Array<int>::Empty()); }, true},
      {"InsertRange null", [](IntList& l) { l.InsertRange(1, Net::Array<int>()); }, false},
      {"InsertRange past Count", [](IntList& l) { l.InsertRange(6, Net::Array<int>{1}); }, false},
      {"AddRange empty source", [](IntList& l) { l.AddRange(std::vector<int>{}); }, true},
      {"Remove present", [](IntList& l) { l.Remove(3); }, true},
      {"Remove absent", [](IntList& l) { l.Remove(99); }, false},
      {"RemoveAt", [](IntList& l) { l.RemoveAt(0); }, true},
      {"RemoveAt Count", [](IntList& l) { l.RemoveAt(5); }, false},
      {"RemoveRange", [](IntList& l) { l.RemoveRange(0, 2); }, true},
      {"RemoveRange too long", [](IntList& l) { l.RemoveRange(0, 6); }, false},
      {"RemoveAll hit", [](IntList& l) { l.RemoveAll([](const int& v) { return v == 1; }); }, true},
      {"RemoveAll miss", [](IntList& l) { l.RemoveAll([](const int&) { return false; }); }, false},
      {"GetRemoveRange", [](IntList& l) { l.GetRemoveRange(0, 2); }, true},
      {"GetRemoveRange empty block", [](IntList& l) { l.GetRemoveRange(5, 5); }, true},
      {"GetRemoveRange negative", [](IntList& l) { l.GetRemoveRange(0, -1); }, false},
      {"Clear", [](IntList& l) { l.Clear(); }, true},
      {"Reverse()", [](IntList& l) { l.Reverse(); }, true},
      {"Reverse(index, count)", [](IntList& l) { l.Reverse(1, 2); }, true},
      {"Sort()", [](IntList& l) { l.Sort(); }, true},
      {"Sort(comparer)", [](IntList& l) { l.Sort(IntList::Comparer{}); }, true},
      {"Sort(index, count, comparer)", [](IntList& l) { l.Sort(0, 2, {}); }, true},
      {"Sort(comparison)", [](IntList& l) { l.Sort([](const int& a, const int& b) { return b - a; }); }, false},
      {"Capacity write", [](IntList& l) { l.Capacity(50); }, false},
      {"TrimExcess", [](IntList& l) { l.TrimExcess(); }, false},
      {"GetRange", [](IntList& l) { l.GetRange(0, 3); }, false},
      {"reads",
       [](IntList& l) {
         (void)l[0];
         l.Contains(1);
         l.ToArray();
         l.BinarySearch(2);
         l.FindAll([](const int&) { return true; });
       },
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    IntList l = Five();
    const int32_t before = l.VersionForTest();
    c.op(l);
    EXPECT_EQ(l.VersionForTest() != before, c.raises);
  }
  IntList empty;
  const int32_t before = empty.VersionForTest();
  empty.Clear();  // also on an empty list
  EXPECT_EQ(empty.VersionForTest(), before + 1);
  // A sequence without a count raises it per element and once at the end.
  IntList walked;
  // AddRange and the InsertRange it calls both take SyncRoot, so the lock must admit the same
  // thread twice. Two InsertU calls and the closing BumpVersion give 3; a sized source would give
  // 1.
  walked.AddRange(std::forward_list<int>{1, 2});
  EXPECT_EQ(walked.VersionForTest(), 3);
}

TEST(ListSafeTest, EnumerationFailsWhenTheListChanges) {
  const std::string failed = "InvalidOperation_EnumFailedVersion";
  IntList l{1, 2, 3};
  auto e = l.GetEnumerator();
  ASSERT_TRUE(e.MoveNext());
  // Add moves the version past the one the enumerator saved at creation. Reset does not renew that
  // saved value but raises as well, so a new enumerator is needed.
  l.Add(4);
  ExpectRaises([&] { e.MoveNext(); }, Raises::InvalidOp, failed);
  ExpectRaises([&] { e.Reset(); }, Raises::InvalidOp, failed);

  // The action that adds has run; the failure follows it.
  IntList f{1, 2};
  int calls = 0;
  ExpectRaises(
      [&] {
        // ForEach compares versions before reading a further element, so the walk stops after one
        // call. The added 9 stays, since nothing is rolled back.
        f.ForEach([&](const int&) {
          ++calls;
          f.Add(9);
        });
      },
      Raises::InvalidOp, failed);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(f.Count(), 3);
  // A change during the call on the last element still fails.
  IntList last{1};
  // With one element there is no further read to refuse; the check after the loop raises the
  // error.
  ExpectRaises([&] { last.ForEach([&](const int&) { last.Set(0, 2); }); }, Raises::InvalidOp, failed);

  IntList empty;
  auto open = empty.GetEnumerator();
  // Clear raises the version of an empty list too, so MoveNext raises here instead of returning
  // false.
  empty.Clear();
  ExpectRaises([&] { open.MoveNext(); }, Raises::InvalidOp, failed);

  IntList sorted{3, 1, 2};
  auto walk = sorted.GetEnumerator();
  ASSERT_TRUE(walk.MoveNext());
  // walk has read 3 at index 0. After the sort to 1, 2, 3 it goes on at index 1 and reads 2, so it
  // passes over 1 without an error.
  sorted.Sort([](const int& a, const int& b) { return a - b; });
  EXPECT_TRUE(walk.MoveNext());  // Sort(comparison) leaves the version alone
  EXPECT_EQ(walk.Current(), 2);
  sorted.Sort();
  ExpectRaises([&] { walk.MoveNext(); }, Raises::InvalidOp, failed);
}

TEST(ListSafeTest, EnumeratorWalksAndEnds) {
  IntList l{1, 2};
  auto e = l.GetEnumerator();
  EXPECT_EQ(e.Current(), 0);
  std::vector<int> seen;
  while (e.MoveNext()) seen.push_back(e.Current());
  EXPECT_EQ(seen, (Ints{1, 2}));
  // At the end MoveNext sets Current to a default value and its index to Count + 1, so a further
  // call returns false too.
  EXPECT_EQ(e.Current(), 0);
  EXPECT_FALSE(e.MoveNext());
  e.Reset();
  EXPECT_TRUE(e.MoveNext());
  std::vector<int> ranged;
  for (int v : l) ranged.push_back(v);
  EXPECT_EQ(ranged, (Ints{1, 2}));
  int sum = 0;
  l.ForEach([&](const int& v) { sum += v; });
  EXPECT_EQ(sum, 3);
}

TEST(ListSafeTest, RemoveGrowsAFullArrayFirst) {
  IntList four;
  for (int i = 0; i < 4; ++i) four.Add(i);
  EXPECT_EQ(four.Capacity(), 4);
  // Remove grows the array when Count equals Capacity, before it searches. So 4 becomes 8 whether
  // or not the element is found, and an empty list goes from 0 to 4.
  EXPECT_TRUE(four.Remove(2));
  EXPECT_EQ(four.Capacity(), 8);
  IntList absent;
  for (int i = 0; i < 4; ++i) absent.Add(i);
  EXPECT_FALSE(absent.Remove(9));
  EXPECT_EQ(absent.Capacity(), 8);
  IntList empty;
  EXPECT_FALSE(empty.Remove(1));
  EXPECT_EQ(empty.Capacity(), 4);
}

// The client's drain: Count read without the lock, then chunks of at most 500
// from the front, in the order of addition.
TEST(ListSafeTest, DrainingInChunksFromTheFront) {
  IntList l;
  for (int i = 0; i < 1200; ++i) l.Add(i);
  std::vector<int32_t> sizes;
  std::vector<int> out;
  // Count is read again on each pass, so elements added meanwhile would go to a later chunk.
  // Taking from the front shifts the rest down in order: 1200 gives 500, 500 and 200.
  for (int32_t pending = l.Count(); pending > 0; pending = l.Count()) {
    Net::Array<int> chunk = l.GetRemoveRange(0, std::min(pending, 500));
    sizes.push_back(chunk.Length());
    for (int v : chunk) out.push_back(v);
  }
  EXPECT_EQ(sizes, (std::vector<int32_t>{500, 500, 200}));
  ASSERT_EQ(out.size(), 1200u);
  for (int i = 0; i < 1200; ++i) EXPECT_EQ(out[static_cast<size_t>(i)], i);
}

struct ErrorCase {
  const char* name;
  std::function<void(IntList&)> op;
  Raises kind;
  std::string text;
};

// Caller faults raise before anything changes: no element, no Count, no
// version.
TEST(ListSafeTest, FaultsRaiseBeforeAnythingChanges) {
  // operator[] and Set test the sign first, so -1 gives an index error and 5 a range error naming
  // "index". In GetRemoveRange(6, 1) Count - index is -1, and the OverflowError comes before
  // BumpVersion. The two constructor rows ignore the list they get.
  const std::vector<ErrorCase> cases = {
      {"Insert negative", [](IntList& l) { l.Insert(-1, 9); }, Raises::Range, "index"},
      {"InsertRange negative", [](IntList& l) { l.InsertRange(-1, Net::Array<int>{9}); }, Raises::Range, "index"},
      {"InsertRange self negative", [](IntList& l) { l.InsertRange(-1, l); }, Raises::Range, "index"},
      {"RemoveAt negative", [](IntList& l) { l.RemoveAt(-1); }, Raises::Range, "index"},
      {"read negative", [](IntList& l) { (void)l[-1]; }, Raises::Index, ""},
      {"read at Count", [](IntList& l) { (void)l[5]; }, Raises::Range, "index"},
      {"write negative", [](IntList& l) { l.Set(-1, 0); }, Raises::Index, ""},
      {"write at Count", [](IntList& l) { l.Set(5, 0); }, Raises::Range, "index"},
      {"GetRange past Count", [](IntList& l) { l.GetRange(6, 1); }, Raises::Overflow, ""},
      {"GetRemoveRange past Count", [](IntList& l) { l.GetRemoveRange(6, 1); }, Raises::Overflow, ""},
      {"Capacity below Count", [](IntList& l) { l.Capacity(4); }, Raises::Range, "value"},
      {"Items shorter than Count", [](IntList& l) { l.Items(Net::Array<int>(4)); }, Raises::Range, "value"},
      {"BinarySearch off-len", [](IntList& l) { l.BinarySearch(1, 5, 0, {}); }, Raises::Arg, "Argument_InvalidOffLen"},
      {"CopyTo short", [](IntList& l) { l.CopyTo(Net::Array<int>(4), 0); }, Raises::Arg, "Arg_ArrayPlusOffTooSmall"},
      {"CopyTo null", [](IntList& l) { l.CopyTo(nullptr, 0); }, Raises::Null, "array"},
      {"ForEach null", [](IntList& l) { l.ForEach(IntList::Action{}); }, Raises::Null, "match"},
      {"FindIndex null", [](IntList& l) { l.FindIndex(IntList::Predicate{}); }, Raises::Null, "match"},
      {"ConvertAll null", [](IntList& l) { l.ConvertAll<int>(IntList::Converter<int>{}); }, Raises::Null, "converter"},
      {"constructor capacity", [](IntList&) { IntList bad(-1); }, Raises::Range, "capacity"},
      {"constructor null", [](IntList&) { IntList bad(Net::Array<int>(nullptr)); }, Raises::Null, "collection"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    IntList l = Five();
    const int32_t version = l.VersionForTest();
    ExpectRaises([&] { c.op(l); }, c.kind, c.text);
    EXPECT_EQ(Elements(l), (Ints{0, 1, 2, 3, 4}));
    EXPECT_EQ(l.VersionForTest(), version);
  }
}

TEST(ListSafeTest, QuietRefusalsAndRanges) {
  IntList l = Five();
  l.Insert(6, 9);
  l.RemoveAt(5);
  // Only 5 elements follow index 0, so the request for 6 is refused whole. GetRange and
  // GetRemoveRange shorten theirs instead, as with (3, 10) below.
  l.RemoveRange(0, 6);
  l.RemoveRange(-1, 1);
  l.RemoveRange(0, 0);
  EXPECT_EQ(Elements(l), (Ints{0, 1, 2, 3, 4}));
  EXPECT_TRUE(l.GetRange(-1, 3).IsNull());
  EXPECT_TRUE(l.GetRemoveRange(0, -1).IsNull());
  EXPECT_TRUE(l.GetRemoveRange(-1, 1).IsNull());
  // Index 5 equals Count, so min(5, 0) leaves a block of zero elements.
  Net::Array<int> empty = l.GetRemoveRange(5, 5);
  ASSERT_FALSE(empty.IsNull());  // unlike FastList: empty, not null
  EXPECT_EQ(empty.Length(), 0);
  EXPECT_EQ(ToVector(l.GetRange(3, 10)), (Ints{3, 4}));

  EXPECT_EQ(ToVector(l.GetRemoveRange(3, 10)), (Ints{3, 4}));
  EXPECT_EQ(Elements(l), (Ints{0, 1, 2}));
  EXPECT_EQ(l.Items()[3], 0);
  EXPECT_EQ(l.Items()[4], 0);
  EXPECT_EQ(ToVector(l.GetRemoveRange(0, 1)), (Ints{0}));
  EXPECT_EQ(Elements(l), (Ints{1, 2}));
}

TEST(ListSafeTest, InsertsAndSelfInsertion) {
  ListSafe<std::string> l{std::string("a"), "b", "c"};
  // The inserted block is the list as it was before the call: a, then a, b, c, then the old b, c.
  // Passing the list itself takes a branch of its own.
  l.InsertRange(1, l);
  EXPECT_EQ(Elements(l), (Strs{"a", "a", "b", "c", "b", "c"}));
  IntList i{1, 4};
  i.Insert(1, 2);
  i.InsertRange(2, std::vector<int>{3});
  i.Insert(4, 5);
  i.AddRange(Net::Array<int>{6});
  IntList other{7};
  // Another ListSafe is copied with ToArray before this list's SyncRoot is taken, so AddRange
  // itself does not hold both lists' locks at once.
  i.AddRange(other);
  EXPECT_EQ(Elements(i), (Ints{1, 2, 3, 4, 5, 6, 7}));
  i.AddRange(i);
  EXPECT_EQ(i.Count(), 14);
}

TEST(ListSafeTest, SharedOperationsBehaveAsInFastList) {
  IntList l{3, 1, 2};
  l.Sort();
  EXPECT_EQ(Elements(l), (Ints{1, 2, 3}));
  // 4 is absent from 1, 2, 3 and would go at index 3; a miss returns the complement of that
  // position, ~3 = -4.
  EXPECT_EQ(l.BinarySearch(4), ~3);
  l.Reverse();
  EXPECT_EQ(Elements(l), (Ints{3, 2, 1}));
  EXPECT_EQ(l.IndexOf(2), 1);
  EXPECT_EQ(l.LastIndexOf(3), 0);
  EXPECT_EQ(l.FindLast([](const int& v) { return v > 1; }), 2);
  EXPECT_TRUE(l.TrueForAll([](const int& v) { return v > 0; }));
  ListSafe<std::string> text = l.ConvertAll<std::string>([](const int& v) { return std::to_string(v); });
  EXPECT_EQ(Elements(text), (Strs{"3", "2", "1"}));
  // The view refers to the list and copies no elements, so it sees the later Add and must not
  // outlive the list.
  auto view = l.AsReadOnly();
  l.Add(0);
  EXPECT_EQ(view.Count(), 4);
  Net::Array<int> out(4);
  l.CopyTo(out);
  EXPECT_EQ(ToVector(out), (Ints{3, 2, 1, 0}));
  l.Capacity(100);
  l.TrimExcess();
  EXPECT_EQ(l.Capacity(), 4);
}

}  // namespace
}  // namespace Net::System
