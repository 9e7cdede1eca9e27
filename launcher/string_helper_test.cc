/*
 * Checks which builders the pool of StringHelper hands out and keeps, how null pointers are
 * treated, and that number texts are independent of each other. Builders are recognised by raw
 * address, because PoolDel sets the owning pointer to null.
 */
#include "launcher/string_helper.h"

#include <gtest/gtest.h>

namespace {

class StringHelperTest : public ::testing::Test {
 protected:
  // The pool is shared by the whole process, so idle builders from other tests would upset the
  // identity and count checks. The sbnum counter is not reset, which is why tests compare it with
  // an earlier reading.
  void SetUp() override { StringHelper::s_StringBuilderPool().Clear(); }
};

TEST_F(StringHelperTest, PoolReturnsTheSameBuilderEmptied) {
  auto sb = StringHelper::PoolNew(u"abc");
  EXPECT_EQ(sb->ToString(), u"abc");
  EXPECT_GE(sb->Capacity(), 256);
  Net::StringBuilder* raw = sb.get();
  int32_t before = StringHelper::sbnum();
  StringHelper::PoolDel(sb);
  EXPECT_EQ(sb, nullptr);
  EXPECT_EQ(StringHelper::sbnum(), before - 1);
  auto again = StringHelper::PoolNew();
  EXPECT_EQ(again.get(), raw);
  // "abc" was still in the builder when it was returned, so the length of 0 shows that reuse
  // empties it.
  EXPECT_EQ(again->Length(), 0);
  StringHelper::PoolDel(again);
}

TEST_F(StringHelperTest, OldestIdleBuilderComesBackFirst) {
  auto a = StringHelper::PoolNew(), b = StringHelper::PoolNew();
  Net::StringBuilder *ra = a.get(), *rb = b.get();
  // Returned in the order a, b and expected back in that order: first in, first out.
  StringHelper::PoolDel(a);
  StringHelper::PoolDel(b);
  auto first = StringHelper::PoolNew(), second = StringHelper::PoolNew();
  EXPECT_EQ(first.get(), ra);
  EXPECT_EQ(second.get(), rb);
  StringHelper::PoolDel(first);
  StringHelper::PoolDel(second);
}

TEST_F(StringHelperTest, PoolKeepsAtMostOneHundred) {
  std::vector<std::unique_ptr<Net::StringBuilder>> taken;
  // The builders are held together, so none is reused and 101 separate ones come back. The last
  // finds the pool full and is dropped, yet its pointer must be null as well.
  for (int i = 0; i < 101; ++i) taken.push_back(StringHelper::PoolNew());
  for (auto& sb : taken) StringHelper::PoolDel(sb);
  EXPECT_EQ(StringHelper::s_StringBuilderPool().Count(), 100u);
  for (auto& sb : taken) EXPECT_EQ(sb, nullptr);
}

TEST_F(StringHelperTest, NullReferences) {
  std::unique_ptr<Net::StringBuilder> none;
  int32_t before = StringHelper::sbnum();
  StringHelper::PoolDel(none);
  // A null pointer was never lent out, so it must not lower the count.
  EXPECT_EQ(StringHelper::sbnum(), before);
  EXPECT_EQ(StringHelper::s_StringBuilderPool().Count(), 0u);
  EXPECT_THROW(StringHelper::PoolRet(none), Net::ArgumentNullError);
  auto sb = StringHelper::PoolNew(u"xy");
  EXPECT_EQ(StringHelper::PoolRet(sb), u"xy");
  EXPECT_EQ(sb, nullptr);
}

TEST_F(StringHelperTest, NumberTextsAreNewTextsEachCall) {
  std::u16string a = StringHelper::IntToStr(-12);
  std::u16string b = StringHelper::IntToStr(34);
  // Checked after the second conversion, to show that reusing the shared builder did not alter the
  // first text.
  EXPECT_EQ(a, u"-12");
  EXPECT_EQ(b, u"34");
  EXPECT_EQ(StringHelper::UlongToStr(18446744073709551615u), u"18446744073709551615");
  EXPECT_EQ(StringHelper::FloatToStr(0.05f), u"0.05");
}

}  // namespace
