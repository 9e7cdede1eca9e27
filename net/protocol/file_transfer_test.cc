/*
 * Exercises the chunk codec, the name check and both transfer tables, using real files in a
 * temporary directory. The codec tests select the segment kind through VersionScope and compare
 * decoded chunks with what was written. The table tests share a fixture that creates a directory
 * for each test and removes it afterwards. Incoming cases feed hand-built chunks to Receive, while
 * the outgoing case runs Next until the last chunk and decodes every payload on the way.
 */
#include "net/protocol/file_transfer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "net/net_settings.h"
#include "net/testdata/descriptors.h"
#include "platform/files/file_stream.h"
#include "runtime/buffers/buffer_pool.h"

namespace Net::Share {
namespace {

namespace fs = std::filesystem;
using System::BufferPool;
using System::SegmentVersion;

// Seed 1 gives 1, 8, 15 and so on, modulo 256. As 7 is odd, the pattern repeats only after 256
// bytes, so lost or shifted data shows up in a comparison.
std::vector<uint8_t> Bytes(size_t n, uint8_t seed = 1) {
  std::vector<uint8_t> out(n);
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(seed + i * 7);
  return out;
}

Net::Array<uint8_t> Concat(const Net::Array<uint8_t>& a, const Net::Array<uint8_t>& b) {
  std::vector<uint8_t> v(a.data(), a.data() + a.Length());
  v.insert(v.end(), b.data(), b.data() + b.Length());
  return Net::Array<uint8_t>::FromVector(v);
}

// Switches the pool's segment kind for one scope. The destructor restores the former kind even
// when a failing ASSERT leaves the test early, so later tests are not affected.
class VersionScope {
 public:
  // The initializer reads the current kind before the body replaces it; the order matters for the
  // restore.
  explicit VersionScope(SegmentVersion v) : old_(BufferPool::Version()) { BufferPool::Version(v); }
  ~VersionScope() { BufferPool::Version(old_); }

