/*
 * Registers NetPlayer in the type registry: ServerTypesModule calls the net module first, then a
 * function-local static keeps the module loaded through Build.
 */
#include "server/server_types.h"

#include "net/net_types.h"
#include "platform/reflection/registry.h"
#include "server/net_player.h"

namespace Net::Server {

namespace {

void Build(Net::ModuleBuilder& m) { m.Type<NetPlayer>("Net.Server.NetPlayer").DefaultCtor(); }

}  // namespace

const Net::Module& ServerTypesModule() {
  Net::NetTypesModule();
  static const Net::Module& module = Net::Registry::LoadModule("Brennick.Server", &Build);
  return module;
}

}  // namespace Net::Server
