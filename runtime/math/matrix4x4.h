#pragma once
// 4x4 float matrix of the framework.
//
// Storage is column by column: m00, m10, m20, m30, m01, ... (flat index =
// row + 4 * column). Vectors are columns: a point p maps to M * (p, 1), the
// translation sits in m03, m13, m23, A * B applies B first, and
// TRS = Translate * Rotate * Scale. Columns 0, 1, 2 are right, up, forward.
// The 16-float constructor takes its values row by row; ToString prints row
// by row.
//
// Equality: `==` compares each column with the Vector4 `==` (squared
// distance below kEpsilon * kEpsilon); Equals is exact. Hashed containers
// use Equals and std::hash, never `==`.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "runtime/math/quaternion.h"
#include "runtime/math/vector3.h"
#include "runtime/math/vector4.h"

namespace Net {

struct Matrix4x4 {
  float m00 = 0, m10 = 0, m20 = 0, m30 = 0;
  float m01 = 0, m11 = 0, m21 = 0, m31 = 0;
  float m02 = 0, m12 = 0, m22 = 0, m32 = 0;
  float m03 = 0, m13 = 0, m23 = 0, m33 = 0;

  constexpr Matrix4x4() = default;
  Matrix4x4(const Vector4& column0, const Vector4& column1, const Vector4& column2, const Vector4& column3);
  // Row by row; each value lands in the element of its name.
  constexpr Matrix4x4(float m00_, float m01_, float m02_, float m03_, float m10_, float m11_, float m12_, float m13_,
                      float m20_, float m21_, float m22_, float m23_, float m30_, float m31_, float m32_, float m33_)
      : m00(m00_),
        m10(m10_),
        m20(m20_),
        m30(m30_),
        m01(m01_),
        m11(m11_),
        m21(m21_),
        m31(m31_),
        m02(m02_),
        m12(m12_),
        m22(m22_),
        m32(m32_),
        m03(m03_),
        m13(m13_),
        m23(m23_),
        m33(m33_) {}

  static Matrix4x4 zero() { return {}; }
  static Matrix4x4 identity() { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }

  // [row, column] is the element at flat index row + 4 * column.
  float operator()(int row, int column) const { return (*this)[row + column * 4]; }
  float& operator()(int row, int column) { return (*this)[row + column * 4]; }
  float operator[](int index) const;
  float& operator[](int index);
  Vector4 GetColumn(int index) const;
  Vector4 GetRow(int index) const;
  void SetColumn(int index, const Vector4& column);
  void SetRow(int index, const Vector4& row);

  Vector3 right() const { return {m00, m10, m20}; }
  void right(const Vector3& v) { m00 = v.x, m10 = v.y, m20 = v.z; }
  Vector3 up() const { return {m01, m11, m21}; }
  void up(const Vector3& v) { m01 = v.x, m11 = v.y, m21 = v.z; }
  Vector3 forward() const { return {m02, m12, m22}; }
  void forward(const Vector3& v) { m02 = v.x, m12 = v.y, m22 = v.z; }
  Vector3 left() const { return -right(); }
  void left(const Vector3& v) { right(-v); }
  Vector3 down() const { return -up(); }
  void down(const Vector3& v) { up(-v); }
  Vector3 back() const { return -forward(); }
  void back(const Vector3& v) { forward(-v); }

  // Value family (single precision).
  Vector3 MultiplyPoint(const Vector3& point) const;
  Vector3 MultiplyPoint3x4(const Vector3& point) const;
  Vector3 MultiplyVector(const Vector3& vector) const;
  static Matrix4x4 Scale(const Vector3& vector);
  static Matrix4x4 Translate(const Vector3& vector);
  static Matrix4x4 Rotate(const Quaternion& q);
  static Matrix4x4 TRS(const Vector3& pos, const Quaternion& q, const Vector3& s);
  // Exact identity test.
  bool isIdentity() const;

