#pragma once
// Matrix operations shared by the engine-free transform.

#include "runtime/math/matrix4x4.h"
#include "runtime/math/quaternion.h"
#include "runtime/math/vector3.h"

namespace Net {

struct Matrix4Utils {
  // Identity with column 3 = (position, 1).
  static Matrix4x4 GetPosition(const Vector3& position);
  // The same translation matrix; `self` is not read.
  static Matrix4x4 GetPosition(const Matrix4x4& self, const Vector3& position);
  // m03, m13, m23 = position; nothing else changes.
  static void SetPosition(Matrix4x4& matrix, const Vector3& position);
  // (m03, m13, m23), each NaN component read as 0.
  static Vector3 GetPosition(const Matrix4x4& matrix4X4);
  // Trace-based rotation of the upper 3x3 block. A half turn (w = 0) or a
  // block whose trace-based result is not finite is extracted by the
  // largest diagonal element instead, with w >= 0.
  static Quaternion GetRotation(const Matrix4x4& matrix4X4);
  // Lengths of the first three elements of rows 0, 1, 2.
  static Vector3 GetScale(const Matrix4x4& m);
  // Overwrites the upper 3x3 block with q's rotation matrix and sets m33 = 1.
  static void Rotate(Matrix4x4& self, const Quaternion& q);
};

}  // namespace Net
