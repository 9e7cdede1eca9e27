/*
 * Tests the banned-word trie and the text functions of StringHelper. The filter tests fill the
 * shared trie through Init or AddText and then compare masked text, matched positions and the
 * containment answer. The StringHelper tests cover cutting, searching and removing in character
 * lists and the escaping of quoted text. Most are tables whose rows hold input and expected
 * output, with the error cases after them.
 */
#include "runtime/util/filter_text.h"

#include <gtest/gtest.h>

#include "platform/core/errors.h"
#include "runtime/util/string_helper.h"

namespace Net {
namespace {

// Each test runs in its own process, so each fills the process-wide trie anew.

struct FilterCase {
  std::u16string text;
  int32_t containCount;
  std::u16string masked;
  int32_t filterLen;
  // Expected from ContainsFilterText, which takes no containCount; a row can therefore be masked
  // and still be false here.
  bool contains;
};

TEST(FilterTextTest, WordBadTable) {
  FilterTextHelper::Init(Array<std::string>{"bad"});
  const FilterCase cases[] = {
      {u"a bad day", 0, u"* *** **y", 4, true},
      {u"b-a-d", 0, u"*-*-*", 3, true},
      {u"ba", 0, u"ba", 0, false},
      {u"ba", 2, u"**", 2, false},
      {u"ba", 3, u"ba", 0, false},
      {u"ba", -1, u"**", 2, false},
      {u"bad bad", 0, u"*** ***", 4, true},
      {u"xyz", 0, u"xyz", 0, false},
      {u"", 0, u"", 0, false},
      {u"BAD", 0, u"BAD", 0, false},  // case-sensitive
      {u"b\U0001F600a\U0001F600d", 0, u"*\U0001F600*\U0001F600*", 3, true},
  };
  for (const auto& c : cases) {
    // Starts at a value no row expects, so a call that fails to set the length is noticed.
    int32_t len = -1;
    EXPECT_EQ(FilterTextHelper::FilterText(std::u16string_view(c.text), c.containCount, len), c.masked);
    EXPECT_EQ(len, c.filterLen);
    EXPECT_EQ(FilterTextHelper::ContainsFilterText(std::u16string_view(c.text)), c.contains);
  }
  int32_t len = 0;
  // Neither s nor o occurs in the word, so they stay; b, a and d are masked wherever they stand.
  EXPECT_EQ(FilterTextHelper::FilterText(std::string_view("so bad"), 0, len), "so ***");
  EXPECT_TRUE(FilterTextHelper::ContainsFilterText(std::string_view("b..a..d")));
}

TEST(FilterTextTest, OverlappingWordsAndPrefixes) {
  // The empty word adds nothing and the second "bad" only marks the same node again.
  FilterTextHelper::Init(Array<std::u16string>{u"bad", u"ab", u"", u"bad"});
  int32_t len = 0;
  // c begins no word, so the first run starts at index 1 and completes "ab" at index 2.
  EXPECT_EQ(FilterTextHelper::FilterText(std::u16string_view(u"cab"), 0, len), u"c**");
  EXPECT_EQ(len, 2);
  // A word that is a prefix of another marks an inner node; the search stops
  // following after the shorter word completes.
  FilterTextHelper::AddText(std::u16string_view(u"ba"));
  EXPECT_TRUE(FilterTextHelper::ContainsFilterText(std::u16string_view(u"ba")));
  // The node for a is now a word end while it still leads on to d.
  EXPECT_TRUE(FilterTextHelper::filter().wordDic.at(u'b')->wordDic.at(u'a')->wordEnd);
  // A marked root would mean that an empty word had been stored.
  EXPECT_FALSE(FilterTextHelper::filter().wordEnd);
  // Non-BMP words match unit by unit.
  FilterTextHelper::AddText(std::string_view("\xF0\x9F\x98\x80!"));
  // The emoji is two surrogate units in the trie; the search matches both, passes over y and
  // completes at the exclamation mark.
  EXPECT_TRUE(FilterTextHelper::ContainsFilterText(std::u16string_view(u"x\U0001F600y!")));
  // A default-constructed array is null, which is an error, unlike an array without elements.
  EXPECT_THROW(FilterTextHelper::Init(Array<std::string>()), ArgumentNullError);
}

// Relies on a trie that no other test has filled. The limit of 1 still masks nothing, because no
// character begins a word.
TEST(FilterTextTest, EmptyWordListMatchesNothing) {
  int32_t len = 7;
  EXPECT_EQ(FilterTextHelper::FilterText(std::u16string_view(u"anything"), 1, len), u"anything");
  EXPECT_EQ(len, 0);
  EXPECT_FALSE(FilterTextHelper::ContainsFilterText(std::u16string_view(u"anything")));
}

using Helper::StringHelper;

List<char16_t> Chars(std::u16string_view s) {
  auto l = List<char16_t>::New();
  for (char16_t c : s) l.Add(c);
  return l;
}

TEST(StringHelperTextTest, HitsIndexOfRemoveSubstring) {
  EXPECT_EQ(StringHelper::FindHitCount(std::u16string_view(u"a,b,c"), u','), 2);
  const struct {
    int32_t hit;
    // hit is the zero-based separator at which the text is cut, and that separator goes too: 1
    // cuts at the second comma. An index with no such separator leaves the text whole.
    std::u16string out;
  } hits[] = {{1, u"a,b"}, {0, u"a"}, {2, u"a,b,c"}, {-1, u"a,b,c"}};
  for (const auto& h : hits) {
    std::u16string s = u"a,b,c";
    StringHelper::RemoveHit(s, u',', h.hit);
    EXPECT_EQ(s, h.out);
  }
  EXPECT_EQ(StringHelper::IndexOf(Chars(u"abc"), u"bc"), 1);
  EXPECT_EQ(StringHelper::IndexOf(Chars(u"abc"), u"cd"), -1);
  // The match at index 0 fails on its second character, so the search has to start again at index
  // 1.
  EXPECT_EQ(StringHelper::IndexOf(Chars(u"aab"), u"ab"), 1);
  // Positions are UTF-16 units, and the surrogate pair begins at unit 1.
  EXPECT_EQ(StringHelper::IndexOf(Chars(u"a\U0001F600"), u"\U0001F600"), 1);
  EXPECT_THROW(StringHelper::IndexOf(Chars(u"abc"), u""), ArgumentError);
  EXPECT_THROW(StringHelper::IndexOf(List<char16_t>(), u"a"), NullReferenceError);

  auto l = Chars(u"abcdef");
  EXPECT_EQ(StringHelper::ToString(StringHelper::Substring(l, 1, 3)), u"bcd");
  // A start equal to the length is allowed with a count of zero.
  EXPECT_EQ(StringHelper::ToString(StringHelper::Substring(l, 6, 0)), u"");
  // Changes the list in place, so the calls below work on the four characters of "adef".
  StringHelper::Remove(l, 1, 2);
  EXPECT_EQ(StringHelper::ToString(l), u"adef");
  // 3 + 2 = 5 passes the end of the four characters.
  EXPECT_THROW(StringHelper::Remove(l, 3, 2), ArgumentOutOfRangeError);
  EXPECT_THROW(StringHelper::Remove(l, -1, 1), ArgumentOutOfRangeError);
  EXPECT_THROW(StringHelper::Substring(l, 2, -1), ArgumentOutOfRangeError);
  // Start 5 lies beyond the length of 4, which is refused even for a zero count.
  EXPECT_THROW(StringHelper::Substring(l, 5, 0), ArgumentOutOfRangeError);
}

TEST(StringHelperTextTest, CheckSqlString) {
  const struct {
    std::string in;
    int32_t length;
    std::string out;
  } cases[] = {
      {"it's", 10, "it\\'s"}, {"a\\b", 10, "a\\\\b"}, {"ab'cd", 3, "ab"},    {"a\\\\", 3, "a\\\\"},
      {"ab\\", 3, "ab"},      {"plain", 5, "plain"},  {"中'文", 3, "中\\'"}, {"", 0, ""},
  };
  // For "ab'cd" with length 3, the escaped text cut to three characters would end in a lone
  // backslash, so "ab" remains. The limit counts characters and not bytes: 中 and the escaped quote
  // together make three.
  for (const auto& c : cases) {
    std::string v = c.in;
    StringHelper::CheckSqlString(v, c.length);
    EXPECT_EQ(v, c.out) << c.in;
  }
  std::u16string u = u"x'";
  StringHelper::CheckSqlString(u, 10);
  EXPECT_EQ(u, u"x\\'");
  EXPECT_THROW(StringHelper::CheckSqlString(u, -1), ArgumentOutOfRangeError);
}

}  // namespace
}  // namespace Net