 private:
  SegmentVersion old_;
};

// Chunk and acknowledgement in both segment kinds; every cut of the payload
// before its end is refused even when a valid chunk follows in the buffer.
TEST(FileChunkCodec, RoundTripAndCutsNeverReadPastTheWindow) {
  for (SegmentVersion version : {SegmentVersion::Version1, SegmentVersion::Version2}) {
    VersionScope scope(version);
    const auto data = Bytes(300);
    // The total is above 4294967295, so a codec that kept only 32 bits of it would fail the
    // comparison below.
    const auto chunk = WriteFileChunk(0x12345678u, 5000000000ull, "名字.bin", data);
    auto read = ReadFileChunk(chunk, 0, chunk.Length());
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->id, 0x12345678u);
    EXPECT_EQ(read->total, 5000000000ull);
    EXPECT_EQ(read->name, "名字.bin");
    EXPECT_EQ(std::vector<uint8_t>(read->data.begin(), read->data.end()), data);

    // An empty chunk, then the same chunk followed by another entry's bytes.
    const auto empty = WriteFileChunk(7, 0, "e", {});
    auto readEmpty = ReadFileChunk(empty, 0, empty.Length());
    ASSERT_TRUE(readEmpty.has_value());
    EXPECT_TRUE(readEmpty->data.empty());

    // A second chunk sits right behind the first, so a reader that ran past its window would find
    // plausible bytes and wrongly succeed.
    const auto joined = Concat(chunk, chunk);
    for (int32_t cut = 0; cut < chunk.Length(); ++cut)
      EXPECT_FALSE(ReadFileChunk(joined, 0, cut).has_value()) << "cut " << cut;
    auto second = ReadFileChunk(joined, chunk.Length(), chunk.Length());
    ASSERT_TRUE(second.has_value());
    // Checks the address and not just the content: the span must point into joined, past the first
    // chunk and past the second one's header, which is its length less the 300 data bytes.
    EXPECT_EQ(second->data.data(), joined.data() + chunk.Length() + (chunk.Length() - 300));

    const auto ack = WriteFileAck(0xFFFFFFFFu);
    EXPECT_EQ(ReadFileAck(ack, 0, ack.Length()), 0xFFFFFFFFu);
    const auto ackJoined = Concat(ack, ack);
    for (int32_t cut = 0; cut < ack.Length(); ++cut) EXPECT_FALSE(ReadFileAck(ackJoined, 0, cut).has_value());
    EXPECT_FALSE(ReadFileChunk(chunk, 10, chunk.Length()).has_value());  // window outside the array
  }
}

TEST(FileChunkCodec, PlainLayoutAndBound) {
  VersionScope scope(SegmentVersion::Version1);
  const std::vector<uint8_t> data{0xAA, 0xBB};
  const auto chunk = WriteFileChunk(300, 2, "A", data);
  // Id 300 is 0x012C, written as a byte count of 2 and then 2C 01. The total 2 becomes 01 02, the
  // name is 02 01 00 followed by 41 for "A", the data length 2 is again 01 02, and the two data
  // bytes close the payload.
  const std::vector<uint8_t> expect{0x02, 0x2C, 0x01, 0x01, 0x02, 0x02, 0x01, 0x00, 0x41, 0x01, 0x02, 0xAA, 0xBB};
  EXPECT_EQ(std::vector<uint8_t>(chunk.data(), chunk.data() + chunk.Length()), expect);
  EXPECT_GE(FileChunkBound("A", 2), chunk.Length());
  EXPECT_NE(NextFileTransferId(), 0);
  // The two calls may run in either order; the check needs only that their results differ.
  EXPECT_NE(NextFileTransferId(), NextFileTransferId());
}

TEST(ReceivedFileName, LastComponentOrRefused) {
  struct Case {
    std::string sent;
    std::optional<std::string> component;
  };
  // Both separators count on every platform, also mixed in one name. The case with an embedded
  // zero passes its length of 3, since a plain literal would stop at "a".
  const std::vector<Case> cases = {
      {"report.txt", "report.txt"},
      {"../../etc/passwd", "passwd"},
      {"C:\\Users\\x\\save.dat", "save.dat"},
      {"/abs/path.bin", "path.bin"},
      {"mixed/dir\\name", "name"},
      {"", std::nullopt},
      {".", std::nullopt},
      {"..", std::nullopt},
      {"a/..", std::nullopt},
      {"dir/", std::nullopt},
      {"dir\\", std::nullopt},
      {std::string("a\0b", 3), std::nullopt},
      {"new\nline", std::nullopt},
      {"del\x7f", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ReceivedFileComponent(c.sent), c.component) << "[" << c.sent << "]";
}

class FileTablesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep the directories of parallel runs and of different
    // tests apart.
    dir_ = fs::temp_directory_path() / ("file_transfer_test_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::vector<uint8_t> FileBytes(const fs::path& p) {
    FileStream s(p, FileStream::Mode::Read);
    std::vector<uint8_t> out(static_cast<size_t>(s.Length()));
    // Shrinks the result to what was really read, so a short read appears as a mismatch in the
    // caller's comparison.
    out.resize(s.Read(out));
    return out;
  }
  // The folder is captured by value, so the returned chooser does not depend on the argument's
  // lifetime.
  IncomingFiles::ChoosePath Into(const fs::path& folder) {
    return [folder](const std::string& name) { return DefaultReceivePath(folder, name); };
  }
  // The chunk only refers to data, so the vector must live until Receive has returned. A temporary
  // passed within the same full expression does.
  static FileChunk Chunk(uint32_t id, uint64_t total, std::string name, const std::vector<uint8_t>& data) {
    return FileChunk{id, total, std::move(name), std::span<const uint8_t>(data)};
  }
  fs::path dir_;
};

TEST_F(FileTablesTest, DefaultPathsNumberAndStayInside) {
  auto first = DefaultReceivePath(dir_, "../../x.bin");
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(*first, dir_ / "x.bin1.temp");
  // Creating the first file makes number 1 taken, so the next call for the same component has to
  // move on to 2.
  FileStream(*first, FileStream::Mode::ReadWrite).Close();
  EXPECT_EQ(DefaultReceivePath(dir_, "x.bin"), dir_ / "x.bin2.temp");
  EXPECT_FALSE(DefaultReceivePath(dir_, "..").has_value());
}

TEST_F(FileTablesTest, IncomingWritesTruncatesAndCompletes) {
  const fs::path target = dir_ / "given.bin";
  {
    FileStream old(target, FileStream::Mode::ReadWrite);
    old.Write(Bytes(100, 9));  // a longer existing file: its tail must go
  }
  IncomingFiles in;
  // The parts have 10 and 5 bytes, which add up to the announced 15 only with the second chunk.
  const auto a = Bytes(10, 1), b = Bytes(5, 50);
  auto r1 = in.Receive(Chunk(4, 15, "sent/name", a), [&](const std::string& name) {
    EXPECT_EQ(name, "sent/name");
    return std::optional<fs::path>(target);
  });
  EXPECT_EQ(r1.status, IncomingFiles::Status::Acknowledge);
  EXPECT_EQ(r1.file->fileName, "sent/name");
  EXPECT_EQ(in.Count(), 1u);
  auto r2 = in.Receive(Chunk(4, 15, "sent/name", b), nullptr);  // chooser only asked for a new id
  ASSERT_EQ(r2.status, IncomingFiles::Status::Complete);
  EXPECT_EQ(in.Count(), 0u);
  EXPECT_EQ(r2.file->Length, 15);
  EXPECT_EQ(r2.file->fileStream->Position(), 0);
  // The result still holds the open stream, so it is closed before the file is read back through
  // another one.
  r2.file->fileStream->Close();
  auto expect = a;
  expect.insert(expect.end(), b.begin(), b.end());
  EXPECT_EQ(FileBytes(target), expect);

  // An empty file completes on its first chunk.
  auto r3 = in.Receive(Chunk(5, 0, "zero", {}), Into(dir_));
  EXPECT_EQ(r3.status, IncomingFiles::Status::Complete);
  EXPECT_TRUE(fs::exists(dir_ / "zero1.temp"));
}

TEST_F(FileTablesTest, IncomingRefusals) {
  // Low limits let small chunks reach both the size cap and the limit on open transfers.
  ScopedSetting<int64_t> cap(NetSettings::ReceivedFileCap, 1000);
  ScopedSetting<int32_t> open(NetSettings::MaxIncomingFiles, 2);
  IncomingFiles in;
  const auto ten = Bytes(10);
  using S = IncomingFiles::Status;
  EXPECT_EQ(in.Receive(Chunk(1, 1001, "big", ten), Into(dir_)).status, S::OverCap);
  // Id 1 can be used again in each of these calls because a refused first chunk leaves no entry;
  // the count of 0 below confirms it.
  EXPECT_EQ(in.Receive(Chunk(1, 5, "short", ten), Into(dir_)).status, S::PastTotal);
  EXPECT_EQ(in.Receive(Chunk(1, 20, "nopath", ten), [](const std::string&) { return std::nullopt; }).status,
            S::NoPath);
  EXPECT_EQ(in.Receive(Chunk(1, 20, "..", ten), Into(dir_)).status, S::NoPath);
  EXPECT_EQ(in.Count(), 0u);

  EXPECT_EQ(in.Receive(Chunk(1, 15, "a", ten), Into(dir_)).status, S::Acknowledge);
  EXPECT_EQ(in.Receive(Chunk(1, 15, "a", ten), Into(dir_)).status, S::PastTotal);  // 20 > 15
  EXPECT_EQ(in.Receive(Chunk(2, 15, "b", ten), Into(dir_)).status, S::Acknowledge);
  EXPECT_EQ(in.Receive(Chunk(3, 15, "c", ten), Into(dir_)).status, S::TooMany);
  // The limit is tested before the chooser runs, so no file was made for the third transfer.
  EXPECT_FALSE(fs::exists(dir_ / "c1.temp"));
  auto missing = in.Receive(Chunk(9, 15, "x", ten), [&](const std::string&) {
    return std::optional<fs::path>(dir_ / "no_folder" / "x");
  });
  EXPECT_EQ(missing.status, S::TooMany);  // the cap comes before any open

  const size_t before = Testing::OpenDescriptors();
  in.CloseAll();
  EXPECT_EQ(in.Count(), 0u);
  // Two transfers, "a" and "b", are still open here, so closing them must give back exactly two
  // descriptors.
  EXPECT_EQ(Testing::OpenDescriptors(), before - 2);
  EXPECT_TRUE(fs::exists(dir_ / "a1.temp"));  // partial files stay
}

TEST_F(FileTablesTest, IncomingOpenFailureIsReported) {
  IncomingFiles in;
  const auto ten = Bytes(10);
  // The parent folder does not exist, so the failure comes from opening the stream and not from
  // the chooser, which does return a path.
  auto r = in.Receive(Chunk(1, 20, "x", ten), [&](const std::string&) {
    return std::optional<fs::path>(dir_ / "no_folder" / "x");
  });
  EXPECT_EQ(r.status, IncomingFiles::Status::IOFailed);
  EXPECT_FALSE(r.error.empty());
  EXPECT_EQ(in.Count(), 0u);
}

TEST_F(FileTablesTest, OutgoingChunkCounts) {
  struct Case {
    size_t size;
    int32_t bufferSize;
    std::vector<size_t> chunks;
  };
  // Each case gives the file size, the buffer size and the expected data sizes. It covers an empty
  // file, an exact fit, one byte over, several chunks and a file smaller than the buffer.
  const std::vector<Case> cases = {
      {0, 4, {0}}, {4, 4, {4}}, {5, 4, {4, 1}}, {9, 4, {4, 4, 1}}, {3, 4, {3}},
  };
  for (const auto& c : cases) {
    const fs::path p = dir_ / ("out" + std::to_string(c.size));
    const auto content = Bytes(c.size);
    // The temporary stream is destroyed at the end of the statement, before the file is opened
    // again for reading.
    FileStream(p, FileStream::Mode::ReadWrite, true).Write(content);
    OutgoingFiles out;
    auto file = std::make_shared<FileData>();
    file->ID = NextFileTransferId();
    file->fileName = "out";
    file->bufferSize = c.bufferSize;
    file->fileStream = std::make_shared<FileStream>(p, FileStream::Mode::Read);
    out.Add(file);
    std::vector<uint8_t> got;
    std::vector<size_t> sizes;
    for (;;) {
      // The entry must stay in the table until the last chunk has been produced.
      ASSERT_EQ(out.Find(file->ID), file);
      auto chunk = out.Next(*file);
      auto read = ReadFileChunk(chunk.payload, 0, chunk.payload.Length());
      ASSERT_TRUE(read.has_value());
      EXPECT_EQ(read->total, c.size);
      EXPECT_EQ(read->id, static_cast<uint32_t>(file->ID));
      sizes.push_back(read->data.size());
      got.insert(got.end(), read->data.begin(), read->data.end());
      if (chunk.last) {
        EXPECT_FLOAT_EQ(chunk.progress, 100.0f);
        break;
      }
      // Ends the test if the last chunk is never flagged; the longest case needs three.
      ASSERT_LT(sizes.size(), 10u);
    }
    EXPECT_EQ(sizes, c.chunks) << "size " << c.size;
    EXPECT_EQ(got, content);
    EXPECT_EQ(out.Count(), 0u);
    // The test's own reference keeps the FileData alive after its removal, so the closed stream
    // can still be inspected.
    EXPECT_FALSE(file->fileStream->IsOpen());
  }
}

}  // namespace
}  // namespace Net::Share
