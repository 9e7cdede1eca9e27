#include "net/net_types.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/protocol/adapter_interfaces.h"
#include "net/protocol/listener_adapter.h"
#include "net/protocol/package_adapters.h"
#include "platform/core/errors.h"
#include "platform/reflection/registry.h"

namespace Net {
namespace {

void FailingProbe() { throw InvalidOperationError("probe"); }

// Each case runs in its own process, so this one sees the first build.
TEST(NetTypesTest, AFailedBuildLeavesNothingAndIsTriedAgain) {
  detail::SetNetTypesBuildProbe(&FailingProbe);
  EXPECT_THROW(NetTypesModule(), InvalidOperationError);
  EXPECT_EQ(Registry::FindModule("Brennick.Net"), nullptr);
  EXPECT_EQ(Registry::FindType("Net.Adapter.DataAdapter"), nullptr);
  EXPECT_NE(Registry::FindModule("Brennick.Serialize"), nullptr);  // what it builds on stays
  detail::SetNetTypesBuildProbe(nullptr);
  const Module& m = NetTypesModule();
  EXPECT_EQ(m.Name(), "Brennick.Net");
  EXPECT_NE(Registry::FindType("Net.Adapter.DataAdapter"), nullptr);
}

TEST(NetTypesTest, OneModuleAfterTheSerializeModule) {
  const Module& m = NetTypesModule();
  EXPECT_EQ(&m, &NetTypesModule());
  std::vector<std::string> names;
  for (const Module* x : Registry::Modules()) names.push_back(x->Name());
  ASSERT_GE(names.size(), 5u);
  EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 5),
            (std::vector<std::string>{"System", "Engine", "Brennick.Math", "Brennick.Serialize", "Brennick.Net"}));
}

TEST(NetTypesTest, AdaptersAndTheirInterfaces) {
  NetTypesModule();
  using namespace Adapter;
  for (const char* name :
       {"Net.Adapter.IAdapter", "Net.Adapter.ISerializeAdapter", "Net.Adapter.IRPCAdapter",
        "Net.Adapter.INetworkHandle", "Net.Adapter.INetworkEvtAdapter", "Net.Adapter.IPackageAdapter"}) {
    const Type* t = Registry::FindType(name);
    ASSERT_NE(t, nullptr) << name;
    EXPECT_TRUE(t->IsInterface()) << name;
  }
  const Type* serialize = TypeOf<ISerializeAdapter>();
  const Type* package = TypeOf<IPackageAdapter>();
  ASSERT_NE(serialize, nullptr);
  // Package adapters and the listener: made by their constructor, never
  // from a name a server sends, and never where a serialize adapter is asked.
  for (const char* name :
       {"Net.Adapter.DataAdapter", "Net.Adapter.MD5EncryptDataHeadAdapter", "Net.Adapter.MD5EncryptDataBodyAdapter",
        "Net.Adapter.EncryptDataBodyAdapter", "Net.Adapter.ListenerAdapter"}) {
    const Type* t = Registry::FindType(name);
    ASSERT_NE(t, nullptr) << name;
    EXPECT_FALSE(t->IsWireConstructible()) << name;
    EXPECT_TRUE(t->IsAssignableTo(TypeOf<IAdapter>())) << name;
    EXPECT_TRUE(Registry::CreateFromWire(name, serialize).IsNull()) << name;
    EXPECT_TRUE(Registry::CreateFromWire(name, nullptr).IsNull()) << name;
    EXPECT_FALSE(t->CreateInstance().IsNull()) << name;
  }
  EXPECT_TRUE(Registry::FindType("Net.Adapter.MD5EncryptDataBodyAdapter")->IsAssignableTo(package));
  const Object listener = Registry::FindType("Net.Adapter.ListenerAdapter")->CreateInstance();
  EXPECT_NE(listener.To<std::shared_ptr<INetworkEvtAdapter>>(), nullptr);
  EXPECT_NE(listener.To<std::shared_ptr<IAdapter>>(), nullptr);
  const Object data = Registry::FindType("Net.Adapter.DataAdapter")->CreateInstance();
  EXPECT_EQ(data.To<std::shared_ptr<IPackageAdapter>>()->HeadCount(), 0);
}

}  // namespace
}  // namespace Net
