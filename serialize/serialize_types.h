#pragma once
// The serialize library's types in the type registry, as the module
// "Brennick.Serialize".
//
// SerializeTypesModule() registers MathTypesModule() (and through it the
// engine's module) first, then on its first call:
//   Net.Share.NetCmd: a class with its command constants (the scene
//     layer's Command registers it as its base);
//   Net.Share.Operation: a wire-constructible struct, its sixteen fields in
//     declaration order;
//   Net.Share.OperationList: a wire-constructible struct (frame, operations).
// Later framework code appends its own types to this build (the bind
// interfaces, binds and the framework's bind table). Returns the same module
// on every later call (thread-safe). Never from a static initialiser, never
// inside another module's build function.

namespace Net {
class Module;
}  // namespace Net

namespace Net::Serialize {

const Net::Module& SerializeTypesModule();

}  // namespace Net::Serialize
