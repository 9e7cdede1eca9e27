#include "runtime/math/entity_transform.h"

namespace Net::Component {

EntityTransform::EntityTransform() : matrix(Matrix4Utils::GetPosition(Vector3::zero())) {}

EntityTransform::EntityTransform(const Vector3& position, const Quaternion& rotation) {
  Matrix4Utils::SetPosition(matrix, position);
  Matrix4Utils::Rotate(matrix, rotation);
}

void EntityTransform::Translate(const Vector3& translation, Engine::Space relativeTo) {
  if (relativeTo == Engine::Space::World)
    Matrix4Utils::SetPosition(matrix, Matrix4Utils::GetPosition(matrix) + translation);
  else
    matrix = matrix * Matrix4x4::Translate(translation);
}

void EntityTransform::Rotate(const Vector3& eulers, Engine::Space relativeTo) {
  Quaternion q = Quaternion::Euler(eulers);
  if (relativeTo == Engine::Space::Self) {
    matrix = matrix * Matrix4x4::Rotate(q);
    return;
  }
  Quaternion r = Matrix4Utils::GetRotation(matrix);
  Matrix4Utils::Rotate(matrix, r * ((Quaternion::Inverse(r) * q) * r));
}

void EntityTransform::LookAt(const Vector3& worldPosition, const Vector3& worldUp) {
  Quaternion q = Quaternion::LookRotation(Matrix4Utils::GetPosition(matrix), worldPosition, worldUp);
  Matrix4Utils::Rotate(matrix, q);
}

}  // namespace Net::Component
