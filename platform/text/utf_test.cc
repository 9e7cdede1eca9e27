#include "platform/text/utf.h"

#include <gtest/gtest.h>

#include <string>

namespace Net {
namespace {

#define R "\xEF\xBF\xBD"  // U+FFFD in UTF-8

struct Utf8Case {
  const char* name;
  std::string in;
  std::string repaired;  // == in when well-formed
};

// Literals are split where a hex escape would swallow the next character.
// clang-format off
const Utf8Case kUtf8Cases[] = {
    // Well-formed, 1 to 4 bytes, with the edges of each form.
    {"ascii", "A\x7F", "A\x7F"},
    {"two bytes", "\xC2\x80" "\xC3\xA9" "\xDF\xBF", "\xC2\x80" "\xC3\xA9" "\xDF\xBF"},
    {"three bytes", "\xE0\xA0\x80" "\xE4\xB8\xAD" "\xED\x9F\xBF" "\xEE\x80\x80" "\xEF\xBF\xBF",
     "\xE0\xA0\x80" "\xE4\xB8\xAD" "\xED\x9F\xBF" "\xEE\x80\x80" "\xEF\xBF\xBF"},
    {"replacement char itself", R, R},
    {"four bytes", "\xF0\x90\x80\x80" "\xF0\x9F\x98\x80" "\xF4\x8F\xBF\xBF",
     "\xF0\x90\x80\x80" "\xF0\x9F\x98\x80" "\xF4\x8F\xBF\xBF"},
    {"empty", "", ""},
    // Truncated sequences: one U+FFFD for the whole maximal subpart.
    {"truncated 2 at end", "a" "\xC3", "a" R},
    {"truncated 3 at end", "\xE4\xB8", R},
    {"truncated 3 before ascii", "\xE4\xB8" "A", R "A"},
    {"truncated 4", "\xF0\x9F\x98" "A", R "A"},
    {"truncated 4 after 1", "\xF0\x9F", R},
    {"truncated then lead", "\xE4" "\xE4\xB8\xAD", R "\xE4\xB8\xAD"},
    // Overlong forms: the lead cannot start any well-formed sequence with
    // its next byte, so every byte is replaced on its own.
    {"overlong 2", "\xC0\xAF", R R},
    {"overlong 2 C1", "\xC1\xBF", R R},
    {"overlong 3", "\xE0\x80\xAF", R R R},
    {"overlong 4", "\xF0\x80\x80\xAF", R R R R},
    // Encoded surrogates.
    {"surrogate D800", "\xED\xA0\x80", R R R},
    {"surrogate DFFF", "\xED\xBF\xBF", R R R},
    // Past U+10FFFF.
    {"F4 90", "\xF4\x90\x80\x80", R R R R},
    {"F5 lead", "\xF5\x80\x80\x80", R R R R},
    {"FE FF", "\xFE\xFF", R R},
    // Stray continuation bytes.
    {"stray", "\x80", R},
    {"stray between ascii", "a" "\xBF" "b", "a" R "b"},
    {"two strays", "\x80\xBF", R R},
    // The Unicode standard's worked example of maximal subparts.
    {"mixed", "a" "\xF1\x80\x80" "\xE1\x80" "\xC2" "b" "\x80" "c" "\x80\xBF" "d",
     "a" R R R "b" R "c" R R "d"},
};
// clang-format on

TEST(UtfTest, Utf8Table) {
  for (const Utf8Case& c : kUtf8Cases) {
    SCOPED_TRACE(c.name);
    bool wellFormed = c.in == c.repaired;
    EXPECT_EQ(IsValidUtf8(c.in), wellFormed);
    EXPECT_TRUE(IsValidUtf8(c.repaired));
    EXPECT_EQ(RepairUtf8(c.in), c.repaired);
    std::u16string u16 = Utf8ToUtf16(c.in);
    EXPECT_EQ(u16, Utf8ToUtf16(c.repaired));
    EXPECT_EQ(Utf16ToUtf8(u16), c.repaired);
    EXPECT_EQ(Utf16Length(c.in), u16.size());
  }
}

TEST(UtfTest, DecodedCodeUnits) {
  EXPECT_EQ(Utf8ToUtf16("\xC3\xA9"), u"\u00E9");
  EXPECT_EQ(Utf8ToUtf16("\xE4\xB8\xAD"), u"\u4E2D");
  EXPECT_EQ(Utf8ToUtf16("\xF0\x9F\x98\x80"), std::u16string({0xD83D, 0xDE00}));
  EXPECT_EQ(Utf8ToUtf16("\xF4\x8F\xBF\xBF"), std::u16string({0xDBFF, 0xDFFF}));
  EXPECT_EQ(Utf8ToUtf16("x"
                        "\xE4\xB8"),
            std::u16string({u'x', 0xFFFD}));
}

TEST(UtfTest, Utf16Surrogates) {
  struct Case {
    std::u16string in;
    std::string out;
  };
  // clang-format off
  const Case cases[] = {
      {{0xD83D, 0xDE00}, "\xF0\x9F\x98\x80"},
      {{0xDBFF, 0xDFFF}, "\xF4\x8F\xBF\xBF"},
      {{0xD800}, R},
      {{u'a', 0xD83D}, "a" R},
      {{0xDE00, u'a'}, R "a"},
      {{0xDE00, 0xD83D}, R R},
      {{0xD83D, 0xD83D, 0xDE00}, R "\xF0\x9F\x98\x80"},
      {{0xD83D, u'b', 0xDE00}, R "b" R},
      {{0xFFFF, 0x0800, 0x07FF, 0x0080, 0x007F}, "\xEF\xBF\xBF" "\xE0\xA0\x80" "\xDF\xBF" "\xC2\x80" "\x7F"},
  };
  // clang-format on
  for (const Case& c : cases) {
    std::string out = Utf16ToUtf8(c.in);
    EXPECT_EQ(out, c.out);
    EXPECT_TRUE(IsValidUtf8(out));
  }
}

TEST(UtfTest, MixedChineseAndAsciiRoundTrip) {
  const std::string text = "连接超时! Connect timeout 数据太大，请分段发送! id=10000 \xF0\x9F\x98\x80 end";
  ASSERT_TRUE(IsValidUtf8(text));
  std::u16string u16 = Utf8ToUtf16(text);
  EXPECT_EQ(Utf16ToUtf8(u16), text);
  EXPECT_EQ(RepairUtf8(text), text);
  EXPECT_EQ(Utf16Length(text), u16.size());
  EXPECT_EQ(u16.substr(0, 4), u"连接超时");
}

TEST(UtfTest, Utf16UnitCounts) {
  EXPECT_EQ(Utf16Length(""), 0u);
  EXPECT_EQ(Utf16Length("abc"), 3u);
  EXPECT_EQ(Utf16Length("中文"), 2u);
  EXPECT_EQ(Utf16Length("\xF0\x9F\x98\x80"), 2u);
  EXPECT_EQ(Utf16Length("a中\xF0\x9F\x98\x80"), 4u);
  EXPECT_EQ(Utf16Length("\xED\xA0\x80"), 3u);  // three replacement characters
}

TEST(UtfTest, AppendUtf8ReplacesWhatIsNoCharacter) {
  std::string out;
  AppendUtf8(out, 0xD800);
  AppendUtf8(out, 0x110000);
  AppendUtf8(out, 0x10FFFF);
  EXPECT_EQ(out, R R "\xF4\x8F\xBF\xBF");
}

// The word-at-a-time ASCII scan against the bytewise decoder (UTF-16 and
// back): every length 0 to 64, with one ill-formed or multi-byte piece at
// each position, so the piece falls before, inside and after each word.
TEST(UtfTest, AsciiRunsAgreeWithTheBytewiseDecoder) {
  const std::string pieces[] = {"\x80", "\xFF", "\xC3", "\xE4\xB8", "\xF0\x9F\x98", "\xED\xA0\x80", "\xC0\xAF",
                                "\xC3\xA9", "\xE4\xB8\xAD", "\xF0\x9F\x98\x80", "\xEF\xBF\xBD"};
  for (size_t len = 0; len <= 64; ++len) {
    std::string ascii;
    for (size_t i = 0; i < len; ++i) ascii += static_cast<char>('a' + i % 26);
    ASSERT_TRUE(IsValidUtf8(ascii)) << len;
    ASSERT_EQ(RepairUtf8(ascii), ascii) << len;
    for (const std::string& piece : pieces) {
      for (size_t at = 0; at <= len; ++at) {
        std::string text = ascii.substr(0, at) + piece + ascii.substr(at);
        const std::string want = Utf16ToUtf8(Utf8ToUtf16(text));
        ASSERT_EQ(RepairUtf8(text), want) << len << " " << at;
        ASSERT_EQ(IsValidUtf8(text), want == text) << len << " " << at;
        ASSERT_EQ(IsValidUtf8(std::string_view(text).substr(0, at + 1)),
                  Utf16ToUtf8(Utf8ToUtf16(text.substr(0, at + 1))) == text.substr(0, at + 1));
      }
    }
  }
}

#undef R

}  // namespace
}  // namespace Net
