#include "platform/crypto/digest.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "platform/core/errors.h"
#include "platform/crypto/hex.h"

namespace Net {
namespace {

struct Known {
  std::string input;
  const char* hex;
};

TEST(DigestTest, Md5KnownAnswers) {
  const Known cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto& c : cases) EXPECT_EQ(ToHexLower(Md5(c.input)), c.hex) << c.input;
}

TEST(DigestTest, Sha256KnownAnswers) {
  const Known cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const auto& c : cases) EXPECT_EQ(ToHexLower(Sha256(c.input)), c.hex) << c.input.substr(0, 20);
}

TEST(DigestTest, HexCases) {
  const uint8_t bytes[] = {0x00, 0x9f, 0xab, 0xff};
  EXPECT_EQ(ToHexUpper(bytes), "009FABFF");
  EXPECT_EQ(ToHexLower(bytes), "009fabff");
  EXPECT_EQ(ToHexUpper(Md5("abc")), "900150983CD24FB0D6963F7D28E17F72");
  EXPECT_EQ(FromHex("009fABff"), std::vector<uint8_t>(std::begin(bytes), std::end(bytes)));
  EXPECT_TRUE(FromHex("").empty());
  for (const char* bad : {"0", "0g", "+1", " 01", "0x01"}) EXPECT_THROW(FromHex(bad), FormatError) << bad;
}

TEST(DigestTest, IncrementalMatchesOneShotAndResetsAfterFinal) {
  Md5Hasher md5;
  Sha256Hasher sha;
  const std::string text = "message digest";
  for (char c : text) {
    md5.Update(std::string_view(&c, 1));
    sha.Update(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(&c), 1));
  }
  EXPECT_EQ(md5.Final(), Md5(text));
  EXPECT_EQ(sha.Final(), Sha256(text));
  // After Final the hasher starts over.
  EXPECT_EQ(md5.Update("abc").Final(), Md5("abc"));
  EXPECT_EQ(sha.Final(), Sha256(""));
}

TEST(DigestTest, FileDigestReadsInChunks) {
  auto path = std::filesystem::temp_directory_path() / ("digest_test_" + std::to_string(::getpid()));
  std::string content;
  for (int i = 0; i < 200000; ++i) content += static_cast<char>(i * 7 % 251);  // past several chunks
  {
    std::ofstream out(path, std::ios::binary);
    out << content;
  }
  EXPECT_EQ(Md5OfFile(path), Md5(content));
  EXPECT_EQ(Sha256OfFile(path), Sha256(content));
  std::filesystem::remove(path);
  EXPECT_THROW(Md5OfFile(path), IOError);
  EXPECT_THROW(Sha256OfFile(std::filesystem::temp_directory_path()), IOError);
}

}  // namespace
}  // namespace Net
