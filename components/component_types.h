#pragma once
// The components library's types in the type registry, as the module
// "Brennick.Components".
//
// ComponentTypesModule() first registers "Brennick.Net" (NetTypesModule()),
// then, on its first call, this module, so "Brennick.Components" follows
// "Brennick.Net" and comes before "Brennick.Server" in the load order. It
// returns the same module on every later call (thread-safe). Hosts call it
// at start-up, servers included; never from a static initialiser, never
// inside another module's build function.
//
// Components have no mark: a component made by name (bundle templates, game
// modules) needs its full name, a Base<...>() chain to Engine.Component, a
// default constructor, TypeName() returning that name and a Clone()
// override. No component is wire-constructible; RoomData and JoinData are
// plain wire data.

#include "platform/reflection/type.h"

namespace Net {
class Module;
}

namespace Net::Component {

class NetworkBehaviour;

const Net::Module& ComponentTypesModule();

// The component boxed from its own shared_ptr (as an RPC target), with the
// module loaded first.
Net::Object BoxComponent(NetworkBehaviour& component);

}  // namespace Net::Component
