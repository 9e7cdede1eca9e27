#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "net/client/client_base.h"
#include "net/rpc/call_site_rpc_adapter.h"
#include "net/rpc/rpc_mark.h"
#include "net/rpc/rpc_ptr.h"
#include "net/testdata/log_lines.h"
#include "net/testdata/test_client.h"
#include "platform/reflection/registry.h"
#include "platform/text/to_text.h"

namespace Net::Testing {
namespace {

using Share::RPC;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

struct Unit {
  std::vector<std::string> calls;
  void Ping() { calls.push_back("Ping"); }
  void Pair(int32_t a, std::string b) { calls.push_back("Pair " + ToText(a) + " " + b); }
  int32_t Sum(int32_t a, int32_t b) {
    calls.push_back("Sum");
    return a + b;
  }
  void Now(int32_t a) { calls.push_back("Now " + ToText(a)); }
};
struct Wide {
  void Many(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
            int32_t) {}
};
struct Eleven {
  int32_t total = 0;
  void Many(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f, int32_t g, int32_t h, int32_t i,
            int32_t j, int32_t k) {
    total = a + b + c + d + e + f + g + h + i + j + k;
  }
};

void Register() {
  static const bool once = [] {
    Registry::LoadModule("RpcPtrTest", [](ModuleBuilder& m) {
      m.Type<Unit>("RpcPtrTest.Unit")
          .DefaultCtor()
          .Method("Ping", &Unit::Ping, RPC{})
          .Method("Pair", &Unit::Pair, RPC{})
          .Method("Sum", &Unit::Sum, RPC{})
          .Method("Now", &Unit::Now, RPC{10});
      m.Type<Wide>("RpcPtrTest.Wide").DefaultCtor().Method("Many", &Wide::Many, RPC{});
      m.Type<Eleven>("RpcPtrTest.Eleven").DefaultCtor().Method("Many", &Eleven::Many, RPC{});
    });
    return true;
  }();
  (void)once;
}

template <typename... T>
Net::Array<Net::Object> Args(const T&... v) {
  Net::Array<Net::Object> a(static_cast<int32_t>(sizeof...(T)));
  int32_t i = 0;
  ((a[i++] = Net::Object::Box(v)), ...);
  return a;
}

class TypedInvokers : public ::testing::Test {
 protected:
  void SetUp() override {
    Register();
    adapter = std::make_shared<Share::CallSiteRpcAdapter>(*client);
    client->AddAdapter(Adapter::AdapterType::RPC, adapter);
  }
  void TearDown() override { client->Close(false, 0); }
  int Count(std::string_view text) const { return LinesContaining(logs, text); }
  void Execute(const std::string& func, Net::Array<Net::Object> pars) {
    client->OnRPCExecute()(Share::RPCModel(1, func, std::move(pars), true, true));
  }

