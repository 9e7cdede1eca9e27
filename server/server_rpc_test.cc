/*
 * Checks how received calls reach marked methods, on a server and on a single player. The fixture
 * starts a server, joins one player and registers a target whose methods record what ran, so a
 * test sends a call and then reads the records and the captured log. Calls meant for the pool or
 * the timer stay pending until the test drives that pool or timer itself, which makes "not yet
 * run" something it can assert. The adapter tests build their own servers, because there the order
 * of adapter, registration and Start is what is being tested.
 */
#include "server/server_rpc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "net/protocol/adapter_interfaces.h"
#include "net/rpc/rpc_mark.h"
#include "net/rpc/rpc_ptr.h"
#include "net/testdata/log_lines.h"
#include "platform/core/errors.h"
#include "platform/reflection/registry.h"
#include "platform/text/to_text.h"
#include "serialize/net_cmd.h"
#include "server/testdata/scene_fixture.h"

namespace Net::Testing {
namespace {

using Net::Server::NetPlayer;
using Net::Share::NetCmd;
using Net::Share::RPC;
using Net::Share::RPCModel;

// Counts lines, not occurrences: a line holding the part twice still adds one.
int Count(const LogLines& log, const std::string& part) {
  auto lines = log.Lines();
  return static_cast<int>(
      std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; }));
}

// The methods record text and keep no player pointer, so a finished call leaves no reference
// behind; the release check in the first test depends on that. Async asks for GamePlayer rather
// than NetPlayer, so it also needs the base type declared in Register.
struct Target {
  std::vector<std::string> calls;
  void Safe(std::shared_ptr<NetPlayer> p, int32_t n) { calls.push_back("Safe " + p->Name + " " + ToText(n)); }
  void Async(std::shared_ptr<GamePlayer> p, int32_t n) { calls.push_back("Async " + p->Name + " " + ToText(n)); }
  void Single(std::shared_ptr<NetPlayer> p, int32_t n) { calls.push_back("Single " + p->Name + " " + ToText(n)); }
  void Plain(int32_t n) { calls.push_back("Plain " + ToText(n)); }
  // Marked 1: the player is not passed, so one argument is missing.
  void Needs(std::shared_ptr<NetPlayer>, int32_t) { calls.push_back("Needs"); }
};
// Shares the method name Needs with Target, so one call by that name concerns both types. Its
// single int parameter matches what arrives when no player is put first.
struct Other {
  std::vector<std::string> calls;
  void Needs(int32_t n) { calls.push_back("Other.Needs " + ToText(n)); }
};

// A server with a marked method of its own.
class OwnServer : public SceneServer {
 public:
  std::vector<std::string> calls;
  void Hello(std::shared_ptr<NetPlayer> p) { calls.push_back("Hello " + p->Name); }
};

// The client's RPC adapter kind only.
class ClientOnly : public Net::Adapter::IRPCAdapter {
 public:
  void AddRpcHandle(const Net::Object&, bool, const SyncVarCollect&) override {}
  void OnRpcExecute(const RPCModel&) override {}
  void RemoveRpc(const Net::Object&) override {}
  std::shared_ptr<Net::Share::RPCMethodBody> OnRpcTaskRegister(uint16_t, std::string_view) override { return {}; }
};
// Refused when AddAdapter has to find the kind itself, yet accepted when the caller names it as
// NetworkEvt.
class EventsOnly : public Net::Adapter::INetworkEvtAdapter {
 public:
  void OnConnected() override {}
  void OnConnectFailed() override {}
  void OnConnectLost() override {}
  void OnDisconnect() override {}
  void OnTryToConnect() override {}
  void OnReconnect() override {}
  void OnCloseConnect() override {}
  void OnWhenQueuing(int32_t, int32_t) override {}
  void OnQueueCancellation() override {}
  void OnServerFull() override {}
};

// The function-local static runs the lambda on the first call only, so every test may call this
// and the module is still loaded once per process.
void Register() {
  static const bool once = [] {
    Net::Server::ServerTypesModule();
    Net::Registry::LoadModule("ServerRpcTest", [](Net::ModuleBuilder& m) {
      m.Type<GamePlayer>("ServerRpcTest.GamePlayer").Base<NetPlayer>();
      m.Type<Target>("ServerRpcTest.Target")
          .Method("Safe", &Target::Safe, RPC{NetCmd::SafeCall})
          .Method("Async", &Target::Async, RPC{NetCmd::SafeCallAsync})
          .Method("Single", &Target::Single, RPC{NetCmd::SingleCall, 41})
          .Method("Plain", &Target::Plain, RPC{})
          .Method("Needs", &Target::Needs, RPC{1});
      m.Type<Other>("ServerRpcTest.Other").Method("Needs", &Other::Needs, RPC{});
      m.Type<OwnServer>("ServerRpcTest.OwnServer").Method("Hello", &OwnServer::Hello, RPC{NetCmd::SafeCall});
    });
    return true;
  }();
  (void)once;
}

