// File transfer of a TCP client against the TCP test peer over loopback:
// chunks out and acknowledgements back, chunks in and acknowledgements out.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "net/client/client_messages.h"
#include "net/client/tcp_client.h"
#include "net/net_settings.h"
#include "net/protocol/file_transfer.h"
#include "net/testdata/descriptors.h"
#include "net/testdata/log_lines.h"
#include "net/testdata/tcp_test_peer.h"
#include "net/testdata/test_client.h"
#include "platform/core/errors.h"
#include "platform/engine/world.h"
#include "platform/files/file_stream.h"
#include "platform/net/socket_factory.h"
#include "platform/settings/setting.h"
#include "serialize/net_cmd.h"

namespace Net::Testing {
namespace {

namespace fs = std::filesystem;
using Client::ClientServices;
using Client::TcpClient;
using Share::FileMessages::Malformed;
using Share::FileMessages::Missing;
using Share::NetCmd;
using Share::RTProgress;
using Share::RTState;

std::vector<uint8_t> Content(size_t n, uint8_t seed = 3) {
  std::vector<uint8_t> out(n);
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(seed + i * 13);
  return out;
}

std::vector<uint8_t> Payload(const Net::Array<uint8_t>& a) { return {a.data(), a.data() + a.Length()}; }

void WriteFile(const fs::path& p, const std::vector<uint8_t>& bytes) {
  FileStream(p, FileStream::Mode::ReadWrite, true).Write(bytes);
}

std::vector<uint8_t> ReadFile(const fs::path& p) {
  FileStream s(p, FileStream::Mode::Read);
  std::vector<uint8_t> out(static_cast<size_t>(s.Length()));
  out.resize(s.Read(out));
  return out;
}

// A connected client on a driven clock, its peer, and a scratch folder that
// is the base path (so downloads land in root/"download").
struct FileLink {
  fs::path root;
  TcpTestPeer peer;
  ManualTickClock clock{1};
  ManualExecutor executor;
  std::shared_ptr<TcpClient> client;
  std::vector<RTProgress> sendReports, revdReports;

