#include "launcher/string_slice.h"

#include <gtest/gtest.h>

#include "platform/core/errors.h"
#include "platform/text/utf.h"

namespace {

std::vector<std::u16string> Texts(const std::vector<StringSlice>& v) {
  std::vector<std::u16string> out;
  for (const auto& s : v) out.push_back(s.ToString());
  return out;
}

TEST(StringSliceTest, Searches) {
  StringSlice abc(u"abc");
  EXPECT_EQ(abc.IndexOf(u"c"), 2);
  EXPECT_EQ(abc.IndexOf(u"abc"), 0);
  EXPECT_EQ(abc.IndexOf(u"abcd"), -1);
  EXPECT_EQ(abc.IndexOf(StringSlice(u"xbc", 1, 3)), 1);
  StringSlice mid(u"xxabc", 2, 5);
  EXPECT_EQ(mid.IndexOf(u'b'), 1);
  EXPECT_EQ(mid.IndexOf2(u'b'), 3);
  EXPECT_EQ(mid.IndexOf(u"x"), -1);  // only occurrences wholly within the range
  const char16_t opts[] = {u'z', u'c'};
  EXPECT_EQ(mid.IndexOfAny(opts), 2);
  EXPECT_TRUE(mid.StartsWith(u"ab"));
  EXPECT_FALSE(mid.StartsWith(u"abcd"));
  EXPECT_TRUE(mid.StartsWith(StringSlice(u"a")));
  EXPECT_THROW(abc.IndexOf(std::u16string_view()), Net::ArgumentNullError);
}

TEST(StringSliceTest, Split) {
  struct Case {
    const char16_t* text;
    int32_t max;
    bool pooled;
    std::vector<std::u16string> pieces;
  } cases[] = {
      {u"a,b,,c", 100, true, {u"a", u"b", u"", u"c"}},
      {u"a,b,", 100, true, {u"a", u"b"}},
      {u",a", 100, true, {u"", u"a"}},
      {u"", 100, true, {}},
      {u"a,b,c,d", 2, true, {u"a", u"b,c,d"}},
      {u"a,b,c,d", 0, true, {u"a", u"b", u"c", u"d"}},
      {u"a,b,c,d", 1, true, {u"a", u"b,c,d"}},
      {u"a,b,c,d", 0, false, {u"a", u"b,c,d"}},
      {u"a,b,c,d", 3, false, {u"a", u"b", u"c,d"}},
  };
  for (const Case& c : cases) {
    StringSlice s(c.text);
    if (c.pooled) {
      auto list = s.SplitPoolList(u',', c.max);
      EXPECT_EQ(Texts(*list), c.pieces);
      StringSlice::DelSliceList(list);
      EXPECT_EQ(list, nullptr);
    } else {
      EXPECT_EQ(Texts(s.Split(u',', c.max)), c.pieces);
    }
  }
}

TEST(StringSliceTest, ListPoolKeepsAtMostTen) {
  StringSlice::ListSlicePool().Clear();
  std::vector<std::unique_ptr<StringSlice::SliceList>> lists;
  for (int i = 0; i < 11; ++i) lists.push_back(StringSlice::PoolSliceList());
  lists[0]->push_back(StringSlice(u"x"));
  for (auto& l : lists) StringSlice::DelSliceList(l);
  EXPECT_EQ(StringSlice::ListSlicePool().Count(), 10u);
  for (auto& l : lists) EXPECT_EQ(l, nullptr);
  auto back = StringSlice::PoolSliceList();
  EXPECT_TRUE(back->empty());
  std::unique_ptr<StringSlice::SliceList> none;
  StringSlice::DelSliceList(none);
}

TEST(StringSliceTest, HashEqualityAndCompare) {
  EXPECT_EQ(StringSlice(u"ab").GetHashCode(), 96255);
  EXPECT_EQ(StringSlice(u"xab", 1, 3).GetHashCode(), StringSlice(u"abz", 0, 2).GetHashCode());
  EXPECT_EQ(StringSlice(u"").GetHashCode(), 0);
  std::u16string longText(100, u'\xFFFF');
  (void)StringSlice(longText).GetHashCode();  // wraps without overflow
  EXPECT_EQ(StringSlice::Compare(StringSlice(u"ab"), StringSlice(u"ac")), -1);
  EXPECT_EQ(StringSlice::Compare(StringSlice(u"ax"), StringSlice(u"ab")), 22);
  EXPECT_EQ(StringSlice::Compare(StringSlice(u"ab"), StringSlice(u"abc")), -1);
  EXPECT_EQ(StringSlice::Compare(StringSlice(u"b"), StringSlice(u"a")), 1);
  EXPECT_EQ(StringSlice::Compare(StringSlice(u"ab"), StringSlice(u"ab")), 0);
  EXPECT_TRUE(StringSlice(u"").Equals(nullptr));
  EXPECT_FALSE(StringSlice(u"a").Equals(nullptr));
  EXPECT_TRUE(StringSlice(u"xab", 1, 3).Equals(u"ab"));
  EXPECT_TRUE(StringSlice(std::u16string_view()).Equals(u""));
}

TEST(StringSliceTest, Parsers) {
  struct Case {
    const char16_t* text;
    int32_t i32;
    uint64_t u64;
    double d;
  } cases[] = {
      {u"123.9", 123, 123, 123.9},
      {u"-42", -42, 0, -42},
      {u"x-5", -5, 0, -5},
      {u"1-2", -2, 0, -2},
      {u"abc", 0, 0, 0},
      {u"12a", 0, 0, 0},
      {u"", 0, 0, 0},
      {u"+7", 7, 7, 7},
      {u"-2147483648", INT32_MIN, 0, -2147483648.0},
      {u"3.25", 3, 3, 3.25},
      {u"-0.5", 0, 0, -0.5},
      {u"12.", 12, 12, 12},
      {u".5", 0, 0, 0.5},
  };
  for (const Case& c : cases) {
    StringSlice s(c.text);
    EXPECT_EQ(s.ToInt32(), c.i32) << Net::Utf16ToUtf8(c.text);
    EXPECT_EQ(s.ToInt64(), static_cast<int64_t>(c.i32)) << Net::Utf16ToUtf8(c.text);
    EXPECT_EQ(s.ToUInt64(), c.u64) << Net::Utf16ToUtf8(c.text);
    EXPECT_DOUBLE_EQ(s.ToDouble(), c.d) << Net::Utf16ToUtf8(c.text);
  }
  Net::StringBuilder sb(u"x12.50", 16);
  StringSlice overBuilder(&sb, 1, 6);
  EXPECT_DOUBLE_EQ(overBuilder.ToDouble(), 12.5);
  EXPECT_EQ(overBuilder.ToInt32(), 12);
  EXPECT_DOUBLE_EQ(StringSlice(u"x12.50", 1, 6).ToDouble(), 12.5);
}

TEST(StringSliceTest, TrimSubstringAndText) {
  EXPECT_EQ(StringSlice(u"  ab").TrimStart().ToString(), u"ab");
  StringSlice blank = StringSlice(u"   ").TrimStart();
  EXPECT_FALSE(blank.HasValue());
  EXPECT_EQ(blank.ToString(), u"");
  StringSlice s(u"hello world");
  EXPECT_EQ(s.Substring(6).ToString(), u"world");
  EXPECT_EQ(s.Substring(1, 3).ToString(), u"ell");
  EXPECT_EQ(s[4], u'o');
}

TEST(StringSliceTest, ReadsPastTheSourceThrow) {
  StringSlice outside(u"abc", 1, 6);
  EXPECT_THROW(outside.ToString(), Net::IndexOutOfRangeError);
  EXPECT_THROW(outside[-2], Net::IndexOutOfRangeError);
  Net::StringBuilder sb(u"abcdef", 8);
  StringSlice view(&sb);
  sb.Length(2);  // the builder shrank under the slice
  EXPECT_EQ(view.Length(), 6);
  EXPECT_THROW(view.ToString(), Net::IndexOutOfRangeError);
  EXPECT_THROW(view.IndexOf(u'z'), Net::IndexOutOfRangeError);
  EXPECT_THROW(StringSlice(nullptr, 0, 1), Net::ArgumentNullError);
}

}  // namespace
