#pragma once
// A transform without the engine: position and rotation kept in one affine
// matrix (column vectors; rotation in the upper 3x3 block, position in
// column 3, bottom row (0, 0, 0, 1)). Not synchronised: one thread at a time.

#include "runtime/math/engine_bridge.h"
#include "runtime/math/matrix4_utils.h"
#include "runtime/math/matrix4x4.h"
#include "runtime/math/quaternion.h"
#include "runtime/math/vector3.h"

namespace Net::Component {

class EntityTransform {
 public:
  Matrix4x4 matrix;

  // The identity: position (0, 0, 0), rotation (0, 0, 0, 1).
  EntityTransform();
  EntityTransform(const Vector3& position, const Quaternion& rotation);
  virtual ~EntityTransform() = default;

  Vector3 position() const { return Matrix4Utils::GetPosition(matrix); }
  void position(const Vector3& value) { Matrix4Utils::SetPosition(matrix, value); }
  Quaternion rotation() const { return Matrix4Utils::GetRotation(matrix); }
  void rotation(const Quaternion& value) { Matrix4Utils::Rotate(matrix, value); }
  Engine::Quaternion localRotation() const { return rotation(); }
  void localRotation(const Engine::Quaternion& value) { rotation(value); }
  Engine::Vector3 localScale() const { return Matrix4Utils::GetScale(matrix); }
  Vector3 eulerAngles() const { return rotation().eulerAngles(); }
  void eulerAngles(const Vector3& value) { Matrix4Utils::Rotate(matrix, Quaternion::Euler(value)); }

  Vector3 right() const { return matrix.right(); }
  void right(const Vector3& v) { matrix.right(v); }
  Vector3 left() const { return matrix.left(); }
  void left(const Vector3& v) { matrix.left(v); }
  Vector3 up() const { return matrix.up(); }
  void up(const Vector3& v) { matrix.up(v); }
  Vector3 down() const { return matrix.down(); }
  void down(const Vector3& v) { matrix.down(v); }
  Vector3 forward() const { return matrix.forward(); }
  void forward(const Vector3& v) { matrix.forward(v); }
  Vector3 back() const { return matrix.back(); }
  void back(const Vector3& v) { matrix.back(v); }

  // Self: along the transform's own axes; World: added to the position.
  void Translate(const Vector3& translation, Engine::Space relativeTo);
  void Translate(const Vector3& direction) { Translate(direction, Engine::Space::Self); }
  void Translate(float x, float y, float z) { Translate(Vector3(x, y, z), Engine::Space::Self); }
  // Degrees. Self: current * q; World: q * current. The position stays.
  void Rotate(const Vector3& eulers, Engine::Space relativeTo);
  void Rotate(const Vector3& eulers) { Rotate(eulers, Engine::Space::Self); }
  void Rotate(float xAngle, float yAngle, float zAngle) { Rotate(Vector3(xAngle, yAngle, zAngle)); }
  void Rotate(float xAngle, float yAngle, float zAngle, Engine::Space relativeTo) {
    Rotate(Vector3(xAngle, yAngle, zAngle), relativeTo);
  }
  // Turns forward toward the point, up as close to worldUp as possible; a
  // target at the position itself resets the rotation.
  void LookAt(const Vector3& worldPosition) { LookAt(worldPosition, Vector3::up()); }
  void LookAt(const Vector3& worldPosition, const Vector3& worldUp);
};

class NTransform : public EntityTransform {
 public:
  NTransform() = default;
  NTransform(const Vector3& position, const Quaternion& rotation) : EntityTransform(position, rotation) {}
};

}  // namespace Net::Component