  FileLink() {
    root = fs::temp_directory_path() / ("tcp_files_test_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root);
    fs::create_directories(root);
    Engine::Application::SetDefaultFolders(root.string(), root.string(), root.string());
    client = std::make_shared<TcpClient>(false, ClientServices{&clock, &executor, SocketFactory::Posix()});
    client->IsMultiThread(false);
    client->OnSendFileProgress().Add([this](RTProgress p) { sendReports.push_back(p); });
    client->OnRevdFileProgress().Add([this](RTProgress p) { revdReports.push_back(p); });
  }
  ~FileLink() {
    client->Close(false, 0);
    client.reset();
    fs::remove_all(root);
  }

  bool Connect() {
    Net::Task<bool> task = client->Connect("127.0.0.1", peer.Port());
    executor.RunOne();
    if (!peer.Accept() || !peer.ReadHello()) return false;
    peer.SendIdentify(12, "files");
    for (int i = 0; i < 10000 && !task.IsDone(); ++i) {
      clock.Advance(1);
      executor.RunOne();
    }
    return task.IsDone() && task.Result();
  }

  // What the client sends from now on, up to a marker it is made to send
  // last: so "nothing sent" needs no time-out.
  std::vector<WireEntry> Sent() {
    client->Send(NetCmd::OtherCmd, Net::Array<uint8_t>::FromVector({0xAB, 0xCD}));
    std::vector<WireEntry> out;
    for (int frames = 0; frames < 100; ++frames) {
      auto entries = peer.ReadEntries(5000, [this] { client->NetworkTick(); });
      if (entries.empty()) break;
      for (auto& e : entries) {
        if (e.cmd == NetCmd::OtherCmd && e.payload == std::vector<uint8_t>{0xAB, 0xCD}) return out;
        out.push_back(std::move(e));
      }
    }
    ADD_FAILURE() << "marker not seen";
    return out;
  }

  // Sends entries to the client and lets it handle them and run its work queue.
  void Deliver(const std::vector<WireEntry>& entries) {
    peer.SendFrame(entries);
    // Until the frame is whole (loopback may cut it).
    do {
      if (!client->Client()->Readable(5000)) break;
      client->NetworkTick();
    } while (client->stack() > 0);
    client->NetworkUpdate();
  }
  void Chunk(uint32_t id, uint64_t total, const std::string& name, const std::vector<uint8_t>& data) {
    Deliver({{false, NetCmd::SendFile, Payload(Share::WriteFileChunk(id, total, name, data))}});
  }
  void Ack(uint32_t id) { Deliver({{false, NetCmd::Download, Payload(Share::WriteFileAck(id))}}); }
};

std::vector<uint32_t> Acks(const std::vector<WireEntry>& sent) {
  std::vector<uint32_t> out;
  for (const auto& e : sent) {
    EXPECT_EQ(e.cmd, NetCmd::Download);
    auto id = Share::ReadFileAck(Net::Array<uint8_t>::FromVector(e.payload), 0, static_cast<int32_t>(e.payload.size()));
    if (id) out.push_back(*id);
  }
  return out;
}

int ErrorLines(const LogLines& logs) {
  int n = 0;
  for (const auto& line : logs.Lines()) n += line.rfind("Error:", 0) == 0 ? 1 : 0;
  return n;
}

std::optional<Share::FileChunk> AsChunk(const WireEntry& e, std::vector<uint8_t>& keep) {
  if (e.cmd != NetCmd::SendFile) return std::nullopt;
  keep = e.payload;
  static thread_local Net::Array<uint8_t> held;
  held = Net::Array<uint8_t>::FromVector(keep);
  return Share::ReadFileChunk(held, 0, held.Length());
}

// One chunk in flight: each acknowledgement brings the next; sizes 0,
// exactly bufferSize and one more.
TEST(TcpClientFiles, SendsInChunksOnAcknowledgement) {
  struct Case {
    size_t size;
    std::vector<size_t> chunks;
  };
  for (const Case& c : std::vector<Case>{{0, {0}}, {8, {8}}, {9, {8, 1}}, {20, {8, 8, 4}}}) {
    FileLink link;
    ASSERT_TRUE(link.Connect());
    const fs::path file = link.root / "out.bin";
    const auto content = Content(c.size);
    WriteFile(file, content);
    const size_t fds = OpenDescriptors();
    ASSERT_TRUE(link.client->SendFile(file.string(), 8));
    std::vector<size_t> sizes;
    std::vector<uint8_t> got;
    for (size_t round = 0; round < 10; ++round) {
      auto sent = link.Sent();
      ASSERT_EQ(sent.size(), 1u) << "one chunk in flight, size " << c.size;
      std::vector<uint8_t> keep;
      auto chunk = AsChunk(sent[0], keep);
      ASSERT_TRUE(chunk.has_value());
      EXPECT_EQ(chunk->name, "out.bin");
      EXPECT_EQ(chunk->total, c.size);
      sizes.push_back(chunk->data.size());
      got.insert(got.end(), chunk->data.begin(), chunk->data.end());
      if (got.size() == c.size && sizes.size() == c.chunks.size()) break;
      link.Ack(chunk->id);
    }
    EXPECT_EQ(sizes, c.chunks);
    EXPECT_EQ(got, content);
    EXPECT_EQ(link.client->OutgoingFileCount(), 0u);
    EXPECT_EQ(OpenDescriptors(), fds);  // the sent file's stream is closed
    link.client->NetworkUpdate();
    ASSERT_FALSE(link.sendReports.empty());
    EXPECT_EQ(link.sendReports.back().state, RTState::Complete);
    EXPECT_FLOAT_EQ(link.sendReports.back().progress, 100.0f);
    EXPECT_EQ(link.sendReports.back().name, "out.bin");
  }
}

TEST(TcpClientFiles, SendFileRefusals) {
  FileLink link;
  const fs::path file = link.root / "a.bin";
  WriteFile(file, Content(70000));
  LogLines logs;
  EXPECT_FALSE(link.client->SendFile(file.string(), 100));  // not connected
  ASSERT_TRUE(link.Connect());
  EXPECT_THROW(link.client->SendFile(file.string(), 0), ArgumentOutOfRangeError);
  EXPECT_FALSE(link.client->SendFile((link.root / "nofolder" / "a.bin").string(), 100));
  EXPECT_EQ(LinesContaining(logs, Missing), 1);
  EXPECT_THROW(link.client->SendFile((link.root / "missing.bin").string(), 100), IOError);
  // A chunk that cannot fit a frame is refused up front, keeping nothing.
  const size_t fds = OpenDescriptors();
  EXPECT_FALSE(link.client->SendFile(file.string(), 70000));
  EXPECT_EQ(LinesContaining(logs, Client::ClientMessages::TooBig), 1);
  EXPECT_EQ(link.client->OutgoingFileCount(), 0u);
  EXPECT_EQ(OpenDescriptors(), fds);
  EXPECT_TRUE(link.Sent().empty());
  // The same file in chunks that fit goes.
  EXPECT_TRUE(link.client->SendFile(file.string(), 60000));
  EXPECT_EQ(link.Sent().size(), 1u);
}

// The default folder, numbering, deletion without a receive handler, a
// handler that keeps the file, hostile names, and the download handler's
// path (an existing longer file is truncated; a missing folder drops).
TEST(TcpClientFiles, ReceivesIntoTheDownloadFolder) {
  FileLink link;
  ASSERT_TRUE(link.Connect());
  const fs::path download = link.root / "download";
  EXPECT_EQ(link.client->DownloadFolder(), fs::path(link.root.string() + "/download/"));
  std::vector<std::shared_ptr<Share::FileData>> kept;
  bool keep = true;
  link.client->OnReceiveFileHandle().Add([&](const std::shared_ptr<Share::FileData>& f) {
    if (keep) kept.push_back(f);
    return !keep;
  });

  // Two files of one name: numbered 1 and 2, each acknowledged until complete.
  const auto a = Content(10), b = Content(6, 77);
  link.Chunk(101, 10, "same.txt", {a.begin(), a.begin() + 4});
  EXPECT_THAT(Acks(link.Sent()), ::testing::ElementsAre(101u));
  link.Chunk(102, 6, "same.txt", b);  // complete in one chunk: no acknowledgement
  link.Chunk(101, 10, "same.txt", {a.begin() + 4, a.end()});
  EXPECT_TRUE(link.Sent().empty());
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0]->fileName, "same.txt");
  EXPECT_EQ(kept[0]->fileStream->Path(), download / "same.txt2.temp");  // 102 completed first
  EXPECT_EQ(kept[1]->fileStream->Path(), download / "same.txt1.temp");
  EXPECT_EQ(kept[0]->fileStream->Position(), 0);
  EXPECT_EQ(ReadFile(download / "same.txt1.temp"), a);
  EXPECT_EQ(ReadFile(download / "same.txt2.temp"), b);
  ASSERT_GE(link.revdReports.size(), 2u);
  EXPECT_EQ(link.revdReports.back().state, RTState::Complete);
  EXPECT_FLOAT_EQ(link.revdReports.back().progress, 100.0f);
  for (auto& f : kept) f->fileStream->Close();

