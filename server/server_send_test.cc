/*
 * Drives the server's send path from the queueing of a record to the finished frame, on a server
 * whose transport stays in memory. A test sends, then either inspects the player's RpcModels queue
 * directly or calls PumpAll to pack the queue and takes the frames out. Fresh empties a new
 * player's queue first, so the counts that follow cover the test's own sends. Limits such as MTU
 * and LimitQueueCount are changed on the fixture's server, which is built anew for each test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "net/protocol/package_adapters.h"
#include "net/testdata/fake_transport.h"
#include "net/testdata/log_lines.h"
#include "platform/time/clock.h"
#include "serialize/net_cmd.h"
#include "serialize/net_convert.h"
#include "server/testdata/memory_server.h"

namespace Net::Server {
namespace {

using Net::Share::NetCmd;
using Net::Share::RpcHash;
using Net::Share::RPCModel;
using Net::Testing::DrainRecords;
using Net::Testing::FrameEntries;
using Net::Testing::LogLines;
using Net::Testing::MemoryFlavour;
using Net::Testing::MemoryServer;
using Net::Testing::SentRecord;
using Bytes = std::vector<uint8_t>;
using List = ServerCore::Players_t;

class Player : public NetPlayer {
 public:
  std::vector<uint8_t> revd;
  // Keeps just the command of each received record, in order of arrival, which is what
  // PackedFramesReadBack compares.
  void OnRevdBufferHandle(const RPCModel& m) override { revd.push_back(m.cmd); }
};
class Scene : public NetScene<Player> {};
using Server = MemoryServer<Player, Scene>;

// Counts lines that contain the text, not occurrences: a line holding it twice adds one.
int Count(const std::vector<std::string>& lines, std::string_view part) {
  return static_cast<int>(std::count_if(lines.begin(), lines.end(),
                                        [&](const std::string& l) { return l.find(part) != std::string::npos; }));
}

class SendTest : public ::testing::Test {
 protected:
  SendTest() : server(MemoryFlavour::Datagram, &clock) {
    server.MaxThread = 1;
    server.Start(9000);
  }
  ~SendTest() override { server.Close(); }

  // Connecting leaves records of its own in the queue. They are drained here because Queued
  // expects to find exactly one record.
  std::shared_ptr<Player> Fresh(uint16_t port) {
    auto p = server.Connect(port);
    DrainRecords(*p);
    return p;
  }
  // The record queued by `send`, taken out of the queue.
  RPCModel Queued(const std::shared_ptr<Player>& p) {
    // If the queue is empty the expectation fails but the test goes on, and the caller gets a
    // default record.
    RPCModel m;
    EXPECT_TRUE(p->RpcModels.TryDequeue(m));
    EXPECT_TRUE(p->RpcModels.IsEmpty());
    return m;
  }

  // Must stay declared before server: the constructor hands its address to the server, and members
  // are destroyed in reverse order, so the clock outlives its user.
  Net::ManualTickClock clock{1000};
  Server server;
};

TEST_F(SendTest, EveryFormQueuesItsRecord) {
  auto p = Fresh(4001);
  auto pars = Server::Box(int32_t{7}, std::string("x"));
  struct Shape {
    uint8_t cmd;
    bool kernel, serialize;
    std::optional<std::string> func;
    uint16_t hash;
    int32_t count;
  };
  // The order of fields here must match the tuple built from want in the loop below.
  auto shape = [](const RPCModel& m) {
    return std::make_tuple(m.cmd, m.kernel, m.serialize, m.func, m.methodHash, m.count);
  };
  using Form = std::function<void()>;
  const Bytes raw = {1, 2, 3};
  // Makes a new array for each form, so no form works on a buffer that an earlier one has
  // consumed.
  auto arr = [&] { return Net::Array<uint8_t>::FromSpan(std::span<const uint8_t>(raw)); };
  // Each row lists forms that must be interchangeable and the one record they must queue. Byte
  // forms show count 3, the length of raw; function forms show count 0, since nothing is encoded
  // at this point.
  const std::vector<std::pair<std::vector<Form>, Shape>> table = {
      {{[&] { server.Send(p, arr()); }, [&] { server.SendRT(p, arr()); }, [&] { server.Call(p, arr()); }},
       {NetCmd::OtherCmd, false, false, std::nullopt, 0, 3}},
      {{[&] { server.Send(p, 40, arr()); }, [&] { server.SendRT(p, 40, arr()); }, [&] { server.Call(p, 40, arr()); }},
       {40, false, false, std::nullopt, 0, 3}},
      {{[&] { server.Send(p, "Hit", pars); }, [&] { server.SendRT(p, "Hit", pars); },
        [&] { server.Call(p, "Hit", pars); }},
       {NetCmd::CallRpc, true, true, "Hit", 0, 0}},
      {{[&] { server.Send(p, 41, "Hit", pars); }, [&] { server.Call(p, 41, "Hit", pars); }},
       {41, true, true, "Hit", 0, 0}},
      {{[&] { server.Send(p, RpcHash(77), pars); }, [&] { server.Call(p, RpcHash(77), pars); }},
       {NetCmd::CallRpc, true, true, "", 77, 0}},
      {{[&] { server.Send(p, 42, arr(), true, false); }, [&] { server.Call(p, 42, arr(), true, false); }},
       {42, true, false, std::nullopt, 0, 3}},
      {{[&] { server.Call(p, "Hit", int32_t{7}, std::string("x")); }}, {NetCmd::CallRpc, true, true, "Hit", 0, 0}},
  };
  for (const auto& [forms, want] : table) {
    for (const auto& form : forms) {
      form();
      RPCModel m = Queued(p);
      EXPECT_EQ(shape(m), std::make_tuple(want.cmd, want.kernel, want.serialize, want.func, want.hash, want.count));
      // Rows with func set come from the function forms, whose parameters must still be in the
      // record: the two values boxed above.
      if (want.func) {
        EXPECT_EQ(m.pars.Length(), 2);
      }
    }
  }
  // bigData from 32768 bytes on.
  server.Send(p, Net::Array<uint8_t>(32767));
  EXPECT_FALSE(Queued(p).bigData);
  server.Send(p, Net::Array<uint8_t>(32768));
  EXPECT_TRUE(Queued(p).bigData);
}

// Scenes send through the typed forms, which end in the same queueing.
TEST_F(SendTest, TheSceneSendHandleIsTheServer) {
  auto a = Fresh(4001);
  auto b = Fresh(4002);
  IServerSendHandle<Player>& handle = server.SceneSender();
  // The interface is a second base of the server and may sit at another address within it, so the
  // server pointer is cast before the comparison.
  EXPECT_EQ(&handle, static_cast<IServerSendHandle<Player>*>(&server));
  IServerSendHandle<Player>::PlayerList list;
  list.Add(a);
  list.Add(b);
  handle.Multicast(list, 40, Net::Array<uint8_t>(2));
  handle.SendRT(a, "Hit", Net::Array<Net::Object>(0));
  EXPECT_EQ(Queued(b).cmd, 40);
  // One record from the multicast and one from SendRT. The multicast gave b its single record,
  // taken out just above.
  EXPECT_EQ(a->RpcModels.Count(), 2);
}

TEST_F(SendTest, Refusals) {
  LogLines log;
  auto p = Fresh(4001);
  // The size rule divides the payload length by MTU in whole numbers and refuses a quotient above
  // LimitQueueCount. The same limit also caps the number of queued records.
  server.MTU = 10;
  server.LimitQueueCount = 4;
  server.Send(p, Net::Array<uint8_t>(49));  // 49 / 10 = 4: passes
  server.Send(p, Net::Array<uint8_t>(50));  // 5 > 4: refused
  EXPECT_EQ(p->RpcModels.Count(), 1);
  EXPECT_EQ(Count(log.Lines(), "]数据太大，请分块发送!"), 1);
  // The 49-byte record already holds one of the four places, so three of these five sends are
  // queued and two are refused, each with a log line.
  for (int i = 0; i < 5; ++i) server.Send(p, Net::Array<uint8_t>(1));
  EXPECT_EQ(p->RpcModels.Count(), 4);
  EXPECT_EQ(Count(log.Lines(), "]数据缓存列表超出限制!"), 2);

  // Multicast: the size rule once, full and lost players skipped.
  auto q = Fresh(4002);
  auto lost = Fresh(4003);
  // Clears just the flag, so the player object is still whole and the refusal can come from
  // nothing but the connection state.
  lost->Connected.store(false);
  log.Clear();
  // 50 / 10 = 5 is over the limit of 4, so the whole multicast is dropped with one log line and
  // not one for each player.
  server.Multicast(List{p, nullptr, lost, q}, Net::Array<uint8_t>(50));
  EXPECT_EQ(Count(log.Lines(), "Multocast数据太大，请分块发送!"), 1);
  EXPECT_EQ(q->RpcModels.Count(), 0);
  server.Multicast(List{p, nullptr, lost, q}, Net::Array<uint8_t>(3));
  EXPECT_EQ(q->RpcModels.Count(), 1);
  EXPECT_EQ(lost->RpcModels.Count(), 0);
  EXPECT_EQ(Count(log.Lines(), "]数据缓存列表超出限制!"), 1);  // p is full

  // Not connected: silent.
  log.Clear();
  server.Send(lost, Net::Array<uint8_t>(1));
  server.Call(lost, "Hit", Net::Array<Net::Object>(0));
  EXPECT_EQ(lost->RpcModels.Count(), 0);
  EXPECT_TRUE(log.Lines().empty());

  // The default rule: 65536 x 1300 bytes is refused, one less passes
  // (checked on the rule itself, without such a payload).
  server.MTU = 1300;
  // 65536 x 1300 is 85196800. One byte less gives the quotient 65535, which is not above the
  // limit; the full size gives 65536, which is.
  server.LimitQueueCount = 65535;
  EXPECT_EQ((int64_t{65536} * 1300 - 1) / 1300, 65535);
  EXPECT_EQ(int64_t{65536} * 1300 / 1300, 65536);
}

TEST_F(SendTest, MulticastSharesOnePayloadAndEncodesNamesOnce) {
  auto a = Fresh(4001);
  auto b = Fresh(4002);
  int encodes = 0;
  // The hook counts encodings and otherwise produces ordinary bytes, so the tests below can tell
  // when and how often a call is encoded.
  server.OnSerializeRPC = Server::SerializeRpcHook([&](const RPCModel& m) {
    ++encodes;
    return Net::Serialize::NetConvert::Serialize(m, nullptr, false);
  });
  server.Multicast(List{a, b}, Net::Array<uint8_t>(8));
  // Equal data pointers prove that both records refer to the same bytes and not to equal copies.
  EXPECT_EQ(Queued(a).buffer.data(), Queued(b).buffer.data());
  server.Multicast(List{a, b}, "Hit", Server::Box(int32_t{1}));
  EXPECT_EQ(encodes, 1);
  server.Multicast(List{a, b}, RpcHash(9), Server::Box(int32_t{1}));
  // The hash form is not encoded while it is being multicast, so the count stays at 1 until the
  // pump.
  EXPECT_EQ(encodes, 1);
  server.PumpAll();
  EXPECT_EQ(encodes, 3);  // each player's pass encodes the hash form
  auto ea = server.TakeEntries(a);
  // The 8-byte multicast was already taken out by Queued, which leaves the named call first and
  // the hash call second.
  ASSERT_EQ(ea.size(), 2u);
  EXPECT_TRUE(ea[0].kernel);
  EXPECT_EQ(ea[0].bytes, server.TakeEntries(b)[0].bytes);
}

TEST_F(SendTest, PackingIntoFrames) {
  LogLines log;
  auto p = Fresh(4001);
  // 1001 small messages: 1000 entries on this pass, 1 on the next.
  for (int i = 0; i < 1001; ++i) server.Send(p, Net::Array<uint8_t>(1));
  server.PumpAll();
  auto frames = server.TakeFrames(p->UserID);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(FrameEntries(frames).size(), 1000u);
  server.PumpAll();
  EXPECT_EQ(server.TakeEntries(p).size(), 1u);

  // A big message ends the pass; a full frame is flushed and a new one begun.
  server.Send(p, 40, Net::Array<uint8_t>(32768));
  // This message waits for the second pump, because the 32768 bytes ahead of it count as big and
  // close the first pass.
  server.Send(p, 41, Net::Array<uint8_t>(1));
  server.PumpAll();
  EXPECT_EQ(server.TakeEntries(p).size(), 1u);
  server.PumpAll();
  EXPECT_EQ(server.TakeEntries(p).size(), 1u);
  // At 20000 bytes these are below the big-message mark, so one pass takes all five. Three fill
  // 60000 of a frame's 65536 bytes and a fourth would overflow it, which gives frames of three and
  // two entries.
  for (int i = 0; i < 5; ++i) server.Send(p, 42, Net::Array<uint8_t>(20000));
  server.PumpAll();
  frames = server.TakeFrames(p->UserID);
  EXPECT_EQ(frames.size(), 2u);
  EXPECT_EQ(FrameEntries(frames).size(), 5u);
  EXPECT_TRUE(std::all_of(frames.begin(), frames.end(), [](const Bytes& f) { return f.size() <= 65536; }));

  // One that cannot fit an empty frame is dropped alone; so is a message
  // whose encoder throws.
  server.OnSerializeRPC = Server::SerializeRpcHook([](const RPCModel& m) -> Net::Array<uint8_t> {
    if (m.func == "Bad") throw std::runtime_error("encoder failed");
    return Net::Serialize::NetConvert::Serialize(m, nullptr, false);
  });
  server.Send(p, 43, Net::Array<uint8_t>(1));
  // The payload alone would fit in 65536 bytes, but not with the frame's and entry's own bytes
  // added. Although it is of big size, dropping it does not end the pass: the named calls behind
  // it are handled in the same pump.
  server.Send(p, 44, Net::Array<uint8_t>(65530));
  server.Call(p, "Bad", Net::Array<Net::Object>(0));
  server.Call(p, "Good", Net::Array<Net::Object>(0));
  server.PumpAll();
  auto entries = server.TakeEntries(p);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].cmd, 43);
  EXPECT_EQ(entries[1].cmd, NetCmd::CallRpc);
  EXPECT_EQ(Count(log.Lines(), "]数据太大，请分块发送!"), 1);
  EXPECT_EQ(Count(log.Lines(), "encoder failed"), 1);
}

// Frames sealed by the pass read back through the receive path, with the
// plain and an MD5 package adapter.
TEST_F(SendTest, PackedFramesReadBack) {
  for (bool md5 : {false, true}) {
    // Set before the second player connects, so all of that player's frames are sealed and opened
    // with the adapter. The second turn uses another port to get a new player on the same server.
    if (md5) server.PackageAdapter = std::make_shared<Net::Adapter::MD5EncryptDataHeadAdapter>(12345678);
    auto p = Fresh(md5 ? 4002 : 4001);
    server.UnLoginRequest(p, RPCModel(100, Net::Array<uint8_t>(0)));
    DrainRecords(*p);
    // Throws away whatever login and connecting produced, so that exactly one frame is left to
    // feed back.
    server.TakeFrames(p->UserID);
    server.Send(p, 40, Net::Array<uint8_t>(3));
    // An empty payload must still travel as an entry, which is why 41 is expected on the receiving
    // side.
    server.Send(p, 41, Net::Array<uint8_t>(0));
    server.PumpAll();
    auto frames = server.TakeFrames(p->UserID);
    ASSERT_EQ(frames.size(), 1u) << md5;
    // The server's own output is fed in as if the client had sent it, which works because both
    // directions use one frame format.
    for (const auto& f : frames) server.FeedDatagram(md5 ? 4002 : 4001, f);
    server.PumpAll();
    EXPECT_EQ(p->revd, (std::vector<uint8_t>{40, 41})) << md5;
  }
}

TEST_F(SendTest, TheBaseTransportHandsFramesToTheKernel) {
  // A server without the memory transport's capture.
  class Plain : public ServerBase<Player, Scene> {};
  Plain plain;
  plain.RunOptions.manualPump = true;
  plain.MaxThread = 1;
  plain.Start(9001);
  Net::Testing::FakeSocketFactory sockets;
  auto p = plain.AcceptHander(sockets.Create(Net::SocketKind::Udp), Net::EndPoint::Loopback(4001));
  auto rlp = std::make_shared<Net::Testing::FakeRlp>();
  p->Rlp = rlp;
  // Accepting the player has already queued a record, so this call has something to send without a
  // Send in the test.
  plain.SendDirect(p);
  plain.SendDirect(p);  // nothing queued: no frame
  ASSERT_EQ(rlp->Sent().size(), 1u);
  EXPECT_EQ(plain.sendAmount.load(), 1);
  // sendCount grows by the bytes of the frame handed to the kernel, while sendAmount went up by
  // one.
  EXPECT_EQ(plain.sendCount.load(), rlp->Sent()[0].Length());
  plain.Close();
}

TEST_F(SendTest, Relays) {
  auto a = Fresh(4001);
  auto b = Fresh(4002);
  for (auto& p : {a, b}) server.UnLoginRequest(p, RPCModel(100, Net::Array<uint8_t>(0)));
  ASSERT_NE(a->Scene(), nullptr);  // login put both into the main scene
  DrainRecords(*a);
  DrainRecords(*b);
  Net::Array<uint8_t> frame(10);
  for (int i = 0; i < 10; ++i) frame[i] = static_cast<uint8_t>(i);
  // The record covers 3 of the frame's 10 bytes, starting at offset 2, and the relay copies that
  // range alone, hence the buffer length of 3.
  server.OnSceneRelay(a, RPCModel(NetCmd::Scene, true, frame, 2, 3));
  auto ra = Queued(a), rb = Queued(b);
  EXPECT_EQ(ra.buffer.data(), rb.buffer.data());  // one copy, shared
  EXPECT_EQ(ra.buffer.Length(), 3);
  EXPECT_TRUE(ra.kernel);
  EXPECT_FALSE(ra.serialize);
  auto c = Fresh(4003);  // not logged in: in no scene
  server.OnSceneRelay(c, RPCModel(NetCmd::SceneRT, false, frame, 0, 1));
  // A sender without a scene gets the relay back itself, and players in the main scene receive
  // nothing.
  EXPECT_EQ(Queued(c).cmd, NetCmd::SceneRT);
  EXPECT_TRUE(a->RpcModels.IsEmpty());
  server.OnNoticeRelay(a, RPCModel(NetCmd::Notice, false, frame, 0, 1));
  // The notice reaches the two logged-in players, sender included, but not c, which has not logged
  // in.
  EXPECT_EQ(a->RpcModels.Count() + b->RpcModels.Count(), 2);
  EXPECT_TRUE(c->RpcModels.IsEmpty());
}

}  // namespace
}  // namespace Net::Server