Net::Array<Net::Object> Args(std::initializer_list<Net::Object> items) {
  Net::Array<Net::Object> a(static_cast<int32_t>(items.size()));
  int32_t i = 0;
  for (const auto& o : items) a[i++] = o;
  return a;
}
// Builds a call addressed by method name; tests that address by hash build the model directly from
// an RpcHash.
RPCModel ByName(const std::string& func, Net::Array<Net::Object> pars) {
  return RPCModel(NetCmd::CallRpc, func, std::move(pars), true, true);
}
Net::Object Int(int32_t v) { return Net::Object::Box(v); }

class ServerRpcTest : public ::testing::Test {
 protected:
  // No typed adapter is installed here, so the target goes through the server's built-in
  // registration. It is added after the player has joined, and to the server only.
  void SetUp() override {
    Register();
    server.Start(9000);
    player = server.Join(1);
    server.AddRpc(target);
  }
  // Declared before the server, so it is constructed first and destroyed last, and is there for
  // the server's whole life.
  LogLines log;
  OwnServer server;
  std::shared_ptr<GamePlayer> player;
  std::shared_ptr<Target> target = std::make_shared<Target>();
};

TEST_F(ServerRpcTest, EachMarkRunsWhereItsCommandSaysWithThePlayerFirstWhereItSaysSo) {
  // Copied because the player is released before the last comparison needs the name.
  const std::string name = player->Name;
  server.OnRpcExecute(player, ByName("Safe", Args({Int(1)})));
  EXPECT_EQ(target->calls, std::vector<std::string>{"Safe " + name + " 1"}) << "command 2: at once";
  server.OnRpcExecute(player, ByName("Plain", Args({Int(2)})));
  EXPECT_EQ(target->calls.back(), "Plain 2") << "other commands: at once, no player";

  // The count stays at 2, from Safe and Plain, until RunAll runs the one queued item and reports
  // 1.
  server.OnRpcExecute(player, ByName("Async", Args({Int(3)})));
  EXPECT_EQ(target->calls.size(), 2u) << "command 13 waits for the pool";
  EXPECT_EQ(server.pool.RunAll(), 1u);
  EXPECT_EQ(target->calls.back(), "Async " + name + " 3");

  // 41 is the hash given to Single in Register, so this call finds its method without a name.
  RPCModel byHash(NetCmd::CallRpc, Net::Share::RpcHash(41), Args({Int(4)}));
  server.OnRpcExecute(player, byHash);
  EXPECT_EQ(target->calls.size(), 3u) << "command 32 waits for the timer";
  // The first update runs the waiting call and brings the count to 4; the second must leave it
  // there, since the timer event is not repeated.
  server.timerEvent->UpdateEvent(1);
  EXPECT_EQ(target->calls.back(), "Single " + name + " 4");
  server.timerEvent->UpdateEvent(1);
  EXPECT_EQ(target->calls.size(), 4u) << "once";

  // Pool work after the player's removal still gets the player, alive.
  server.OnRpcExecute(player, ByName("Async", Args({Int(5)})));
  server.RemoveClient(player);
  // After the reset below, the test holds no owning reference, so the queued call has to keep the
  // player alive. Expiry is checked after RunAll because until then that call still owns the
  // player.
  std::weak_ptr<GamePlayer> weak = player;
  player.reset();
  server.pool.RunAll();
  EXPECT_EQ(target->calls.back(), "Async " + name + " 5");
  EXPECT_TRUE(weak.expired()) << "released once the call ran";
}

TEST_F(ServerRpcTest, AFailingEntryIsLoggedAndTheNextEntryOfTheBodyRuns) {
  auto other = std::make_shared<Other>();
  server.AddRpc(other);
  // Target's entry wants a player and an int but receives only the 9, so it fails and logs one
  // line. Other's entry takes the same 9 and runs.
  server.OnRpcExecute(player, ByName("Needs", Args({Int(9)})));
  EXPECT_TRUE(target->calls.empty());
  EXPECT_EQ(other->calls, std::vector<std::string>{"Other.Needs 9"});
  EXPECT_EQ(Count(log, "方法:"), 1);
  EXPECT_EQ(Count(log, " 详细信息:"), 1);
  // A failure on the pool is logged the same way.
  server.OnRpcExecute(player, ByName("Async", Args({Net::Object::Box(std::string("x"))})));
  // The text "x" cannot fill Async's int parameter. The total rises from 1 to 2, so the failure
  // adds exactly one line.
  server.pool.RunAll();
  EXPECT_EQ(Count(log, "方法:"), 2);
}

TEST_F(ServerRpcTest, UnknownCallsLogTheThreeWarnings) {
  const std::string who = player->ToString();
  // Other names are registered, but not this one, so the warning quotes the name and the method to
  // define.
  server.OnRpcExecute(player, ByName("Missing", Args({})));
  EXPECT_EQ(Count(log, who + " Missing的远程方法未被收集!请定义[Rpc]void Missing方法和参数, 并使用server.AddRpc方法收集rpc方法!"),
            1);
  server.OnRpcExecute(player, RPCModel(NetCmd::CallRpc, Net::Share::RpcHash(77), Args({})));
  EXPECT_EQ(Count(log, who + " [mask:77]的远程方法未被收集!请定义[Rpc(hash = 77)] void xx方法和参数"), 1);
  // Plain was known until its only target is removed here. A call to it then gets a different
  // warning from a name never registered, one that quotes the whole model.
  server.RemoveRpc(target);
  const RPCModel empty = ByName("Plain", Args({Int(1)}));
  server.OnRpcExecute(player, empty);
  EXPECT_EQ(Count(log, who + " " + empty.ToString() + "的远程方法未被收集!请定义[Rpc]void xx方法和参数, 并使用server.AddRpc"),
            1);
}

