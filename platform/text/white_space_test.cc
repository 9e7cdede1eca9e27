/*
 * Checks the white-space set by count and by its edges, then the trimming of UTF-16 and UTF-8
 * text, including text that is all space, empty or ill-formed.
 */
#include "platform/text/white_space.h"

#include <gtest/gtest.h>

namespace Net {
namespace {

TEST(WhiteSpaceTest, TheSet) {
  int count = 0;
  for (char32_t c = 0; c <= 0xFFFF; ++c) count += IsWhiteSpace(c) ? 1 : 0;
  // 5 (U+0009..U+000D) + 11 (U+2000..U+200A) + 9 single characters = 25, so a character added or
  // lost by mistake shows here.
  EXPECT_EQ(count, 25);
  for (char32_t c : {0x09, 0x0D, 0x20, 0x85, 0xA0, 0x1680, 0x2000, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000})
    EXPECT_TRUE(IsWhiteSpace(c)) << std::hex << uint32_t(c);
  for (char32_t c : {0x08, 0x0E, 0x1F, 0x200B, 0x180E, 0xFEFF, 0x0})
    EXPECT_FALSE(IsWhiteSpace(c)) << std::hex << uint32_t(c);
}

TEST(WhiteSpaceTest, Trim) {
  EXPECT_EQ(Trim(u"\u3000\t a b \u00A0\u2028"), u"a b");
  EXPECT_EQ(TrimStart(u"  x "), u"x ");
  EXPECT_EQ(TrimEnd(u"  x "), u"  x");
  EXPECT_EQ(Trim(u" \u200B "), u"\u200B");
  EXPECT_EQ(Trim(u"   "), u"");
  EXPECT_EQ(Trim(std::string_view("\xE3\x80\x80\r\n v 1.2 \xC2\xA0\xC2\x85")), "v 1.2");
  EXPECT_EQ(TrimStart(std::string_view("\xE2\x80\x8A"
                                       "x ")),
            "x ");
  EXPECT_EQ(TrimEnd(std::string_view(" x\xE1\x9A\x80")), " x");
  // Ill-formed bytes and look-alikes stay.
  EXPECT_EQ(Trim(std::string_view("\xC2 x \xE2\x80")), "\xC2 x \xE2\x80");
  // E2 80 8B decodes to U+200B, one past the range that ends at U+200A, so it must stay.
  EXPECT_EQ(Trim(std::string_view("\xE2\x80\x8B"
                                  "x")),
            "\xE2\x80\x8B"
            "x");
  EXPECT_EQ(Trim(std::string_view("")), "");
}

}  // namespace
}  // namespace Net
