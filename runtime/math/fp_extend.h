#pragma once
// Fixed-step cuts of floats, engine vectors and engine transforms: `num`
// steps per unit (100 keeps two decimals), cut toward zero. `num` is not
// checked: 0 gives NaN or infinities.

#include "runtime/math/engine_bridge.h"

namespace Net {

struct FPExtend {
  // trunc(self * num) / num; outside int32 the truncation saturates, NaN gives 0.
  static float ToFloat(float self, float num);
  static Engine::Vector3 ToVector3(const Engine::Vector3& self, float num);
  // Each component truncated toward zero (saturating, NaN 0).
  static Engine::Vector3Int ToVector3Int(const Engine::Vector3& self);
  // Moves along the transform's own axes by the cut world delta, then cuts
  // every component of the resulting position again.
  static void FPTranslate(Engine::Transform& self, float x, float y, float z, float num);
  static void FPTranslate(Engine::Transform& self, const Engine::Vector3& dir, float num);
  // The transform's own Rotate (degrees, local axes), then each rotation
  // component cut.
  static void FPRotate(Engine::Transform& self, float x, float y, float z, float num);
};

}  // namespace Net
