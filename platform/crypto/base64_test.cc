#include "platform/crypto/base64.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/errors.h"

namespace Net {
namespace {

std::string Text(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

TEST(Base64Test, Rfc4648KnownAnswers) {
  const std::pair<const char*, const char*> cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
  };
  for (const auto& [plain, coded] : cases) {
    EXPECT_EQ(Base64Encode(std::string_view(plain)), coded);
    EXPECT_EQ(Text(Base64Decode(coded)), plain);
  }
}

TEST(Base64Test, AllByteValuesRoundTrip) {
  std::vector<uint8_t> all(256);
  for (int i = 0; i < 256; ++i) all[i] = static_cast<uint8_t>(i);
  std::string coded = Base64Encode(all);
  EXPECT_EQ(coded.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
            std::string::npos);
  EXPECT_EQ(Base64Decode(coded), all);
}

TEST(Base64Test, DecodingSkipsWhiteSpace) {
  EXPECT_EQ(Text(Base64Decode(" Zm9v\r\nYmE=\t")), "fooba");
  EXPECT_EQ(Text(Base64Decode("Zm9vYg=\n=")), "foob");
  EXPECT_TRUE(Base64Decode(" \r\n\t").empty());
}

TEST(Base64Test, OtherFaultsAreFormatErrors) {
  const char* bad[] = {
      "Zg",        // not padded
      "Zm9",       // length not a multiple of 4
      "Zg=",       // short padding
      "Z===",      // too much padding
      "====",      // padding only
      "Zg==Zg==",  // padding in the middle
      "Zm=v",      // '=' before data
      "Zm9v\v",    // vertical tab is not skipped
      "Zm9-",      // URL-safe alphabet is not accepted
      "Zm9_",     "Zm9v\xC3\xA9",
  };
  for (const char* b : bad) EXPECT_THROW(Base64Decode(b), FormatError) << b;
  EXPECT_THROW(Base64Decode(std::string_view("Zm\0v", 4)), FormatError);
}

}  // namespace
}  // namespace Net
