#include "platform/crypto/aes_ecb.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/errors.h"
#include "platform/crypto/hex.h"

namespace Net {
namespace {

// FIPS-197 appendix C: one block under each key size.
TEST(AesEcbTest, NistKnownAnswersForEachKeySize) {
  const auto plain = FromHex("00112233445566778899aabbccddeeff");
  const std::pair<const char*, const char*> cases[] = {
      {"000102030405060708090a0b0c0d0e0f", "69c4e0d86a7b0430d8cdb78070b4c55a"},
      {"000102030405060708090a0b0c0d0e0f1011121314151617", "dda97ca4864cdfe06eaf70a0ec0d7191"},
      {"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f", "8ea2b7ca516745bfeafc49904b496089"},
  };
  for (const auto& [keyHex, cipherHex] : cases) {
    const auto key = FromHex(keyHex);
    const auto cipher = AesEcbEncrypt(key, plain);
    // A whole block of input gets a whole block of padding after it.
    ASSERT_EQ(cipher.size(), 32u) << keyHex;
    EXPECT_EQ(ToHexLower(std::span(cipher).first(16)), cipherHex) << keyHex;
    EXPECT_EQ(AesEcbDecrypt(key, cipher), plain) << keyHex;
  }
}

TEST(AesEcbTest, PaddingRoundTripsEveryLength) {
  const auto key = FromHex("2b7e151628aed2a6abf7158809cf4f3c");
  std::vector<uint8_t> plain;
  for (size_t n = 0; n <= 33; ++n) {
    const auto cipher = AesEcbEncrypt(key, plain);
    EXPECT_EQ(cipher.size(), (n / 16 + 1) * 16);
    EXPECT_EQ(AesEcbDecrypt(key, cipher), plain);
    plain.push_back(static_cast<uint8_t>(n * 13));
  }
  // ECB: equal blocks give equal cipher blocks.
  const std::vector<uint8_t> twice(32, 0x41);
  const auto cipher = AesEcbEncrypt(key, twice);
  EXPECT_TRUE(std::equal(cipher.begin(), cipher.begin() + 16, cipher.begin() + 16));
}

TEST(AesEcbTest, BadKeySizeIsArgumentError) {
  const std::vector<uint8_t> data(16);
  for (size_t n : {0u, 8u, 15u, 17u, 31u, 33u, 64u}) {
    const std::vector<uint8_t> key(n);
    EXPECT_THROW(AesEcbEncrypt(key, data), ArgumentError) << n;
    EXPECT_THROW(AesEcbDecrypt(key, data), ArgumentError) << n;
  }
}

TEST(AesEcbTest, PartialBlocksAndBadPaddingAreFormatErrors) {
  const std::vector<uint8_t> key(16, 7);
  auto cipher = AesEcbEncrypt(key, std::vector<uint8_t>{'h', 'i'});
  EXPECT_THROW(AesEcbDecrypt(key, {}), FormatError);
  EXPECT_THROW(AesEcbDecrypt(key, std::span(cipher).first(15)), FormatError);
  cipher.push_back(0);
  EXPECT_THROW(AesEcbDecrypt(key, cipher), FormatError);
  cipher.pop_back();
  // Another key decrypts to a padding that does not check.
  const std::vector<uint8_t> other(16, 8);
  EXPECT_THROW(AesEcbDecrypt(other, cipher), FormatError);
  // A block whose plain text ends in 0x00 or a run that does not match.
  for (const char* lastBlock :
       {"000102030405060708090a0b0c0d0e00", "00010203040506070809030303030203", "00010203040506070809101112131411"}) {
    // Raw ECB of the chosen block, then its padding block dropped.
    auto raw = AesEcbEncrypt(key, FromHex(lastBlock));
    raw.resize(16);
    EXPECT_THROW(AesEcbDecrypt(key, raw), FormatError) << lastBlock;
  }
}

}  // namespace
}  // namespace Net