  LogLines logs;
  ManualTickClock clock{1000};
  ManualExecutor executor;
  std::shared_ptr<TestClient> client = TestClient::Create(clock, executor, true);
  std::shared_ptr<Share::CallSiteRpcAdapter> adapter;
};

TEST_F(TypedInvokers, EachInstanceRunsOnItselfAndExtraArgumentsAreIgnored) {
  auto a = std::make_shared<Unit>(), b = std::make_shared<Unit>();
  client->AddRpc(a);
  client->AddRpc(b);
  Execute("Ping", Args(int32_t{1}));
  Execute("Pair", Args(int32_t{2}, std::string("x"), int32_t{9}));
  client->NetworkUpdate();
  EXPECT_THAT(a->calls, ElementsAre("Ping", "Pair 2 x"));
  EXPECT_THAT(b->calls, ElementsAre("Ping", "Pair 2 x"));
  std::shared_ptr<Share::RPCMethodBody> body;
  ASSERT_TRUE(client->RpcDic().TryGetValue("Pair", body));
  for (const auto& e : body->Entries()) EXPECT_NE(dynamic_cast<Share::RPCMethodPtr*>(e.get()), nullptr);
  EXPECT_THAT(logs.Lines(), IsEmpty());
}

TEST_F(TypedInvokers, ArgumentFaultsAreLoggedWhenTheInvocationRuns) {
  auto a = std::make_shared<Unit>();
  client->AddRpc(a);
  Execute("Pair", Args(int32_t{2}));                          // too few
  Execute("Pair", Args(std::string("x"), std::string("y")));  // wrong type
  Execute("Sum", Args(int32_t{1}, int32_t{2}, int32_t{3}));   // result: strict call
  Execute("Sum", Args(int32_t{1}, int32_t{2}));
  client->NetworkUpdate();
  EXPECT_THAT(a->calls, ElementsAre("Sum"));
  EXPECT_EQ(Count("Error:Pair方法内部发生错误! 详细信息:IndexOutOfRangeError"), 1);
  EXPECT_EQ(Count("Error:Pair方法内部发生错误! 详细信息:InvalidCastError"), 1);
  EXPECT_EQ(Count("Error:参数不匹配! 请检查服务器Send或SendRT时的参数是否与Sum方法的参数类型一致?"), 1);
}

TEST_F(TypedInvokers, InvokerKindsByShape) {
  const Type* unit = Registry::Find(typeid(Unit));
  auto ping = Share::MakeRPCPTR(*unit->GetMethod("Ping"), 0);
  auto pair = Share::MakeRPCPTR(*unit->GetMethod("Pair"), 3);
  auto sum = Share::MakeRPCPTR(*unit->GetMethod("Sum"), 0);
  EXPECT_NE(dynamic_cast<Share::RPCPTRNull*>(ping.get()), nullptr);
  EXPECT_NE(dynamic_cast<Share::RPCPTRN<2>*>(pair.get()), nullptr);
  EXPECT_EQ(pair->cmd, 3);
  EXPECT_NE(dynamic_cast<Share::RPCPTRMethod*>(sum.get()), nullptr);
  EXPECT_EQ(ping->GetActionType(), nullptr);
  auto eleven = std::make_shared<Eleven>();
  auto many = Share::MakeRPCPTR(*Registry::Find(typeid(Eleven))->GetMethod("Many"), 0);
  EXPECT_NE(dynamic_cast<Share::RPCPTRN<11>*>(many.get()), nullptr);
  const auto pars = Args(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11);
  many->Invoke(Net::Object::Box(eleven), std::span<const Net::Object>(pars.data(), 11));
  EXPECT_EQ(eleven->total, 66);
}

TEST_F(TypedInvokers, MoreThanElevenParametersIsRefusedAndLeavesNothing) {
  EXPECT_THROW(client->AddRpc(std::make_shared<Wide>()), ArgumentError);
  EXPECT_EQ(client->RpcTargetHash().Count(), 0);
  EXPECT_EQ(client->MemberInfos().Count(), 0);
}

TEST_F(TypedInvokers, CommandTenInlineRemovalAndMixedBodies) {
  auto before = std::make_shared<Unit>();
  // A target registered with the built-in entries before the adapter.
  Share::RpcHelper::AddRpc(*client, Net::Object::Box(before), false, {});
  auto a = std::make_shared<Unit>();
  client->AddRpc(a);
  Execute("Now", Args(int32_t{4}));
  EXPECT_THAT(a->calls, ElementsAre("Now 4"));
  EXPECT_THAT(before->calls, ElementsAre("Now 4"));
  Execute("Ping", Args());
  client->NetworkUpdate();
  EXPECT_THAT(before->calls, ElementsAre("Now 4", "Ping"));
  client->RemoveRpc(a);
  for (const char* name : {"Ping", "Pair", "Sum", "Now"}) {
    std::shared_ptr<Share::RPCMethodBody> body;
    ASSERT_TRUE(client->RpcDic().TryGetValue(name, body));
    EXPECT_FALSE(body->RpcDict.ContainsKey(Net::Object::Box(a)));
  }
  Execute("Ping", Args());
  client->NetworkUpdate();
  EXPECT_THAT(a->calls, ElementsAre("Now 4", "Ping"));  // the second Ping reached only `before`
  EXPECT_THAT(before->calls, ElementsAre("Now 4", "Ping", "Ping"));
}

TEST_F(TypedInvokers, TaskBodiesAreFoundNotCreated) {
  EXPECT_EQ(adapter->OnRpcTaskRegister(0, "Ping"), nullptr);
  EXPECT_EQ(adapter->OnRpcTaskRegister(3, ""), nullptr);
  client->AddRpc(std::make_shared<Unit>());
  EXPECT_NE(adapter->OnRpcTaskRegister(0, "Ping"), nullptr);
  EXPECT_EQ(client->RpcHashDic().Count(), 0);
}

TEST_F(TypedInvokers, DataText) {
  auto a = std::make_shared<Unit>();
  const MethodInfo* m = Registry::Find(typeid(Unit))->GetMethod("Pair");
  Share::RPCDataPtr data(Net::Object::Box(a), m, Share::MakeRPCPTR(*m, 0), Args(int32_t{1}, std::string("q")));
  EXPECT_EQ(data.ToString(), "RpcPtrTest.Unit->Void Pair(Int32, System.String)");
  data.Invoke();
  EXPECT_THAT(a->calls, ElementsAre("Pair 1 q"));
}

}  // namespace
}  // namespace Net::Testing