// With one argument, AddAdapter works out the kind and throws GeneralError for what it does not
// recognise. With an explicit kind it throws InvalidCastError if the adapter is not of that kind.
TEST(ServerAdapterTest, AddAdapterClassifiesAndRefuses) {
  Register();
  SceneServer server;
  const char* refusal = "无法识别的适配器!， 注意: IRPCAdapter<Player>是服务器的RPC适配器，IRPCAdapter是客户端适配器！";
  for (auto adapter : std::vector<std::shared_ptr<Net::Adapter::IAdapter>>{std::make_shared<ClientOnly>(),
                                                                           std::make_shared<EventsOnly>()}) {
    try {
      server.AddAdapter(adapter);
      // Reached only if AddAdapter did not throw, so a silent acceptance fails the test.
      ADD_FAILURE() << "accepted";
    } catch (const Net::GeneralError& e) {
      EXPECT_NE(std::string(e.what()).find(refusal), std::string::npos);
    }
  }
  server.AddAdapter(Net::Adapter::AdapterType::NetworkEvt, std::make_shared<EventsOnly>());
  EXPECT_THROW(server.AddAdapter(Net::Adapter::AdapterType::RPC, std::make_shared<ClientOnly>()),
               Net::InvalidCastError);
  EXPECT_THROW(server.AddAdapter(Net::Adapter::AdapterType::Package, std::make_shared<ClientOnly>()),
               Net::InvalidCastError);
  auto typed = std::make_shared<Net::Server::CallSiteRpcAdapter<GamePlayer>>(server);
  server.AddAdapter(typed);
  // One typed adapter fills all three hooks: adding, executing and removing.
  EXPECT_TRUE(server.OnAddRpcHandle && server.OnRPCExecute && server.OnRemoveRpc);
}

// The order matters: early is registered before the adapter and gets built-in entries, while Start
// comes after it, so the server's own Hello becomes a typed entry.
TEST(ServerAdapterTest, TheTypedAdapterBeforeStartRegistersTheServersOwnMethodsAndMixedBodiesRunWhole) {
  Register();
  OwnServer server;
  auto early = std::make_shared<Other>();
  server.AddRpc(early);  // built-in entries, before the adapter
  server.AddAdapter(std::make_shared<Net::Server::CallSiteRpcAdapter<GamePlayer>>(server));
  server.Start(9000);
  auto player = server.Join(1);
  server.OnRpcExecute(player, ByName("Hello", Args({})));
  EXPECT_EQ(server.calls, std::vector<std::string>{"Hello " + player->Name});
  auto body = server.RpcDic()["Hello"];
  ASSERT_EQ(body->Count(), 1);
  EXPECT_NE(std::dynamic_pointer_cast<Net::Share::RPCMethodPtr>(body->Entries()[0]), nullptr);

  // One name, entries of both kinds: every entry runs.
  auto late = std::make_shared<Other>();
  server.AddRpc(late);
  auto entries = server.RpcDic()["Needs"]->Entries();
  ASSERT_EQ(entries.size(), 2u);
  // The two null tests differ only when exactly one entry is a built-in RPCMethod, whichever comes
  // first.
  EXPECT_NE(std::dynamic_pointer_cast<Net::Share::RPCMethod>(entries[0]) == nullptr,
            std::dynamic_pointer_cast<Net::Share::RPCMethod>(entries[1]) == nullptr);
  server.OnRpcExecute(player, ByName("Needs", Args({Int(6)})));
  EXPECT_EQ(early->calls, std::vector<std::string>{"Other.Needs 6"});
  EXPECT_EQ(late->calls, std::vector<std::string>{"Other.Needs 6"});
}

TEST_F(ServerRpcTest, LoginRegistersThePlayersOwnMethodsAndCommandZeroRunsThem) {
  // The player's tables are its own: the server's target is not in them.
  EXPECT_FALSE(player->RpcDic().ContainsKey("Safe"));
  auto other = std::make_shared<Other>();
  player->AddRpc(Net::Object::Box(other), false);
  player->OnRpcExecute(ByName("Needs", Args({Int(2)})));
  EXPECT_EQ(other->calls, std::vector<std::string>{"Other.Needs 2"});
  // The player's own warning points to client.AddRpc, where the server's points to server.AddRpc.
  player->OnRpcExecute(ByName("Gone", Args({})));
  EXPECT_EQ(Count(log, "Gone的远程方法未被收集!请定义[Rpc]void Gone方法和参数, 并使用client.AddRpc方法收集rpc方法!"), 1);
}

}  // namespace
}  // namespace Net::Testing