  // No keeping: deleted after the completion; a file of 0 bytes completes at once at 100.
  keep = false;
  link.revdReports.clear();
  link.Chunk(103, 0, "../../../escape", {});
  EXPECT_TRUE(link.Sent().empty());
  ASSERT_EQ(link.revdReports.size(), 1u);
  EXPECT_FLOAT_EQ(link.revdReports[0].progress, 100.0f);
  EXPECT_FALSE(fs::exists(download / "escape1.temp"));
  EXPECT_FALSE(fs::exists(link.root.parent_path() / "escape"));

  // Hostile names: the last component lands inside, or the chunk is dropped.
  keep = true;
  kept.clear();
  link.Chunk(104, 3, "..\\..\\win.ini", Content(3));
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0]->fileName, "..\\..\\win.ini");  // the sent name is kept for the game
  EXPECT_EQ(kept[0]->fileStream->Path(), download / "win.ini1.temp");
  kept[0]->fileStream->Close();
  LogLines logs;
  link.Chunk(105, 3, "dir/..", Content(3));
  link.Chunk(106, 3, "bad\x01name", Content(3));
  EXPECT_EQ(LinesContaining(logs, Missing), 2);
  EXPECT_TRUE(link.Sent().empty());

  // The download handler's path: truncated over a longer file; a missing folder drops.
  kept.clear();
  const fs::path given = link.root / "given.bin";
  WriteFile(given, Content(50, 9));
  std::vector<std::string> asked;
  link.client->OnDownloadFileHandle().Add([&](const std::string& name) {
    asked.push_back(name);
    return name == "lost" ? (link.root / "nofolder" / "x").string() : given.string();
  });
  link.Chunk(107, 5, "named", Content(5, 1));
  ASSERT_EQ(kept.size(), 1u);
  kept[0]->fileStream->Close();
  EXPECT_EQ(ReadFile(given), Content(5, 1));
  link.Chunk(108, 5, "lost", Content(2));
  EXPECT_EQ(LinesContaining(logs, Missing), 3);
  EXPECT_TRUE(link.Sent().empty());
  EXPECT_THAT(asked, ::testing::ElementsAre("named", "lost"));
  EXPECT_EQ(link.client->IncomingFileCount(), 0u);
}