  // Reference family: double precision, rounded once at the end.
  static Vector3 TransformPosition(const Matrix4x4& matrix, const Vector3& position);
  static Vector3 TransformDirection(const Matrix4x4& matrix, const Vector3& direction);
  static Vector4 TransformVector4(const Matrix4x4& matrix, const Vector4& vector);
  static Matrix4x4 CreateScale(const Vector3& scales);
  static Matrix4x4 CreateTranslation(const Vector3& position);
  static Matrix4x4 CreateFromQuaternion(const Quaternion& quaternion);
  static Matrix4x4 CreateRotationX(float radians);
  static Matrix4x4 CreateRotationY(float radians);
  static Matrix4x4 CreateRotationZ(float radians);
  static Matrix4x4 CreateFromAxisAngle(const Vector3& axis, float angle);
  static Matrix4x4 CreateFromYawPitchRoll(float yaw, float pitch, float roll);
  static Matrix4x4 CreateOrthographic(float width, float height, float zNearPlane, float zFarPlane);
  // A view matrix: the camera looks along -z.
  static Matrix4x4 CreateLookAt(const Vector3& cameraPosition, const Vector3& cameraTarget,
                                const Vector3& cameraUpVector);
  // No zero guard: a degenerate matrix gives IEEE infinities and NaN.
  void Decompose(Vector3& scale, Quaternion& rotation, Vector3& translation) const;
  float Determinant() const;
  // No check for a zero determinant.
  Matrix4x4 inverse() const { return Invert(*this); }
  static Matrix4x4 Invert(const Matrix4x4& matrix);
  static void Invert(const Matrix4x4& matrix, Matrix4x4& result) { result = Invert(matrix); }
  static Matrix4x4 Transpose(const Matrix4x4& matrix);
  static void Transpose(const Matrix4x4& matrix, Matrix4x4& result) { result = Transpose(matrix); }
  static Matrix4x4 Add(const Matrix4x4& a, const Matrix4x4& b);
  static void Add(const Matrix4x4& a, const Matrix4x4& b, Matrix4x4& result) { result = Add(a, b); }
  static Matrix4x4 Sub(const Matrix4x4& a, const Matrix4x4& b);
  static void Sub(const Matrix4x4& a, const Matrix4x4& b, Matrix4x4& result) { result = Sub(a, b); }
  static Matrix4x4 Multiply(const Matrix4x4& matrix1, const Matrix4x4& matrix2);
  static void Multiply(const Matrix4x4& matrix1, const Matrix4x4& matrix2, Matrix4x4& result) {
    result = Multiply(matrix1, matrix2);
  }
  static Matrix4x4 Negate(const Matrix4x4& matrix);
  static void Negate(const Matrix4x4& matrix, Matrix4x4& result) { result = Negate(matrix); }

  // Every column exactly equal (NaN equal to NaN).
  bool Equals(const Matrix4x4& other) const;
  int32_t GetHashCode() const;
  std::string ToString() const;
  std::string ToString(std::string_view format) const;
};

static_assert(sizeof(Matrix4x4) == 64 && std::is_standard_layout_v<Matrix4x4>);

Matrix4x4 operator*(const Matrix4x4& lhs, const Matrix4x4& rhs);
Vector4 operator*(const Matrix4x4& lhs, const Vector4& vector);
Matrix4x4 operator+(const Matrix4x4& a, const Matrix4x4& b);
Matrix4x4 operator-(const Matrix4x4& a, const Matrix4x4& b);
Matrix4x4 operator-(const Matrix4x4& a);
bool operator==(const Matrix4x4& lhs, const Matrix4x4& rhs);
inline bool operator!=(const Matrix4x4& lhs, const Matrix4x4& rhs) { return !(lhs == rhs); }

}  // namespace Net

// Hashed containers key on Equals, never on the tolerant `==`.
template <>
struct std::hash<Net::Matrix4x4> {
  size_t operator()(const Net::Matrix4x4& m) const noexcept { return static_cast<uint32_t>(m.GetHashCode()); }
};
template <>
struct std::equal_to<Net::Matrix4x4> {
  bool operator()(const Net::Matrix4x4& a, const Net::Matrix4x4& b) const noexcept { return a.Equals(b); }
};
