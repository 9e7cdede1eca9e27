/*
 * Tests of a server's receive path, driven in memory without sockets. Tests build frames with a
 * length, a check byte and a run of entries, then hand them over either as stream chunks or as
 * datagrams. Stream input is resolved inside the feed call, while a datagram waits in its player's
 * queue until PumpAll runs the worker pass. Player, Scene and Server are recording subclasses
 * whose counters show which handler each command reached. Replies are read back with TakeEntries
 * for queued entries and TakeRaw for answers sent straight to an end point.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "net/testdata/fake_transport.h"
#include "net/testdata/log_lines.h"
#include "platform/time/clock.h"
#include "runtime/buffers/buffer_pool.h"
#include "runtime/config/config.h"
#include "runtime/util/crc_helper.h"
#include "serialize/net_cmd.h"
#include "server/server_settings.h"
#include "server/testdata/memory_server.h"

namespace Net::Server {
namespace {

using Net::Share::NetCmd;
using Net::Share::RPCModel;
using Net::Testing::FrameEntries;
using Net::Testing::LogLines;
using Net::Testing::MakeFrame;
using Net::Testing::MemoryFlavour;
using Net::Testing::MemoryServer;
using Net::Testing::SentRecord;
using Bytes = std::vector<uint8_t>;

// Records what the receive path hands to game code. Command 99 throws before it is recorded, so it
// never shows up in revd and stands for a handler that fails.
class Player : public NetPlayer {
 public:
  std::vector<uint8_t> revd;  // commands reaching OnRevdBufferHandle, in order
  int entityRpcs = 0;
  void OnRevdBufferHandle(const RPCModel& m) override {
    if (m.cmd == 99) throw std::runtime_error("game code failed");
    revd.push_back(m.cmd);
  }
  void OnRpcExecute(const RPCModel&) override { ++entityRpcs; }
};
class Scene : public NetScene<Player> {};

// Server-level counterpart of Player: RPC commands are stored in arrival order, so a test can tell
// entries dispatched to the server from those dispatched to the player's entityRpcs.
class Server : public MemoryServer<Player, Scene> {
 public:
  using MemoryServer::MemoryServer;
  std::vector<uint8_t> serverRpcs;
  int operationLists = 0;
  void OnRpcExecute(const PlayerPtr&, const RPCModel& m) override { serverRpcs.push_back(m.cmd); }
  void OnOperationSync(const PlayerPtr&, const Net::Share::OperationList&) override { ++operationLists; }
};

// Builds an entry that is not marked 'D', so its payload is plain bytes and not an encoded call.
// Tests that need a 'D' entry spell out SentRecord with true.
SentRecord Raw(uint8_t cmd, Bytes b = {}) { return SentRecord{cmd, std::move(b), false}; }

// A whole frame whose entries are the given raw commands, each with a
// payload of `size` bytes.
Bytes RawFrame(std::initializer_list<uint8_t> cmds, size_t size = 3) {
  std::vector<SentRecord> e;
  // The payload repeats the command byte, so command 40 with size 3 carries 40, 40, 40. That entry
  // takes 7 bytes: kind, command, a length-count byte, one length byte and the payload. With size
  // 0 the length byte is absent and the entry takes 3.
  for (uint8_t c : cmds) e.push_back(Raw(c, Bytes(size, c)));
  return MakeFrame(e);
}

// Starts one server per test on a clock that moves only when the test moves it. The flavour picks
// stream or datagram transport; everything else is shared by both kinds of test.
class ReceiveTest : public ::testing::Test {
 protected:
  explicit ReceiveTest(MemoryFlavour flavour = MemoryFlavour::Datagram) : server(flavour, &clock) {
    // The worker count has to be in place before Start.
    server.MaxThread = 1;
    server.Start(9000);
  }
  // Close runs in the destructor body, while both the server and the clock it points to still
  // exist.
  ~ReceiveTest() override { server.Close(); }

  // Connects a player and calls the login step directly, so no received entry is spent on it and
  // resolveAmount stays untouched. Whatever connecting and logging in queued is drained, which
  // lets a test compare later output exactly.
  std::shared_ptr<Player> LoggedIn(uint16_t port) {
    auto p = server.Connect(port);
    server.UnLoginRequest(p, RPCModel(100, Net::Array<uint8_t>(0)));
    Net::Testing::DrainRecords(*p);
    server.TakeFrames(p->UserID);
    return p;
  }
  // One datagram through the intake and the player's worker pass.
  void Datagram(uint16_t port, const Bytes& frame) {
    server.FeedDatagram(port, frame);
    server.PumpAll();
  }

  // Declared before server because the server is constructed with its address; members are
  // destroyed in reverse order, so the clock also outlives the server.
  Net::ManualTickClock clock{1000};
  Server server;
};

class StreamTest : public ReceiveTest {
 protected:
  StreamTest() : ReceiveTest(MemoryFlavour::Stream) {}
};

// Every chunking of the same stream delivers the same commands in order.
TEST_F(StreamTest, ReassemblyOverChunkings) {
  Bytes stream;
  // The frames are 19, 209 and 19 bytes: a 5-byte head, plus 7 bytes for each small entry or 204
  // for the entry with a 200-byte payload. The stream is 247 bytes long.
  for (auto f : {RawFrame({40, 41}), RawFrame({42}, 200), RawFrame({43, 44})})
    stream.insert(stream.end(), f.begin(), f.end());
  const size_t f1 = RawFrame({40, 41}).size(), f2 = RawFrame({42}, 200).size();
  struct Case {
    const char* name;
    std::vector<size_t> cuts;  // chunk boundaries
  };
  std::vector<Case> cases = {
      {"whole stream in one chunk", {}},
      {"chunks ending on frame ends", {f1, f1 + f2}},
      {"a frame and a half", {f1 + f2 / 2}},
      {"body in four chunks", {f1 + 20, f1 + 100, f1 + 150}},
  };
  // Cuts after 1 to 4 bytes of the second frame's head, so neither the length nor the check byte
  // can be read until the next chunk arrives.
  for (size_t cut = 1; cut < 5; ++cut) cases.push_back({"head cut inside", {f1 + cut}});
  Case dribble{"one-byte dribble", {}};
  // A cut after every byte gives 247 chunks of one byte, which covers every possible split point
  // in one run.
  for (size_t i = 1; i < stream.size(); ++i) dribble.cuts.push_back(i);
  cases.push_back(dribble);
  for (const auto& c : cases) {
    auto p = LoggedIn(4001);
    int progress = 0;
    auto onProgress = [&](const PlayerPtr&, Net::Share::RTProgress) { ++progress; };
    server.OnRevdRTProgressHandle.Add(onProgress);
    size_t from = 0;
    std::vector<size_t> cuts = c.cuts;
    // The end of the stream closes the last chunk, so a case with no cuts still feeds one chunk
    // holding everything.
    cuts.push_back(stream.size());
    for (size_t to : cuts) {
      server.FeedStream(p, Bytes(stream.begin() + static_cast<std::ptrdiff_t>(from),
                                 stream.begin() + static_cast<std::ptrdiff_t>(to)));
      from = to;
    }
    // The handler refers to the local counter, so it must be gone before this iteration ends;
    // otherwise the next case would also call it.
    server.OnRevdRTProgressHandle.Clear();
    EXPECT_EQ(p->revd, (std::vector<uint8_t>{40, 41, 42, 43, 44})) << c.name;
    // Zero means no partial frame is still held once the last chunk is in.
    EXPECT_EQ(p->stack, 0) << c.name;
    if (std::string(c.name) == "body in four chunks") {
      // The 209-byte frame arrives as 20, 80, 50 and 59 bytes. The first piece opens it and the
      // last completes it, so progress is reported for the two in between.
      EXPECT_EQ(progress, 2) << c.name;
    }
    // The next case logs in on the same port and needs a fresh player with an empty revd and
    // nothing held.
    server.RemoveClient(p);
  }
}

// A head that is refused gives no trustworthy length to skip by, so the good frame for 41 behind
// it is lost too. The connection itself carries on, as the later frames on the same player show.
TEST_F(StreamTest, RefusedHeadsDropTheRestOfTheChunk) {
  LogLines log;
  auto p = LoggedIn(4001);
  Bytes bad = RawFrame({40});
  // Flips one bit of the check byte; the length bytes stay as they were.
  bad[4] ^= 1;
  Bytes chunk = bad;
  for (auto b : RawFrame({41})) chunk.push_back(b);
  server.FeedStream(p, chunk);
  EXPECT_TRUE(p->revd.empty());
  EXPECT_EQ(p->stack, 0);

  // Lengths at and past PackageSize.
  server.PackageSize = 8;
  Bytes atLimit = MakeFrame({Raw(45, Bytes(4))});  // 4 + 4 = 8 body bytes
  server.FeedStream(p, atLimit);
  Bytes over = MakeFrame({Raw(46, Bytes(5))});
  server.FeedStream(p, over);
  EXPECT_EQ(p->stack, 0);  // nothing stays held
  // A 5-byte body shows that the refused frame left nothing behind that would shift the reading of
  // the next one.
  server.FeedStream(p, RawFrame({47}, 1));
  EXPECT_EQ(p->revd, (std::vector<uint8_t>{45, 47}));
  auto lines = log.Lines();
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.find("CRC校验失败!") != std::string::npos; }),
            1);
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.find("size:9，如果想传输大数据") != std::string::npos; }),
            1);
}

// A package adapter with a one-byte head that refuses a head of 0xEE.
class PickyAdapter : public Net::Adapter::IPackageAdapter {
 public:
  int32_t HeadCount() const override { return 1; }
  void HeadCount(int32_t) override {}
  void Pack(Net::System::Segment&) override {}
  bool Unpack(Net::System::Segment& s, int32_t, int32_t) override {
    // Refusal leaves the position on the head byte, so the caller cannot rely on the position to
    // find the next frame and has to use the frame's length.
    if (s.Buffer()[s.Position()] == 0xEE) return false;
    s.Position(s.Position() + 1);
    return true;
  }
};

// Puts an adapter head between the 5-byte frame head and the entries. A 12-byte frame with length
// 7 becomes 13 bytes with length 8.
Bytes WithHead(uint8_t head, Bytes frame) {
  frame.insert(frame.begin() + 5, head);
  const uint32_t length = static_cast<uint32_t>(frame.size() - 5);
  for (int i = 0; i < 4; ++i) frame[static_cast<size_t>(i)] = static_cast<uint8_t>(length >> (8 * i));
  // The check byte covers the four length bytes, so it is computed after they are rewritten.
  frame[4] = Net::CRCHelper::CRC8(frame.data(), 0, 4);
  return frame;
}

// Unlike a bad check byte, an adapter's refusal comes after the length was accepted, so just this
// one frame is lost and 41 in the same chunk still arrives.
TEST_F(StreamTest, AFrameTheAdapterRefusesIsSkippedByItsLength) {
  server.PackageAdapter = std::make_shared<PickyAdapter>();
  auto p = LoggedIn(4001);
  Bytes chunk = WithHead(0xEE, RawFrame({40}));
  for (auto b : WithHead(0, RawFrame({41}))) chunk.push_back(b);
  server.FeedStream(p, chunk);
  EXPECT_EQ(p->revd, (std::vector<uint8_t>{41}));
}

TEST_F(StreamTest, TheHoldingBufferShrinksAfterALargeFrame) {
  auto p = LoggedIn(4001);
  const size_t big = static_cast<size_t>(Net::Config::BaseCapacity()) * 4;
  Bytes frame = RawFrame({40}, big);
  // Splitting the frame forces the server to hold a partial one, and so to grow the holding buffer
  // to about four times the base capacity. A single feed would not need it.
  server.FeedStream(p, Bytes(frame.begin(), frame.begin() + 100));
  server.FeedStream(p, Bytes(frame.begin() + 100, frame.end()));
  EXPECT_EQ(p->revd, (std::vector<uint8_t>{40}));
  ASSERT_TRUE(p->stackStream);
  EXPECT_LE(p->stackStream->capacity(), static_cast<size_t>(Net::Config::BaseCapacity()));
}

// A disconnect entry removes the player in the middle of a chunk: the
// rest of the chunk goes with it.
TEST_F(StreamTest, ADisconnectMidChunkEndsTheChunk) {
  auto p = LoggedIn(4001);
  Bytes chunk = RawFrame({40, NetCmd::Disconnect}, 0);
  for (auto b : RawFrame({41})) chunk.push_back(b);
  Bytes half = RawFrame({42});
  // Adds the 5-byte head and one body byte of a further frame, a remainder that would normally be
  // held for the next chunk.
  chunk.insert(chunk.end(), half.begin(), half.begin() + 6);
  server.FeedStream(p, chunk);
  EXPECT_TRUE(p->isDispose.load());
  EXPECT_EQ(p->revd, (std::vector<uint8_t>{40}));
}

// On a stream these two commands are swallowed: no reply, no queued entry and no call to the
// player's handler. The datagram test for discovery expects answers to the same pair.
TEST_F(StreamTest, InternalCommandsGetNoAnswer) {
  auto p = LoggedIn(4001);
  server.FeedStream(p, RawFrame({NetCmd::Broadcast, NetCmd::Connect, 40}, 0));
  server.PumpAll();
  EXPECT_EQ(p->revd, (std::vector<uint8_t>{40}));
  EXPECT_TRUE(server.TakeEntries(p).empty());
  EXPECT_TRUE(server.TakeRaw().empty());
}

// ---- frame check and entry walk ----

TEST_F(ReceiveTest, EntryWalkDropsWhatItCannotRead) {
  LogLines log;
  auto p = LoggedIn(4001);
  struct Case {
    const char* name;
    Bytes frame;
    std::vector<uint8_t> expect;
  };
  Bytes unknownKind = RawFrame({40, 41, 42});
  unknownKind[5 + 7] = 'X';  // the second entry's kind (entries of 7 bytes)
  Bytes pastEnd = RawFrame({40, 41});
  pastEnd[5 + 7 + 3] = 50;  // the second entry's length runs past the frame
  // An undecodable 'D' entry between two raw ones.
  Bytes badRpc = MakeFrame({Raw(40), SentRecord{41, {0xFF, 0xFF, 0xFF}, true}, Raw(42)});
  Bytes badCrc = RawFrame({40});
  badCrc[4] ^= 0x55;
  const std::vector<Case> cases = {
      {"unknown kind", unknownKind, {40}},
      {"length past the end", pastEnd, {40}},
      {"undecodable rpc skipped alone", badRpc, {40, 42}},
      {"wrong check byte", badCrc, {}},
      {"shorter than the head", Bytes{1, 0, 0}, {}},
  };
  for (const auto& c : cases) {
    // The same player serves all cases, so earlier results are cleared; it also shows that a bad
    // frame does not remove the player.
    p->revd.clear();
    Datagram(4001, c.frame);
    EXPECT_EQ(p->revd, c.expect) << c.name;
  }
  auto lines = log.Lines();
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.find("][可忽略]协议出错!") != std::string::npos; }),
            1);
}

TEST_F(ReceiveTest, EntriesShareTheFrameAndAThrowingHandlerLosesOnlyItsEntry) {
  auto p = LoggedIn(4001);
  std::vector<const uint8_t*> arrays;
  // Notes where each payload's backing array starts. Equal pointers for 40 and 41 show that
  // entries view the frame and are not copied one by one.
  server.OnRevdBufferHandle.Add([&](const PlayerPtr&, const RPCModel& m) { arrays.push_back(m.buffer.data()); });
  Datagram(4001, RawFrame({40, 99, 41}));
  EXPECT_EQ(p->revd, (std::vector<uint8_t>{40, 41}));
  // Two and not three: the player's handler runs first, and when it throws for 99 this hook is not
  // called for that entry.
  ASSERT_EQ(arrays.size(), 2u);
  EXPECT_EQ(arrays[0], arrays[1]);
  // The throwing entry still counts as resolved.
  EXPECT_EQ(server.resolveAmount.load(), 3);
}

// A cut payload is dropped alone even when the next entry's bytes would
// complete it.
TEST_F(ReceiveTest, CutPayloadsEndAtTheirEntry) {
  auto p = LoggedIn(4001);
  uint32_t rtt = 0;
  int pings = 0;
  server.OnPingCallback.Add([&](const PlayerPtr&, uint32_t r) {
    rtt = r;
    ++pings;
  });
  // Each payload stops short of what its command reads: three bytes of a four-byte tick, two of
  // four announced id bytes, one of two announced bytes. The zeros in the following entry would
  // supply the rest if a read ran on.
  const std::vector<SentRecord> cut = {
      Raw(NetCmd::PingCallback, {1, 2, 3}),
      Raw(NetCmd::P2P, {4, 0x11, 0x27}),  // a 4-byte user id cut after 2
      Raw(NetCmd::Download, {2, 1}),
  };
  for (const auto& c : cut) {
    p->revd.clear();
    Datagram(4001, MakeFrame({c, Raw(40, {0x00, 0x00, 0x00, 0x00})}));
    EXPECT_EQ(p->revd, (std::vector<uint8_t>{40})) << int(c.cmd);
  }
  EXPECT_EQ(pings, 0);
  EXPECT_TRUE(server.TakeEntries(p).empty());
  (void)rtt;
}

// ---- datagram intake ----

TEST_F(ReceiveTest, UnknownEndPointsMakeAPlayerOnlyForAReadableFrame) {
  const int before = server.AllClients.Count();
  // The length 2 matches the body and the check byte is made right, so only the unknown kind 'Q'
  // can refuse it.
  Bytes rightCrcJunk = {2, 0, 0, 0, 0, 'Q', 1};
  rightCrcJunk[4] = Net::CRCHelper::CRC8(rightCrcJunk.data(), 0, 4);
  Bytes cutEntry = MakeFrame({Raw(40, Bytes(10))});
  // One byte less than the head's length announces.
  cutEntry.resize(cutEntry.size() - 1);
  // No player may come from any of these, so stray datagrams cost no player entry.
  for (const Bytes& junk : {Bytes{1, 2, 3}, Bytes{9, 9, 9, 9, 9, 9, 9}, rightCrcJunk, cutEntry}) {
    server.FeedDatagram(5000, junk);
  }
  EXPECT_EQ(server.AllClients.Count(), before);
  server.FeedDatagram(5000, RawFrame({40}));
  EXPECT_EQ(server.AllClients.Count(), before + 1);
  auto p = server[Net::EndPoint::Loopback(5000)];
  server.PumpAll();
  // Not logged in: the first entry went to the login gate, which logged it in.
  EXPECT_TRUE(p->Login.load());
}

TEST_F(ReceiveTest, ADiscoveryProbeIsAnsweredWithoutAPlayer) {
  // Three body bytes: the kind 'J', the command, and a zero length count for an empty payload.
  Bytes probe = {3, 0, 0, 0, 0, 'J', NetCmd::Broadcast, 0};
  probe[4] = Net::CRCHelper::CRC8(probe.data(), 0, 4);
  const int before = server.AllClients.Count();
  server.RunOptions.localAddresses = [] { return std::vector<std::string>{"10.0.0.1", "192.168.1.10"}; };
  server.FeedDatagram(5001, probe);
  // The reply is built during the feed, so swapping the address list between two feeds gives each
  // prober its own answer.
  server.RunOptions.localAddresses = [] { return std::vector<std::string>{}; };
  server.FeedDatagram(5002, probe);
  auto raw = server.TakeRaw();
  ASSERT_EQ(raw.size(), 2u);
  EXPECT_EQ(raw[0].first, Net::EndPoint::Loopback(5001));
  EXPECT_EQ(raw[0].second, (Bytes{0x31, 0, 0x39, 0, 0x32, 0, 0x2E, 0, 0x31, 0, 0x36, 0,
                                  0x38, 0, 0x2E, 0, 0x31, 0, 0x2E, 0, 0x31, 0, 0x30, 0}));
  EXPECT_EQ(raw[1].second, (Bytes{'0', 0, '.', 0, '0', 0, '.', 0, '0', 0, '.', 0, '0', 0}));
  EXPECT_EQ(server.AllClients.Count(), before);

  // A known player's command 20 is answered too; 21 queues command 21.
  auto p = LoggedIn(4001);
  server.RunOptions.localAddresses = [] { return std::vector<std::string>{"192.168.1.10"}; };
  Datagram(4001, RawFrame({NetCmd::Broadcast, NetCmd::Connect}, 0));
  EXPECT_EQ(server.TakeRaw().size(), 1u);
  EXPECT_EQ(server.TakeEntries(p), (std::vector<SentRecord>{Raw(NetCmd::Connect)}));
  EXPECT_TRUE(p->revd.empty());
}

TEST_F(ReceiveTest, QueuedIntakeIsBoundedAndResolvesOnePerPass) {
  auto p = LoggedIn(4001);
  Net::ServerSettings::RevdQueueCap.Set(4);
  // Six datagrams against a cap of 4: the newest two are turned away and 40 to 43 stay in order.
  for (int i = 0; i < 6; ++i) server.FeedDatagram(4001, RawFrame({static_cast<uint8_t>(40 + i)}));
  EXPECT_EQ(p->RevdQueue.Count(), 4);
  server.PumpAll();
  EXPECT_EQ(p->revd, (std::vector<uint8_t>{40}));
  for (int i = 0; i < 5; ++i) server.PumpAll();
  EXPECT_EQ(p->revd, (std::vector<uint8_t>{40, 41, 42, 43}));

  // Bytes: 64 datagrams' budget of 2 KiB each holds two of 64 KiB.
  Net::ServerSettings::RevdQueueCap.Set(64);
  // The datagram is about 40 KB but is charged as a 64 KiB buffer. The budget is 64 times 2 KiB,
  // or 128 KiB, so the third does not fit even though the count is far below 64.
  Bytes big = RawFrame({50}, 40000);
  for (int i = 0; i < 3; ++i) server.FeedDatagram(4001, big);
  EXPECT_EQ(p->RevdQueue.Count(), 2);
  // Each pass resolves one datagram, so two passes empty the queue before the count limit is
  // tried.
  for (int i = 0; i < 2; ++i) server.PumpAll();
  for (int i = 0; i < 70; ++i) server.FeedDatagram(4001, RawFrame({51}, 1200));
  EXPECT_EQ(p->RevdQueue.Count(), 64);
  // The cap is shared by the whole process, so it is put back for the tests that follow.
  Net::ServerSettings::RevdQueueCap.Set(Net::ServerSettings::RevdQueueCap.Default());

  // A player not connected gets nothing queued.
  server.RemoveClient(p);
  // The 64 datagrams still waiting are discarded on removal, and the byte count returns to zero
  // with them.
  EXPECT_EQ(p->RevdQueue.Count(), 0);
  EXPECT_EQ(p->revdBytes.load(), 0);
}

TEST_F(ReceiveTest, DirectIntakeLeavesTheSegmentToItsCaller) {
  auto p = LoggedIn(4001);
  auto frame = RawFrame({40, 41});
  // A pooled buffer may be larger than asked for, so Count below marks how many bytes belong to
  // the frame.
  auto segment = Net::System::BufferPool::Take(static_cast<int32_t>(frame.size()));
  std::memcpy(segment->Buffer().data(), frame.data(), frame.size());
  segment->Offset(0);
  segment->Count(static_cast<int32_t>(frame.size()));
  segment->Position(0);
  // Resolves on the calling thread, so no PumpAll is needed. The caller still owns the segment
  // afterwards and returns it to the pool itself.
  server.ReceiveProcessedDirect(Net::EndPoint::Loopback(4001), *segment, false);
  EXPECT_EQ(p->revd, (std::vector<uint8_t>{40, 41}));
  EXPECT_FALSE(segment->isDespose.load());
  Net::System::BufferPool::Push(segment);
}

// ---- commands ----

TEST_F(ReceiveTest, CommandTable) {
  auto p = LoggedIn(4001);
  auto q = server.AcceptHander(server.Sockets().Create(Net::SocketKind::Udp),
                               Net::EndPoint::FromAddressValue(0x0A01A8C0u, 9543));
  server.TakeFrames(q->UserID);
  Net::Testing::DrainRecords(*q);
  // An id travels as a count byte and that many bytes, low byte first, so the first byte is 4.
  Bytes uid(5, 0);
  uid[0] = 4;
  for (int i = 0; i < 4; ++i) uid[static_cast<size_t>(i + 1)] = static_cast<uint8_t>(q->UserID >> (8 * i));
  Datagram(4001, MakeFrame({
                     SentRecord{NetCmd::Local, {1, 2, 3}, true},  // 'D' but relayed undecoded
                     Raw(NetCmd::LocalRT, {4}), Raw(NetCmd::Ping, {9, 8, 7, 6}), Raw(NetCmd::SendHeartbeat),
                     Raw(NetCmd::P2P, uid), Raw(NetCmd::P2P, {4, 1, 2, 3, 4}),  // nobody
                     Raw(NetCmd::Scene, {5}),                                   // in no scene: back to the sender
                     Raw(NetCmd::EntityRpc), Raw(NetCmd::CallRpc), Raw(NetCmd::SafeCall), Raw(12),
                     Raw(NetCmd::ReliableTransport, {1}),  // no kernel: ignored
                 }));
  // The P2P answer carries q's address and port in the same counted form: four bytes C0 A8 01 0A,
  // then two bytes 47 25 for port 9543 (0x2547).
  EXPECT_EQ(server.TakeEntries(p), (std::vector<SentRecord>{
                                       SentRecord{NetCmd::Local, {1, 2, 3}, true},
                                       Raw(NetCmd::LocalRT, {4}),
                                       Raw(NetCmd::PingCallback, {9, 8, 7, 6}),
                                       Raw(NetCmd::RevdHeartbeat),
                                       Raw(NetCmd::P2P, {4, 0xC0, 0xA8, 0x01, 0x0A, 0x02, 0x47, 0x25}),
                                       Raw(NetCmd::Scene, {5}),
                                   }));
  EXPECT_EQ(p->entityRpcs, 1);
  EXPECT_EQ(server.serverRpcs, (std::vector<uint8_t>{NetCmd::CallRpc, NetCmd::SafeCall}));
  EXPECT_EQ(p->revd, (std::vector<uint8_t>{12}));
  // All twelve entries count, including the P2P for an unknown user and the ignored reliable one.
  EXPECT_EQ(server.resolveAmount.load(), 12);

  // Ping round trip on the driven clock, across the wrap.
  clock.Set(0xFFFFFFF0u);
  uint32_t rtt = 0;
  server.Ping(p, [&](const PlayerPtr&, uint32_t r) { rtt = r; });
  server.PumpAll();
  auto ping = server.TakeEntries(p);
  ASSERT_EQ(ping.size(), 1u);
  EXPECT_EQ(ping[0].cmd, NetCmd::Ping);
  // The tick goes from 0xFFFFFFF0 past the wrap to 0x20; unsigned subtraction still yields 0x30.
  clock.Advance(0x30);
  Datagram(4001, MakeFrame({Raw(NetCmd::PingCallback, ping[0].bytes)}));
  EXPECT_EQ(rtt, 0x30u);

  // Notice reaches every logged-in player; disconnect removes the sender.
  auto r = LoggedIn(4003);
  Datagram(4001, MakeFrame({Raw(NetCmd::Notice, {7}), Raw(NetCmd::Disconnect)}));
  EXPECT_EQ(server.TakeEntries(r), (std::vector<SentRecord>{Raw(NetCmd::Notice, {7})}));
  EXPECT_TRUE(p->isDispose.load());
}

TEST_F(ReceiveTest, ReliableInputIsWalkedAsFrames) {
  auto p = LoggedIn(4001);
  auto rlp = std::make_shared<Net::Testing::FakeRlp>();
  p->Rlp = rlp;
  const Bytes inner = RawFrame({40, 41});
  // Preloads what the fake will hand out once it gets input. The {1, 2} in the datagram is merely
  // the raw input and is never parsed as a frame.
  rlp->Deliver(inner);
  Datagram(4001, MakeFrame({Raw(NetCmd::ReliableTransport, {1, 2})}));
  ASSERT_EQ(rlp->Inputs().size(), 1u);
  EXPECT_EQ(rlp->Inputs()[0].Length(), 2);
  EXPECT_EQ(p->revd, (std::vector<uint8_t>{40, 41}));
  EXPECT_GE(rlp->Updates(), 1);

  // Before login too.
  auto q = server.Connect(4002);
  auto rq = std::make_shared<Net::Testing::FakeRlp>();
  q->Rlp = rq;
  rq->Deliver(RawFrame({NetCmd::SendHeartbeat}, 0));
  Datagram(4002, MakeFrame({Raw(NetCmd::ReliableTransport, {1})}));
  // Input for the reliable layer bypasses the login gate: it reaches rq but does not log q in,
  // whereas an ordinary first entry would.
  EXPECT_FALSE(q->Login.load());
  EXPECT_EQ(rq->Inputs().size(), 1u);
}

}  // namespace
}  // namespace Net::Server
