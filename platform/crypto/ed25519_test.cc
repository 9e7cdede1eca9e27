/*
 * Checks the Ed25519 functions from three sides: fixed vectors with known answers, signatures and
 * keys damaged one way at a time, and freshly generated pairs. Signing and key derivation are
 * expected to throw on bad input, while verification is expected to return false. The fixed
 * vectors serve as the starting point of the damage test too, so a failure there should be read
 * after the known-answer test.
 */
#include "platform/crypto/ed25519.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/errors.h"
#include "platform/crypto/hex.h"

namespace Net {
namespace {

// All four fields are hexadecimal text, and the tests decode them with FromHex where bytes are
// needed. An empty message is valid and decodes to zero bytes.
struct Vector {
  const char* privateKey;
  const char* publicKey;
  const char* message;
  const char* signature;
};

// RFC 8032 section 7.1, tests 1 to 3.
const Vector kRfc8032[] = {
    {"9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60",
     "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a", "",
     "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe246"
     "55141438e7a100b"},
    {"4ccd089b28ff96da9db6c346ec114e0f5b8a319f35aba624da8cf6ed4fb8a6fb",
     "3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c", "72",
     "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da085ac1e43e15996e458f3613d0f11d8c387b2eaeb4302aeeb"
     "00d291612bb0c00"},
    {"c5aa8df43f9f837bedb7442f31dcb7b166d38535076f094b85ce3a2e0b4458f7",
     "fc51cd8e6218a1a38da47ed00230f0580816ed13ba3303ac5deb911548908025", "af82",
     "6291d657deec24024827e69c3abe01a30ce548a284743a445e3680d7db5ac3ac18ff9b538d16f290ae67f760984dc6594a7c15e9716ed28dc"
     "027beceea1ec40a"},
};

// Ed25519 signing uses no randomness, so the same key and message give the same 64 bytes each time
// and the signature can be compared with a fixed text.
TEST(Ed25519Test, Rfc8032KnownAnswers) {
  for (const auto& v : kRfc8032) {
    const auto priv = FromHex(v.privateKey);
    const auto message = FromHex(v.message);
    const auto pair = Ed25519KeyPairFromPrivate(priv);
    EXPECT_EQ(ToHexLower(pair.PublicKey), v.publicKey);
    EXPECT_EQ(ToHexLower(Ed25519Sign(priv, message)), v.signature);
    // The string_view picks the overload that takes the key as hex digits; it must agree with the
    // raw-byte overload above.
    EXPECT_EQ(ToHexLower(Ed25519Sign(std::string_view(v.privateKey), message)), v.signature);
    const auto sig = FromHex(v.signature);
    EXPECT_TRUE(Ed25519Verify(pair.PublicKey, message, sig));
    EXPECT_TRUE(Ed25519Verify(std::string_view(v.publicKey), message, sig));
  }
}

TEST(Ed25519Test, VerifyIsFalseForEveryFaultAndNeverThrows) {
  // The third vector has a two-byte message, so there is a first byte to alter below; the first
  // vector's message is empty.
  const auto& v = kRfc8032[2];
  const auto pub = FromHex(v.publicKey);
  const auto message = FromHex(v.message);
  const auto sig = FromHex(v.signature);
  // Shows that the untouched input verifies, so each false below comes from the one change made to
  // it.
  ASSERT_TRUE(Ed25519Verify(pub, message, sig));

  auto flipped = sig;
  // Byte 10 lies in the first half of the signature, before S, which starts at byte 32.
  flipped[10] ^= 1;
  EXPECT_FALSE(Ed25519Verify(pub, message, flipped));
  auto otherMessage = message;
  otherMessage[0] ^= 0x80;
  EXPECT_FALSE(Ed25519Verify(pub, otherMessage, sig));
  EXPECT_FALSE(Ed25519Verify(FromHex(kRfc8032[0].publicKey), message, sig));
  EXPECT_FALSE(Ed25519Verify(std::span(pub).first(31), message, sig));
  EXPECT_FALSE(Ed25519Verify(pub, message, std::span(sig).first(63)));
  auto longer = sig;
  longer.push_back(0);
  EXPECT_FALSE(Ed25519Verify(pub, message, longer));
  EXPECT_FALSE(Ed25519Verify(std::vector<uint8_t>{}, message, sig));
  // A signature whose S is not below the group order.
  auto bigS = sig;
  // S is stored little-endian, so its high bytes come last; all 0xff puts it far above the order,
  // which is near 2^252.
  for (size_t i = 32; i < 64; ++i) bigS[i] = 0xff;
  EXPECT_FALSE(Ed25519Verify(pub, message, bigS));
  // A public key that is no curve point (y = 2 has no x).
  std::vector<uint8_t> notPoint(32, 0);
  notPoint[0] = 2;
  EXPECT_FALSE(Ed25519Verify(notPoint, message, sig));
  // Hex keys: wrong length, bad digit.
  std::string hex = v.publicKey;
  EXPECT_TRUE(Ed25519Verify(std::string_view(hex), message, sig));
  // Two digits fewer or more keep the count even, so these cases test the key length (31 and 33
  // bytes) and not the odd-digit rule.
  EXPECT_FALSE(Ed25519Verify(std::string_view(hex).substr(2), message, sig));
  EXPECT_FALSE(Ed25519Verify(std::string_view(hex + "00"), message, sig));
  hex[5] = 'g';
  EXPECT_FALSE(Ed25519Verify(std::string_view(hex), message, sig));
}

TEST(Ed25519Test, GeneratedPairsSignAndVerify) {
  const auto a = Ed25519GenerateKeyPair();
  const auto b = Ed25519GenerateKeyPair();
  EXPECT_NE(a.PrivateKey, b.PrivateKey);
  // The public key follows from the private key alone, so deriving it again must give the
  // generated one.
  EXPECT_EQ(Ed25519KeyPairFromPrivate(a.PrivateKey).PublicKey, a.PublicKey);
  const std::vector<uint8_t> message = {'b', 'u', 'n', 'd', 'l', 'e'};
  const auto sig = Ed25519Sign(a.PrivateKey, message);
  EXPECT_TRUE(Ed25519Verify(a.PublicKey, message, sig));
  EXPECT_FALSE(Ed25519Verify(b.PublicKey, message, sig));
  // Keys as 64 hex digits round-trip, in either case.
  const std::string hex = Ed25519KeyToHex(a.PublicKey);
  EXPECT_EQ(hex.size(), 64u);
  EXPECT_EQ(Ed25519KeyFromHex(hex), a.PublicKey);
  std::string upper = hex;
  // The cast to unsigned char matters because std::toupper is undefined for negative values other
  // than EOF.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(Ed25519KeyFromHex(upper), a.PublicKey);
}

TEST(Ed25519Test, BadPrivateKeysAndHexAreRefused) {
  const std::vector<uint8_t> message = {1, 2, 3};
  EXPECT_THROW(Ed25519Sign(std::vector<uint8_t>(31), message), ArgumentError);
  // 64 raw bytes are refused although 64 hex digits are accepted: the byte overload counts key
  // bytes, not digits.
  EXPECT_THROW(Ed25519Sign(std::vector<uint8_t>(64), message), ArgumentError);
  EXPECT_THROW(Ed25519Sign(std::string_view("abcd"), message), ArgumentError);
  EXPECT_THROW(Ed25519KeyPairFromPrivate(std::vector<uint8_t>(33)), ArgumentError);
  EXPECT_THROW(Ed25519KeyFromHex(std::string(63, 'a')), FormatError);
  // The length is right here (63 + 1 = 64), so the refusal comes from the 'z' alone.
  EXPECT_THROW(Ed25519KeyFromHex(std::string(63, 'a') + "z"), FormatError);
}

}  // namespace
}  // namespace Net
