// The type registry's naming hooks; in a binary of their own because they
// are set once per process.
#include <gtest/gtest.h>

#include "platform/core/errors.h"
#include "platform/text/format.h"
#include "platform/text/to_text.h"

namespace Net {
namespace {

enum class Mode { Off = 0, On = 1, Unnamed = 7 };
struct Registered {};
struct Unregistered {};

bool TypeName(std::type_index type, std::string& out) {
  if (type != std::type_index(typeid(Registered))) {
    out += "partial";  // must not leak into the result
    return false;
  }
  out += "Game.Registered";
  return true;
}

bool EnumName(std::type_index type, int64_t value, std::string& out) {
  if (type != std::type_index(typeid(Mode))) return false;
  if (value == 0)
    out += "Off";
  else if (value == 1)
    out += "On";
  else
    return false;
  return true;
}

TEST(ToTextHooksTest, NamesFromTheRegistry) {
  SetToTextHooks(&TypeName, &EnumName);
  SetToTextHooks(&TypeName, &EnumName);  // the same again is fine
  EXPECT_THROW(SetToTextHooks(&TypeName, nullptr), InvalidOperationError);
  EXPECT_EQ(ToText(Registered{}), "Game.Registered");
  EXPECT_EQ(ToText(Unregistered{}), kUnnamedTypeText);
  EXPECT_EQ(ToText(Mode::On), "On");
  EXPECT_EQ(ToText(Mode::Unnamed), "7");
  EXPECT_EQ(ToText(Mode::On, "D2"), "01");
  EXPECT_EQ(ToText(Mode::On, "X"), "1");
  EXPECT_EQ(Format("{0}/{1,4}", Mode::Off, Registered{}), "Off/Game.Registered");
}

}  // namespace
}  // namespace Net
