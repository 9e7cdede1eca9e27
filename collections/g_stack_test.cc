/*
 * Exercises GStack through its public calls: growth, copying out, searching, clearing, trimming
 * and enumeration. Each test builds its own stacks, so no state passes between them and their
 * order does not matter. Failures are caught with Catch, which hands back the error so that its
 * message or parameter name can be compared. Stacks of shared_ptr are paired with weak_ptr
 * observers to show when the stack lets go of an element.
 */
#include "collections/g_stack.h"

#include <gtest/gtest.h>

#include <forward_list>
#include <memory>
#include <vector>

#include "collections/testdata/catch_error.h"

namespace Net::System {
namespace {

using testing::Catch;

std::vector<int> Items(const GStack<int>& s) { return std::vector<int>(s.begin(), s.end()); }

TEST(GStackTest, EmptyStack) {
  GStack<int> s;
  EXPECT_EQ(s.Count(), 0);
  EXPECT_EQ(s.Capacity(), 0);
  int item = 5;
  EXPECT_FALSE(s.TryPop(item));
  // A failed TryPop overwrites the caller's variable with the default value, so the 5 stored
  // before the call is gone.
  EXPECT_EQ(item, 0);
  EXPECT_EQ(Catch<InvalidOperationError>([&] { s.Pop(); }).Message(), "InvalidOperation_EmptyStack");
  EXPECT_EQ(Catch<InvalidOperationError>([&] { s.Peek(); }).Message(), "InvalidOperation_EmptyStack");
  EXPECT_EQ(Catch<ArgumentOutOfRangeError>([] { GStack<int> n(-1); }).ParamName(), "capacity");
  EXPECT_EQ(Catch<ArgumentNullError>([] { GStack<int> n(Array<int>{}); }).ParamName(), "collection");
}

TEST(GStackTest, GrowthOrderAndPop) {
  GStack<int> s;
  std::vector<int> caps;
  for (int i = 1; i <= 17; ++i) {
    s.Push(i);
    // Entry k holds the capacity after k + 1 pushes, so a doubling shows at the first push that no
    // longer fits: entries 4, 8 and 16.
    caps.push_back(s.Capacity());
  }
  EXPECT_EQ(caps[0], 4);
  EXPECT_EQ(caps[4], 8);  // five pushes
  EXPECT_EQ(caps[8], 16);
  EXPECT_EQ(caps[16], 32);
  EXPECT_EQ(s.Peek(), 17);
  EXPECT_EQ(s.Pop(), 17);
  EXPECT_EQ(s.Count(), 16);
  Array<int> top = s.ToArray();
  EXPECT_EQ(top[0], 16);
  EXPECT_EQ(top[15], 1);
  EXPECT_EQ(Items(s).front(), 16);

  GStack<int> sized(3);
  EXPECT_EQ(sized.Capacity(), 3);
  for (int i = 0; i < 4; ++i) sized.Push(i);
  EXPECT_EQ(sized.Capacity(), 6);
  GStack<int> zero(0);
  zero.Push(1);
  EXPECT_EQ(zero.Capacity(), 4);

  GStack<int> fromSized(std::vector<int>{1, 2, 3});
  EXPECT_EQ(fromSized.Capacity(), 3);
  EXPECT_EQ(Items(fromSized), (std::vector<int>{3, 2, 1}));
  // A forward_list has no size() to presize from, so the expected capacity is that of five single
  // pushes, 4 then 8, whereas the three-element vector gives exactly 3.
  GStack<int> fromList(std::forward_list<int>{1, 2, 3, 4, 5});
  EXPECT_EQ(fromList.Capacity(), 8);
  EXPECT_EQ(fromList.Peek(), 5);
}

TEST(GStackTest, CopyToChecksAndOrder) {
  GStack<int> s;
  for (int i = 1; i <= 7; ++i) s.Push(i);
  Array<int> out(10);
  s.CopyTo(out, 3);
  EXPECT_EQ(out[3], 7);
  EXPECT_EQ(out[9], 1);
  // Seven elements just fill positions 3 to 9 of the ten; the eighth makes the same call too long.
  s.Push(8);
  EXPECT_EQ(Catch<ArgumentError>([&] { s.CopyTo(out, 3); }).Message(), "Argument_InvalidOffLen");
  EXPECT_EQ(Catch<ArgumentNullError>([&] { s.CopyTo(Array<int>(), 0); }).ParamName(), "array");
  EXPECT_EQ(Catch<ArgumentOutOfRangeError>([&] { s.CopyTo(out, -1); }).ParamName(), "arrayIndex");
  EXPECT_EQ(Catch<ArgumentOutOfRangeError>([&] { s.CopyTo(out, 11); }).ParamName(), "arrayIndex");
}

TEST(GStackTest, ContainsNullAndClear) {
  GStack<std::shared_ptr<int>> s;
  auto a = std::make_shared<int>(1);
  s.Push(a);
  // One element sits in an array of four, and the unused places must not count as stored nulls.
  EXPECT_FALSE(s.Contains(nullptr));
  EXPECT_FALSE(s.Contains(std::make_shared<int>(1)));
  s.Push(nullptr);
  EXPECT_TRUE(s.Contains(nullptr));
  EXPECT_TRUE(s.Contains(a));
  std::weak_ptr<int> w = a;
  a.reset();
  s.Clear();
  EXPECT_TRUE(w.expired());  // vacated slots let go of their elements
  EXPECT_EQ(s.Count(), 0);
  EXPECT_EQ(s.Capacity(), 4);

  GStack<std::shared_ptr<int>> p;
  auto b = std::make_shared<int>(2);
  p.Push(b);
  std::weak_ptr<int> wb = b;
  b.reset();
  // The returned pointer dies with this statement, so afterwards just a leftover reference in the
  // vacated slot could keep the object alive.
  p.Pop();
  EXPECT_TRUE(wb.expired());
}

TEST(GStackTest, TrimExcessThreshold) {
  // Nine of ten places used is full enough to keep the array, while eight of ten is trimmed to the
  // exact count.
  GStack<int> nine(10);
  for (int i = 0; i < 9; ++i) nine.Push(i);
  nine.TrimExcess();
  EXPECT_EQ(nine.Capacity(), 10);
  GStack<int> eight(10);
  for (int i = 0; i < 8; ++i) eight.Push(i);
  eight.TrimExcess();
  EXPECT_EQ(eight.Capacity(), 8);
  EXPECT_EQ(eight.Peek(), 7);
  eight.Clear();
  eight.TrimExcess();
  EXPECT_EQ(eight.Capacity(), 0);
  eight.Push(1);
  EXPECT_EQ(eight.Capacity(), 4);
}

TEST(GStackTest, EnumeratorStates) {
  GStack<int> empty;
  auto e = empty.GetEnumerator();
  EXPECT_FALSE(e.MoveNext());
  EXPECT_FALSE(e.MoveNext());
  // A push after the enumerator was created does not make it throw; the new element becomes
  // visible after Reset.
  empty.Push(1);
  EXPECT_FALSE(e.MoveNext());  // ended stays ended
  e.Reset();
  EXPECT_TRUE(e.MoveNext());
  EXPECT_EQ(e.Current(), 1);

  GStack<int> s;
  for (int i = 1; i <= 3; ++i) s.Push(i);
  auto en = s.GetEnumerator();
  EXPECT_EQ(en.Current(), 0);
  std::vector<int> seen;
  while (en.MoveNext()) seen.push_back(en.Current());
  EXPECT_EQ(seen, (std::vector<int>{3, 2, 1}));
  EXPECT_EQ(en.Current(), 0);
  EXPECT_FALSE(en.MoveNext());
  en.Reset();
  ASSERT_TRUE(en.MoveNext());
  EXPECT_EQ(en.Current(), 3);
  en.Dispose();
  EXPECT_FALSE(en.MoveNext());

  EXPECT_FALSE(s.IsSynchronized());
  EXPECT_EQ(&s.SyncRoot(), &s.SyncRoot());
}

}  // namespace
}  // namespace Net::System