// Caps, the two id tables, and chunks cut short before another entry.
TEST(TcpClientFiles, CapsTablesAndCutChunks) {
  FileLink link;
  ASSERT_TRUE(link.Connect());
  ScopedSetting<int32_t> open(NetSettings::MaxIncomingFiles, 1);
  ScopedSetting<int64_t> cap(NetSettings::ReceivedFileCap, 1000);
  LogLines logs;

  // An outgoing transfer and an incoming one under the same id stay apart.
  const fs::path out = link.root / "out.bin";
  WriteFile(out, Content(12));
  ASSERT_TRUE(link.client->SendFile(out.string(), 4));
  std::vector<uint8_t> keepBytes;
  auto first = AsChunk(link.Sent().at(0), keepBytes);
  ASSERT_TRUE(first.has_value());
  const uint32_t id = first->id;
  link.Chunk(id, 8, "in.bin", Content(4, 50));
  EXPECT_THAT(Acks(link.Sent()), ::testing::ElementsAre(id));  // received into a new file, not into out.bin
  EXPECT_EQ(ReadFile(out), Content(12));
  EXPECT_EQ(link.client->IncomingFileCount(), 1u);
  link.Ack(id);  // the acknowledgement sends the outgoing file on
  auto next = link.Sent();
  ASSERT_EQ(next.size(), 1u);
  auto second = AsChunk(next[0], keepBytes);
  ASSERT_TRUE(second.has_value());
  const auto sentContent = Content(12);
  EXPECT_EQ(std::vector<uint8_t>(second->data.begin(), second->data.end()),
            std::vector<uint8_t>(sentContent.begin() + 4, sentContent.begin() + 8));

  // One transfer open is the cap; an announced total over 1000 is refused.
  link.Chunk(id + 1, 8, "more.bin", Content(4));
  link.Chunk(id + 2, 1001, "huge.bin", Content(4));
  EXPECT_TRUE(link.Sent().empty());
  EXPECT_EQ(link.client->IncomingFileCount(), 1u);
  EXPECT_EQ(ErrorLines(logs), 2);
  // Data past the announced total is refused; the transfer stays open.
  link.Chunk(id, 8, "in.bin", Content(5));
  EXPECT_TRUE(link.Sent().empty());
  EXPECT_EQ(link.client->IncomingFileCount(), 1u);

  // Every cut of a chunk followed by another entry in the same frame: the
  // cut one is dropped and the next entry still arrives whole.
  const auto whole = Payload(Share::WriteFileChunk(id + 3, 3, "cut.bin", Content(3)));
  std::vector<std::vector<uint8_t>> raw;
  link.client->OnReceiveDataHandle().Add(
      [&](const Share::RPCModel& m) { raw.emplace_back(m.buffer.data() + m.index, m.buffer.data() + m.index + m.count); });
  logs.Clear();
  for (size_t n = 0; n < whole.size(); ++n)
    link.Deliver({{false, NetCmd::SendFile, {whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n)}},
                  {false, NetCmd::OtherCmd, whole}});
  EXPECT_EQ(LinesContaining(logs, Malformed), static_cast<int>(whole.size()));
  EXPECT_EQ(raw.size(), whole.size());
  EXPECT_EQ(link.client->IncomingFileCount(), 1u);
  EXPECT_TRUE(link.Sent().empty());
}

