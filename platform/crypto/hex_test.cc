/*
 * Checks HexDigit over all 256 byte values and the text conversions in both directions, including
 * refused input.
 */
#include "platform/crypto/hex.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/core/errors.h"

namespace Net {
namespace {

TEST(Hex, DigitValuesOfEitherCaseAndMinusOneForTheRest) {
  for (int c = 0; c < 256; ++c) {
    const char ch = static_cast<char>(c);
    int want = -1;
    if (ch >= '0' && ch <= '9') want = ch - '0';
    if (ch >= 'a' && ch <= 'f') want = ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F') want = ch - 'A' + 10;
    EXPECT_EQ(HexDigit(ch), want) << c;
  }
}

// The bytes cover a leading zero, a small value that needs padding, and the maximum; the
// mixed-case text must decode to them too.
TEST(Hex, RoundTripsAndRejectsBadText) {
  const std::vector<uint8_t> bytes{0x00, 0x0F, 0xA5, 0xFF};
  EXPECT_EQ(ToHexUpper(bytes), "000FA5FF");
  EXPECT_EQ(ToHexLower(bytes), "000fa5ff");
  EXPECT_EQ(FromHex("000fA5Ff"), bytes);
  EXPECT_THROW(FromHex("abc"), FormatError);
  EXPECT_THROW(FromHex("0g"), FormatError);
}

}  // namespace
}  // namespace Net
