/*
 * Drives the server's file transfer through an in-memory datagram server, with real files in a
 * temporary folder. The fixture connects one player, and its helpers feed chunks as framed
 * entries, pump the server by hand and collect what it answers. The receiving tests count
 * acknowledgements, watch the handlers and compare the file on disk; the sending test plays the
 * client and acknowledges each chunk to obtain the next. Time comes from a manual clock, so the
 * progress limit opens again only when a test advances it.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "net/net_settings.h"
#include "net/protocol/file_transfer.h"
#include "net/testdata/log_lines.h"
#include "platform/files/file_stream.h"
#include "platform/time/clock.h"
#include "serialize/net_cmd.h"
#include "server/testdata/memory_server.h"

namespace Net::Server {
namespace {

namespace fs = std::filesystem;
using Net::Share::NetCmd;
using Net::Share::RPCModel;
using Net::Testing::LogLines;
using Net::Testing::MakeFrame;
using Net::Testing::MemoryFlavour;
using Net::Testing::MemoryServer;
using Net::Testing::SentRecord;
using Bytes = std::vector<uint8_t>;

class Player : public NetPlayer {};
class Scene : public NetScene<Player> {};
using Server = MemoryServer<Player, Scene>;

// The step of 7 visits all 256 byte values before repeating, and 1000 is no multiple of 256, so
// chunks of 1000 written in the wrong order change the content. Pattern(2500, 3) begins 3, 10, 17.
Bytes Pattern(size_t n, uint8_t seed) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(seed + i * 7);
  return b;
}

// A file that cannot be opened reads as empty, so a comparison with expected data fails instead of
// throwing.
Bytes ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Replaces any earlier content; the stream closes on return, so the bytes are on disk for the next
// step.
void WriteAll(const fs::path& p, const Bytes& b) {
  std::ofstream out(p, std::ios::binary);
  out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// Counts matching lines, not matches: a line that holds the text twice adds one.
int Count(const std::vector<std::string>& lines, std::string_view part) {
  int n = 0;
  for (const auto& l : lines) n += l.find(part) != std::string::npos;
  return n;
}

class FilesTest : public ::testing::Test {
 protected:
  FilesTest() : server(MemoryFlavour::Datagram, &clock) {
    // The process id and test name keep parallel runs out of each other's folders.
    root = fs::temp_directory_path() / ("server_files_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root);
    fs::create_directories(root);
    server.MaxThread = 1;
    server.Start(9000);
    p = server.Connect(4001);
    // Calls the handler for entries that arrive before login directly, then drains the records, so
    // that a test's first TakeEntries holds only what the test caused.
    server.UnLoginRequest(p, RPCModel(100, Net::Array<uint8_t>(0)));
    Net::Testing::DrainRecords(*p);
  }
  ~FilesTest() override {
    // The server closes before its files are removed. The error code overload keeps a failed
    // removal from throwing out of the destructor.
    server.Close();
    std::error_code ec;
    fs::remove_all(root, ec);
  }

  // The player sends one chunk; returns the entries the server answered with.
  std::vector<SentRecord> Chunk(uint32_t id, uint64_t total, const std::string& name, const Bytes& data) {
    auto payload = Net::Share::WriteFileChunk(id, total, name, data);
    server.FeedDatagram(4001, MakeFrame({SentRecord{NetCmd::SendFile, Bytes(payload.begin(), payload.end())}}));
    server.PumpAll();
    server.PumpAll();
    return server.TakeEntries(p);
  }
  // Sends `data` as `name` in chunks of `size`; the number of acknowledgements.
  int Transfer(uint32_t id, const std::string& name, const Bytes& data, size_t size) {
    int acks = 0;
    // The second condition lets empty data through once, since an empty file still needs one chunk
    // to announce it. For 2500 bytes in steps of 1000 the parts are 1000, 1000 and 500.
    for (size_t at = 0; at < data.size() || (at == 0 && data.empty()); at += size) {
      Bytes part(data.begin() + static_cast<std::ptrdiff_t>(at),
                 data.begin() + static_cast<std::ptrdiff_t>(std::min(data.size(), at + size)));
      for (const auto& e : Chunk(id, data.size(), name, part)) acks += e.cmd == NetCmd::Download;
      if (data.empty()) break;
    }
    return acks;
  }

  // Declared before the server, which holds its address: members are destroyed in reverse order,
  // so the clock outlives the server.
  Net::ManualTickClock clock{1000};
  Server server;
  std::shared_ptr<Player> p;
  fs::path root;
};

TEST_F(FilesTest, DefaultNamingInTheDownloadFolder) {
  // The default folder hangs off the working directory, so the test moves there before anything is
  // received.
  ASSERT_EQ(::chdir(root.c_str()), 0);  // manual pump: no thread runs yet
  fs::create_directories(root / "download");
  // Occupies the first numbered name, so the received file has to take number 2.
  WriteAll(root / "download" / "a.txt1.temp", {1});
  const Bytes data = Pattern(2500, 3);
  Bytes seen;
  fs::path where;
  server.OnReceiveFileHandle.Add([&](const PlayerPtr&, const std::shared_ptr<Net::Share::FileData>& f) {
    where = f->fileStream->Path();
    // Reads through a second stream while the server's own is still open, so this also shows that
    // the data has reached the file before the handler runs.
    seen = ReadAll(where);
    return true;
  });
  std::vector<Net::Share::RTState> states;
  server.OnRevdFileProgress.Add([&](const PlayerPtr&, Net::Share::RTProgress r) { states.push_back(r.state); });
  // Three chunks bring two acknowledgements, because the third completes the file.
  EXPECT_EQ(Transfer(7, "a.txt", data, 1000), 2);
  EXPECT_EQ(where.filename(), "a.txt2.temp");
  EXPECT_EQ(seen, data);
  EXPECT_FALSE(fs::exists(where));  // deleted after the handlers returned true
  // Progress: once for the first acknowledgement (the clock stood still), then complete.
  EXPECT_EQ(states, (std::vector<Net::Share::RTState>{Net::Share::RTState::Download, Net::Share::RTState::Complete}));

  // Hostile names keep to the folder or are dropped.
  LogLines log;
  // Two bytes fit one chunk, and a completed file would give zero acknowledgements as well. The
  // log count below is what shows that all four names were refused.
  for (const std::string name : {"..", ".", "dir/..", "bad\x01name"}) EXPECT_EQ(Transfer(8, name, {1, 2}, 10), 0);
  EXPECT_EQ(Count(log.Lines(), "文件不存在!"), 4);
  where.clear();
  // The directory parts are dropped and the last component is kept, numbered like any other
  // default name.
  Transfer(9, "../../escape.txt", {5, 6}, 10);
  EXPECT_EQ(where.parent_path(), fs::current_path() / "download");
  EXPECT_EQ(where.filename(), "escape.txt1.temp");
}

TEST_F(FilesTest, AHandlersPathIsTruncatedAndKeptWhenTheHandlerSaysSo) {
  const fs::path target = root / "long.bin";
  // The old file is longer than the 1500 bytes to come, so a leftover tail would show in the
  // comparison.
  WriteAll(target, Pattern(5000, 9));
  server.OnDownloadFileHandle.Add([&](const PlayerPtr&, const std::string& name) {
    EXPECT_EQ(name, "sent.bin");
    return target.string();
  });
  std::shared_ptr<Net::Share::FileData> kept;
  server.OnReceiveFileHandle.Add([&](const PlayerPtr&, const std::shared_ptr<Net::Share::FileData>& f) {
    kept = f;
    // Returning false leaves the file to the handler, so it must be neither closed nor deleted.
    return false;
  });
  const Bytes data = Pattern(1500, 1);
  EXPECT_EQ(Transfer(3, "sent.bin", data, 1000), 1);
  ASSERT_TRUE(kept);
  EXPECT_TRUE(kept->fileStream->IsOpen());
  // The stream is back at the start, ready for the handler to read.
  EXPECT_EQ(kept->fileStream->Position(), 0);
  EXPECT_EQ(ReadAll(target), data);
  kept->fileStream->Close();

  // A handler path in a missing folder drops the chunk without a reply.
  LogLines log;
  // Without this the first handler would stay registered and its check for "sent.bin" would fail
  // on the new name.
  server.OnDownloadFileHandle.Clear();
  server.OnDownloadFileHandle.Add(
      [&](const PlayerPtr&, const std::string&) { return (root / "missing" / "x.bin").string(); });
  // This chunk holds the whole file, so silence alone would also fit a completed one; the log line
  // tells them apart.
  EXPECT_TRUE(Chunk(4, 2, "x.bin", {1, 2}).empty());
  EXPECT_EQ(Count(log.Lines(), "文件不存在!"), 1);
}

TEST_F(FilesTest, CapsAndSeparateTables) {
  server.OnDownloadFileHandle.Add([&](const PlayerPtr&, const std::string& name) { return (root / name).string(); });
  LogLines log;
  // An announced total of 101 is one past the cap, so the first chunk is refused although it
  // carries a single byte.
  Net::NetSettings::ReceivedFileCap.Set(100);
  EXPECT_TRUE(Chunk(1, 101, "big", {1}).empty());
  // The settings outlast the test, so each one goes back to its default for the tests that follow.
  Net::NetSettings::ReceivedFileCap.Set(Net::NetSettings::ReceivedFileCap.Default());
  // With room for one file, "one" opens and stays unfinished at 1 of 10 bytes, so "two" finds the
  // table full.
  Net::NetSettings::MaxIncomingFiles.Set(1);
  EXPECT_EQ(Chunk(2, 10, "one", {1}).size(), 1u);
  EXPECT_TRUE(Chunk(3, 10, "two", {1}).empty());
  // One byte is already stored, and ten more would make 11 of an announced 10.
  EXPECT_TRUE(Chunk(2, 10, "one", Bytes(10, 1)).empty());  // past the announced total
  Net::NetSettings::MaxIncomingFiles.Set(Net::NetSettings::MaxIncomingFiles.Default());
  EXPECT_GE(static_cast<int>(log.Lines().size()), 3);

  // A chunk under the id of an outgoing transfer opens an incoming one;
  // the file being sent is not touched.
  const fs::path out = root / "out.bin";
  const Bytes outData = Pattern(3000, 5);
  WriteAll(out, outData);
  ASSERT_TRUE(server.SendFile(p, out.string(), 1000));
  server.PumpAll();
  auto first = server.TakeEntries(p);
  // A single chunk goes out, although the file needs three, until the client acknowledges it.
  ASSERT_EQ(first.size(), 1u);
  auto sent = Net::Share::ReadFileChunk(Net::Array<uint8_t>::FromSpan(std::span<const uint8_t>(first[0].bytes)), 0,
                                        static_cast<int32_t>(first[0].bytes.size()));
  ASSERT_TRUE(sent);
  // Reuses the id of the running outgoing transfer. Two of four bytes leave the new file open,
  // hence one acknowledgement.
  EXPECT_EQ(Chunk(sent->id, 4, "in.bin", {9, 9}).size(), 1u);
  EXPECT_EQ(ReadAll(out), outData);
  EXPECT_TRUE(fs::exists(root / "in.bin"));

  // An empty file completes with its first chunk, at 100 percent.
  float pct = -1;
  server.OnRevdFileProgress.Add([&](const PlayerPtr&, Net::Share::RTProgress r) { pct = r.progress; });
  // Nothing is left to ask for, so no acknowledgement comes; a total of zero reports 100 instead
  // of dividing by it.
  EXPECT_TRUE(Chunk(6, 0, "empty", {}).empty());
  EXPECT_EQ(pct, 100.0f);
}

TEST_F(FilesTest, SendFileInAcknowledgedChunks) {
  struct Case {
    size_t size;
    std::vector<size_t> chunks;
  };
  // The sizes cover a short last chunk, an exact multiple that must not be followed by an empty
  // chunk, and an empty file that still sends one.
  for (const Case& c : {Case{2500, {1000, 1000, 500}}, Case{2000, {1000, 1000}}, Case{0, {0}}}) {
    const fs::path path = root / ("f" + std::to_string(c.size));
    WriteAll(path, Pattern(c.size, 2));
    std::vector<float> progress;
    server.OnSendFileProgress.Clear();
    server.OnSendFileProgress.Add([&](const PlayerPtr&, Net::Share::RTProgress r) { progress.push_back(r.progress); });
    ASSERT_TRUE(server.SendFile(p, path.string(), 1000));
    std::vector<size_t> got;
    // Five rounds are more than the longest case needs, so a transfer that failed to stop would
    // leave extra sizes in the list.
    for (int round = 0; round < 5; ++round) {
      server.PumpAll();
      auto entries = server.TakeEntries(p);
      if (entries.empty()) break;
      ASSERT_EQ(entries.size(), 1u);
      auto chunk = Net::Share::ReadFileChunk(Net::Array<uint8_t>::FromSpan(std::span<const uint8_t>(entries[0].bytes)),
                                             0, static_cast<int32_t>(entries[0].bytes.size()));
      ASSERT_TRUE(chunk);
      got.push_back(chunk->data.size());
      auto ack = Net::Share::WriteFileAck(chunk->id);
      server.FeedDatagram(4001, MakeFrame({SentRecord{NetCmd::Download, Bytes(ack.begin(), ack.end())}}));
      server.PumpAll();
    }
    EXPECT_EQ(got, c.chunks) << c.size;
    // The table entry goes with the last chunk, without waiting for its acknowledgement to be
    // processed.
    EXPECT_EQ(p->outgoingFiles.Count(), 0u);
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), 100.0f) << c.size;
    // Opens the once-a-second report slot again for the next case.
    clock.Advance(1000);
  }
  server.OnSendFileProgress.Clear();

  // A chunk that cannot fit a frame: false, nothing kept open.
  LogLines log;
  const fs::path big = root / "big";
  WriteAll(big, Pattern(70000, 1));
  // The buffer is as large as the file, so all 70000 bytes would have to travel in one chunk.
  EXPECT_FALSE(server.SendFile(p, big.string(), 70000));
  EXPECT_EQ(p->outgoingFiles.Count(), 0u);
  EXPECT_EQ(Count(log.Lines(), "数据太大，请分块发送!"), 1);
  // A missing folder returns false, while a buffer size of zero throws before the path is even
  // looked at.
  EXPECT_FALSE(server.SendFile(p, (root / "nowhere" / "x").string(), 10));
  EXPECT_THROW(server.SendFile(p, big.string(), 0), Net::ArgumentOutOfRangeError);

  // Acknowledgements work before login too.
  auto q = server.Connect(4002);
  // The file was left behind by the first case of the loop above. This player never logs in.
  ASSERT_TRUE(server.SendFile(q, (root / "f2500").string(), 1000));
  server.PumpAll();
  auto entries = server.TakeEntries(q);
  ASSERT_FALSE(entries.empty());
  // Takes the last entry, so anything queued for the new connection earlier does not matter.
  auto chunk = Net::Share::ReadFileChunk(Net::Array<uint8_t>::FromSpan(std::span<const uint8_t>(entries.back().bytes)),
                                         0, static_cast<int32_t>(entries.back().bytes.size()));
  ASSERT_TRUE(chunk);
  auto ack = Net::Share::WriteFileAck(chunk->id);
  server.FeedDatagram(4002, MakeFrame({SentRecord{NetCmd::Download, Bytes(ack.begin(), ack.end())}}));
  server.PumpAll();
  server.PumpAll();
  EXPECT_FALSE(q->Login.load());
  // The one new entry is the second chunk, sent in answer to the acknowledgement.
  EXPECT_EQ(server.TakeEntries(q).size(), 1u);
}

}  // namespace
}  // namespace Net::Server
