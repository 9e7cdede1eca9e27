#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "net/client/client_base.h"
#include "net/client/client_messages.h"
#include "net/protocol/package_adapters.h"
#include "net/testdata/log_lines.h"
#include "net/testdata/test_client.h"
#include "serialize/net_cmd.h"

namespace Net::Testing {
namespace {

namespace M = Client::ClientMessages;
using Adapter::AdapterType;
using Share::NetCmd;
using ::testing::ElementsAre;

// A serialize adapter that is also a package adapter: installed as the
// first kind only. Its encodings are one marker byte.
struct Both : Adapter::ISerializeAdapter, Adapter::IPackageAdapter {
  bool IsEncrypt() const override { return false; }
  void IsEncrypt(bool) override {}
  int32_t Password() const override { return 0; }
  void Password(int32_t) override {}
  Net::Array<uint8_t> OnSerializeRpc(const Share::RPCModel&) override {
    return Net::Array<uint8_t>::FromVector({0xEE});
  }
  Share::FuncData OnDeserializeRpc(const Net::Array<uint8_t>&, int32_t, int32_t) override {
    return Share::FuncData(std::string("fromAdapter"), Net::Array<Net::Object>(0));
  }
  Net::Array<uint8_t> OnSerializeOpt(const Share::OperationList&) override {
    return Net::Array<uint8_t>::FromVector({0xDD});
  }
  Share::OperationList OnDeserializeOpt(const Net::Array<uint8_t>&, int32_t, int32_t) override { return {}; }
  int32_t HeadCount() const override { return 3; }
  void HeadCount(int32_t) override {}
  void Pack(System::Segment&) override {}
  bool Unpack(System::Segment&, int32_t, int32_t) override { return true; }
};

struct Rpc : Adapter::IRPCAdapter {
  std::vector<std::string> calls;
  void AddRpcHandle(const Net::Object&, bool, const SyncVarCollect&) override { calls.push_back("add"); }
  void OnRpcExecute(const Share::RPCModel& m) override { calls.push_back("execute " + m.func.value_or("")); }
  void RemoveRpc(const Net::Object&) override { calls.push_back("remove"); }
  std::shared_ptr<Share::RPCMethodBody> OnRpcTaskRegister(uint16_t, std::string_view) override {
    calls.push_back("task");
    return nullptr;
  }
};

struct Events : Adapter::INetworkEvtAdapter {
  int connected = 0, full = 0;
  void OnConnected() override { ++connected; }
  void OnConnectFailed() override {}
  void OnConnectLost() override {}
  void OnDisconnect() override {}
  void OnTryToConnect() override {}
  void OnReconnect() override {}
  void OnCloseConnect() override {}
  void OnWhenQueuing(int32_t, int32_t) override {}
  void OnQueueCancellation() override {}
  void OnServerFull() override { ++full; }
};

struct Bare : Adapter::IAdapter {};

class ClientAdapters : public ::testing::Test {
 protected:
  void TearDown() override { client->Close(false, 0); }
  ManualTickClock clock{1};
  ManualExecutor executor;
  LogLines logs;
  std::shared_ptr<TestClient> client = TestClient::Create(clock, executor);
};

TEST_F(ClientAdapters, SerializeKindWinsAndChangesRpcAndOperationBytes) {
  auto both = std::make_shared<Both>();
  client->AddAdapter(both);
  EXPECT_EQ(client->SerializeAdapter(), both);
  EXPECT_NE(std::dynamic_pointer_cast<Adapter::DataAdapter>(client->PackageAdapter()), nullptr);
  ASSERT_TRUE(client->ConnectAndIdentify());  // Connect keeps the installed hooks
  client->WrittenEntries();
  client->Send("x", Net::Array<Net::Object>(0));
  client->AddOperation(Share::Operation(1));
  client->NetworkTick();
  EXPECT_THAT(client->WrittenEntries(),
              ElementsAre(WireEntry{true, NetCmd::CallRpc, {0xEE}}, WireEntry{false, NetCmd::OperationSync, {0xDD}}));
}

TEST_F(ClientAdapters, RpcAdapterReplacesTheFourHooks) {
  auto rpc = std::make_shared<Rpc>();
  client->AddAdapter(rpc);
  client->OnAddRpcHandle()(Net::Object(), false, nullptr);
  client->OnRemoveRpc()(Net::Object());
  client->OnRpcTaskRegister()(1, "cb");
  ASSERT_TRUE(client->ConnectAndIdentify());
  client->Receive({{true, NetCmd::CallRpc, TestRpcCodec::Encode("Hit", Net::Array<Net::Object>(0))}});
  EXPECT_THAT(rpc->calls, ElementsAre("add", "remove", "task", "execute Hit"));
}

TEST_F(ClientAdapters, NetworkEventAdapterListens) {
  auto events = std::make_shared<Events>();
  client->AddAdapter(events);
  client->OnConnectedHandle().Invoke();
  client->OnServerFull().Invoke();
  EXPECT_EQ(events->connected, 1);
  EXPECT_EQ(events->full, 1);
}

TEST_F(ClientAdapters, PackageAdapterChangesTheFrameHead) {
  auto md5 = std::make_shared<Adapter::MD5EncryptDataHeadAdapter>();
  client->AddAdapter(md5);
  EXPECT_EQ(client->PackageAdapter(), md5);
  ASSERT_TRUE(client->ConnectAndIdentify());
  client->Link()->TakeWritten();
  client->Send(Net::Array<uint8_t>::FromVector({1, 2}));
  client->NetworkTick();
  auto frames = client->Link()->TakeWritten();
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].Length(), 5 + 16 + 3 + 1 + 2);
  EXPECT_THAT(ReadFrame(frames[0], md5.get()), ElementsAre(WireEntry{false, NetCmd::OtherCmd, {1, 2}}));
}

TEST_F(ClientAdapters, Refusals) {
  try {
    client->AddAdapter(std::make_shared<Bare>());
    FAIL();
  } catch (const ArgumentError& e) {
    EXPECT_EQ(e.Message(), M::UnknownAdapter);
  }
  EXPECT_THROW(client->AddAdapter(std::shared_ptr<Adapter::IAdapter>()), ArgumentError);
  for (int kind = 0; kind <= 4; ++kind)
    EXPECT_THROW(client->AddAdapter(static_cast<AdapterType>(kind), nullptr), ArgumentNullError) << kind;
  EXPECT_THROW(client->AddAdapter(AdapterType::Package, std::make_shared<Rpc>()), InvalidCastError);
  EXPECT_THROW(client->AddAdapter(AdapterType::Serialize, std::make_shared<Events>()), InvalidCastError);
  auto before = client->PackageAdapter();
  client->AddAdapter(static_cast<AdapterType>(4), std::make_shared<Adapter::MD5EncryptDataHeadAdapter>());
  client->AddAdapter(static_cast<AdapterType>(-1), std::make_shared<Both>());
  EXPECT_EQ(client->PackageAdapter(), before);
  EXPECT_EQ(client->SerializeAdapter(), nullptr);
}

}  // namespace
}  // namespace Net::Testing
