/*
 * Reads and writes the translation, rotation and scale parts of a Matrix4x4, with the translation
 * held in column 3. The setters change a matrix in place and leave the elements outside their part
 * alone.
 */
#include "runtime/math/matrix4_utils.h"

namespace Net {

Matrix4x4 Matrix4Utils::GetPosition(const Vector3& position) {
  Matrix4x4 m = Matrix4x4::identity();
  m.SetColumn(3, Vector4(position.x, position.y, position.z, 1.0f));
  return m;
}

Matrix4x4 Matrix4Utils::GetPosition(const Matrix4x4&, const Vector3& position) { return GetPosition(position); }

void Matrix4Utils::SetPosition(Matrix4x4& matrix, const Vector3& position) {
  matrix.m03 = position.x;
  matrix.m13 = position.y;
  matrix.m23 = position.z;
}

Vector3 Matrix4Utils::GetPosition(const Matrix4x4& m) {
  // Only NaN differs from itself; infinities pass through unchanged.
  auto z = [](float f) { return f != f ? 0.0f : f; };
  return {z(m.m03), z(m.m13), z(m.m23)};
}

Quaternion Matrix4Utils::GetRotation(const Matrix4x4& m) { return MathDetail::ExtractRotation(m); }

Vector3 Matrix4Utils::GetScale(const Matrix4x4& m) {
  return {Vector3(m.m00, m.m01, m.m02).magnitude(), Vector3(m.m10, m.m11, m.m12).magnitude(),
          Vector3(m.m20, m.m21, m.m22).magnitude()};
}

// Any scale held in the 3x3 block is lost, while the translation and m30, m31, m32 stay as they
// were.
void Matrix4Utils::Rotate(Matrix4x4& self, const Quaternion& q) {
  Matrix4x4 r = Quaternion::QuaternionToMatrix(q);
  self.m00 = r.m00, self.m01 = r.m01, self.m02 = r.m02;
  self.m10 = r.m10, self.m11 = r.m11, self.m12 = r.m12;
  self.m20 = r.m20, self.m21 = r.m21, self.m22 = r.m22;
  self.m33 = 1.0f;
}

}  // namespace Net
