#pragma once
// The server library's types in the type registry, as the module
// "Brennick.Server".
//
// ServerTypesModule() first registers the net module ("Brennick.Net" and
// what it builds on), then, on its first call, this module, so
// "Brennick.Server" follows "Brennick.Net" in the load order. A host that
// links the scene components registers their module before this one. It
// registers "Net.Server.NetPlayer" with its default constructor and no wire
// form, so a game's player class registers .Base<Net::Server::NetPlayer>()
// and boxes as itself.
//
// Returns the same module on every later call (thread-safe); a build that
// fails leaves nothing and is tried again by the next call. Hosts call it at
// start-up; never from a static initialiser, never inside another module's
// build function.

namespace Net {
class Module;
}

namespace Net::Server {

const Net::Module& ServerTypesModule();

}  // namespace Net::Server
