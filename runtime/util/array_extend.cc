/*
 * Holds the checked byte copy, the operations on a scene object's direct children and the mapping
 * of a point in a rectangle to [-1, 1]. A null self is rejected before any work, and the scene
 * object form of ClearChildObjects hands its transform to the other form.
 */
#include "runtime/util/array_extend.h"

#include <algorithm>

namespace Net {

Array<uint8_t> ArrayExtend::ToArray(const Array<uint8_t>& self, int32_t index, int32_t count) {
  if (self.IsNull()) throw ArgumentNullError("self");
  if (index < 0 || index > self.Length()) throw ArgumentOutOfRangeError("index");
  // Subtracting index, already known to lie in 0 to Length, avoids an overflowing index + count:
  // with 5 bytes, index 3 and count 3, 3 > 2 throws.
  if (count < 0 || count > self.Length() - index) throw ArgumentOutOfRangeError("count");
  Array<uint8_t> out(count);
  std::copy(self.begin() + index, self.begin() + index + count, out.begin());
  return out;
}

void ArrayExtend::ClearChildObjects(const Engine::Ref<Engine::Transform>& self) {
  if (self.IsNull()) throw ArgumentNullError("self");
  // Gathered before the first destroy call, so the loop never indexes a child list that
  // destruction is changing.
  std::vector<Engine::Ref<Engine::SceneObject>> children;
  for (int32_t i = 0; i < self->ChildCount(); ++i) {
    auto child = self->GetChild(i);
    if (child) children.push_back(child->GetSceneObject());
  }
  for (const auto& c : children) detail::DestroyLive(c);
}

void ArrayExtend::ClearChildObjects(const Engine::Ref<Engine::SceneObject>& self) {
  if (self.IsNull()) throw ArgumentNullError("self");
  ClearChildObjects(self->GetTransform());
}

void ArrayExtend::SetLayer(const Engine::Ref<Engine::SceneObject>& self, int32_t layer) {
  if (self.IsNull()) throw ArgumentNullError("self");
  auto t = self->GetTransform();
  for (int32_t i = 0; i < t->ChildCount(); ++i) {
    auto child = t->GetChild(i);
    if (!child) continue;
    auto so = child->GetSceneObject();
    if (so) so->Layer(layer);
  }
}

namespace {
float AxisT(float p, float a, float b) {
  // Without extent the division below would be by zero; 0 here becomes -1 in PointToAxis.
  if (a == b) return 0.0f;
  const float t = (p - a) / (b - a);
  return std::clamp(t, 0.0f, 1.0f);
}
}  // namespace

Engine::Vector2 RectExt::PointToAxis(Engine::Rect rectangle, Engine::Vector2 point) {
  const float tx = AxisT(point.x, rectangle.x, rectangle.x + rectangle.width);
  const float ty = AxisT(point.y, rectangle.y, rectangle.y + rectangle.height);
  return {tx * 2.0f - 1.0f, ty * 2.0f - 1.0f};
}

}  // namespace Net
