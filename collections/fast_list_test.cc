/*
 * Pins down how a plain FastList behaves on one thread: which bad arguments raise an error and
 * which are quietly ignored, where elements end up after a change, how capacity moves, and what
 * callbacks may do to the list. Refusals are driven by tables, where each row gets a new list and
 * runs one operation on it. The other tests are short scenarios that compare the counted elements
 * with an expected vector. Where the slots above Count matter, they look through Items(), which
 * exposes the whole backing array.
 */
#include "collections/fast_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <forward_list>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "collections/testdata/list_test_support.h"

namespace Net::System {
namespace {

using testing::Elements;
using testing::ExpectRaises;
using testing::Raises;
using testing::ToVector;
using IntList = FastList<int>;
using StrList = FastList<std::string>;
using Ints = std::vector<int>;
using Strs = std::vector<std::string>;

// A record with every field empty by default, as the framework's messages.
struct Record {
  int32_t code = 0;
  std::string name;
  std::shared_ptr<int> payload;
  // The defaulted comparison goes member by member, and shared_ptr compares addresses. Two records
  // with equal but separately allocated payloads therefore differ, and a record equals Record{}
  // only when its payload is null.
  bool operator==(const Record&) const = default;
};

// Each value equals its index, so an element that was moved or lost shows up at once. Count is 5:
// the last readable element is at 4, and 5 is the append position.
IntList Five() { return IntList{0, 1, 2, 3, 4}; }

// Holds no callable, which the list must report as a null argument. Rows also combine it with bad
// indexes to show which check comes first.
const IntList::Predicate kNoMatch;
// Accepts every element, for rows that have to get past the null check and fail on an index or
// count instead.
const IntList::Predicate kAny = [](const int&) { return true; };

// One refused call. The text is the argument name or the message key expected in the error, and it
// is empty in the rows for index and overflow errors.
struct ErrorCase {
  const char* name;
  std::function<void(IntList&)> op;
  Raises kind;
  std::string text;
};

// Every row of the error table, on [0, 1, 2, 3, 4], in the order of the checks.
TEST(FastListTest, ErrorTableOnFiveElements) {
  // Some rows capture this array by reference, so it has to outlive the table. Ten slots make the
  // last CopyTo row short by one: from position 6 only 4 slots remain for 5 elements.
  const Net::Array<int> big(10);
  // Rows with several bad arguments fix the order of the checks. FindIndex(6, -1, kNoMatch) is
  // wrong in all three and must name startIndex, while FindLastIndex(9, -1, kNoMatch) must name
  // match. CopyTo(1, nullptr, 0, 5) must complain about 1 + 5 > 5 before it notices the null
  // array. Reordering checks inside the list breaks these rows even though an error is still
  // raised.
  const std::vector<ErrorCase> cases = {
      {"Capacity below Count", [](IntList& l) { l.Capacity(4); }, Raises::Range, "value"},
      {"write at Count", [](IntList& l) { l.Set(5, 9); }, Raises::Range, "index"},
      {"write negative", [](IntList& l) { l.Set(-1, 9); }, Raises::Range, "index"},
      {"read negative", [](IntList& l) { (void)l[-1]; }, Raises::Index, ""},
      {"BinarySearch index first", [](IntList& l) { l.BinarySearch(-1, -1, 0, {}); }, Raises::Range, "index"},
      {"BinarySearch count", [](IntList& l) { l.BinarySearch(0, -1, 0, {}); }, Raises::Range, "count"},
      {"BinarySearch off-len", [](IntList& l) { l.BinarySearch(1, 5, 0, {}); }, Raises::Arg, "Argument_InvalidOffLen"},
      {"Reverse index", [](IntList& l) { l.Reverse(-1, 1); }, Raises::Range, "index"},
      {"Reverse count", [](IntList& l) { l.Reverse(0, -1); }, Raises::Range, "count"},
      {"Reverse off-len", [](IntList& l) { l.Reverse(3, 3); }, Raises::Arg, "Argument_InvalidOffLen"},
      {"Sort index", [](IntList& l) { l.Sort(-1, 1, {}); }, Raises::Range, "index"},
      {"Sort count", [](IntList& l) { l.Sort(0, -1, {}); }, Raises::Range, "count"},
      {"Sort off-len", [](IntList& l) { l.Sort(0, 6, {}); }, Raises::Arg, "Argument_InvalidOffLen"},
      {"CopyTo range off-len first", [](IntList& l) { l.CopyTo(1, nullptr, 0, 5); }, Raises::Arg,
       "Argument_InvalidOffLen"},
      {"CopyTo range null array", [](IntList& l) { l.CopyTo(0, nullptr, 0, 1); }, Raises::Null, "array"},
      {"CopyTo range short array", [](IntList& l) { l.CopyTo(0, Net::Array<int>(1), 0, 2); }, Raises::Arg,
       "Arg_ArrayPlusOffTooSmall"},
      {"CopyTo negative position", [&](IntList& l) { l.CopyTo(big, -1); }, Raises::Range, "arrayIndex"},
      {"CopyTo short array", [](IntList& l) { l.CopyTo(Net::Array<int>(4)); }, Raises::Arg, "Arg_ArrayPlusOffTooSmall"},
      {"CopyTo past the end", [&](IntList& l) { l.CopyTo(big, 6); }, Raises::Arg, "Arg_ArrayPlusOffTooSmall"},
      {"RemoveRange off-len", [](IntList& l) { l.RemoveRange(0, 6); }, Raises::Arg, "Argument_InvalidOffLen"},
      {"RemoveRange negative index", [](IntList& l) { l.RemoveRange(-1, 1); }, Raises::Range, "index"},
      {"IndexOf from past Count", [](IntList& l) { l.IndexOf(0, 6); }, Raises::Range, "index"},
      {"IndexOf range index", [](IntList& l) { l.IndexOf(0, 6, 0); }, Raises::Range, "index"},
      {"IndexOf range count", [](IntList& l) { l.IndexOf(0, 1, 5); }, Raises::Range, "count"},
      {"IndexOf negative count", [](IntList& l) { l.IndexOf(0, 0, -1); }, Raises::Range, "count"},
      {"FindIndex startIndex first", [](IntList& l) { l.FindIndex(6, -1, kNoMatch); }, Raises::Range, "startIndex"},
      {"FindIndex count", [](IntList& l) { l.FindIndex(1, 5, kNoMatch); }, Raises::Range, "count"},
      {"FindIndex match last", [](IntList& l) { l.FindIndex(0, 5, kNoMatch); }, Raises::Null, "match"},
      {"FindLastIndex match first", [](IntList& l) { l.FindLastIndex(9, -1, kNoMatch); }, Raises::Null, "match"},
      {"FindLastIndex startIndex", [](IntList& l) { l.FindLastIndex(5, 1, kAny); }, Raises::Range, "startIndex"},
      {"FindLastIndex negative startIndex", [](IntList& l) { l.FindLastIndex(-1, 0, kAny); }, Raises::Range,
       "startIndex"},
      {"FindLastIndex count", [](IntList& l) { l.FindLastIndex(4, 6, kAny); }, Raises::Range, "count"},
      {"LastIndexOf(item, index)", [](IntList& l) { l.LastIndexOf(0, 5); }, Raises::Range, "index"},
      {"LastIndexOf negative index", [](IntList& l) { l.LastIndexOf(0, -1, -1); }, Raises::Range, "index"},
      {"LastIndexOf negative count", [](IntList& l) { l.LastIndexOf(0, 4, -1); }, Raises::Range, "count"},
      {"LastIndexOf index past Count", [](IntList& l) { l.LastIndexOf(0, 5, 1); }, Raises::Range, "index"},
      {"LastIndexOf count past start", [](IntList& l) { l.LastIndexOf(0, 2, 4); }, Raises::Range, "count"},
      {"Find", [](IntList& l) { l.Find(kNoMatch); }, Raises::Null, "match"},
      {"FindAll", [](IntList& l) { l.FindAll(kNoMatch); }, Raises::Null, "match"},
      {"FindLast", [](IntList& l) { l.FindLast(kNoMatch); }, Raises::Null, "match"},
      {"RemoveAll", [](IntList& l) { l.RemoveAll(kNoMatch); }, Raises::Null, "match"},
      {"TrueForAll", [](IntList& l) { l.TrueForAll(kNoMatch); }, Raises::Null, "match"},
      {"Exists", [](IntList& l) { l.Exists(kNoMatch); }, Raises::Null, "match"},
      {"ForEach action", [](IntList& l) { l.ForEach(IntList::Action{}); }, Raises::Null, "match"},
      {"Sort comparison", [](IntList& l) { l.Sort(IntList::Comparison{}); }, Raises::Null, "match"},
      {"ConvertAll", [](IntList& l) { l.ConvertAll<int>(IntList::Converter<int>{}); }, Raises::Null, "converter"},
      {"GetRange past Count", [](IntList& l) { l.GetRange(6, 1); }, Raises::Overflow, ""},
      {"GetRemoveRange negative index", [](IntList& l) { l.GetRemoveRange(-1, 3); }, Raises::Range, "index"},
      {"Insert negative", [](IntList& l) { l.Insert(-1, 9); }, Raises::Range, "index"},
      {"InsertRange negative", [](IntList& l) { l.InsertRange(-1, Net::Array<int>{9}); }, Raises::Range, "index"},
      {"Items shorter than Count", [](IntList& l) { l.Items(Net::Array<int>(4)); }, Raises::Range, "value"},
      {"Items null", [](IntList& l) { l.Items(nullptr); }, Raises::Null, "value"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    IntList l = Five();
    // Taken before the call so that an operation which grows the array first and validates
    // afterwards is caught, even if its elements stay right.
    const int32_t capacity = l.Capacity();
    ExpectRaises([&] { c.op(l); }, c.kind, c.text);
    EXPECT_EQ(Elements(l), (Ints{0, 1, 2, 3, 4}));
    EXPECT_EQ(l.Capacity(), capacity);
  }
}

TEST(FastListTest, ErrorsOnAnEmptyList) {
  // Callbacks must be checked up front, not when the first element is reached, because here there
  // is no element to reach. An explicit start of 0 is already out of range for FindLastIndex,
  // since the start must be below Count.
  const std::vector<ErrorCase> cases = {
      {"Sort comparison", [](IntList& l) { l.Sort(IntList::Comparison{}); }, Raises::Null, "match"},
      {"Exists", [](IntList& l) { l.Exists(kNoMatch); }, Raises::Null, "match"},
      {"ForEach", [](IntList& l) { l.ForEach(IntList::Action{}); }, Raises::Null, "match"},
      {"FindIndex", [](IntList& l) { l.FindIndex(kNoMatch); }, Raises::Null, "match"},
      {"FindLastIndex", [](IntList& l) { l.FindLastIndex(kNoMatch); }, Raises::Null, "match"},
      {"FindLastIndex start 0", [](IntList& l) { l.FindLastIndex(0, 0, kAny); }, Raises::Range, "startIndex"},
      {"write at 0", [](IntList& l) { l.Set(0, 1); }, Raises::Range, "index"},
      {"constructor capacity", [](IntList&) { IntList bad(-1); }, Raises::Range, "capacity"},
      {"constructor null", [](IntList&) { IntList bad(Net::Array<int>(nullptr)); }, Raises::Null, "collection"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    IntList l;
    ExpectRaises([&] { c.op(l); }, c.kind, c.text);
  }
  IntList l;
  EXPECT_EQ(l.LastIndexOf(0, 0, 0), -1);
  // On an empty list LastIndexOf answers -1 before it looks at index or count. The same kind of
  // negative arguments raise an error on five elements, as the first table shows.
  EXPECT_EQ(l.LastIndexOf(0, -5, -5), -1);
  // Without an explicit start there is nothing to reject, so the empty list simply has no match,
  // unlike the row above that passes start 0.
  EXPECT_EQ(l.FindLastIndex(kAny), -1);
}

// One call that must be ignored without an error. Operations with a result check it inside op,
// since the loop only compares the elements afterwards.
struct QuietCase {
  const char* name;
  std::function<void(IntList&)> op;
};

TEST(FastListTest, QuietRefusalsChangeNothing) {
  // Several rows sit right beside a raising one. Insert at 6 is ignored but Insert at -1 raises.
  // GetRemoveRange(-1, 0) gives null while GetRemoveRange(-1, 3) raises, so a zero count is
  // settled before the index is checked. Reads at 5 and at 1000 both give 0, whether or not the
  // backing array reaches that far.
  const std::vector<QuietCase> cases = {
      {"Insert past Count", [](IntList& l) { l.Insert(6, 9); }},
      {"InsertRange past Count", [](IntList& l) { l.InsertRange(6, Net::Array<int>{9}); }},
      {"InsertRange null", [](IntList& l) { l.InsertRange(0, Net::Array<int>{}); }},
      {"InsertRange empty", [](IntList& l) { l.InsertRange(0, Net::Array<int>::Empty()); }},
      {"AddRange null", [](IntList& l) { l.AddRange(Net::Array<int>{}); }},
      {"Remove absent", [](IntList& l) { EXPECT_FALSE(l.Remove(99)); }},
      {"RemoveAt Count", [](IntList& l) { l.RemoveAt(5); }},
      {"RemoveAt negative", [](IntList& l) { l.RemoveAt(-1); }},
      {"RemoveRange 0", [](IntList& l) { l.RemoveRange(0, 0); }},
      {"RemoveRange negative count", [](IntList& l) { l.RemoveRange(0, -5); }},
      {"GetRange negative index", [](IntList& l) { EXPECT_TRUE(l.GetRange(-1, 2).IsNull()); }},
      {"GetRange negative count", [](IntList& l) { EXPECT_TRUE(l.GetRange(0, -1).IsNull()); }},
      {"GetRemoveRange at Count", [](IntList& l) { EXPECT_TRUE(l.GetRemoveRange(5, 1).IsNull()); }},
      {"GetRemoveRange past Count", [](IntList& l) { EXPECT_TRUE(l.GetRemoveRange(7, 1).IsNull()); }},
      {"GetRemoveRange count 0", [](IntList& l) { EXPECT_TRUE(l.GetRemoveRange(0, 0).IsNull()); }},
      {"GetRemoveRange negative index, count 0", [](IntList& l) { EXPECT_TRUE(l.GetRemoveRange(-1, 0).IsNull()); }},
      {"read at Count", [](IntList& l) { EXPECT_EQ(l[5], 0); }},
      {"read far past Count", [](IntList& l) { EXPECT_EQ(l[1000], 0); }},
      {"Capacity unchanged", [](IntList& l) { l.Capacity(l.Capacity()); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    IntList l = Five();
    c.op(l);
    EXPECT_EQ(Elements(l), (Ints{0, 1, 2, 3, 4}));
  }
}

TEST(FastListTest, ReadPastCountGivesTheEmptyRecord) {
  FastList<Record> l;
  l.Add(Record{7, "x", std::make_shared<int>(1)});
  // Reading past Count is lenient and yields a default value, whereas writing to the same index
  // raises. Callers can probe for an element but can't append through Set.
  EXPECT_EQ(l[1], Record{});
  EXPECT_EQ(l[0].code, 7);
  ExpectRaises([&] { l.Set(1, Record{}); }, Raises::Range, "index");
}

TEST(FastListTest, SwapRemoveMovesTheLastElementIntoTheHole) {
  StrList l{std::string("a"), "b", "c", "d"};
  // The last element, d, drops from slot 3 into slot 1 and c stays where it is, so the order
  // becomes a, d, c. Code that relies on order can't use RemoveAt or Remove.
  l.RemoveAt(1);
  EXPECT_EQ(Elements(l), (Strs{"a", "d", "c"}));
  // Remove finds a at slot 0 and then fills the hole the same way: c comes down from slot 2,
  // giving c, d.
  EXPECT_TRUE(l.Remove("a"));
  EXPECT_EQ(Elements(l), (Strs{"c", "d"}));
  EXPECT_EQ(l.Items()[2], "");  // the vacated slot is reset
  EXPECT_EQ(l.Items()[3], "");
  // Removal lowers Count but leaves the backing array at its four slots.
  EXPECT_EQ(l.Items().Length(), 4);
  l.RemoveAt(1);  // the last element: nothing moves
  EXPECT_EQ(Elements(l), (Strs{"c"}));
}

// A walker that removes as it goes steps its index back, because the former
// last element now sits in the slot.
TEST(FastListTest, WalkerStepsBackAfterRemoving) {
  IntList l;
  for (int i = 0; i < 20; ++i) l.Add(i);
  for (int32_t i = 0; i < l.Count(); ++i) {
    if (l[i] % 2 == 0) {
      l.RemoveAt(i);
      // At i = 2 the list is 19, 1, 2, ..., 18. Removing 2 brings 18 into slot 2, and without the
      // step back the loop would go on to slot 3 and leave that even number in the list.
      --i;
    }
  }
  // Swap removal scrambles the order, so the survivors are sorted before comparing.
  Ints left = Elements(l);
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (Ints{1, 3, 5, 7, 9, 11, 13, 15, 17, 19}));
}

TEST(FastListTest, AddReportsTheSlotAndInsertAtCountAppends) {
  IntList l{1, 2, 3};
  int32_t index = -1;
  // The reported slot is the Count from before the call, here 3.
  l.Add(4, index);
  EXPECT_EQ(index, 3);
  // An index equal to Count is the highest position Insert accepts. The next call, at 0, shifts
  // the existing elements up in order and does not swap anything.
  l.Insert(4, 5);
  l.Insert(0, 0);
  EXPECT_EQ(Elements(l), (Ints{0, 1, 2, 3, 4, 5}));
}

TEST(FastListTest, InsertingTheListIntoItself) {
  // The source is the array being shifted. With index 1, b and c move up to slots 4 and 5 to open
  // a gap, so the original a, b, c no longer lies in one piece and has to be gathered from both
  // sides of the gap. Index 0 moves the whole source, index 3 moves none of it, and index 2 splits
  // it after b.
  const std::vector<std::pair<int32_t, Strs>> cases = {
      {1, {"a", "a", "b", "c", "b", "c"}},
      {0, {"a", "b", "c", "a", "b", "c"}},
      {3, {"a", "b", "c", "a", "b", "c"}},
      {2, {"a", "b", "a", "b", "c", "c"}},
  };
  for (const auto& [index, expected] : cases) {
    SCOPED_TRACE(index);
    StrList l{std::string("a"), "b", "c"};
    l.InsertRange(index, l);
    EXPECT_EQ(Elements(l), expected);
  }
  StrList l{std::string("x")};
  // The number of elements to add must be fixed at the start. A walk that follows the live Count
  // would keep finding the elements it has just appended.
  l.AddRange(l);
  EXPECT_EQ(Elements(l), (Strs{"x", "x"}));
}

TEST(FastListTest, RangesFromOtherSources) {
  IntList l{1, 2};
  l.InsertRange(1, std::vector<int>{7, 8});
  IntList other{9};
  l.AddRange(other);
  EXPECT_EQ(Elements(l), (Ints{1, 7, 8, 2, 9}));
  // A sequence without a count is walked and inserted one by one.
  const std::forward_list<int> odd{1, 3, 5};
  IntList walked(odd);
  // The insert position has to advance with each element. If it stayed at 1, the sequence would
  // arrive reversed, as 1, 5, 3, 1, 3, 5.
  walked.InsertRange(1, odd);
  EXPECT_EQ(Elements(walked), (Ints{1, 1, 3, 5, 3, 5}));
  IntList sized(std::vector<int>{4, 5, 6});
  // A source that knows its size gets a block of exactly that size, not the usual first block of
  // 4.
  EXPECT_EQ(sized.Capacity(), 3);
  IntList empty(Net::Array<int>::Empty());
  EXPECT_EQ(empty.Capacity(), 0);
}

TEST(FastListTest, GetRangeAndGetRemoveRangeKeepNullAndEmptyApart) {
  IntList three{1, 2, 3};
  // A count that runs past the end is cut down to what is left: from index 1 of three elements,
  // 100 becomes 2.
  EXPECT_EQ(ToVector(three.GetRange(1, 100)), (Ints{2, 3}));
  // A start equal to Count is a valid range with nothing in it, so the result is an empty array. A
  // negative start gives null instead, and callers can tell the two apart.
  Net::Array<int> empty = three.GetRange(3, 1);
  EXPECT_FALSE(empty.IsNull());
  EXPECT_EQ(empty.Length(), 0);
  EXPECT_TRUE(three.GetRange(-1, 2).IsNull());

  IntList none;
  // GetRemoveRange answers null, not an empty array, when nothing is left to take, so a loop that
  // drains the list in batches can stop on null.
  EXPECT_TRUE(none.GetRemoveRange(0, 500).IsNull());

  IntList many;
  for (int i = 0; i < 1200; ++i) many.Add(i);
  // Removing a batch from the front keeps the order of the rest, unlike RemoveAt: the 700 elements
  // left run from 500 to 1199.
  Net::Array<int> first = many.GetRemoveRange(0, 500);
  ASSERT_EQ(first.Length(), 500);
  for (int i = 0; i < 500; ++i) EXPECT_EQ(first[i], i);
  ASSERT_EQ(many.Count(), 700);
  for (int i = 0; i < 700; ++i) EXPECT_EQ(many[i], 500 + i);

  IntList five = Five();
  EXPECT_EQ(ToVector(five.GetRemoveRange(2, 10)), (Ints{2, 3, 4}));
  EXPECT_EQ(Elements(five), (Ints{0, 1}));
  // Slots vacated by the removal are reset, so removed values don't linger above Count.
  for (int32_t i = 2; i < five.Items().Length(); ++i) EXPECT_EQ(five.Items()[i], 0);
  IntList middle = Five();
  EXPECT_EQ(ToVector(middle.GetRemoveRange(1, 2)), (Ints{1, 2}));
  EXPECT_EQ(Elements(middle), (Ints{0, 3, 4}));
}

TEST(FastListTest, RemoveRangeAndRemoveAllKeepOrder) {
  IntList l;
  for (int i = 0; i < 10; ++i) l.Add(i);
  l.RemoveRange(2, 3);
  EXPECT_EQ(Elements(l), (Ints{0, 1, 5, 6, 7, 8, 9}));
  std::vector<int> seen;
  // The odd values 1, 5, 7 and 9 go. The recording inside the predicate matters because a
  // predicate with side effects depends on being called once per element, in order.
  EXPECT_EQ(l.RemoveAll([&](const int& v) {
    seen.push_back(v);
    return v % 2 == 1;
  }),
            4);
  EXPECT_EQ(seen, (Ints{0, 1, 5, 6, 7, 8, 9}));  // once each, in index order
  EXPECT_EQ(Elements(l), (Ints{0, 6, 8}));
  for (int32_t i = 3; i < l.Items().Length(); ++i) EXPECT_EQ(l.Items()[i], 0);
  EXPECT_EQ(l.RemoveAll([](const int&) { return false; }), 0);
  l.Clear();
  EXPECT_EQ(l.Count(), 0);
  // Ten adds grew the array from 4 to 8 to 16, and Clear keeps that block for reuse.
  EXPECT_EQ(l.Capacity(), 16);
}

TEST(FastListTest, GrowthCapacitySetterAndTrimExcess) {
  IntList l;
  EXPECT_EQ(l.Count(), 0);
  EXPECT_EQ(l.Capacity(), 0);
  for (int i = 0; i < 4; ++i) l.Add(i);
  EXPECT_EQ(l.Capacity(), 4);
  l.Add(4);
  EXPECT_EQ(l.Capacity(), 8);
  // Five elements plus twenty need 25 slots. Doubling 8 would give only 16, so the larger figure
  // wins.
  l.InsertRange(0, Net::Array<int>(20));  // growth to the size needed
  EXPECT_EQ(l.Capacity(), 25);

  IntList c(3);
  EXPECT_EQ(c.Capacity(), 3);
  c.Add(1);
  c.Capacity(10);
  EXPECT_EQ(c.Capacity(), 10);
  EXPECT_EQ(Elements(c), (Ints{1}));
  // Capacity can't go below Count, so the list has to be emptied before 0 is accepted.
  c.Clear();
  c.Capacity(0);
  EXPECT_EQ(c.Capacity(), 0);
  EXPECT_EQ(c.Items().Length(), 0);

  // Nine of ten slots in use is full enough to be left alone, while eight of ten is trimmed to
  // exactly 8. The pair brackets the threshold from both sides.
  IntList nine(10);
  for (int i = 0; i < 9; ++i) nine.Add(i);
  nine.TrimExcess();
  EXPECT_EQ(nine.Capacity(), 10);
  IntList eight(10);
  for (int i = 0; i < 8; ++i) eight.Add(i);
  eight.TrimExcess();
  EXPECT_EQ(eight.Capacity(), 8);
  EXPECT_EQ(Elements(eight), (Ints{0, 1, 2, 3, 4, 5, 6, 7}));
}

TEST(FastListTest, ItemsWriteReplacesTheBackingArray) {
  IntList l{1, 2};
  // Count stays at 2, so only 7 and 8 become elements. The 9 in slot 2 is spare space, and the Add
  // that follows overwrites it.
  l.Items(Net::Array<int>{7, 8, 9, 0});
  EXPECT_EQ(l.Capacity(), 4);
  EXPECT_EQ(Elements(l), (Ints{7, 8}));
  l.Add(5);
  EXPECT_EQ(Elements(l), (Ints{7, 8, 5}));
  l.Items(Net::Array<int>{1, 2, 3});  // as long as Count: accepted
  EXPECT_EQ(Elements(l), (Ints{1, 2, 3}));
}

TEST(FastListTest, BinarySearchMissesGiveTheComplement) {
  IntList l{10, 20, 30};
  EXPECT_EQ(l.BinarySearch(20), 1);
  // A miss returns the complement of the insertion point, which is always negative. For 25 that
  // point is 2, between 20 and 30, so the result is ~2 = -3, and applying ~ again gives the index
  // to insert at.
  EXPECT_EQ(l.BinarySearch(25), ~2);
  EXPECT_EQ(l.BinarySearch(5), ~0);
  EXPECT_EQ(l.BinarySearch(35), ~3);
  // Only slots 1 and 2 are searched, and 10 is below both. The answer is still a position in the
  // whole list, not an offset into the range.
  EXPECT_EQ(l.BinarySearch(1, 2, 10, {}), ~1);
  IntList down{30, 20, 10};
  // The list must be sorted by the same comparer that searches it. Here 15 belongs between 20 at 1
  // and 10 at 2, hence ~2.
  const IntList::Comparer reverse([](const int& a, const int& b) { return b - a; });
  EXPECT_EQ(down.BinarySearch(10, reverse), 2);
  EXPECT_EQ(down.BinarySearch(15, reverse), ~2);
  EXPECT_EQ(IntList{}.BinarySearch(1), ~0);
}

TEST(FastListTest, SortReverseAndSearches) {
  IntList l{3, 1, 2, 5, 4};
  l.Sort();
  EXPECT_EQ(Elements(l), (Ints{1, 2, 3, 4, 5}));
  l.Sort([](const int& a, const int& b) { return b - a; });
  EXPECT_EQ(Elements(l), (Ints{5, 4, 3, 2, 1}));
  // The arguments are start and count, so slots 1 to 3, holding 4, 3, 2, are sorted and both ends
  // stay. A default Comparer means ascending order.
  l.Sort(1, 3, IntList::Comparer{});
  EXPECT_EQ(Elements(l), (Ints{5, 2, 3, 4, 1}));
  l.Reverse();
  EXPECT_EQ(Elements(l), (Ints{1, 4, 3, 2, 5}));
  l.Reverse(1, 2);
  EXPECT_EQ(Elements(l), (Ints{1, 3, 4, 2, 5}));

  IntList s{1, 2, 3, 2, 1};
  EXPECT_EQ(s.IndexOf(2), 1);
  EXPECT_EQ(s.IndexOf(2, 2), 3);
  // The range covers slot 2 alone, which holds 3. The 2 in slot 3 lies just outside it.
  EXPECT_EQ(s.IndexOf(2, 2, 1), -1);
  EXPECT_EQ(s.LastIndexOf(2), 3);
  EXPECT_EQ(s.LastIndexOf(2, 2), 1);
  // Backward searches count downwards from the start: slots 3, 2 and 1 are examined, and the 1s at
  // slots 0 and 4 are both missed.
  EXPECT_EQ(s.LastIndexOf(1, 3, 3), -1);
  const IntList::Predicate two = [](const int& v) { return v == 2; };
  EXPECT_EQ(s.FindIndex(two), 1);
  EXPECT_EQ(s.FindIndex(2, two), 3);
  EXPECT_EQ(s.FindLastIndex(two), 3);
  EXPECT_EQ(s.FindLastIndex(2, two), 1);
  EXPECT_EQ(s.FindLastIndex(4, 1, two), -1);
  EXPECT_EQ(s.Find([](const int& v) { return v > 1; }), 2);
  EXPECT_EQ(s.FindLast([](const int& v) { return v < 3; }), 1);
  // A miss returns the default value, which can't be told from finding a real 0. Exists or
  // FindIndex settles the difference.
  EXPECT_EQ(s.Find([](const int& v) { return v > 9; }), 0);
  EXPECT_TRUE(s.Exists(two));
  EXPECT_FALSE(s.TrueForAll(two));
  EXPECT_TRUE(IntList{}.TrueForAll(two));
  auto found = s.FindAll(two);
  ASSERT_EQ(found.Count(), 2);
  EXPECT_EQ(found[1], 2);
  EXPECT_TRUE(s.Contains(3));
  EXPECT_FALSE(s.Contains(4));

  FastList<std::shared_ptr<int>> ptrs;
  ptrs.Add(std::make_shared<int>(1));
  // Searches stop at Count, so empty spare slots in the backing array don't pass for a stored
  // null. Only after a null is added does the lookup succeed.
  EXPECT_FALSE(ptrs.Contains(nullptr));
  ptrs.Add(nullptr);
  EXPECT_TRUE(ptrs.Contains(nullptr));
  EXPECT_EQ(ptrs.IndexOf(nullptr), 1);

  auto text = s.ConvertAll<std::string>([](const int& v) { return std::to_string(v); });
  EXPECT_EQ(Elements(text), (Strs{"1", "2", "3", "2", "1"}));
  // The result is sized from Count in one go; growing by Add would have left a capacity of 8.
  EXPECT_EQ(text.Capacity(), 5);
}

TEST(FastListTest, ForEachAndEnumerationSeeAdditions) {
  IntList l{1, 2};
  std::vector<int> seen;
  l.ForEach([&](const int& v) {
    seen.push_back(v);
    // Count is read again at each step, so additions are visited too: 1 adds 3, 2 adds 4 and 3
    // adds 5. The bound on v is what ends the loop.
    if (v < 4) l.Add(v + 2);
  });
  EXPECT_EQ(seen, (Ints{1, 2, 3, 4, 5}));

  IntList e{1};
  auto it = e.GetEnumerator();
  EXPECT_EQ(it.Current(), 0);  // before the first step: the default value
  std::vector<int> walked;
  while (it.MoveNext()) {
    walked.push_back(it.Current());
    if (it.Current() < 3) e.Add(it.Current() + 1);
  }
  EXPECT_EQ(walked, (Ints{1, 2, 3}));
  EXPECT_EQ(it.Current(), 0);
  // Once finished, the enumerator stays finished, and only Reset takes it back to before the first
  // element.
  EXPECT_FALSE(it.MoveNext());
  it.Reset();
  ASSERT_TRUE(it.MoveNext());
  EXPECT_EQ(it.Current(), 1);

  std::vector<int> ranged;
  for (int v : e) ranged.push_back(v);
  EXPECT_EQ(ranged, (Ints{1, 2, 3}));
}

TEST(FastListTest, AsReadOnlyIsLive) {
  IntList l{1};
  // The view refers to the list and holds no copy, so the element added afterwards is visible
  // through it.
  auto view = l.AsReadOnly();
  l.Add(2);
  EXPECT_EQ(view.Count(), 2);
  EXPECT_EQ(view[1], 2);
  EXPECT_TRUE(view.Contains(2));
  EXPECT_EQ(view.IndexOf(2), 1);
  std::vector<int> seen;
  for (int v : view) seen.push_back(v);
  EXPECT_EQ(seen, (Ints{1, 2}));
}

// A throwing predicate, comparer or action leaves a valid list: RemoveAll and
// the sorts decide everything before they change a slot.
TEST(FastListTest, ThrowingCallbacksLeaveAValidList) {
  StrList l{std::string("d"), "a", "c", "b"};
  int calls = 0;
  EXPECT_THROW(l.RemoveAll([&](const std::string&) {
    // The predicate has already accepted d and a when it throws. Both must still be there, so no
    // slot may change until each element has been judged.
    if (++calls == 3) throw std::runtime_error("boom");
    return true;
  }),
               std::runtime_error);
  EXPECT_EQ(Elements(l), (Strs{"d", "a", "c", "b"}));

  calls = 0;
  EXPECT_THROW(l.Sort([&](const std::string& a, const std::string& b) {
    // The throw comes in the middle of sorting, yet the old order must survive. A sort that moved
    // elements in place while comparing would fail here.
    if (++calls == 4) throw std::runtime_error("boom");
    return a.compare(b);
  }),
               std::runtime_error);
  EXPECT_EQ(Elements(l), (Strs{"d", "a", "c", "b"}));

  EXPECT_THROW(l.ForEach([](const std::string& v) {
    if (v == "c") throw std::runtime_error("boom");
  }),
               std::runtime_error);
  EXPECT_THROW(l.Find([](const std::string&) -> bool { throw std::runtime_error("boom"); }), std::runtime_error);
  EXPECT_EQ(l.Count(), 4);
  // Shows that the list still works after the exceptions, both for growing and for sorting.
  l.Add("e");
  l.Sort();
  EXPECT_EQ(Elements(l), (Strs{"a", "b", "c", "d", "e"}));
}

TEST(FastListTest, CopiesOut) {
  IntList l{1, 2, 3};
  Net::Array<int> a(5);
  // Slots 0 and 4 lie outside the copied range and keep their zeros.
  l.CopyTo(a, 1);
  EXPECT_EQ(ToVector(a), (Ints{0, 1, 2, 3, 0}));
  Net::Array<int> b(2);
  // The arguments are list index, target array, target index and count, so slots 1 and 2 of the
  // list land at the start of b.
  l.CopyTo(1, b, 0, 2);
  EXPECT_EQ(ToVector(b), (Ints{2, 3}));
  Net::Array<int> c(3);
  l.CopyTo(c);
  EXPECT_EQ(ToVector(c), (Ints{1, 2, 3}));
  EXPECT_EQ(ToVector(l.ToArray()), (Ints{1, 2, 3}));
  EXPECT_EQ(IntList{}.ToArray().Length(), 0);
}

TEST(FastListTest, SyncRootIsMadeOnceAndNeverTakenByTheList) {
  IntList l;
  std::recursive_mutex& root = l.SyncRoot();
  EXPECT_EQ(&root, &l.SyncRoot());
  std::lock_guard<std::recursive_mutex> held(root);
  l.Add(1);  // the plain list does not lock it
  EXPECT_EQ(l.Count(), 1);
}

}  // namespace
}  // namespace Net::System
