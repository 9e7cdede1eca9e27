#include "runtime/util/crc_helper.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/core/errors.h"

namespace Net {
namespace {

TEST(CRCHelperTest, TableIsAPermutation) {
  std::set<int> seen(CRCHelper::CRCCode.begin(), CRCHelper::CRCCode.end());
  EXPECT_EQ(seen.size(), 256u);
  EXPECT_EQ(CRCHelper::CRCCode[0], 0);
  EXPECT_EQ(CRCHelper::CRCCode[1], 0x07);
}

TEST(CRCHelperTest, RangesUseAnEndIndex) {
  Array<uint8_t> head{0x10, 0x00, 0x00, 0x00, 0xAB, 0xCD};
  EXPECT_EQ(CRCHelper::CRC8(head, 3, 3), 0);  // empty range
  EXPECT_EQ(CRCHelper::CRC8(head, 5, 2), 0);
  EXPECT_EQ(CRCHelper::CRC8(Array<uint8_t>{0x31}), CRCHelper::CRCCode[0x31]);
  EXPECT_EQ(CRCHelper::CRC8(head, 4, 5), CRCHelper::CRCCode[0xAB]);
  // Two bytes: crc = T[a]; crc ^= T[crc ^ b].
  Array<uint8_t> two{0x12, 0x34};
  const uint8_t t1 = CRCHelper::CRCCode[0x12];
  EXPECT_EQ(CRCHelper::CRC8(two), t1 ^ CRCHelper::CRCCode[t1 ^ 0x34]);
  // len is an end index: (1, 4) covers bytes 1..3 only.
  uint8_t expect = 0;
  for (int i = 1; i < 4; ++i) expect ^= CRCHelper::CRCCode[expect ^ head[i]];
  EXPECT_EQ(CRCHelper::CRC8(head, 1, 4), expect);
  EXPECT_EQ(CRCHelper::CRC8(head.data(), 1, 4), expect);
  EXPECT_EQ(CRCHelper::CRC8(std::span<const uint8_t>(head.span()).subspan(1, 3)), expect);

  EXPECT_THROW(CRCHelper::CRC8(head, 0, 7), ArgumentOutOfRangeError);
  EXPECT_THROW(CRCHelper::CRC8(head, -1, 2), ArgumentOutOfRangeError);
  EXPECT_THROW(CRCHelper::CRC8(Array<uint8_t>()), ArgumentNullError);
}

}  // namespace
}  // namespace Net
