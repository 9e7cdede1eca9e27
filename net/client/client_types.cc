#include "net/client/client_types.h"

#include "net/client/client_base.h"
#include "platform/reflection/registry.h"

namespace Net::Client {

void RegisterClientTypes(Net::ModuleBuilder& m) { m.Type<ClientBase>("Net.Client.ClientBase").Abstract(); }

}  // namespace Net::Client
