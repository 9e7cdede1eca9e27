#pragma once
// The framework's math value types in the type registry, as the module
// "Brennick.Math".
//
// MathTypesModule() registers the engine's module first, then its own types
// on its first call, and returns the same module on every later one
// (thread-safe). Never from a static initialiser, never inside another
// module's build function. In registration order, each a wire-constructible
// struct with a default constructor and its members in declaration order:
//   Net.Vector2 (x, y), Net.Vector3 (x, y, z), Net.Vector4 (x, y, z, w),
//   Net.Quaternion (x, y, z, w),
//   Net.Rect (fields m_XMin, m_YMin, m_Width, m_Height; read-write
//     properties x, y, width, height),
//   Net.Color (r, g, b, a, hex), Net.Color32 (r, g, b, a, hex).

namespace Net {

class Module;

const Module& MathTypesModule();

}  // namespace Net
