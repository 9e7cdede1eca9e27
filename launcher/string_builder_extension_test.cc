/*
 * Pins down the text results and caller errors of the StringBuilderExtension operations:
 * formatting, replacing, inserting, copying, and searching. Most checks chain on one builder, so
 * an expected text often depends on the calls before it, and reordering lines changes the results.
 * Formatting goes through the parameter slots of StringHelper, and inserting goes through a
 * scratch array that outlives a single test.
 */
#include "launcher/string_builder_extension.h"

#include <gtest/gtest.h>

#include <cmath>

#include "launcher/string_helper.h"
#include "platform/core/errors.h"

namespace {

using SBE = StringBuilderExtension;
using Net::StringBuilder;

TEST(StringBuilderExtensionTest, AppendFormat) {
  StringBuilder sb(u"old", 16);
  // The name says append, yet the content is replaced: "old" is gone from the first result, and
  // each later call starts afresh too.
  EXPECT_EQ(SBE::AppendFormatNoGC(sb, u"{0}{1}", u"http://h/", u"VersionFile.bytes").ToString(),
            u"http://h/VersionFile.bytes");
  EXPECT_EQ(SBE::AppendFormatNoGC(sb, u"{0}/{1}", u"dir", u"file").ToString(), u"dir/file");
  // A null argument leaves its placeholder standing instead of throwing or inserting nothing.
  EXPECT_EQ(SBE::AppendFormatNoGC(sb, u"{0}-{1}", nullptr, u"x").ToString(), u"{0}-x");
  // Arguments are filled in one after another, so the "{1}" brought in by argument 0 is itself
  // replaced by "x" in the next step.
  EXPECT_EQ(SBE::AppendFormatNoGC(sb, u"{0}-{1}", u"{1}", u"x").ToString(), u"x-x");
  // Doubles are cut toward zero to whole numbers, 2.9 to 2 and -2.9 to -2, while a float keeps its
  // decimals.
  EXPECT_EQ(SBE::AppendFormatNoGC(sb, u"{0}|{1}|{2}", 2.9, -2.9, 2.5f).ToString(), u"2|-2|2.5");
  // Doubles beyond the 64-bit range stop at its two ends, and NaN comes out as text.
  EXPECT_EQ(SBE::AppendFormatNoGC(sb, u"{0}|{1}|{2}", 1e300, -1e300, std::nan("")).ToString(),
            u"9223372036854775807|-9223372036854775808|NaN");
  EXPECT_EQ(SBE::AppendFormatNoGC(sb, u"{0} {1} {2}", true, uint64_t{7}, std::string("文")).ToString(), u"True 7 文");
  EXPECT_EQ(SBE::AppendFormatNoGC(sb, u"plain").ToString(), u"plain");
  // A placeholder with no matching argument, or with a format suffix as in the next check, is
  // ordinary text and stays.
  EXPECT_EQ(SBE::AppendFormatNoGC(sb, u"{3}", 1, 2).ToString(), u"{3}");
  EXPECT_EQ(SBE::AppendFormatNoGC(sb, u"{0:F2}", 1).ToString(), u"{0:F2}");
  // The slots are shared by the whole process, so a call must leave them empty behind it.
  for (const auto& slot : StringHelper::s_StringParamBuffer()) EXPECT_TRUE(slot.empty());
}

TEST(StringBuilderExtensionTest, AppendFormatArgumentLimits) {
  StringBuilder sb;
  std::vector<FormatArg> many;
  for (int i = 0; i < 20; ++i) many.emplace_back(i);
  SBE::AppendFormatNoGC(sb, u"{18},{19},{0}", many);
  EXPECT_EQ(sb.ToString(), u"18,19,0");
  // Twenty arguments fill the slots exactly. The twenty-first throws even though this format uses
  // no argument.
  many.emplace_back(20);
  EXPECT_THROW(SBE::AppendFormatNoGC(sb, u"x", many), Net::IndexOutOfRangeError);
}

TEST(StringBuilderExtensionTest, TypedFormats) {
  StringBuilder sb;
  EXPECT_EQ(SBE::AppendFormatNoGC_Int(sb, u"a{0}", -5).ToString(), u"a-5");
  EXPECT_EQ(SBE::AppendFormatNoGC_Int_Int(sb, u"{0}/{1}", 1, 2).ToString(), u"1/2");
  EXPECT_EQ(SBE::AppendFormatNoGC_Int_String(sb, u"{0}:{1}", 3, u"z").ToString(), u"3:z");
  EXPECT_EQ(SBE::AppendFormatNoGC_String(sb, u"<{0}>", u"q").ToString(), u"<q>");
  EXPECT_EQ(SBE::AppendFormatNoGC_String_Int(sb, u"{0}{1}", u"n", 9).ToString(), u"n9");
  EXPECT_EQ(SBE::AppendFormatNoGC_String_String(sb, u"{1}{0}", u"a", u"b").ToString(), u"ba");
  // A null text is an error only once its placeholder is found; the next check passes null with no
  // placeholder and succeeds.
  EXPECT_THROW(SBE::AppendFormatNoGC_String(sb, u"<{0}>", std::u16string_view()), Net::ArgumentNullError);
  EXPECT_EQ(SBE::AppendFormatNoGC_String(sb, u"none", std::u16string_view()).ToString(), u"none");
}

TEST(StringBuilderExtensionTest, SliceFormats) {
  StringBuilder sb(u"X", 8);
  // The bounds 2 and 4 are start and exclusive end, so the first slice reads "ab".
  StringSlice parts[] = {StringSlice(u"--ab--", 2, 4), StringSlice(u"c")};
  EXPECT_EQ(SBE::AppendFormatNoGCStringSlice(sb, u"{1}{0}", parts).ToString(), u"cab");
  StringBuilder acc(u">", 8);
  // Unlike the formats above, this one keeps the existing ">" and appends. It also hands back a
  // pooled builder holding just the formatted part, which the caller must return with PoolDel.
  auto pooled =
      SBE::AppendFormat3StringSlice(acc, u"{0}.{1}.{2}", StringSlice(u"a"), StringSlice(u"b"), StringSlice(u"c"));
  EXPECT_EQ(acc.ToString(), u">a.b.c");
  ASSERT_NE(pooled, nullptr);
  EXPECT_EQ(pooled->ToString(), u"a.b.c");
  StringHelper::PoolDel(pooled);
}

TEST(StringBuilderExtensionTest, Replace) {
  StringBuilder sb(u"aaa", 8);
  EXPECT_EQ(SBE::ReplaceNoGC(sb, u"a", u"aa").ToString(), u"aaaaaa");
  sb.Clear().Append(u"aaaa");
  // The range end stays at 4 while the text grows: two replacements move the position from 0 to 2
  // to 4, and the last two "a" remain.
  EXPECT_EQ(SBE::ReplaceNoGC(sb, u"a", u"bb", 0, 4).ToString(), u"bbbbaa");
  sb.Clear().Append(u"xaxa");
  EXPECT_EQ(SBE::ReplaceNoGC(sb, u"a", u"b", 2, 2).ToString(), u"xaxb");
  EXPECT_EQ(SBE::ReplaceNoGC(sb, u"x", u"y", 0, 0).ToString(), u"xaxb");
  StringBuilder other(u"<>", 4);
  sb.Clear().Append(u"a.b");
  EXPECT_EQ(SBE::ReplaceNoGC(sb, u".", &other).ToString(), u"a<>b");
  EXPECT_EQ(SBE::ReplaceNoGC(sb, u"<>", StringSlice(u"[-]", 1, 2)).ToString(), u"a-b");
  StringBuilder dash(u"-", 4);
  EXPECT_EQ(SBE::ReplaceNoGC(sb, &dash, u"+", 0, 3).ToString(), u"a+b");
  // An empty search builder changes nothing.
  StringBuilder empty;
  EXPECT_EQ(SBE::ReplaceNoGC(sb, &empty, u"+", 0, 3).ToString(), u"a+b");
  // A null replacement throws when the searched text occurs. The next check finds no "zz", so null
  // is accepted there.
  EXPECT_THROW(SBE::ReplaceNoGC(sb, u"+", std::u16string_view()), Net::ArgumentNullError);
  EXPECT_EQ(SBE::ReplaceNoGC(sb, u"zz", std::u16string_view()).ToString(), u"a+b");
}

TEST(StringBuilderExtensionTest, Insert) {
  StringBuilder sb(u"xy", 8);
  EXPECT_EQ(SBE::InsertNoGC(sb, u"abc", 1, 2).ToString(), u"xaby");
  // A count of 4 exceeds the three characters of "abc", so nothing is inserted, not even a
  // shortened text.
  EXPECT_EQ(SBE::InsertNoGC(sb, u"abc", 1, 4).ToString(), u"xaby");
  EXPECT_EQ(SBE::InsertNoGC(sb, u"!", sb.Length()).ToString(), u"xaby!");
  // An index past the end is ignored, whereas the negative one below throws.
  EXPECT_EQ(SBE::InsertNoGC(sb, u"?", sb.Length() + 1).ToString(), u"xaby!");
  EXPECT_EQ(SBE::InsertNoGC(sb, u'-', 0).ToString(), u"-xaby!");
  StringBuilder from(u"12", 4);
  EXPECT_EQ(SBE::InsertNoGC(sb, &from, 1).ToString(), u"-12xaby!");
  EXPECT_THROW(SBE::InsertNoGC(sb, u"q", -1), Net::ArgumentOutOfRangeError);
  EXPECT_EQ(SBE::InsertNoGC(sb, std::u16string_view(), 0).ToString(), u"-12xaby!");
}

TEST(StringBuilderExtensionTest, ScratchGrowsByDoublingThenToTheNeed) {
  auto& scratch = SBE::bufferCharArray();
  // Resets the shared scratch to a known size, so the growth steps don't depend on earlier tests.
  scratch.assign(256, u'\0');
  StringBuilder sb(u"ab", 8);
  SBE::InsertNoGC(sb, std::u16string(300, u'x'), 1);
  EXPECT_EQ(scratch.size(), 512u);
  // The builder now holds 302 units, and 600 more no longer fit in 512, so the size doubles again.
  SBE::InsertNoGC(sb, std::u16string(600, u'y'), 1);
  EXPECT_EQ(scratch.size(), 1024u);
  std::u16string big(2000, u'z');
  sb.Clear().Append(u"ab");
  SBE::InsertNoGC(sb, big, 1);
  // From 1024 the scratch takes just what is needed, 2000 inserted units plus one, and not the
  // doubled 2048.
  EXPECT_EQ(scratch.size(), 2001u);
  EXPECT_EQ(sb.Length(), 2002);
  EXPECT_EQ(sb.ToString(), u"a" + big + u"b");
}

TEST(StringBuilderExtensionTest, SubAndAppendBuilder) {
  StringBuilder from(u"hello", 8);
  StringBuilder sb;
  EXPECT_EQ(SBE::SubStringBuilder(sb, &from, 1, 3).ToString(), u"ell");
  StringBuilder x(u"X", 8);
  // The copied part goes in front of the existing content, not behind it.
  EXPECT_EQ(SBE::SubStringBuilder(x, &from, 1, 3).ToString(), u"ellX");
  // Start 3 plus length 3 passes the five characters of "hello", so the call changes nothing; a
  // null source or negative start is likewise ignored.
  EXPECT_EQ(SBE::SubStringBuilder(x, &from, 3, 3).ToString(), u"ellX");
  EXPECT_EQ(SBE::SubStringBuilder(x, nullptr, 0, 1).ToString(), u"ellX");
  EXPECT_EQ(SBE::SubStringBuilder(x, &from, -1, 1).ToString(), u"ellX");
  EXPECT_EQ(SBE::AppendStringBuilderNoGC(x, &from).ToString(), u"ellXhello");
  EXPECT_THROW(SBE::AppendStringBuilderNoGC(x, nullptr), Net::ArgumentNullError);
}

TEST(StringBuilderExtensionTest, Search) {
  StringBuilder sb(u"xab", 8);
  EXPECT_EQ(SBE::IndexOf(sb, u"AB", 0, true), 1);
  EXPECT_EQ(SBE::IndexOf(sb, u"AB"), -1);
  EXPECT_EQ(SBE::IndexOf(sb, u'B', 0, true), 2);
  EXPECT_EQ(SBE::IndexOf(sb, u'a', 2), -1);
  StringBuilder ab(u"ab", 4);
  EXPECT_EQ(SBE::IndexOf(sb, ab), 1);
  // An empty search text throws here, but LastIndexOf below answers -1 for it.
  EXPECT_THROW(SBE::IndexOf(sb, u""), Net::IndexOutOfRangeError);
  EXPECT_THROW(SBE::IndexOf(sb, u"a", -1), Net::ArgumentOutOfRangeError);
  StringBuilder abab(u"abab", 8);
  EXPECT_EQ(SBE::LastIndexOf(abab, u"ab"), 2);
  EXPECT_EQ(SBE::LastIndexOf(abab, u""), -1);
  EXPECT_EQ(SBE::LastIndexOf(abab, u'a'), 2);
  EXPECT_EQ(SBE::LastIndexOf(abab, u'z'), -1);
  // Ignoring case must work beyond ASCII too: the lower-case Greek letters match the capitals.
  StringBuilder greek(u"ΣΑ", 4);
  EXPECT_EQ(SBE::IndexOf(greek, u"σα", 0, true), 0);
}

}  // namespace
