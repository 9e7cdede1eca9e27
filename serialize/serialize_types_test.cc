/*
 * Checks what the serialize module leaves in the type registry: its place among the loaded
 * modules, the names and field order of its records, and its command constants. The tests that
 * look at the registry call SerializeTypesModule() themselves, so they do not depend on one
 * another. The last one needs no registry and tests the name lookup alone.
 */
#include "serialize/serialize_types.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/reflection/registry.h"
#include "serialize/net_cmd.h"
#include "serialize/operation.h"

namespace Net::Serialize {
namespace {

using Net::Share::NetCmd;
using Net::Share::NetCmdName;
using Net::Share::Operation;
using Net::Share::OperationList;

TEST(SerializeTypesTest, ModulesComeInTheWireOrder) {
  const Net::Module& m = SerializeTypesModule();
  // The same address shows that a second call returns the first module instead of building
  // another.
  EXPECT_EQ(&m, &SerializeTypesModule());
  std::vector<std::string> names;
  for (const Net::Module* x : Net::Registry::Modules()) names.push_back(x->Name());
  // Stops the test before begin() + 4 could run past the end. More than four is fine, as other
  // modules may be loaded after these.
  ASSERT_GE(names.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 4),
            (std::vector<std::string>{"System", "Engine", "Brennick.Math", "Brennick.Serialize"}));
}

TEST(SerializeTypesTest, RecordsAndCommandsAreRegistered) {
  SerializeTypesModule();
  const Net::Type* op = Net::TypeOf<Operation>();
  ASSERT_NE(op, nullptr);
  EXPECT_EQ(op->FullName(), "Net.Share.Operation");
  EXPECT_TRUE(op->IsWireConstructible());
  std::vector<std::string> fields;
  for (const Net::MemberInfo* f : op->GetFields()) fields.push_back(f->Name());
  EXPECT_EQ(fields,
            (std::vector<std::string>{"cmd", "cmd1", "cmd2", "name", "position", "rotation", "direction", "identity",
                                      "uid", "index", "index1", "index2", "index3", "buffer", "name1", "name2"}));
  const Net::Type* list = Net::TypeOf<OperationList>();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->FullName(), "Net.Share.OperationList");
  // An assertion, not an expectation, because the next line reads element 1.
  ASSERT_EQ(list->GetFields().size(), 2u);
  EXPECT_EQ(list->GetFields()[1]->MemberType()->FullName(), "Net.Share.Operation[]");

  const Net::Type* cmd = Net::TypeOf<NetCmd>();
  ASSERT_NE(cmd, nullptr);
  EXPECT_EQ(cmd->FullName(), "Net.Share.NetCmd");
  ASSERT_EQ(cmd->Constants().size(), 37u);
  // Ties the two name sources together: a constant registered under a text other than its
  // NetCmdName fails here.
  for (const auto& [name, value] : cmd->Constants()) EXPECT_EQ(NetCmdName(value.To<uint8_t>()), name);
}

// A value without a command gives an empty name and no error, both in the gap at 16 and just past
// ServerFull at 38. The static_assert also holds the lookup to being usable at compile time.
TEST(SerializeTypesTest, NetCmdNames) {
  static_assert(NetCmdName(NetCmd::CallRpc) == "CallRpc");
  EXPECT_EQ(NetCmdName(15), "ReliableTransport");
  EXPECT_EQ(NetCmdName(16), "");
  EXPECT_EQ(NetCmdName(17), "SwitchPort");
  EXPECT_EQ(NetCmdName(37), "ServerFull");
  EXPECT_EQ(NetCmdName(38), "");
}

}  // namespace
}  // namespace Net::Serialize
