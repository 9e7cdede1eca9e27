#include "platform/files/file_stream.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/core/errors.h"

namespace Net {
namespace {

namespace fs = std::filesystem;

class FileStreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("file_stream_test_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

std::vector<uint8_t> ReadAll(FileStream& s) {
  std::vector<uint8_t> out(static_cast<size_t>(s.Length()));
  s.Position(0);
  out.resize(s.Read(out));
  return out;
}

TEST_F(FileStreamTest, ModesTruncationAndPositionedAccess) {
  const fs::path p = dir_ / "a.bin";
  EXPECT_THROW(FileStream(p, FileStream::Mode::Read), IOError);  // missing
  {
    FileStream w(p, FileStream::Mode::ReadWrite);  // created
    w.Write(std::vector<uint8_t>{1, 2, 3, 4, 5});
    EXPECT_EQ(w.Position(), 5);
    w.Position(1);
    w.Write(std::vector<uint8_t>{9});
    EXPECT_EQ(ReadAll(w), (std::vector<uint8_t>{1, 9, 3, 4, 5}));
    w.Position(7);  // past the end: the gap reads as zeros
    w.Write(std::vector<uint8_t>{8});
    EXPECT_EQ(w.Length(), 8);
  }
  {
    FileStream r(p, FileStream::Mode::Read);
    r.Position(2);
    std::vector<uint8_t> buf(3);
    EXPECT_EQ(r.Read(buf), 3u);
    EXPECT_EQ(buf, (std::vector<uint8_t>{3, 4, 5}));
    EXPECT_THROW(r.Write(buf), IOError);  // read-only
    EXPECT_THROW(r.Position(-1), IOError);
    r.Position(8);
    EXPECT_EQ(r.Read(buf), 0u);
  }
  {
    FileStream keep(p, FileStream::Mode::ReadWrite);
    EXPECT_EQ(keep.Length(), 8);
    FileStream cut(p, FileStream::Mode::ReadWrite, true);
    EXPECT_EQ(cut.Length(), 0);
    cut.Close();
    EXPECT_FALSE(cut.IsOpen());
    EXPECT_THROW(cut.Length(), IOError);
  }
  FileStream::Delete(p);
  EXPECT_FALSE(fs::exists(p));
  FileStream::Delete(p);  // missing is fine
  EXPECT_THROW(FileStream(dir_ / "no" / "x", FileStream::Mode::ReadWrite), IOError);
  EXPECT_THROW(FileStream(dir_, FileStream::Mode::Read), IOError);  // a folder
  try {
    FileStream(dir_ / "missing", FileStream::Mode::Read);
  } catch (const IOError& e) {
    EXPECT_NE(std::string(e.what()).find("missing"), std::string::npos);
  }
}

}  // namespace
}  // namespace Net