// Reports at most once per 1000 ms each way, on the client's clock.
TEST(TcpClientFiles, ProgressCadence) {
  FileLink link;
  ASSERT_TRUE(link.Connect());
  link.client->OnReceiveFileHandle().Add([](const std::shared_ptr<Share::FileData>&) { return true; });
  for (uint8_t i = 0; i < 4; ++i) {
    link.Chunk(9, 5, "p", Content(1));
    if (i == 1) link.clock.Advance(1000);
  }
  std::vector<long> download;
  for (const auto& r : link.revdReports) {
    EXPECT_EQ(r.state, RTState::Download);
    download.push_back(std::lround(r.progress));
  }
  EXPECT_THAT(download, ::testing::ElementsAre(20, 60));  // first chunk, then the one after the wait
  link.Chunk(9, 5, "p", Content(1));
  ASSERT_EQ(link.revdReports.size(), 3u);
  EXPECT_EQ(link.revdReports[2].state, RTState::Complete);
  EXPECT_EQ(Acks(link.Sent()).size(), 4u);

  const fs::path out = link.root / "o";
  WriteFile(out, Content(5));
  ASSERT_TRUE(link.client->SendFile(out.string(), 1));
  for (int i = 0; i < 5; ++i) {
    std::vector<uint8_t> keep;
    auto c = AsChunk(link.Sent().at(0), keep);
    ASSERT_TRUE(c.has_value());
    if (i == 2) link.clock.Advance(1000);
    if (i < 4) link.Ack(c->id);
  }
  link.client->NetworkUpdate();
  std::vector<std::pair<RTState, long>> sending;
  for (const auto& r : link.sendReports) sending.emplace_back(r.state, std::lround(r.progress));
  EXPECT_THAT(sending, ::testing::ElementsAre(std::pair{RTState::Sending, 20L}, std::pair{RTState::Sending, 80L},
                                              std::pair{RTState::Complete, 100L}));
}

// Close closes every transfer both ways; the partial incoming file stays.
TEST(TcpClientFiles, CloseEndsOpenTransfers) {
  FileLink link;
  ASSERT_TRUE(link.Connect());
  const fs::path out = link.root / "o";
  WriteFile(out, Content(10));
  const size_t fds = OpenDescriptors();
  ASSERT_TRUE(link.client->SendFile(out.string(), 4));
  link.Chunk(1, 10, "partial", Content(4));
  link.Chunk(2, 10, "partial2", Content(4));
  EXPECT_EQ(link.client->IncomingFileCount(), 2u);
  EXPECT_EQ(link.client->OutgoingFileCount(), 1u);
  EXPECT_EQ(OpenDescriptors(), fds + 3);
  link.client->Close(false, 0);
  EXPECT_EQ(link.client->IncomingFileCount(), 0u);
  EXPECT_EQ(link.client->OutgoingFileCount(), 0u);
  EXPECT_EQ(OpenDescriptors(), fds - 1);  // the socket went too
  EXPECT_EQ(ReadFile(link.root / "download" / "partial1.temp"), Content(4));
}

}  // namespace
}  // namespace Net::Testing
