#include "platform/core/list.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/errors.h"

namespace Net {
namespace {

template <typename T>
std::vector<T> Items(const List<T>& l) {
  std::vector<T> out;
  for (const T& v : l) out.push_back(v);
  return out;
}

TEST(ListTest, NullApartFromEmpty) {
  List<int> null;
  EXPECT_TRUE(null.IsNull());
  EXPECT_TRUE(null == nullptr);
  EXPECT_THROW(null.Count(), NullReferenceError);
  EXPECT_THROW(null.Add(1), NullReferenceError);
  EXPECT_THROW(null[0], NullReferenceError);
  EXPECT_THROW(null.Contains(1), NullReferenceError);
  EXPECT_THROW(null.begin(), NullReferenceError);

  List<int> empty = List<int>::New();
  EXPECT_FALSE(empty.IsNull());
  EXPECT_EQ(empty.Count(), 0);
  EXPECT_TRUE(Items(empty).empty());
  EXPECT_THROW(empty.AddRange(null), ArgumentNullError);
  EXPECT_THROW(List<int>::New(-1), ArgumentOutOfRangeError);
}

TEST(ListTest, HandlesShareAndCompareByIdentity) {
  List<std::string> a{"x"};
  List<std::string> b = a;
  b.Add("y");
  EXPECT_EQ(a.Count(), 2);
  EXPECT_TRUE(a == b);
  EXPECT_FALSE((a == List<std::string>{"x", "y"}));
}

TEST(ListTest, Operations) {
  List<int> l = List<int>::New();
  l.Add(1);
  l.Add(3);
  l.Insert(1, 2);
  l.Insert(0, 0);
  l.Insert(4, 4);  // at Count
  EXPECT_EQ(Items(l), (std::vector<int>{0, 1, 2, 3, 4}));
  l.AddRange(l);  // its own items
  EXPECT_EQ(Items(l), (std::vector<int>{0, 1, 2, 3, 4, 0, 1, 2, 3, 4}));
  EXPECT_TRUE(l.Remove(2));  // the first one
  EXPECT_EQ(l.IndexOf(2), 6);
  EXPECT_FALSE(l.Remove(9));
  l.RemoveAt(0);
  EXPECT_EQ(Items(l), (std::vector<int>{1, 3, 4, 0, 1, 2, 3, 4}));
  EXPECT_TRUE(l.Contains(0));
  EXPECT_EQ(l.IndexOf(42), -1);
  l.Set(0, 10);
  l[1] += 20;
  EXPECT_EQ(l[0], 10);
  EXPECT_EQ(l[1], 23);
  l.AddRange(Array<int>{7, 8});
  EXPECT_EQ(l.Count(), 10);
  l.Clear();
  EXPECT_EQ(l.Count(), 0);

  // Bool elements are real references.
  List<bool> flags{false, true};
  flags[0] = true;
  EXPECT_TRUE(flags[0]);
}

TEST(ListTest, IndexChecks) {
  List<int> l{1, 2, 3};
  for (int32_t i : {-1, 3, INT32_MIN, INT32_MAX}) {
    EXPECT_THROW(l[i], ArgumentOutOfRangeError) << i;
    EXPECT_THROW(l.RemoveAt(i), ArgumentOutOfRangeError) << i;
    EXPECT_THROW(l.Set(i, 0), ArgumentOutOfRangeError) << i;
  }
  EXPECT_THROW(l.Insert(4, 0), ArgumentOutOfRangeError);
  EXPECT_THROW(l.Insert(-1, 0), ArgumentOutOfRangeError);
  try {
    l[3];
    FAIL();
  } catch (const ArgumentOutOfRangeError& e) {
    EXPECT_EQ(e.ParamName(), "index");
  }
  EXPECT_EQ(Items(l), (std::vector<int>{1, 2, 3}));
}

TEST(ListTest, ChangeDuringEnumeration) {
  using Change = void (*)(const List<int>&);
  const Change changes[] = {
      [](const List<int>& l) { l.Add(9); },       [](const List<int>& l) { l.RemoveAt(0); },
      [](const List<int>& l) { l.Insert(0, 9); }, [](const List<int>& l) { l.Set(0, 9); },
      [](const List<int>& l) { l.Clear(); },      [](const List<int>& l) { l.Remove(1); },
  };
  for (Change change : changes) {
    for (int at : {0, 2}) {  // also on the last element
      List<int> l{1, 2, 3};
      int seen = 0;
      EXPECT_THROW(
          for (int v
               : l) {
            (void)v;
            if (seen++ == at) change(l);
          },
          InvalidOperationError);
    }
  }
  // Writing an element in place is not a change; a new enumeration after one is fine.
  List<int> l{1, 2, 3};
  for (int& v : l) v *= 2;
  l.Add(4);
  EXPECT_EQ(Items(l), (std::vector<int>{2, 4, 6, 4}));
}

}  // namespace
}  // namespace Net
