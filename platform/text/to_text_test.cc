/*
 * Checks the text form chosen for each kind of value, first plain and then with formats. Nothing
 * here installs naming hooks, so enums appear as numbers and a type without ToString as the
 * fallback name. The small types below each select a different branch of AppendText.
 */
#include "platform/text/to_text.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <optional>

#include "platform/core/errors.h"

namespace Net {
namespace {

enum class Color { Red = 1, Green = 2 };
// The one-byte underlying type has to print as a number, not as a character.
enum Small : uint8_t { SmallA = 200 };
struct Plain {
  int x;
};
struct Named {
  std::string ToString() const { return "named"; }
};
struct Formatted {
  std::string ToString(std::string_view format) const { return "f[" + std::string(format) + "]"; }
};

TEST(ToTextTest, Forms) {
  EXPECT_EQ(ToText(true), "True");
  EXPECT_EQ(ToText(false), "False");
  EXPECT_EQ(ToText(-17), "-17");
  EXPECT_EQ(ToText(std::numeric_limits<uint64_t>::max()), "18446744073709551615");
  // The sum is 0.30000000000000004 as a double; the cut to 15 digits hides the error.
  EXPECT_EQ(ToText(0.1 + 0.2), "0.3");
  EXPECT_EQ(ToText(1e20), "1E+20");
  EXPECT_EQ(ToText(0.1f), "0.1");
  EXPECT_EQ(ToText('a'), "a");
  EXPECT_EQ(ToText(u'中'), "中");
  EXPECT_EQ(ToText("text"), "text");
  EXPECT_EQ(ToText(std::string("s")), "s");
  EXPECT_EQ(ToText(std::string_view("v")), "v");
  EXPECT_EQ(ToText(std::u16string(u"ü")), "ü");
  EXPECT_EQ(ToText(static_cast<const char*>(nullptr)), "");
  EXPECT_EQ(ToText(static_cast<const char16_t*>(nullptr)), "");
  EXPECT_EQ(ToText(u"ab"), "ab");
  EXPECT_EQ(ToText(std::optional<std::string>()), "");
  EXPECT_EQ(ToText(std::optional<int>(5)), "5");
  EXPECT_EQ(ToText(std::shared_ptr<Named>()), "");
  EXPECT_EQ(ToText(std::make_shared<Named>()), "named");
  EXPECT_EQ(ToText(nullptr), "");
  EXPECT_EQ(ToText(Named{}), "named");
  EXPECT_EQ(ToText(Formatted{}), "f[]");
  EXPECT_EQ(ToText(Formatted{}, "x"), "f[x]");
  // Named has only the ToString without parameters, so the format is ignored.
  EXPECT_EQ(ToText(Named{}, "x"), "named");
}

TEST(ToTextTest, FormatsAndFallbacksWithoutHooks) {
  EXPECT_EQ(ToText(255, "X4"), "00FF");
  // The tie goes away from zero; rounding to even would give 2.
  EXPECT_EQ(ToText(2.5, "F0"), "3");
  EXPECT_EQ(ToText(true, "F2"), "True");
  EXPECT_EQ(ToText("t", "F2"), "t");
  EXPECT_EQ(ToText(Color::Green), "2");
  EXPECT_EQ(ToText(SmallA), "200");
  EXPECT_EQ(ToText(Color::Red, "D3"), "001");
  EXPECT_EQ(ToText(Plain{1}), "Object");
  // An unknown format letter throws.
  EXPECT_THROW(ToText(5, "Q"), FormatError);
}

}  // namespace
}  // namespace Net
