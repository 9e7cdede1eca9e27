#pragma once
// The registrations of net/protocol, called by the net module's build
// (net/net_types.h) and nowhere else.

namespace Net {
class ModuleBuilder;
}

namespace Net::Share {

// The six adapter interfaces; the serialize adapters, wire-constructible;
// the package adapters and ListenerAdapter with a default constructor only.
void RegisterProtocolTypes(Net::ModuleBuilder& m);

}  // namespace Net::Share
