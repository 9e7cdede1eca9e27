/*
 * Checks that handles tell null from empty, that copies share one block while FromSpan makes a
 * separate one, and that bad indexes and lengths raise the expected errors.
 */
#include "platform/core/array.h"

#include <gtest/gtest.h>

#include <string>

namespace Net {
namespace {

TEST(ArrayTest, NullAndEmptyAreDistinct) {
  Array<int> null;
  Array<int> alsoNull = nullptr;
  Array<int> empty(0);
  EXPECT_TRUE(null.IsNull());
  EXPECT_TRUE(alsoNull.IsNull());
  EXPECT_FALSE(empty.IsNull());
  EXPECT_TRUE(null == nullptr);
  EXPECT_FALSE(empty == nullptr);
  EXPECT_EQ(empty.Length(), 0);
  EXPECT_THROW(null.Length(), IndexOutOfRangeError);
  EXPECT_THROW(null[0], IndexOutOfRangeError);
  EXPECT_EQ(null.size(), 0u);
  EXPECT_TRUE(ContentEquals(null, alsoNull));
  EXPECT_FALSE(ContentEquals(null, empty));
  EXPECT_TRUE(ContentEquals(empty, Array<int>::Empty()));
}

TEST(ArrayTest, CopiesShareTheBlockAndCompareByIdentity) {
  Array<std::string> a(3);
  for (const auto& s : a) EXPECT_EQ(s, "");  // elements start at T{}
  Array<std::string> b = a;
  b[1] = "shared";
  EXPECT_EQ(a[1], "shared");
  EXPECT_TRUE(a == b);
  EXPECT_EQ(a.data(), b.data());

  Array<std::string> c = Array<std::string>::FromSpan(a.span());
  EXPECT_FALSE(a == c);
  EXPECT_TRUE(ContentEquals(a, c));
  c[0] = "x";
  EXPECT_FALSE(ContentEquals(a, c));
  EXPECT_EQ(a[0], "");
}

TEST(ArrayTest, BoundsAndLengthErrors) {
  Array<int> a{1, 2, 3};
  EXPECT_EQ(a.Length(), 3);
  EXPECT_EQ(a[2], 3);
  // 3 is the first index past the end. INT64_MIN shows that the index is checked in 64 bits: cut
  // to 32 bits it would become 0 and pass.
  for (int64_t bad : {int64_t{-1}, int64_t{3}, int64_t{INT32_MAX}, int64_t{INT64_MIN}}) {
    SCOPED_TRACE(bad);
    try {
      (void)a[bad];
      // Reached only if the access did not throw; the catch is written out so that the message can
      // be compared too.
      FAIL() << "no error";
    } catch (const IndexOutOfRangeError& e) {
      EXPECT_EQ(e.Message(), "Index was outside the bounds of the array.");
    }
  }
  EXPECT_THROW(Array<int>(-1), OverflowError);
  EXPECT_THROW(Array<int>(int64_t{INT32_MAX} + 1), OverflowError);
  // As a size_t, -1 is the largest value, so the upper limit refuses it and not the sign check.
  EXPECT_THROW(Array<int>(static_cast<size_t>(-1)), OverflowError);
  EXPECT_EQ(Array<uint8_t>(size_t{5}).Length(), 5);
}

}  // namespace
}  // namespace Net
