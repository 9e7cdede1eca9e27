#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "net/client/client_base.h"
#include "net/rpc/rpc_helper.h"
#include "net/rpc/rpc_mark.h"
#include "net/testdata/log_lines.h"
#include "net/testdata/test_client.h"
#include "platform/reflection/registry.h"
#include "platform/text/to_text.h"
#include "serialize/net_cmd.h"

namespace Net::Testing {
namespace {

using Share::NetCmd;
using Share::RPC;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

struct Player {
  std::vector<std::string> calls;
  std::thread::id nowThread;
  void Hit(int32_t n) { calls.push_back("Hit " + ToText(n)); }
  void Move(int32_t x, std::string s) { calls.push_back("Move " + ToText(x) + " " + s); }
  void Now(int32_t n) {
    nowThread = std::this_thread::get_id();
    calls.push_back("Now " + ToText(n));
  }
  void Boom() { throw InvalidOperationError("boom"); }
  void Plain(int32_t) { calls.push_back("Plain"); }
};
struct Enemy {
  std::vector<std::string> calls;
  void Hit(int32_t n) { calls.push_back("Enemy " + ToText(n)); }
};
struct Bare {
  void Foo() {}
};
// One hash twice on one type.
struct Twice {
  int a = 0;
  void A() { ++a; }
  void B() { ++a; }
};

void Register() {
  static const bool once = [] {
    Registry::LoadModule("RpcRegistryTest", [](ModuleBuilder& m) {
      m.Type<Player>("RpcTest.Player")
          .DefaultCtor()
          .Method("Hit", &Player::Hit, RPC{})
          .Method("Move", &Player::Move, Share::Rpc{{.hash = 7}})
          .Method("Now", &Player::Now, RPC{10})
          .Method("Boom", &Player::Boom, Share::rpc{{.cmd = 10}})
          .Method("Plain", &Player::Plain);
      m.Type<Enemy>("RpcTest.Enemy").DefaultCtor().Method("Hit", &Enemy::Hit, RPC{});
      m.Type<Bare>("RpcTest.Bare").DefaultCtor().Method("Foo", &Bare::Foo);
      m.Type<Twice>("RpcTest.Twice")
          .DefaultCtor()
          .Method("A", &Twice::A, RPC{.hash = 5})
          .Method("B", &Twice::B, RPC{.hash = 5});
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

class RpcRegistry : public ::testing::Test {
 protected:
  void SetUp() override { Register(); }
  void TearDown() override { client->Close(false, 0); }
  int Count(std::string_view text) const { return LinesContaining(logs, text); }
  Share::RPCModel Reply(const std::string& func) const {
    return Share::RPCModel(NetCmd::CallRpc, func, Args({Net::Object::Box(int32_t{3})}), true, true);
  }

  LogLines logs;
  ManualTickClock clock{1000};
  ManualExecutor executor;
  std::shared_ptr<TestClient> client = TestClient::Create(clock, executor, true);
  std::shared_ptr<Player> player = std::make_shared<Player>();
  std::shared_ptr<Enemy> enemy = std::make_shared<Enemy>();
};

TEST_F(RpcRegistry, OneNameReachesEveryTargetAndQueuedMethodsRunAtTheNextPump) {
  client->AddRpc(player);
  client->AddRpc(enemy);
  client->DispatchRpc("Hit", Args({Net::Object::Box(int32_t{4})}));
  EXPECT_THAT(player->calls, IsEmpty());
  client->NetworkUpdate();
  EXPECT_THAT(player->calls, ElementsAre("Hit 4"));
  EXPECT_THAT(enemy->calls, ElementsAre("Enemy 4"));
}

TEST_F(RpcRegistry, AHashedMethodIsReachedByNameAndByHash) {
  client->AddRpc(player);
  client->DispatchRpc("Move", Args({Net::Object::Box(int32_t{1}), Net::Object::Box(std::string("a"))}));
  client->DispatchRpc(Share::RpcHash(7), Args({Net::Object::Box(int32_t{2}), Net::Object::Box(std::string("b"))}));
  client->NetworkUpdate();
  EXPECT_THAT(player->calls, ElementsAre("Move 1 a", "Move 2 b"));
}

TEST_F(RpcRegistry, RegisteringTwiceOrWithoutMarksLeavesOneTrace) {
  client->AddRpc(player);
  client->AddRpc(player);        // append false: nothing
  client->AddRpc(player, true);  // append: nothing new, nothing twice
  auto bare = std::make_shared<Bare>();
  client->AddRpc(bare);
  client->AddRpc(std::make_shared<Bare>());
  EXPECT_EQ(client->RpcTargetHash().Count(), 1);
  EXPECT_FALSE(client->RpcTargetHash().ContainsKey(Net::Object::Box(bare)));
  EXPECT_EQ(client->MemberInfos().Count(), 2);  // each type scanned once
  client->DispatchRpc("Hit", Args({Net::Object::Box(int32_t{1})}));
  client->NetworkUpdate();
  EXPECT_THAT(player->calls, ElementsAre("Hit 1"));
  // Unmarked methods are not registered.
  client->DispatchRpc("Plain", Args({Net::Object::Box(int32_t{1})}));
  EXPECT_EQ(Count("Plain的远程方法未被收集!请定义[Rpc]void Plain方法和参数, 并使用client.AddRpc方法收集rpc方法!"), 1);
}

TEST_F(RpcRegistry, TheThreeWarnings) {
  client->AddRpc(player);
  client->DispatchRpc(Share::RpcHash(9), Args({}));
  client->DispatchRpc("Nope", Args({}));
  client->DispatchRpc("", Args({}));  // hash 0, empty name: silent
  client->RemoveRpc(player);
  EXPECT_EQ(client->RpcTargetHash().Count(), 0);
  client->DispatchRpc("Hit", Args({Net::Object::Box(int32_t{1})}));
  client->NetworkUpdate();
  EXPECT_THAT(player->calls, IsEmpty());
  const auto lines = logs.Lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0],
            "Warning:[mask:9]的远程方法未被收集!请定义[Rpc(hash = 9)] void xx方法和参数, "
            "并使用client.AddRpc方法收集rpc方法!");
  EXPECT_EQ(lines[1],
            "Warning:Nope的远程方法未被收集!请定义[Rpc]void Nope方法和参数, 并使用client.AddRpc方法收集rpc方法!");
  EXPECT_THAT(lines[2], ::testing::StartsWith("Warning:"));
  EXPECT_THAT(lines[2], ::testing::EndsWith(
                            "的远程方法未被收集!请定义[Rpc]void xx方法和参数, 并使用client.AddRpc方法收集rpc方法!"));
  EXPECT_NE(lines[2].find("Hit"), std::string::npos);
}

TEST_F(RpcRegistry, ARefusedRegistrationLeavesNothing) {
  auto twice = std::make_shared<Twice>();
  EXPECT_THROW(client->AddRpc(twice), ArgumentError);
  EXPECT_EQ(client->RpcTargetHash().Count(), 0);
  std::shared_ptr<Share::RPCMethodBody> body;
  EXPECT_FALSE(client->RpcHashDic().TryGetValue(5, body) && body->Count() > 0);
  EXPECT_FALSE(client->RpcDic().TryGetValue("A", body) && body->Count() > 0);
}

TEST_F(RpcRegistry, CommandTenRunsInlineAndAThrowingMethodDoesNotStopTheRest) {
  client->AddRpc(player);
  auto second = std::make_shared<Player>();
  client->AddRpc(second);
  client->DispatchRpc("Boom", Args({}));
  EXPECT_EQ(Count("Error:Boom方法内部发生错误! 详细信息:"), 2);  // both targets ran
  client->DispatchRpc("Now", Args({Net::Object::Box(int32_t{5})}));
  EXPECT_THAT(player->calls, ElementsAre("Now 5"));
  EXPECT_THAT(second->calls, ElementsAre("Now 5"));
  client->DispatchRpc("Now", Args({}));
  EXPECT_EQ(Count("Error:参数不匹配! 请检查服务器Send或SendRT时的参数是否与Now方法的参数类型一致?"), 2);
  EXPECT_EQ(client->RpcWorkQueue().Count(), 0);
}

TEST_F(RpcRegistry, WaitingCallsAreServedFirst) {
  client->AddRpc(player);
  auto body = Share::RpcHelper::GetOrAddBody(*client, std::string("Hit"));
  auto task = [&](bool intercept, uint32_t timeout) {
    auto t = std::make_shared<Share::RPCModelTask>();
    t->intercept = intercept;
    t->timeout = timeout;
    body->CallWaitQueue.Enqueue(t);
    return t;
  };
  // Three live, non-intercepting: all complete, then the method runs.
  auto a = task(false, 2000), b = task(false, 2000), c = task(false, 1000);  // c: reached, not passed
  client->PushRpcData(Reply("Hit"));
  EXPECT_TRUE(a->IsCompleted() && b->IsCompleted() && c->IsCompleted());
  EXPECT_EQ(c->model().pars[0].To<int32_t>(), 3);
  client->NetworkUpdate();
  EXPECT_THAT(player->calls, ElementsAre("Hit 3"));
  // A passed task is dropped; the oldest live one intercepts: no method runs.
  auto old = task(false, 999), stop = task(true, 5000), later = task(false, 5000);
  client->PushRpcData(Reply("Hit"));
  client->NetworkUpdate();
  EXPECT_FALSE(old->IsCompleted());
  EXPECT_TRUE(stop->IsCompleted());
  EXPECT_FALSE(later->IsCompleted());
  EXPECT_THAT(player->calls, ElementsAre("Hit 3"));
  EXPECT_EQ(body->CallWaitQueue.Count(), 1);
  EXPECT_EQ(stop->ToString().rfind("IsCompleted:True intercept:True model:", 0), 0u);
}

TEST_F(RpcRegistry, LogRpcWithoutASourcePoint) {
  client->AddRpc(player);
  client->LogRpc(true);
  client->DispatchRpc("Hit", Args({Net::Object::Box(int32_t{1})}));
  client->NetworkUpdate();
  EXPECT_EQ(Count("Log:RPC:Void Hit(Int32) () (at :0) \n"), 1);
}

TEST_F(RpcRegistry, RecordTexts) {
  auto m = Registry::Find(typeid(Player))->GetMethod("Move");
  Share::RPCMethod entry(Net::Object::Box(player), m, 10);
  EXPECT_EQ(entry.ToString(), "Void Move(Int32, System.String)");
  EXPECT_EQ(entry.cmd(), 10);
  auto data = std::static_pointer_cast<Share::RPCData>(entry.MakeData(Args({})));
  EXPECT_EQ(data->ToString(), "RpcTest.Player->Void Move(Int32, System.String)");
  EXPECT_EQ(data->MethodName(), "Move");
  EXPECT_EQ(data->TargetTypeName(), "RpcTest.Player");
  Share::RPCData empty;
  EXPECT_NO_THROW(empty.Invoke());
}

TEST_F(RpcRegistry, ReceivedFramesDispatchThroughTheDefaultHook) {
  client->AddRpc(player);
  ASSERT_TRUE(client->ConnectAndIdentify());
  // The test client's own class is not registered: logged, connect goes on.
  EXPECT_EQ(Count("is not registered: its own RPC methods are not collected."), 1);
  client->NetworkUpdate();
  client->Receive({{true, NetCmd::CallRpc, TestRpcCodec::Encode("Hit", Args({Net::Object::Box(int32_t{8})}))},
                   {true, NetCmd::ThreadRpc, TestRpcCodec::Encode("Now", Args({Net::Object::Box(int32_t{9})}))}});
  EXPECT_THAT(player->calls, ElementsAre("Now 9"));
  EXPECT_EQ(player->nowThread, std::this_thread::get_id());
  client->NetworkUpdate();
  EXPECT_THAT(player->calls, ElementsAre("Now 9", "Hit 8"));
}

}  // namespace
}  // namespace Net::Testing
