// type.h alone: the templates it declares are defined once it is included,
// so a file that boxes values needs no other header to link.
#include "platform/reflection/type.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace Net {
namespace {

TEST(TypeAloneTest, BoxAndUnboxWithOnlyTypeH) {
  Object boxed = Object::Box(int32_t{42});
  ASSERT_FALSE(boxed.IsNull());
  EXPECT_EQ(boxed.To<int32_t>(), 42);
  EXPECT_TRUE(boxed.Is<int32_t>());
  EXPECT_EQ(Object::Box(std::string("x")).To<std::string>(), "x");
}

}  // namespace
}  // namespace Net
