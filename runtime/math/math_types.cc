/*
 * Describes seven math structs to the type registry so that they can be found by name and their
 * members read or written through reflection. MathTypesModule() brings in the engine's module,
 * then passes Build to the registry, which runs it on a ModuleBuilder. The resulting module is
 * kept in a function-local static for later calls.
 */
#include "runtime/math/math_types.h"

#include "platform/engine/engine_types.h"
#include "platform/reflection/registry.h"
#include "runtime/math/color.h"
#include "runtime/math/color32.h"
#include "runtime/math/quaternion.h"
#include "runtime/math/rect.h"
#include "runtime/math/vector2.h"
#include "runtime/math/vector3.h"
#include "runtime/math/vector4.h"

namespace Net {

namespace {

// The accessors of Rect are overloaded: pick the getter and the setter.
using RectGet = float (Rect::*)() const;
using RectSet = void (Rect::*)(float);

// Types and members are listed in the order they are added here, and the module's test compares
// both, so append with care.
void Build(ModuleBuilder& m) {
  m.Struct<Vector2>("Net.Vector2").DefaultCtor().Wire().Field("x", &Vector2::x).Field("y", &Vector2::y);
  m.Struct<Vector3>("Net.Vector3")
      .DefaultCtor()
      .Wire()
      .Field("x", &Vector3::x)
      .Field("y", &Vector3::y)
      .Field("z", &Vector3::z);
  m.Struct<Vector4>("Net.Vector4")
      .DefaultCtor()
      .Wire()
      .Field("x", &Vector4::x)
      .Field("y", &Vector4::y)
      .Field("z", &Vector4::z)
      .Field("w", &Vector4::w);
  m.Struct<Quaternion>("Net.Quaternion")
      .DefaultCtor()
      .Wire()
      .Field("x", &Quaternion::x)
      .Field("y", &Quaternion::y)
      .Field("z", &Quaternion::z)
      .Field("w", &Quaternion::w);
  // Fields and properties reach the same storage: setting property x changes m_XMin.
  m.Struct<Rect>("Net.Rect")
      .DefaultCtor()
      .Wire()
      .Field("m_XMin", &Rect::m_XMin)
      .Field("m_YMin", &Rect::m_YMin)
      .Field("m_Width", &Rect::m_Width)
      .Field("m_Height", &Rect::m_Height)
      .Property("x", static_cast<RectGet>(&Rect::x), static_cast<RectSet>(&Rect::x))
      .Property("y", static_cast<RectGet>(&Rect::y), static_cast<RectSet>(&Rect::y))
      .Property("width", static_cast<RectGet>(&Rect::width), static_cast<RectSet>(&Rect::width))
      .Property("height", static_cast<RectGet>(&Rect::height), static_cast<RectSet>(&Rect::height));
  m.Struct<Color>("Net.Color")
      .DefaultCtor()
      .Wire()
      .Field("r", &Color::r)
      .Field("g", &Color::g)
      .Field("b", &Color::b)
      .Field("a", &Color::a)
      .Field("hex", &Color::hex);
  m.Struct<Color32>("Net.Color32")
      .DefaultCtor()
      .Wire()
      .Field("r", &Color32::r)
      .Field("g", &Color32::g)
      .Field("b", &Color32::b)
      .Field("a", &Color32::a)
      .Field("hex", &Color32::hex);
}

}  // namespace

const Module& MathTypesModule() {
  // Must stay ahead of the static below, so that the engine's module is in the registry before
  // this one. Moving it into Build would nest one module's build in another.
  Engine::EngineTypesModule();
  // The language runs this initialiser once even with several threads. If it throws, the next call
  // tries again.
  static const Module& module = Registry::LoadModule("Brennick.Math", &Build);
  return module;
}

}  // namespace Net
