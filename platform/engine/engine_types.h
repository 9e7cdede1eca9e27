#pragma once
// The engine's types in the type registry, as the module "Engine".
//
// EngineTypesModule() registers them on its first call and returns the same
// module on every later one (thread-safe; a failed registration leaves
// nothing and is tried again by the next call). Nothing registers them from
// a static initialiser: code that looks engine types up by name or by C++
// type calls it first (the host at start-up, object templates, the
// serializers' tables, a code module whose components derive from
// Engine::Script). Call it before, never inside, another module's build
// function.
//
// In registration order:
//   value types, boxed by copy, default-constructible and wire-constructible,
//   with their fields in declaration order:
//     Engine.Vector2 (x, y), Engine.Vector3 (x, y, z),
//     Engine.Vector4 (x, y, z, w), Engine.Quaternion (x, y, z, w),
//     Engine.Rect (x, y, width, height), Engine.Color (r, g, b, a),
//     Engine.Color32 (r, g, b, a: bytes), Engine.Vector2Int (x, y),
//     Engine.Vector3Int (x, y, z), Engine.RectInt (x, y, width, height);
//   Engine.RectOffset (left, right, top, bottom): a class, held by
//     shared_ptr, default- and wire-constructible;
//   Engine.Object, and the components below it, never wire-constructible:
//     Engine.Component : Engine.Object
//     Engine.Behaviour : Engine.Component
//     Engine.Script : Engine.Behaviour
//     Engine.Transform : Engine.Component
//     Engine.Text, Engine.Scrollbar, Engine.Image : Engine.Behaviour
//       (these three with a default constructor, so a bundle template can
//       make them by name);
//     Engine.Animator, Engine.Animation : Engine.Behaviour (default
//       constructor);
//   the animation enumerations (over int32): Engine.UpdateMode,
//     Engine.CullingMode, Engine.IKGoal, Engine.IKHint, Engine.HumanBone,
//     Engine.WrapMode, Engine.CullingType, Engine.PlayMode, Engine.QueueMode;
//   the animation assets : Engine.Object: Engine.AnimatorController,
//     Engine.Avatar, Engine.AnimationClip, Engine.StateMachineBehaviour;
//   the query records, value types with their fields in order:
//     Engine.AnimatorStateInfo, Engine.AnimatorTransitionInfo,
//     Engine.ParameterKind (enumeration), Engine.AnimatorControllerParameter,
//     Engine.AnimationState (its clip is not a field).
//   None of these is wire-constructible.
//
// A registered component's full name is its TypeName().

namespace Net {
class Module;
class Type;
}  // namespace Net

namespace Engine {

const Net::Module& EngineTypesModule();
// The registered type of Engine::Component (registering the module first).
const Net::Type* ComponentType();

}  // namespace Engine
