/*
 * Runs IOUtil, ZlibHelper and EncryptUtil against real files in a temporary folder that the
 * fixture creates before each test and removes after it. Put writes its input without going
 * through IOUtil, so a read is judged on bytes that IOUtil's own writer had no part in.
 */
#include "launcher/io_util.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "launcher/encrypt_util.h"
#include "launcher/zlib_helper.h"

namespace {

namespace fs = std::filesystem;

class IOUtilTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run side by side in separate folders; a folder left
    // under a reused id is cleared first.
    root_ = fs::temp_directory_path() / ("brennick_n_io_" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override { fs::remove_all(root_); }
  void Put(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    // The temporary stream closes at the end of the statement, so the bytes are in the file before
    // the next call reads it.
    std::ofstream(p, std::ios::binary) << bytes;
  }
  fs::path root_;
};

TEST_F(IOUtilTest, TextHonoursByteOrderMarks) {
  // The UTF-16 cases pass a length of 6 because their text holds zero bytes and would otherwise
  // end at the first one. Both encode h and U+00E9, which is C3 A9 in UTF-8.
  struct Case {
    const char* what;
    std::string bytes;
    std::string text;
  } cases[] = {
      {"plain", "h\xC3\xA9", "h\xC3\xA9"},
      {"utf-8 bom", "\xEF\xBB\xBFh\xC3\xA9", "h\xC3\xA9"},
      {"utf-16le", std::string("\xFF\xFEh\0\xE9\0", 6), "h\xC3\xA9"},
      {"utf-16be", std::string("\xFE\xFF\0h\0\xE9", 6), "h\xC3\xA9"},
      {"ill-formed", "a\xFF", "a\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) {
    Put(root_ / "t.txt", c.bytes);
    EXPECT_EQ(IOUtil::GetFileText((root_ / "t.txt").string()), c.text) << c.what;
  }
  EXPECT_EQ(IOUtil::GetFileText((root_ / "none.txt").string()), "");
  EXPECT_TRUE(IOUtil::GetFileBuffer((root_ / "none.txt").string()).IsNull());
  EXPECT_FALSE(IOUtil::GetFileBuffer((root_ / "t.txt").string()).IsNull());
}

TEST_F(IOUtilTest, CreateTextFileReplacesWithoutBomAndDeleteFile) {
  const std::string p = (root_ / "f.txt").string();
  IOUtil::CreateTextFile(p, "old content");
  IOUtil::CreateTextFile(p, "新");
  auto b = IOUtil::GetFileBuffer(p);
  // Compared as raw bytes, since GetFileText would drop a byte-order mark and hide it. The new
  // content has 3 bytes against 11, so a leftover tail of the old would show too.
  EXPECT_EQ(std::string(b.begin(), b.end()), "新");
  IOUtil::DeleteFile(p);
  EXPECT_FALSE(fs::exists(p));
  IOUtil::DeleteFile(p);  // missing: nothing
}

TEST_F(IOUtilTest, CopyDirectoryFollowsItsSteps) {
  Put(root_ / "src" / "a.bin", "A");
  Put(root_ / "src" / "x.META", "m");
  Put(root_ / "src" / "y.manifest", "m");
  Put(root_ / "src" / "kept.bin", "new");
  Put(root_ / "src" / "sub" / "deep" / "c.bin", "C");
  Put(root_ / "dst" / "kept.bin", "old");
  IOUtil::CopyDirectory((root_ / "src").string(), (root_ / "dst").string());
  EXPECT_EQ(IOUtil::GetFileText((root_ / "dst" / "a.bin").string()), "A");
  EXPECT_EQ(IOUtil::GetFileText((root_ / "dst" / "kept.bin").string()), "old");  // present files are skipped
  EXPECT_FALSE(fs::exists(root_ / "dst" / "x.META"));
  EXPECT_FALSE(fs::exists(root_ / "dst" / "y.manifest"));
  EXPECT_EQ(IOUtil::GetFileText((root_ / "dst" / "sub" / "deep" / "c.bin").string()), "C");
  // A new destination is created.
  IOUtil::CopyDirectory((root_ / "src" / "sub").string(), (root_ / "fresh").string());
  EXPECT_TRUE(fs::exists(root_ / "fresh" / "deep" / "c.bin"));
}

TEST_F(IOUtilTest, ZlibHelperAndDigests) {
  const std::string text = "版本 version list";
  EXPECT_EQ(ZlibHelper::DecompressString(ZlibHelper::CompressString(text, 9)), text);
  std::vector<uint8_t> raw(5000, 7);
  EXPECT_EQ(ZlibHelper::DeCompressBytes(ZlibHelper::CompressBytes(raw, 1)), raw);
  // These bytes carry no gzip header (1F 8B); the expected result is their own text, with FF,
  // which UTF-8 never uses, replaced.
  const std::vector<uint8_t> utf8{'o', 'k', 0xFF};
  EXPECT_EQ(ZlibHelper::GetStringByGZIPData(utf8), "ok\xEF\xBF\xBD");

  std::istringstream in(std::string(4500, 'z'));
  std::ostringstream out;
  ZlibHelper::CopyStream(in, out);
  EXPECT_EQ(out.str(), std::string(4500, 'z'));

  // Empty text yields no digest, although MD5 defines one for it; other digests are upper-case
  // hex.
  EXPECT_EQ(EncryptUtil::Md5(""), std::nullopt);
  EXPECT_EQ(EncryptUtil::Md5("abc"), "900150983CD24FB0D6963F7D28E17F72");
  EXPECT_EQ(EncryptUtil::Md5("é"), "66DDCD97CFDEABB2F6FB8A999B4BC76F");
  Put(root_ / "m.bin", "abc");
  EXPECT_EQ(EncryptUtil::GetFileMD5((root_ / "m.bin").string()), "900150983CD24FB0D6963F7D28E17F72");
  EXPECT_EQ(EncryptUtil::GetFileMD5((root_ / "none").string()), std::nullopt);
  EXPECT_EQ(EncryptUtil::GetFileMD5(""), std::nullopt);
  EXPECT_EQ(EncryptUtil::GetFileMD5(root_.string()), std::nullopt);
}

}  // namespace
