/*
 * Describes the command constants and the two operation records to the type registry and loads
 * them as one module. SerializeTypesModule() loads the math module first, then has the registry
 * run Build once and keeps the resulting module for later calls. Build adds the records and then
 * passes the same builder on, so the framework's binds land in this module too, after the records.
 */
#include "serialize/serialize_types.h"

#include "platform/reflection/registry.h"
#include "runtime/math/math_types.h"
#include "serialize/net_cmd.h"
#include "serialize/binds/binding_type.h"
#include "serialize/operation.h"

namespace Net::Serialize {

namespace {

using Net::Share::NetCmd;
using Net::Share::Operation;
using Net::Share::OperationList;

// Runs while the static in SerializeTypesModule() is being initialised, so nothing called from
// here may call that function again: re-entering the initialisation of a local static is undefined
// behaviour.
void Build(Net::ModuleBuilder& m) {
  // The texts must equal what NetCmdName returns for the same values; the module's test compares
  // them one by one and expects 37, so a new command needs an entry here and a new count there.
  m.Type<NetCmd>("Net.Share.NetCmd")
      .Constant("EntityRpc", NetCmd::EntityRpc)
      .Constant("CallRpc", NetCmd::CallRpc)
      .Constant("SafeCall", NetCmd::SafeCall)
      .Constant("Local", NetCmd::Local)
      .Constant("Scene", NetCmd::Scene)
      .Constant("SceneRT", NetCmd::SceneRT)
      .Constant("Notice", NetCmd::Notice)
      .Constant("NoticeRT", NetCmd::NoticeRT)
      .Constant("SendHeartbeat", NetCmd::SendHeartbeat)
      .Constant("RevdHeartbeat", NetCmd::RevdHeartbeat)
      .Constant("ThreadRpc", NetCmd::ThreadRpc)
      .Constant("QuitGame", NetCmd::QuitGame)
      .Constant("OtherCmd", NetCmd::OtherCmd)
      .Constant("SafeCallAsync", NetCmd::SafeCallAsync)
      .Constant("SyncPropertyData", NetCmd::SyncPropertyData)
      .Constant("ReliableTransport", NetCmd::ReliableTransport)
      .Constant("SwitchPort", NetCmd::SwitchPort)
      .Constant("Identify", NetCmd::Identify)
      .Constant("OperationSync", NetCmd::OperationSync)
      .Constant("Broadcast", NetCmd::Broadcast)
      .Constant("Connect", NetCmd::Connect)
      .Constant("Disconnect", NetCmd::Disconnect)
      .Constant("LocalRT", NetCmd::LocalRT)
      .Constant("Ping", NetCmd::Ping)
      .Constant("PingCallback", NetCmd::PingCallback)
      .Constant("SyncVarGet", NetCmd::SyncVarGet)
      .Constant("SyncVarNetObj", NetCmd::SyncVarNetObj)
      .Constant("P2P", NetCmd::P2P)
      .Constant("SyncVarP2P", NetCmd::SyncVarP2P)
      .Constant("SendFile", NetCmd::SendFile)
      .Constant("Download", NetCmd::Download)
      .Constant("SingleCall", NetCmd::SingleCall)
      .Constant("Response", NetCmd::Response)
      .Constant("GatewayRelay", NetCmd::GatewayRelay)
      .Constant("QueueUp", NetCmd::QueueUp)
      .Constant("QueueCancellation", NetCmd::QueueCancellation)
      .Constant("ServerFull", NetCmd::ServerFull);
  // GetFields() lists the fields in the order of these calls, and the test pins that order; add or
  // move a field here and in the struct together. position, rotation and direction have math
  // types, whose module is already loaded by now.
  m.Struct<Operation>("Net.Share.Operation")
      .DefaultCtor()
      .Wire()
      .Field("cmd", &Operation::cmd)
      .Field("cmd1", &Operation::cmd1)
      .Field("cmd2", &Operation::cmd2)
      .Field("name", &Operation::name)
      .Field("position", &Operation::position)
      .Field("rotation", &Operation::rotation)
      .Field("direction", &Operation::direction)
      .Field("identity", &Operation::identity)
      .Field("uid", &Operation::uid)
      .Field("index", &Operation::index)
      .Field("index1", &Operation::index1)
      .Field("index2", &Operation::index2)
      .Field("index3", &Operation::index3)
      .Field("buffer", &Operation::buffer)
      .Field("name1", &Operation::name1)
      .Field("name2", &Operation::name2);
  // Comes after Operation, since the operations field is an array of that type.
  m.Struct<OperationList>("Net.Share.OperationList")
      .DefaultCtor()
      .Wire()
      .Field("frame", &OperationList::frame)
      .Field("operations", &OperationList::operations);
  // The bind interfaces, the framework's binds and its bind table.
  RegisterFrameworkBinds(m);
}

}  // namespace

const Net::Module& SerializeTypesModule() {
  // Stays outside Build, because a module must not be loaded from within another module's build
  // function. It is called each time, before the static is reached.
  Net::MathTypesModule();
  // The language runs this initialiser once even when several threads arrive together; the others
  // wait for it. If it throws, the static stays unset and the next call tries again.
  static const Net::Module& module = Net::Registry::LoadModule("Brennick.Serialize", &Build);
  return module;
}

}  // namespace Net::Serialize
