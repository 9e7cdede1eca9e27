#include "runtime/util/un_zip_helper.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "platform/core/errors.h"
#include "platform/settings/setting.h"
#include "runtime/util/util_settings.h"

namespace Net {
namespace {

TEST(UnZipHelperTest, RoundTrips) {
  for (int n : {0, 1, 1 << 20}) {
    Array<uint8_t> in(n);
    std::mt19937 g(static_cast<unsigned>(n));
    for (auto& b : in) b = static_cast<uint8_t>(g());
    auto z = UnZipHelper::Compress(in);
    ASSERT_GE(z.Length(), 18);
    EXPECT_EQ(z[0], 0x1f);
    EXPECT_EQ(z[1], 0x8b);
    EXPECT_TRUE(ContentEquals(UnZipHelper::Decompress(z, 0, z.Length()), in)) << n;
  }
}

TEST(UnZipHelperTest, RangeInsideALargerArray) {
  Array<uint8_t> text{'h', 'e', 'l', 'l', 'o'};
  auto z = UnZipHelper::Compress(text);
  Array<uint8_t> big(z.Length() + 20);
  for (auto& b : big) b = 0xEE;
  std::copy(z.begin(), z.end(), big.begin() + 7);
  EXPECT_TRUE(ContentEquals(UnZipHelper::Decompress(big, 7, z.Length()), text));
  // One byte short of the stream is a broken stream.
  EXPECT_THROW(UnZipHelper::Decompress(big, 7, z.Length() - 1), FormatError);
  EXPECT_THROW(UnZipHelper::Decompress(big, 7, big.Length()), ArgumentOutOfRangeError);
  EXPECT_THROW(UnZipHelper::Decompress(big, -1, 3), ArgumentOutOfRangeError);
  EXPECT_THROW(UnZipHelper::Decompress(Array<uint8_t>(), 0, 0), ArgumentNullError);
  EXPECT_THROW(UnZipHelper::Compress(Array<uint8_t>()), ArgumentNullError);
}

TEST(UnZipHelperTest, GarbageAndBombsFail) {
  Array<uint8_t> garbage{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
  EXPECT_THROW(UnZipHelper::Decompress(garbage, 0, garbage.Length()), FormatError);
  EXPECT_THROW(UnZipHelper::Decompress(garbage, 0, 0), FormatError);

  // 8 MiB of zeros compress to a few KiB; past the cap they fail.
  Array<uint8_t> zeros(8 << 20);
  auto bomb = UnZipHelper::Compress(zeros);
  ASSERT_LT(bomb.Length(), 64 << 10);
  EXPECT_THROW(UnZipHelper::Decompress(bomb, 0, bomb.Length(), uint64_t{1} << 20), FormatError);
  {
    ScopedSetting s(UtilSettings::UnZipOutputCap, int64_t{4} << 20);
    EXPECT_THROW(UnZipHelper::Decompress(bomb, 0, bomb.Length()), FormatError);
  }
  EXPECT_EQ(UnZipHelper::Decompress(bomb, 0, bomb.Length(), uint64_t{8} << 20).Length(), 8 << 20);
  EXPECT_EQ(UtilSettings::UnZipOutputCap.Default(), int64_t{256} << 20);
}

}  // namespace
}  // namespace Net
