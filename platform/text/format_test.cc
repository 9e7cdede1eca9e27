/*
 * Exercises the composite formatter from pattern text to final string, through both the variadic
 * calls and prepared argument lists. The cases cover layout, null and custom values, rejected
 * patterns and the alignment cap, which one test lowers through a scoped setting.
 */
#include "platform/text/format.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "platform/core/errors.h"
#include "platform/settings/text_settings.h"

namespace Net {
namespace {

// A user type with both ToString forms, so the tests can see whether the item's format text
// reaches the value.
struct Stamp {
  int year;
  std::string ToString() const { return "stamp"; }
  std::string ToString(std::string_view format) const {
    return format.empty() ? ToString() : "stamp:" + std::string(format);
  }
};

TEST(FormatTest, Items) {
  EXPECT_EQ(Format("plain"), "plain");
  EXPECT_EQ(Format("{0}", 42), "42");
  EXPECT_EQ(Format("{1}-{0}-{1}", "a", "b"), "b-a-b");
  EXPECT_EQ(Format("{0,5}|", 42), "   42|");
  EXPECT_EQ(Format("{0,-5}|", 42), "42   |");
  EXPECT_EQ(Format("{0,2}", 12345), "12345");
  EXPECT_EQ(Format("{0:F2}", 3.14159), "3.14");
  // 2.25 is exact in binary, so F1 meets a true half and rounds it away from zero to 2.3.
  EXPECT_EQ(Format("{0,8:F1}|{1,-4:X}|", 2.25, 255), "     2.3|FF  |");
  EXPECT_EQ(Format("{0 , -3 :D2}|", 7), "07 |");
  EXPECT_EQ(Format("{0:}", 42), "42");
  // In "{{{0}}}" the first two braces make a literal one, then {0} is the item, and the last two
  // close as a literal.
  EXPECT_EQ(Format("{{0}} {{{0}}}", 1), "{0} {1}");
  EXPECT_EQ(Format("}}"), "}");
  EXPECT_EQ(Format("{0}{1}{2}{3}", true, false, 'c', 2.5f), "TrueFalsec2.5");
  // Alignment counts UTF-16 units: one for U+4E2D, two for U+1F600.
  EXPECT_EQ(Format("{0,3}", "中"), "  中");
  // Two UTF-16 units leave room for a single space in width 3.
  EXPECT_EQ(Format("{0,3}", "\xF0\x9F\x98\x80"), " \xF0\x9F\x98\x80");
  EXPECT_EQ(Format("{0}", std::u16string(u"文字")), "文字");
}

TEST(FormatTest, NullsAndValuesWithoutFormats) {
  const char* nullText = nullptr;
  std::optional<std::string> none;
  std::optional<std::string> some = "x";
  std::shared_ptr<int> nullPtr;
  auto ptr = std::make_shared<int>(9);
  EXPECT_EQ(Format("[{0}][{1}][{2}][{3}]", nullText, none, nullptr, nullPtr), "[][][][]");
  EXPECT_EQ(Format("[{0,3}]", none), "[   ]");
  // The optional and the shared pointer are written as the values they hold, and the format D3
  // reaches the int.
  EXPECT_EQ(Format("{0}{1:D3}", some, ptr), "x009");
  // Text and bool arguments ignore the format instead of rejecting it.
  EXPECT_EQ(Format("{0:F2}|{1:F2}", "text", true), "text|True");
  EXPECT_EQ(Format("{0}|{1:yyyy}", Stamp{1}, Stamp{2}), "stamp|stamp:yyyy");
}

TEST(FormatTest, TypeErasedArguments) {
  std::string name = "pool";
  // The list refers to the characters of name, so name has to stay alive while args is used.
  const std::vector<FormatArg> args = {name, 3, 0.5, nullptr};
  EXPECT_EQ(FormatArgs("{0}:{1,2}:{2:0.00}{3}", args), "pool: 3:0.50");
  std::string out = "> ";
  FormatArgsTo(out, "{0}", args);
  EXPECT_EQ(out, "> pool");
  FormatTo(out, " {0}", int8_t{-1});
  EXPECT_EQ(out, "> pool -1");
  // Hex shows the one-byte pattern of int8_t, not a 64-bit one.
  EXPECT_EQ(Format("{0:x}", int8_t{-1}), "ff");
}

TEST(FormatTest, BadPatterns) {
  // One argument is passed, so "{1}" fails on the index and the others on syntax or limits. "{0}}"
  // fails because a lone brace remains after the item.
  for (const char* p : {"{",
                        "}",
                        "{0",
                        "{0,",
                        "{0,5",
                        "{0:F2",
                        "{ 0}",
                        "{-1}",
                        "{a}",
                        "{0,}",
                        "{0,-}",
                        "{0,x}",
                        "{0:F{2}",
                        "x}y",
                        "{0}}",
                        "{1}",
                        "{1000000}",
                        "{0,1000000}",
                        "{0,-1000000}",
                        "{99999999999999999999}",
                        "{0,99999999999999999999}"}) {
    EXPECT_THROW(Format(p, 1), FormatError) << p;
  }
  // These two parse as items; the number formatter is what refuses the format text.
  EXPECT_THROW(Format("{0:Q}", 1), FormatError);
  EXPECT_THROW(Format("{0:0%}", 1.5), FormatError);
  try {
    Format("{2}", 1);
    FAIL();
  } catch (const FormatError& e) {
    EXPECT_EQ(e.Message(),
              "Index (zero based) must be greater than or equal to zero and less than the size of "
              "the argument list.");
  }
}

TEST(FormatTest, AlignmentCapIsASetting) {
  // The largest width accepted before the cap is lowered; "{0,1000000}" is refused in the test
  // above.
  EXPECT_EQ(Format("{0,999999}", 1).size(), 999999u);
  ScopedSetting<int32_t> cap(TextSettings::FormatAlignmentCap, 10);
  EXPECT_EQ(Format("{0,10}", 1), "         1");
  EXPECT_THROW(Format("{0,11}", 1), FormatError);
  EXPECT_THROW(Format("{0,-11}", 1), FormatError);
  // The setting itself refuses this value, before any formatting.
  EXPECT_THROW(TextSettings::FormatAlignmentCap.Set(1000000), ArgumentOutOfRangeError);
}

}  // namespace
}  // namespace Net
