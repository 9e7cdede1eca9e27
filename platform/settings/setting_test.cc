/*
 * Checks Setting on a single thread: range limits, scoped overrides and secrecy of values in error
 * text. The tests share the settings below, so each one puts back what it changes, either with
 * Reset or by letting a ScopedSetting end. A test that left a value behind would break the default
 * values others expect.
 */
#include "platform/settings/setting.h"

#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "platform/core/errors.h"

namespace Net {
namespace {

Setting<int32_t> g_limit("test.limit", 5, 1, 10);
// The minimum "a" is compared as a string: the default sorts after it, while an empty string sorts
// before it and is refused.
Setting<std::string> g_password("test.password", "built-in-secret", std::string("a"), std::nullopt,
                                SettingFlags::Secret);
Setting<double> g_free("test.free", 0.5);

TEST(SettingTest, RangeRefusal) {
  EXPECT_EQ(g_limit.Name(), "test.limit");
  EXPECT_EQ(g_limit.Default(), 5);
  // 0 and 11 lie just outside the range 1 to 10, which itself includes both ends.
  for (int32_t bad : {0, 11, INT32_MIN, INT32_MAX}) {
    try {
      g_limit.Set(bad);
      FAIL() << bad;
    } catch (const ArgumentOutOfRangeError& e) {
      EXPECT_EQ(e.ParamName(), "test.limit");
    }
    EXPECT_EQ(g_limit.Get(), 5);
  }
  g_limit.Set(1);
  EXPECT_EQ(g_limit(), 1);
  g_limit.Set(10);
  EXPECT_EQ(g_limit(), 10);
  g_limit.Reset();
  EXPECT_EQ(g_limit(), 5);
  Setting<double> ranged("test.ranged", 1.0, 0.0, 2.0);
  // NaN is neither below 0.0 nor above 2.0, so only the v != v check in Set refuses it.
  EXPECT_THROW(ranged.Set(std::numeric_limits<double>::quiet_NaN()), ArgumentOutOfRangeError);
  EXPECT_EQ(ranged(), 1.0);
  g_free.Set(-1e300);  // no range: anything goes
  EXPECT_EQ(g_free(), -1e300);
  g_free.Reset();
}

TEST(SettingTest, ScopedOverrideRestores) {
  {
    ScopedSetting<int32_t> outer(g_limit, 7);
    EXPECT_EQ(g_limit(), 7);
    {
      ScopedSetting<int32_t> inner(g_limit, 9);
      EXPECT_EQ(g_limit(), 9);
    }
    EXPECT_EQ(g_limit(), 7);
    // Set throws inside the constructor, so no destructor runs to restore anything; 7 stays
    // because the range check comes before the store.
    EXPECT_THROW(ScopedSetting<int32_t>(g_limit, 42), ArgumentOutOfRangeError);
    EXPECT_EQ(g_limit(), 7);
  }
  EXPECT_EQ(g_limit(), 5);
  try {
    ScopedSetting<std::string> s(g_password, "during");
    // Unwinding destroys s before the handler runs, which restores the password.
    throw std::runtime_error("leave the scope");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(g_password(), "built-in-secret");
}

TEST(SettingTest, SecretsNeverShown) {
  EXPECT_TRUE(g_password.IsSecret());
  EXPECT_FALSE(g_limit.IsSecret());
  ScopedSetting<std::string> s(g_password, "s3cr3t-value");
  try {
    g_password.Set("");  // below the range
    FAIL();
  } catch (const ArgumentOutOfRangeError& e) {
    const std::string text = e.FullText();
    EXPECT_EQ(text.find("s3cr3t-value"), std::string::npos) << text;
    EXPECT_EQ(text.find("built-in-secret"), std::string::npos) << text;
    EXPECT_NE(text.find("test.password"), std::string::npos) << text;
  }
  EXPECT_EQ(g_password(), "s3cr3t-value");
}

}  // namespace
}  // namespace Net
