#pragma once
// The net library's types in the type registry, as the module
// "Brennick.Net".
//
// NetTypesModule() first registers the serialize module (and through it
// "System", "Engine" and "Brennick.Math"), then, on its first call, this
// module, so "Brennick.Net" follows "Brennick.Serialize" in the load order.
// A loaded module is sealed: every net type goes into its one build, which
// calls one function per folder (net/protocol: the adapter interfaces and
// the framework's adapters). Only the serialize adapters are
// wire-constructible, so they are the only adapters a server can name.
//
// Returns the same module on every later call (thread-safe); a build that
// fails leaves nothing and is tried again by the next call. Hosts call it at
// start-up, before any game module loads and before the first use of a
// serializer; never from a static initialiser, never inside another
// module's build function.

namespace Net {

class Module;

const Module& NetTypesModule();

namespace detail {
// Test seam: runs at the end of the build; a throw fails the build. Null
// for none.
void SetNetTypesBuildProbe(void (*probe)());
}  // namespace detail

}  // namespace Net
