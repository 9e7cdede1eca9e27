/*
 * Checks a player on its own, without a running server: its defaults, text form, group membership,
 * disposal and warnings, and its type's registration. Fakes stand in for the socket and the
 * reliable-UDP kernel, and LogLines captures what is logged. Tests that join a group hold the
 * player by shared_ptr, since group lists are only updated for a shared player.
 */
#include "server/net_player.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "net/testdata/fake_transport.h"
#include "net/testdata/log_lines.h"
#include "platform/reflection/registry.h"
#include "platform/reflection/type.h"
#include "server/server_types.h"

namespace Net::Server {
namespace {

using Net::Share::RPCModel;

// Matches a whole captured line, including its "Log:" prefix, not a part of one.
bool HasLine(const Net::Testing::LogLines& log, const std::string& line) {
  auto lines = log.Lines();
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST(NetPlayerTest, ConstructorsAndDefaults) {
  NetPlayer a;
  EXPECT_EQ(a.PlayerID, "");
  EXPECT_EQ(a.SceneName, "");
  EXPECT_EQ(a.SceneHash.load(), -1);
  EXPECT_FALSE(a.Connected.load());
  EXPECT_FALSE(a.IsQueueUp());
  EXPECT_EQ(a.Group(), nullptr);

  NetPlayer b(Net::EndPoint::Loopback(9000));
  EXPECT_EQ(b.RemotePoint, Net::EndPoint::Loopback(9000));
  EXPECT_EQ(b.Client, nullptr);

  Net::Testing::FakeSocketFactory factory;
  auto socket = factory.Create(Net::SocketKind::Tcp);
  // Connect gives a false value on success. It has to come before the constructor below, which
  // reads the remote end point once and stores it.
  ASSERT_FALSE(socket->Connect(Net::EndPoint::Loopback(7000)));
  NetPlayer c(socket);
  EXPECT_EQ(c.Client, socket);
  EXPECT_EQ(c.RemotePoint, socket->RemoteEndPoint());

  // Only numbers above 0 count as queued, so INT32_MAX, the mark of a refused player, does too,
  // while 0 and -1 do not.
  for (auto [no, up] : {std::pair{0, false}, {1, true}, {INT32_MAX, true}, {-1, false}}) {
    a.QueueUpNo = no;
    EXPECT_EQ(a.IsQueueUp(), up) << no;
  }
}

TEST(NetPlayerTest, ToStringFillsTheFormatInOrder) {
  NetPlayer p;
  p.PlayerID = "p1";
  p.UserID = 10000;
  p.Login = true;
  // The scene name is still empty, so nothing stands between its label and the next space.
  EXPECT_EQ(p.ToString(), "玩家ID:p1 用户ID:10000 场景ID: 登录:True");
  p.Login = false;
  p.SceneName = "MainScene";
  EXPECT_EQ(p.ToString(), "玩家ID:p1 用户ID:10000 场景ID:MainScene 登录:False");
}

TEST(NetPlayerTest, GroupMovesThePlayerBetweenLists) {
  ThreadGroup<NetPlayer> g1, g2;
  g1.Id = 1;
  g2.Id = 2;
  auto p = std::make_shared<NetPlayer>();
  p->Group(&g1);
  EXPECT_EQ(g1.Clients.Count(), 1);
  // Taken after the join, so the later difference can only come from the player leaving g1.
  uint64_t before = g1.Changes();
  p->Group(&g2);
  EXPECT_EQ(p->Group(), &g2);
  EXPECT_EQ(g1.Clients.Count(), 0);
  EXPECT_EQ(g2.Clients.Count(), 1);
  EXPECT_NE(g1.Changes(), before);
  EXPECT_EQ(g2.ToString(), "线程组ID:2 线程ID:0 玩家数量:1");
  p->Group(nullptr);
  EXPECT_EQ(p->Group(), nullptr);
  EXPECT_EQ(g2.Clients.Count(), 0);
  // The plain group's text has no player count, unlike the typed group's above.
  ThreadGroup<> base;
  base.Id = 3;
  EXPECT_EQ(base.ToString(), "线程组ID:3 线程ID:0");
}

TEST(NetPlayerTest, DisposeOnceDropsQueuedMessagesAndLeavesTheGroup) {
  ThreadGroup<NetPlayer> g;
  auto p = std::make_shared<NetPlayer>();
  auto rlp = std::make_shared<Net::Testing::FakeRlp>();
  p->Rlp = rlp;
  p->Connected = true;
  p->Login = true;
  // This and the fields around it get non-default values, so that a reset by Dispose shows up in
  // the checks.
  p->heart = 3;
  p->stack = 2;
  p->stackIndex = 10;
  p->stackCount = 40;
  p->stackStream = std::make_unique<std::vector<uint8_t>>(16);
  p->Group(&g);
  p->RpcModels.Enqueue(RPCModel());
  p->RpcModels.Enqueue(RPCModel());
  p->Dispose();
  EXPECT_TRUE(p->isDispose.load());
  EXPECT_FALSE(p->Connected.load());
  EXPECT_FALSE(p->Login.load());
  EXPECT_EQ(p->heart.load(), 0);
  // The reader of the stream may be inside its reassembly state: it stays.
  EXPECT_NE(p->stackStream, nullptr);
  EXPECT_TRUE(p->RpcModels.IsEmpty());
  EXPECT_EQ(p->Group(), nullptr);
  EXPECT_EQ(g.Clients.Count(), 0);

  // A second call changes nothing.
  p->Connected = true;
  // Connected was set back by hand just before. A second full pass would clear it again, so its
  // staying true shows that the gate returned early.
  p->Dispose();
  EXPECT_TRUE(p->Connected.load());
}

TEST(NetPlayerTest, HooksAndWarnings) {
  Net::Testing::LogLines log;
  NetPlayer p;
  p.Name = "10000";
  p.OnStart();
  EXPECT_TRUE(HasLine(log, "Log:玩家[10000]登录了游戏...")) << testing::PrintToString(log.Lines());
  // The base hooks' default answers differ: an unlogged client's request gets true, an operation
  // list gets false.
  EXPECT_TRUE(p.OnUnClientRequest(RPCModel()));
  EXPECT_FALSE(p.OnOperationSync(Net::Share::OperationList()));

  RPCModel m;
  m.methodHash = 77;
  EXPECT_EQ(p.RpcNotFoundWarning(0, m),
            p.ToString() +
                " [mask:77]的远程方法未被收集!请定义[Rpc(hash = 77)] void xx方法和参数, 并使用client.AddRpc方法收集rpc方法!");
  // The hash of 77 stays set, but code 1 prints only the name, in both places.
  m.func = "Move";
  EXPECT_EQ(p.RpcNotFoundWarning(1, m),
            p.ToString() + " Move的远程方法未被收集!请定义[Rpc]void Move方法和参数, 并使用client.AddRpc方法收集rpc方法!");
}

TEST(ServerTypesTest, ModuleFollowsTheNetModuleAndRegistersThePlayer) {
  const Net::Module& m = ServerTypesModule();
  // Repeated calls must return the same module object, not an equal copy.
  EXPECT_EQ(&m, &ServerTypesModule());
  std::vector<std::string> names;
  for (const Net::Module* x : Net::Registry::Modules()) names.push_back(x->Name());
  auto net = std::find(names.begin(), names.end(), "Brennick.Net");
  auto server = std::find(names.begin(), names.end(), "Brennick.Server");
  ASSERT_NE(server, names.end());
  // Registration order is kept in the list, and the server module must come directly after the net
  // module.
  EXPECT_EQ(server, net + 1);
  const Net::Type* t = Net::Registry::FindType("Net.Server.NetPlayer");
  ASSERT_NE(t, nullptr);
  // Lookup by name and lookup by typeid must reach the same Type object; Boxed() relies on the
  // typeid lookup for its fallback.
  EXPECT_EQ(Net::Registry::Find(typeid(NetPlayer)), t);
}

}  // namespace
}  // namespace Net::Server
