#include "platform/engine/engine_types.h"

#include "platform/engine/animation.h"
#include "platform/engine/animator.h"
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

  // The animation components, their enumerations, assets and query records.
  m.Type<Animator>("Engine.Animator").Base<Behaviour>().DefaultCtor();
  m.Type<Animation>("Engine.Animation").Base<Behaviour>().DefaultCtor();
  m.Enum<UpdateMode>("Engine.UpdateMode")
      .Value("Normal", UpdateMode::Normal)
      .Value("Physics", UpdateMode::Physics)
      .Value("Unscaled", UpdateMode::Unscaled);
  m.Enum<CullingMode>("Engine.CullingMode")
      .Value("Always", CullingMode::Always)
      .Value("CullTransforms", CullingMode::CullTransforms)
      .Value("CullAll", CullingMode::CullAll);
  m.Enum<IKGoal>("Engine.IKGoal")
      .Value("LeftFoot", IKGoal::LeftFoot)
      .Value("RightFoot", IKGoal::RightFoot)
      .Value("LeftHand", IKGoal::LeftHand)
      .Value("RightHand", IKGoal::RightHand);
  m.Enum<IKHint>("Engine.IKHint")
      .Value("LeftKnee", IKHint::LeftKnee)
      .Value("RightKnee", IKHint::RightKnee)
      .Value("LeftElbow", IKHint::LeftElbow)
      .Value("RightElbow", IKHint::RightElbow);
  m.Enum<HumanBone>("Engine.HumanBone")
      .Value("Hips", HumanBone::Hips)
      .Value("Spine", HumanBone::Spine)
      .Value("Chest", HumanBone::Chest)
      .Value("Neck", HumanBone::Neck)
      .Value("Head", HumanBone::Head)
      .Value("LeftUpperArm", HumanBone::LeftUpperArm)
      .Value("RightUpperArm", HumanBone::RightUpperArm)
      .Value("LeftHand", HumanBone::LeftHand)
      .Value("RightHand", HumanBone::RightHand)
      .Value("LeftUpperLeg", HumanBone::LeftUpperLeg)
      .Value("RightUpperLeg", HumanBone::RightUpperLeg)
      .Value("LeftFoot", HumanBone::LeftFoot)
      .Value("RightFoot", HumanBone::RightFoot);
  m.Enum<WrapMode>("Engine.WrapMode")
      .Value("Default", WrapMode::Default)
      .Value("Once", WrapMode::Once)
      .Value("Loop", WrapMode::Loop)
      .Value("PingPong", WrapMode::PingPong)
      .Value("Clamp", WrapMode::Clamp);
  m.Enum<CullingType>("Engine.CullingType")
      .Value("Always", CullingType::Always)
      .Value("ByRenderers", CullingType::ByRenderers);
  m.Enum<PlayMode>("Engine.PlayMode").Value("StopSameLayer", PlayMode::StopSameLayer).Value("StopAll", PlayMode::StopAll);
  m.Enum<QueueMode>("Engine.QueueMode").Value("AfterOthers", QueueMode::AfterOthers).Value("Now", QueueMode::Now);
  m.Type<AnimatorController>("Engine.AnimatorController").Base<Object>();
  m.Type<Avatar>("Engine.Avatar").Base<Object>();
  m.Type<AnimationClip>("Engine.AnimationClip").Base<Object>();
  m.Type<StateMachineBehaviour>("Engine.StateMachineBehaviour").Base<Object>();
  m.Struct<AnimatorStateInfo>("Engine.AnimatorStateInfo")
      .DefaultCtor()
      .Field("layer", &AnimatorStateInfo::layer)
      .Field("name", &AnimatorStateInfo::name)
      .Field("nameHash", &AnimatorStateInfo::nameHash)
      .Field("normalizedTime", &AnimatorStateInfo::normalizedTime);
  m.Struct<AnimatorTransitionInfo>("Engine.AnimatorTransitionInfo")
      .DefaultCtor()
      .Field("layer", &AnimatorTransitionInfo::layer)
      .Field("duration", &AnimatorTransitionInfo::duration)
      .Field("fixedTime", &AnimatorTransitionInfo::fixedTime);
  m.Enum<ParameterKind>("Engine.ParameterKind")
      .Value("Float", ParameterKind::Float)
      .Value("Int", ParameterKind::Int)
      .Value("Bool", ParameterKind::Bool)
      .Value("Trigger", ParameterKind::Trigger);
  m.Struct<AnimatorControllerParameter>("Engine.AnimatorControllerParameter")
      .DefaultCtor()
      .Field("name", &AnimatorControllerParameter::name)
      .Field("kind", &AnimatorControllerParameter::kind);
  // The clip is an engine object, so it is not a registered field.
  m.Struct<AnimationState>("Engine.AnimationState")
      .DefaultCtor()
      .Field("name", &AnimationState::name)
      .Field("enabled", &AnimationState::enabled)
      .Field("weight", &AnimationState::weight);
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
