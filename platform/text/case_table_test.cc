#include "platform/text/case_table.h"

#include <gtest/gtest.h>

namespace Net {
namespace {

TEST(CaseTableTest, Units) {
  const struct {
    char16_t unit, lower, upper;
  } cases[] = {
      {u'A', u'a', u'A'},
      {u'z', u'z', u'Z'},
      {u'1', u'1', u'1'},
      {u'\u00C0', u'\u00E0', u'\u00C0'},  // À
      {u'\u00FF', u'\u00FF', u'\u0178'},  // ÿ → Ÿ: the upper is outside Latin-1
      {u'\u00DF', u'\u00DF', u'\u00DF'},  // ß: its upper form is two units
      {u'\u0130', u'\u0069', u'\u0130'},  // İ lowers to i, i does not upper to it
      {u'\u0131', u'\u0131', u'\u0049'},  // ı uppers to I, I does not lower to it
      {u'\u017F', u'\u017F', u'\u0053'},  // long s
      {u'\u01C5', u'\u01C6', u'\u01C4'},  // Dž: title case, lower and upper differ
      {u'\u03A3', u'\u03C3', u'\u03A3'},  // Σ
      {u'\u03C2', u'\u03C2', u'\u03A3'},  // final ς
      {u'\u0410', u'\u0430', u'\u0410'},  // Cyrillic А
      {u'\u1E9E', u'\u00DF', u'\u1E9E'},  // capital sharp s
      {u'\u2126', u'\u03C9', u'\u2126'},  // Ohm sign lowers to ω
      {u'\u212A', u'k', u'\u212A'},       // Kelvin sign lowers to k
      {u'\uFF21', u'\uFF41', u'\uFF21'},  // fullwidth A
      {u'\u4E2D', u'\u4E2D', u'\u4E2D'},
      {char16_t(0xD801), char16_t(0xD801), char16_t(0xD801)},  // surrogates stay
      {char16_t(0xDC00), char16_t(0xDC00), char16_t(0xDC00)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ToLowerUnit(c.unit), c.lower) << std::hex << int(c.unit);
    EXPECT_EQ(ToUpperUnit(c.unit), c.upper) << std::hex << int(c.unit);
  }
}

TEST(CaseTableTest, TextsAndComparisons) {
  EXPECT_EQ(ToLower(u"ÀbÇ Σ"), u"àbç σ");
  EXPECT_EQ(ToUpper(u"àbç ς"), u"ÀBÇ Σ");
  EXPECT_EQ(ToLowerAscii(u"ÀBC"), u"Àbc");
  EXPECT_EQ(ToUpperAscii(u"àbc"), u"àBC");
  EXPECT_EQ(ToLower(std::string("ÀB\xFF")), "àb\xEF\xBF\xBD");
  EXPECT_EQ(ToUpper(std::string("straße")), "STRAßE");
  EXPECT_EQ(ToUpperAscii(std::string("abc-é")), "ABC-é");
  // Emoji surrogate pairs pass through.
  EXPECT_EQ(ToUpper(std::string("a\xF0\x9F\x98\x80")), "A\xF0\x9F\x98\x80");
  EXPECT_TRUE(EqualsIgnoreCase(u"Straße", u"STRAßE"));
  EXPECT_TRUE(EqualsIgnoreCase(u"σ", u"ς"));  // both upper to Σ
  EXPECT_FALSE(EqualsIgnoreCase(u"ab", u"abc"));
  EXPECT_EQ(CompareIgnoreCase(u"abc", u"ABD"), -1);
  EXPECT_EQ(CompareIgnoreCase(u"abc", u"ABC"), 0);
  EXPECT_EQ(CompareIgnoreCase(u"abcd", u"ABC"), 1);
  EXPECT_STREQ(kCaseTableUnicodeVersion, "15.0.0");
}

}  // namespace
}  // namespace Net
