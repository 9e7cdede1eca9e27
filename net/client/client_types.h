#pragma once
// The registrations of net/client, called by the net module's build
// (net/net_types.h) and nowhere else.

namespace Net {
class ModuleBuilder;
}

namespace Net::Client {

// ClientBase, abstract: the transports register below it, and no peer can
// name a client to be made.
void RegisterClientTypes(Net::ModuleBuilder& m);

}  // namespace Net::Client
