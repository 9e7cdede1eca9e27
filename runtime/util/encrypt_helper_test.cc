/*
 * Checks the in-place byte scrambler, the MD5 text digest and the Base64 text cipher of
 * EncryptHelper. The scrambler is compared with a golden file, then run forward and back over
 * patterned arrays through its whole-array, range and span forms. Refused calls are checked twice,
 * for the error type and for leaving the bytes as they were. Calls work on copies, so the
 * untouched original stays available for comparison.
 */
#include "runtime/util/encrypt_helper.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/errors.h"
#include "runtime/util/util_settings.h"

namespace Net {
namespace {

// The cast keeps the low 8 bits, so a[36] is 255 and a[37] wraps to 6 (262 - 256). Since 7 is odd,
// the first 256 values all differ, which makes a shifted or misplaced range show up in a
// comparison.
Array<uint8_t> Pattern(int n) {
  Array<uint8_t> a(n);
  for (int i = 0; i < n; ++i) a[i] = static_cast<uint8_t>(i * 7 + 3);
  return a;
}

// Makes an array with its own elements. The cipher writes in place, so a copy sharing storage
// would change the original too and the comparisons would prove nothing.
Array<uint8_t> Copy(const Array<uint8_t>& a) { return Array<uint8_t>::FromSpan(a.span()); }

// testdata/scrambler_golden.txt comes from scrambler_golden.py, an
// independent implementation of the keystream.
TEST(EncryptHelperTest, KeystreamMatchesGoldenFile) {
  std::ifstream f(std::string(BRENNICK_SOURCE_DIR) + "/runtime/util/testdata/scrambler_golden.txt");
  ASSERT_TRUE(f.good());
  std::string line;
  int checked = 0;
  while (std::getline(f, line)) {
    // Lines starting with "raw " hold other data and are not counted in checked.
    if (line.rfind("raw ", 0) == 0) continue;
    std::istringstream in(line);
    int64_t password;
    char colon;
    in >> password >> colon;
    // What follows the password and its one-character separator is the expected keystream; its
    // length decides how many bytes are encrypted.
    std::vector<int> ks;
    int x;
    while (in >> x) ks.push_back(x);
    // Encrypting zero bytes exposes the keystream itself, so the output can be compared number by
    // number.
    Array<uint8_t> zeros(static_cast<int32_t>(ks.size()));
    EncryptHelper::ToEncrypt(static_cast<int32_t>(password), zeros);
    for (size_t i = 0; i < ks.size(); ++i) ASSERT_EQ(zeros[static_cast<int64_t>(i)], ks[i]) << password << " at " << i;
    ++checked;
  }
  // Without this count, a file with no usable lines would pass with nothing compared.
  EXPECT_EQ(checked, 6);
}

TEST(EncryptHelperTest, ScramblerRoundTripsAndRanges) {
  const int32_t pw = UtilSettings::ScramblerPassword.Get();
  EXPECT_EQ(pw, 75318642);
  auto original = Pattern(300);
  auto a = Copy(original);
  // Offset 10 and count 200 cover indices 10 to 209; the two loops below check that both sides of
  // that range keep their bytes.
  EXPECT_EQ(EncryptHelper::ToEncrypt(pw, a, 10, 200), a);  // same array back
  EXPECT_FALSE(ContentEquals(a, original));
  for (int i = 0; i < 10; ++i) EXPECT_EQ(a[i], original[i]);
  for (int i = 210; i < 300; ++i) EXPECT_EQ(a[i], original[i]);
  // Equal data and password give equal bytes; the keystream restarts per call.
  auto b = Copy(original);
  EncryptHelper::ToEncrypt(pw, b, 10, 200);
  EXPECT_TRUE(ContentEquals(a, b));
  // Another password does not restore.
  auto wrong = Copy(a);
  EncryptHelper::ToDecrypt(pw + 1, wrong, 10, 200);
  EXPECT_FALSE(ContentEquals(wrong, original));
  EncryptHelper::ToDecrypt(pw, a, 10, 200);
  EXPECT_TRUE(ContentEquals(a, original));
  // Whole-array and span forms.
  auto c = Copy(original);
  EncryptHelper::ToEncrypt(pw, c);
  // Encrypting through the array and decrypting through its span shows that both forms use the
  // same keystream and the same storage.
  EncryptHelper::ToDecrypt(pw, c.span());
  EXPECT_TRUE(ContentEquals(c, original));
  // A range starting at offset k is not the whole-array keystream shifted.
  auto d = Copy(original);
  // The span starts at element 10, yet the result must equal b, where the same range was given as
  // offset and count. The keystream therefore starts at the first byte of the range, whatever its
  // place in the array.
  EncryptHelper::ToEncrypt(pw, d.span().subspan(10, 200));
  EXPECT_TRUE(ContentEquals(d, b));
}

TEST(EncryptHelperTest, ScramblerRefusalsAndEmptyCounts) {
  auto original = Pattern(16);
  auto a = Copy(original);
  try {
    // One below the smallest accepted password; 10000000 itself is accepted further down.
    EncryptHelper::ToEncrypt(9999999, a, 0, 16);
    // Reached only when nothing was thrown.
    FAIL();
  } catch (const ArgumentError& e) {
    EXPECT_NE(std::string(e.what()).find("密码值不能小于10000000"), std::string::npos);
  }
  EXPECT_THROW(EncryptHelper::ToDecrypt(-5, a), ArgumentError);
  EXPECT_TRUE(ContentEquals(a, original));
  // A zero or negative count does nothing and is not an error, unlike a range that leaves the
  // array.
  EncryptHelper::ToEncrypt(10000000, a, 3, 0);
  EncryptHelper::ToEncrypt(10000000, a, 3, -4);
  EXPECT_TRUE(ContentEquals(a, original));
  // 10 + 7 = 17 passes the end of the 16 elements; the next call fails on its negative offset.
  EXPECT_THROW(EncryptHelper::ToEncrypt(10000000, a, 10, 7), ArgumentOutOfRangeError);
  EXPECT_THROW(EncryptHelper::ToEncrypt(10000000, a, -1, 2), ArgumentOutOfRangeError);
  EXPECT_TRUE(ContentEquals(a, original));
  // The setting has the same lower limit as the cipher, but reports it as ArgumentOutOfRangeError.
  EXPECT_THROW(UtilSettings::ScramblerPassword.Set(9999999), ArgumentOutOfRangeError);
  EXPECT_TRUE(UtilSettings::ScramblerPassword.IsSecret());
}

TEST(EncryptHelperTest, Md5Text) {
  EXPECT_EQ(EncryptHelper::GetMD5(""), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(EncryptHelper::GetMD5("abc"), "900150983cd24fb0d6963f7d28e17f72");
  // UTF-8 bytes e4 b8 ad e6 96 87.
  EXPECT_EQ(EncryptHelper::GetMD5("中文"), "a7bac2239fcdcb3a067903d8077c4a07");
}

TEST(EncryptHelperTest, TextCipher) {
  const std::string k16 = "0123456789abcdef", k24 = k16 + "01234567", k32 = k16 + k16;
  // Empty text returns empty before the key matters: "bad key" has an unusable length but raises
  // no error here. Decrypting a one-character text behaves the same, even when that character
  // takes three UTF-8 bytes.
  EXPECT_EQ(EncryptHelper::DESEncrypt("bad key", ""), "");
  EXPECT_EQ(EncryptHelper::DESDecrypt("bad key", "x"), "");
  EXPECT_EQ(EncryptHelper::DESDecrypt("bad key", "中"), "");
  // Keys of 16, 24 and 32 bytes select AES-128, AES-192 and AES-256. The second text is exactly 16
  // bytes, the case where PKCS#7 adds a whole block of padding.
  for (const auto& key : {k16, k24, k32}) {
    for (std::string text : {"a", "hello world, 16+", "密码 text"}) {
      const auto c = EncryptHelper::DESEncrypt(key, text);
      EXPECT_NE(c, text);
      EXPECT_EQ(EncryptHelper::DESDecrypt(key, c), text);
    }
  }
  // AES-128-ECB, PKCS#7, of "a" under k16 is one block: 24 Base64 chars.
  EXPECT_EQ(EncryptHelper::DESEncrypt(k16, "a").size(), 24u);
  EXPECT_THROW(EncryptHelper::DESEncrypt("short", "text"), ArgumentError);
  EXPECT_THROW(EncryptHelper::DESDecrypt(k16, "!!not base64!!"), FormatError);
  // Valid Base64 of one block encrypted under another key: bad padding.
  const auto other = EncryptHelper::DESEncrypt(k32, "hello");
  // Decrypting under another key can by chance end in valid padding. ECB gives the same bytes for
  // the same key and text, so this outcome is repeatable, but changing either key or the text may
  // change it.
  EXPECT_THROW(EncryptHelper::DESDecrypt(k16, other), FormatError);
}

}  // namespace
}  // namespace Net
