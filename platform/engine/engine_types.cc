#include "platform/engine/engine_types.h"

#include "platform/engine/object.h"
#include "platform/engine/scene_object.h"
#include "platform/engine/ui.h"
#include "platform/engine/value_types.h"
#include "platform/reflection/registry.h"

namespace Engine {

namespace {

void Build(Net::ModuleBuilder& m) {
  m.Struct<Vector2>("Engine.Vector2").DefaultCtor().Wire().Field("x", &Vector2::x).Field("y", &Vector2::y);
  m.Struct<Vector3>("Engine.Vector3")
      .DefaultCtor()
      .Wire()
      .Field("x", &Vector3::x)
      .Field("y", &Vector3::y)
      .Field("z", &Vector3::z);
  m.Struct<Vector4>("Engine.Vector4")
      .DefaultCtor()
      .Wire()
      .Field("x", &Vector4::x)
      .Field("y", &Vector4::y)
      .Field("z", &Vector4::z)
      .Field("w", &Vector4::w);
  m.Struct<Quaternion>("Engine.Quaternion")
      .DefaultCtor()
      .Wire()
      .Field("x", &Quaternion::x)
      .Field("y", &Quaternion::y)
      .Field("z", &Quaternion::z)
      .Field("w", &Quaternion::w);
  m.Struct<Rect>("Engine.Rect")
      .DefaultCtor()
      .Wire()
      .Field("x", &Rect::x)
      .Field("y", &Rect::y)
      .Field("width", &Rect::width)
      .Field("height", &Rect::height);
  m.Struct<Color>("Engine.Color")
      .DefaultCtor()
      .Wire()
      .Field("r", &Color::r)
      .Field("g", &Color::g)
      .Field("b", &Color::b)
      .Field("a", &Color::a);
  m.Struct<Color32>("Engine.Color32")
      .DefaultCtor()
      .Wire()
      .Field("r", &Color32::r)
      .Field("g", &Color32::g)
      .Field("b", &Color32::b)
      .Field("a", &Color32::a);
  m.Struct<Vector2Int>("Engine.Vector2Int").DefaultCtor().Wire().Field("x", &Vector2Int::x).Field("y", &Vector2Int::y);
  m.Struct<Vector3Int>("Engine.Vector3Int")
      .DefaultCtor()
      .Wire()
      .Field("x", &Vector3Int::x)
      .Field("y", &Vector3Int::y)
      .Field("z", &Vector3Int::z);
  m.Struct<RectInt>("Engine.RectInt")
      .DefaultCtor()
      .Wire()
      .Field("x", &RectInt::x)
      .Field("y", &RectInt::y)
      .Field("width", &RectInt::width)
      .Field("height", &RectInt::height);
  m.Type<RectOffset>("Engine.RectOffset")
      .DefaultCtor()
      .Wire()
      .Field("left", &RectOffset::left)
      .Field("right", &RectOffset::right)
      .Field("top", &RectOffset::top)
      .Field("bottom", &RectOffset::bottom);

  // Engine objects: made by the engine or by name from a signed bundle
  // (CreateInstance), never from a name a peer sent.
  m.Type<Object>("Engine.Object");
  m.Type<Component>("Engine.Component").Base<Object>();
  m.Type<Behaviour>("Engine.Behaviour").Base<Component>();
  m.Type<Script>("Engine.Script").Base<Behaviour>();
  m.Type<Transform>("Engine.Transform").Base<Component>();
  m.Type<Text>("Engine.Text").Base<Behaviour>().DefaultCtor();
  m.Type<Scrollbar>("Engine.Scrollbar").Base<Behaviour>().DefaultCtor();
  m.Type<Image>("Engine.Image").Base<Behaviour>().DefaultCtor();
}

}  // namespace

const Net::Module& EngineTypesModule() {
  static const Net::Module& module = Net::Registry::LoadModule("Engine", &Build);
  return module;
}

const Net::Type* ComponentType() {
  EngineTypesModule();
  return Net::TypeOf<Component>();
}

}  // namespace Engine
