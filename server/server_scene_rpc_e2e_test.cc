// Scenes and server RPC end to end on the in-memory transport: frames in
// through the receive path, ticks, frames out of the send pass.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "net/rpc/rpc_mark.h"
#include "platform/reflection/registry.h"
#include "platform/text/to_text.h"
#include "serialize/net_cmd.h"
#include "server/testdata/scene_fixture.h"

namespace Net::Testing {
namespace {

using Net::Share::NetCmd;
using Net::Share::Operation;
using Net::Share::OperationList;
using Net::Share::RPCModel;

struct Service {
  std::vector<std::string> calls;
  // Joins caller and argument into one string, so a single comparison shows both that the right
  // player was passed and that the value survived decoding.
  void Move(std::shared_ptr<Net::Server::NetPlayer> p, int32_t x) { calls.push_back(p->Name + " " + ToText(x)); }
};

std::vector<uint8_t> Bytes(const Net::Array<uint8_t>& a) { return std::vector<uint8_t>(a.begin(), a.end()); }

// The operations of every command-19 entry a player's frames carried.
std::vector<std::vector<int32_t>> Received(SceneServer& server, const std::shared_ptr<GamePlayer>& p) {
  // One inner list per entry, so {{1, 2}} means one entry with two operations and {{1}, {2}} would
  // mean two entries.
  std::vector<std::vector<int32_t>> out;
  for (const auto& e : server.TakeEntries(p)) {
    if (e.cmd != NetCmd::OperationSync) continue;
    RPCModel m(e.cmd, Net::Array<uint8_t>::FromVector(e.bytes));
    OperationList list = Decode(m);
    std::vector<int32_t> ids;
    for (int32_t i = 0; i < list.operations.Length(); ++i) ids.push_back(list.operations[i].identity);
    out.push_back(ids);
  }
  return out;
}

TEST(SceneRpcEndToEnd, OperationListsReachEveryPlayerOfTheSendersSceneAndCallsReachServerMethods) {
  // The static runs the registration once per process, also when the test is repeated.
  static const bool once = [] {
    Net::Server::ServerTypesModule();
    Net::Registry::LoadModule("SceneRpcEndToEnd", [](Net::ModuleBuilder& m) {
      // The mark gives Move the hash 12, so the test can call it by name and by RpcHash(12).
      m.Type<Service>("SceneRpcEndToEnd.Service").Method("Move", &Service::Move, Net::Share::RPC{NetCmd::SafeCall, 12});
    });
    return true;
  }();
  (void)once;
  SceneServer server;
  server.Start(9000);
  auto service = std::make_shared<Service>();
  server.AddRpc(service);
  auto a1 = server.Join(1), a2 = server.Join(2), b1 = server.Join(3);
  // Moves b1 alone, which leaves a1 and a2 together in the scene they joined.
  server.CreateScene(b1, "B");
  server.PumpAll();
  // Empties what joining and creating produced, so the entries read later stem from the operations
  // fed below.
  for (auto& p : {a1, a2, b1}) server.TakeFrames(p->UserID);

  auto list = [&](std::vector<Operation> ops) {
    return Bytes(server.OnSerializeOpt(OperationList(Net::Array<Operation>::FromVector(std::move(ops)))));
  };
  server.FeedStream(a1, MakeFrame({{NetCmd::OperationSync, list({Op(7, 1), Op(7, 2)}), false}}));
  server.FeedStream(b1, MakeFrame({{NetCmd::OperationSync, list({Op(8, 3)}), false}}));
  server.PumpAll();
  // The order counts: the first pump takes the frames in, the tick turns the collected operations
  // into lists, the second pump carries them out.
  server.SceneTick();
  server.PumpAll();
  // The numbers are the second argument of each Op. Both of a1's operations must arrive in one
  // list and in order, and 3 must not cross over from scene B.
  const std::vector<std::vector<int32_t>> main = {{1, 2}}, other = {{3}};
  EXPECT_EQ(Received(server, a1), main) << "the sender included";
  EXPECT_EQ(Received(server, a2), main);
  EXPECT_EQ(Received(server, b1), other);

  // Calls by name and by hash reach the method with the calling player first.
  auto call = [&](RPCModel m) { return Bytes(server.OnSerializeRpc(m)); };
  const Net::Array<Net::Object> five{Net::Object::Box(int32_t{5})};
  // Both calls travel in one frame, so this also covers several entries behind one head.
  server.FeedStream(a2, MakeFrame({{NetCmd::CallRpc, call(RPCModel(1, std::string("Move"), five, true, true)), true},
                                   {NetCmd::CallRpc, call(RPCModel(1, Net::Share::RpcHash(12), five)), true}}));
  server.PumpAll();
  EXPECT_EQ(service->calls, (std::vector<std::string>{a2->Name + " 5", a2->Name + " 5"}));
  server.Close();
}

}  // namespace
}  // namespace Net::Testing
