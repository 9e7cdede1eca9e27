#include <gtest/gtest.h>

#include "net/net_types.h"
#include "net/rpc/sync_field.h"
#include "net/rpc/sync_var.h"
#include "platform/reflection/registry.h"
#include "serialize/net_cmd.h"
#include "server/testdata/memory_server.h"

namespace Net::Server {
namespace {

using Net::Share::NetCmd;
using Net::Share::RPCModel;
using Net::Testing::MakeFrame;
using Net::Testing::MemoryFlavour;
using Net::Testing::MemoryServer;
using Net::Testing::SentRecord;

class Player : public NetPlayer {};
class Scene : public NetScene<Player> {};

struct Avatar {
  Net::Share::SyncField<int32_t> hp;
};

void Register() {
  static const bool once = [] {
    Net::NetTypesModule();
    Net::Registry::LoadModule("ServerSyncVarTest", [](Net::ModuleBuilder& m) {
      m.Type<Avatar>("ServerSyncTest.Avatar").DefaultCtor().Field("hp", &Avatar::hp, Net::Share::SyncVar{.id = 1});
    });
    return true;
  }();
  (void)once;
}

// A change of a player's synchronized variable leaves with the worker's
// pass as command 29; the same batch from the client sets the variable.
TEST(ServerSyncVar, ChangesLeaveAsCommand29AndReceivedBatchesApply) {
  Register();
  MemoryServer<Player, Scene> server(MemoryFlavour::Datagram);
  server.MaxThread = 1;
  server.Start(9000);
  auto a = server.Connect(4001);
  auto b = server.Connect(4002);
  for (auto& p : {a, b}) server.UnLoginRequest(p, RPCModel(100, Net::Array<uint8_t>(0)));
  auto mine = std::make_shared<Avatar>();
  auto theirs = std::make_shared<Avatar>();
  a->AddRpc(Net::Object::Box(mine), false);
  b->AddRpc(Net::Object::Box(theirs), false);
  server.PumpAll();
  server.PumpAll();
  server.TakeFrames(a->UserID);
  server.TakeFrames(b->UserID);

  mine->hp = 42;
  server.PumpAll();  // the sync pass queues the batch
  server.PumpAll();  // and the next pass sends it
  std::vector<SentRecord> batch;
  for (const auto& e : server.TakeEntries(a))
    if (e.cmd == NetCmd::SyncVarP2P) batch.push_back(e);
  ASSERT_EQ(batch.size(), 1u);
  server.PumpAll();
  for (const auto& e : server.TakeEntries(a)) EXPECT_NE(e.cmd, NetCmd::SyncVarP2P);  // unchanged: nothing

  // A cut batch followed by another entry applies nothing.
  auto cut = batch[0];
  cut.bytes.pop_back();
  server.FeedDatagram(4002, MakeFrame({cut, SentRecord{12, {42}, false}}));
  server.PumpAll();
  EXPECT_EQ(theirs->hp.Get(), 0);
  server.FeedDatagram(4002, MakeFrame(batch));
  server.PumpAll();
  EXPECT_EQ(theirs->hp.Get(), 42);
  server.Close();
}

}  // namespace
}  // namespace Net::Server
