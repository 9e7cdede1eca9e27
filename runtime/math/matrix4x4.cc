/*
 * Implements 4x4 matrix algebra for column vectors along two numeric paths. The operators and the
 * Multiply* point and vector methods work in float, while the Transform*, Invert, Determinant and
 * matrix Multiply paths widen through D4 and round to float at the end. Flat indexing goes through
 * the kElems table, which ties row + 4 * column to a named member. Divisions are not guarded, so
 * degenerate input yields infinities or NaN instead of an error.
 */
#include "runtime/math/matrix4x4.h"

#include <cmath>

#include "platform/core/errors.h"
#include "runtime/math/math_text.h"

namespace Net {
namespace {

// Elements in storage order (flat index = row + 4 * column).
constexpr float Matrix4x4::*kElems[16] = {&Matrix4x4::m00, &Matrix4x4::m10, &Matrix4x4::m20, &Matrix4x4::m30,
                                          &Matrix4x4::m01, &Matrix4x4::m11, &Matrix4x4::m21, &Matrix4x4::m31,
                                          &Matrix4x4::m02, &Matrix4x4::m12, &Matrix4x4::m22, &Matrix4x4::m32,
                                          &Matrix4x4::m03, &Matrix4x4::m13, &Matrix4x4::m23, &Matrix4x4::m33};

// Row-major double copy: a[row][column].
struct D4 {
  double a[4][4];
  // Turns column-by-column storage into a[row][column]: row 2, column 3 is flat index 14, which is
  // m23.
  explicit D4(const Matrix4x4& m) {
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) a[r][c] = m.*kElems[r + 4 * c];
  }
  // Zero-filled, for results that are written element by element.
  D4() : a{} {}
  // The one narrowing step for Multiply and Invert, so intermediate sums keep double precision.
  Matrix4x4 ToMatrix() const {
    Matrix4x4 m;
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) m.*kElems[r + 4 * c] = static_cast<float>(a[r][c]);
    return m;
  }
};

// Starts from identity so that the fourth row and column stay (0, 0, 0, 1) around the 3x3 block.
Matrix4x4 FromRows(const double rows[3][3]) {
  Matrix4x4 m = Matrix4x4::identity();
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) m.*kElems[r + 4 * c] = static_cast<float>(rows[r][c]);
  return m;
}

// Determinant of a 3x3 block given row by row, expanded along its first row.
double Det3(double a, double b, double c, double d, double e, double f, double g, double h, double i) {
  return a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
}

}  // namespace

Matrix4x4::Matrix4x4(const Vector4& c0, const Vector4& c1, const Vector4& c2, const Vector4& c3) {
  SetColumn(0, c0);
  SetColumn(1, c1);
  SetColumn(2, c2);
  SetColumn(3, c3);
}

float Matrix4x4::operator[](int index) const {
  // Also the only check behind operator(), which passes row + 4 * column. (0, 4) becomes 16 and
  // throws, but (4, 0) becomes 4, which is m01, so callers must keep the row within 0 to 3
  // themselves.
  if (index < 0 || index >= 16) throw IndexOutOfRangeError("Invalid matrix index!");
  return this->*kElems[index];
}
float& Matrix4x4::operator[](int index) {
  if (index < 0 || index >= 16) throw IndexOutOfRangeError("Invalid matrix index!");
  return this->*kElems[index];
}
Vector4 Matrix4x4::GetColumn(int i) const {
  if (i < 0 || i > 3) throw IndexOutOfRangeError("Invalid column index!");
  // A column is four adjacent elements: column 2 is flat 8 to 11.
  return {(*this)[4 * i], (*this)[4 * i + 1], (*this)[4 * i + 2], (*this)[4 * i + 3]};
}
Vector4 Matrix4x4::GetRow(int i) const {
  if (i < 0 || i > 3) throw IndexOutOfRangeError("Invalid row index!");
  // A row is spread with a stride of 4: row 1 is flat 1, 5, 9, 13.
  return {(*this)[i], (*this)[i + 4], (*this)[i + 8], (*this)[i + 12]};
}
void Matrix4x4::SetColumn(int i, const Vector4& v) {
  // Uses the text of a bad flat index, not the column text that GetColumn throws.
  if (i < 0 || i > 3) throw IndexOutOfRangeError("Invalid matrix index!");
  (*this)(0, i) = v.x;
  (*this)(1, i) = v.y;
  (*this)(2, i) = v.z;
  (*this)(3, i) = v.w;
}
void Matrix4x4::SetRow(int i, const Vector4& v) {
  // Checked first so that a bad row writes nothing.
  if (i < 0 || i > 3) throw IndexOutOfRangeError("Invalid matrix index!");
  (*this)(i, 0) = v.x;
  (*this)(i, 1) = v.y;
  (*this)(i, 2) = v.z;
  (*this)(i, 3) = v.w;
}

// Sums in float, so the last bits can differ from Multiply, which sums in double. The result is a
// separate local, so l and r may be the same matrix.
Matrix4x4 operator*(const Matrix4x4& l, const Matrix4x4& r) {
  Matrix4x4 m;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) m(i, j) = l(i, 0) * r(0, j) + l(i, 1) * r(1, j) + l(i, 2) * r(2, j) + l(i, 3) * r(3, j);
  return m;
}
Vector4 operator*(const Matrix4x4& m, const Vector4& v) {
  Vector4 r;
  // Column 3 is weighted by v.w: with w = 1 the translation applies in full, with w = 0 it drops
  // out.
  for (int i = 0; i < 4; ++i) r[i] = m(i, 0) * v.x + m(i, 1) * v.y + m(i, 2) * v.z + m(i, 3) * v.w;
  return r;
}
Matrix4x4 operator+(const Matrix4x4& a, const Matrix4x4& b) { return Matrix4x4::Add(a, b); }
Matrix4x4 operator-(const Matrix4x4& a, const Matrix4x4& b) { return Matrix4x4::Sub(a, b); }
Matrix4x4 operator-(const Matrix4x4& a) { return Matrix4x4::Negate(a); }
// Each column gets its own tolerance, so small differences in separate columns do not add up.
bool operator==(const Matrix4x4& l, const Matrix4x4& r) {
  return l.GetColumn(0) == r.GetColumn(0) && l.GetColumn(1) == r.GetColumn(1) && l.GetColumn(2) == r.GetColumn(2) &&
         l.GetColumn(3) == r.GetColumn(3);
}

Vector3 Matrix4x4::MultiplyPoint(const Vector3& p) const {
  Vector3 v = MultiplyPoint3x4(p);
  // Row 3 gives the perspective divisor. For an affine matrix it is 1 and the result equals
  // MultiplyPoint3x4; where w is 0 the division gives infinities or NaN.
  float w = m30 * p.x + m31 * p.y + m32 * p.z + m33;
  return {v.x / w, v.y / w, v.z / w};
}
Vector3 Matrix4x4::MultiplyPoint3x4(const Vector3& p) const {
  return {m00 * p.x + m01 * p.y + m02 * p.z + m03, m10 * p.x + m11 * p.y + m12 * p.z + m13,
          m20 * p.x + m21 * p.y + m22 * p.z + m23};
}
// Leaves out column 3, so directions and offsets are rotated and scaled but not moved.
Vector3 Matrix4x4::MultiplyVector(const Vector3& v) const {
  return {m00 * v.x + m01 * v.y + m02 * v.z, m10 * v.x + m11 * v.y + m12 * v.z, m20 * v.x + m21 * v.y + m22 * v.z};
}
Matrix4x4 Matrix4x4::Scale(const Vector3& v) {
  Matrix4x4 m = identity();
  m.m00 = v.x;
  m.m11 = v.y;
  m.m22 = v.z;
  return m;
}
Matrix4x4 Matrix4x4::Translate(const Vector3& v) {
  Matrix4x4 m = identity();
  m.m03 = v.x;
  m.m13 = v.y;
  m.m23 = v.z;
  return m;
}
Matrix4x4 Matrix4x4::Rotate(const Quaternion& q) { return Quaternion::QuaternionToMatrix(q); }
Matrix4x4 Matrix4x4::TRS(const Vector3& pos, const Quaternion& q, const Vector3& s) {
  // Read right to left for column vectors. With scale 2 on x and a quarter turn about Y, (1, 0, 0)
  // becomes (2, 0, 0), then (0, 0, -2), and then pos is added. Reordering the factors would scale
  // or rotate the translation as well.
  return Translate(pos) * Rotate(q) * Scale(s);
}
// Plain float comparison: -0 counts as 0, and a NaN element makes the result false.
bool Matrix4x4::isIdentity() const {
  Matrix4x4 id = identity();
  for (int i = 0; i < 16; ++i)
    if (!((*this)[i] == id[i])) return false;
  return true;
}

Vector3 Matrix4x4::TransformPosition(const Matrix4x4& matrix, const Vector3& p) {
  // With one operand in double, the products and sums below are double too, and each component is
  // rounded once in the cast.
  D4 m(matrix);
  Vector3 r;
  for (int i = 0; i < 3; ++i)
    r[i] = static_cast<float>(m.a[i][0] * p.x + m.a[i][1] * p.y + m.a[i][2] * p.z + m.a[i][3]);
  return r;
}
Vector3 Matrix4x4::TransformDirection(const Matrix4x4& matrix, const Vector3& d) {
  D4 m(matrix);
  Vector3 r;
  for (int i = 0; i < 3; ++i) r[i] = static_cast<float>(m.a[i][0] * d.x + m.a[i][1] * d.y + m.a[i][2] * d.z);
  return r;
}
Vector4 Matrix4x4::TransformVector4(const Matrix4x4& matrix, const Vector4& v) {
  D4 m(matrix);
  Vector4 r;
  for (int i = 0; i < 4; ++i)
    r[i] = static_cast<float>(m.a[i][0] * v.x + m.a[i][1] * v.y + m.a[i][2] * v.z + m.a[i][3] * v.w);
  return r;
}
Matrix4x4 Matrix4x4::CreateScale(const Vector3& scales) { return Scale(scales); }
Matrix4x4 Matrix4x4::CreateTranslation(const Vector3& position) { return Translate(position); }
Matrix4x4 Matrix4x4::CreateFromQuaternion(const Quaternion& q) {
  // Widened first so that the products are formed in double. The formula expects a unit
  // quaternion: (0, 2, 0, 0) would give m00 = 1 - 2 * 4 = -7, which is no rotation.
  double x = q.x, y = q.y, z = q.z, w = q.w;
  const double rows[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)},
                             {2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)},
                             {2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)}};
  return FromRows(rows);
}
Matrix4x4 Matrix4x4::CreateRotationX(float radians) {
  double c = std::cos(static_cast<double>(radians)), s = std::sin(static_cast<double>(radians));
  // A positive angle turns +Y towards +Z.
  const double rows[3][3] = {{1, 0, 0}, {0, c, -s}, {0, s, c}};
  return FromRows(rows);
}
Matrix4x4 Matrix4x4::CreateRotationY(float radians) {
  double c = std::cos(static_cast<double>(radians)), s = std::sin(static_cast<double>(radians));
  // A positive angle turns +Z towards +X, which is why the signs of s sit opposite to those in the
  // X and Z rotations.
  const double rows[3][3] = {{c, 0, s}, {0, 1, 0}, {-s, 0, c}};
  return FromRows(rows);
}
Matrix4x4 Matrix4x4::CreateRotationZ(float radians) {
  double c = std::cos(static_cast<double>(radians)), s = std::sin(static_cast<double>(radians));
  // A positive angle turns +X towards +Y.
  const double rows[3][3] = {{c, -s, 0}, {s, c, 0}, {0, 0, 1}};
  return FromRows(rows);
}
// Builds c * I + (1 - c) * a * aT + s * K. The axis is used as given, so it must have unit length
// for the result to be a rotation.
Matrix4x4 Matrix4x4::CreateFromAxisAngle(const Vector3& axis, float angle) {
  double c = std::cos(static_cast<double>(angle)), s = std::sin(static_cast<double>(angle));
  double a[3] = {axis.x, axis.y, axis.z};
  // Cross-product matrix: k times v equals axis x v.
  double k[3][3] = {{0, -a[2], a[1]}, {a[2], 0, -a[0]}, {-a[1], a[0], 0}};
  double rows[3][3];
  for (int r = 0; r < 3; ++r)
    for (int col = 0; col < 3; ++col) rows[r][col] = (r == col ? c : 0.0) + (1 - c) * a[r] * a[col] + s * k[r][col];
  return FromRows(rows);
}
Matrix4x4 Matrix4x4::CreateFromYawPitchRoll(float yaw, float pitch, float roll) {
  return CreateFromQuaternion(Quaternion::CreateFromYawPitchRoll(yaw, pitch, roll));
}
// Maps z = -zNearPlane to 0 and z = -zFarPlane to 1, and x within half the width to -1..1. With
// planes 1 and 3, range is -2 and m22 = m23 = -0.5, so z = -3 gives 1.5 - 0.5 = 1. Equal planes
// make range 0.
Matrix4x4 Matrix4x4::CreateOrthographic(float width, float height, float zNearPlane, float zFarPlane) {
  Matrix4x4 m;
  double range = static_cast<double>(zNearPlane) - zFarPlane;
  m.m00 = static_cast<float>(2.0 / width);
  m.m11 = static_cast<float>(2.0 / height);
  m.m22 = static_cast<float>(1.0 / range);
  m.m23 = static_cast<float>(zNearPlane / range);
  m.m33 = 1.0f;
  return m;
}
Matrix4x4 Matrix4x4::CreateLookAt(const Vector3& cameraPosition, const Vector3& cameraTarget,
                                  const Vector3& cameraUpVector) {
  // Points from the target back to the camera, which puts whatever lies in front at negative view
  // z.
  Vector3 z = Vector3::Normalize(cameraPosition - cameraTarget);
  // The up vector must not be parallel to z, or the cross product is zero and defines no side
  // axis.
  Vector3 x = Vector3::Normalize(Vector3::Cross(cameraUpVector, z));
  // z and x are already unit length and perpendicular, so no further normalizing is needed.
  Vector3 y = Vector3::Cross(z, x);
  auto ndot = [&](const Vector3& v) {
    float d;
    Vector3::Dot(v, cameraPosition, d);
    return -d;
  };
  // The axes go in as rows, which inverts the camera's rotation, and the negated dot products
  // bring the camera to the origin. A camera at (0, 0, 5) facing the origin gets m23 = -5.
  return {x.x, x.y, x.z, ndot(x), y.x, y.y, y.z, ndot(y), z.x, z.y, z.z, ndot(z), 0, 0, 0, 1};
}

// Orthonormalizes the three upper columns in turn (Gram-Schmidt) and takes the scale as each
// original column's length along its axis. Shear is removed from the rotation and not reported;
// row 3 is not read.
void Matrix4x4::Decompose(Vector3& scale, Quaternion& rotation, Vector3& translation) const {
  using V = double[3];
  auto dot = [](const V& a, const V& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
  V c0 = {m00, m10, m20}, c1 = {m01, m11, m21}, c2 = {m02, m12, m22};
  V r0, r1, r2;
  double l0 = std::sqrt(dot(c0, c0));
  // A zero column divides 0 by 0 here, and the NaN carries into the later axes.
  for (int i = 0; i < 3; ++i) r0[i] = c0[i] / l0;
  double d01 = dot(r0, c1);
  // Removes the part of c1 along r0, so that r1 is perpendicular to it before being normalized.
  for (int i = 0; i < 3; ++i) r1[i] = c1[i] - d01 * r0[i];
  double l1 = std::sqrt(dot(r1, r1));
  for (int i = 0; i < 3; ++i) r1[i] /= l1;
  double d02 = dot(r0, c2), d12 = dot(r1, c2);
  for (int i = 0; i < 3; ++i) r2[i] = c2[i] - d02 * r0[i] - d12 * r1[i];
  double l2 = std::sqrt(dot(r2, r2));
  for (int i = 0; i < 3; ++i) r2[i] /= l2;
  // r1 x r2 lies along r0 for a right-handed set and against it for a mirrored one.
  V cross = {r1[1] * r2[2] - r1[2] * r2[1], r1[2] * r2[0] - r1[0] * r2[2], r1[0] * r2[1] - r1[1] * r2[0]};
  // Negating three axes flips the determinant's sign, leaving a proper rotation; the mirroring
  // then shows up as negative scale in the dot products below. Scale(-1, 1, 1) therefore gives
  // scale (-1, -1, -1) and a half turn about X.
  if (dot(r0, cross) < 0) {
    for (int i = 0; i < 3; ++i) {
      r0[i] = -r0[i];
      r1[i] = -r1[i];
      r2[i] = -r2[i];
    }
  }
  scale = {static_cast<float>(dot(r0, c0)), static_cast<float>(dot(r1, c1)), static_cast<float>(dot(r2, c2))};
  // The axes become the columns of the rotation matrix.
  const double rows[3][3] = {{r0[0], r1[0], r2[0]}, {r0[1], r1[1], r2[1]}, {r0[2], r1[2], r2[2]}};
  rotation = Quaternion::CreateFromRotationMatrix(FromRows(rows));
  translation = {m03, m13, m23};
}

// Expands along row 0 with alternating signs. For c = 1, k is {0, 2, 3} and the term is
// subtracted.
float Matrix4x4::Determinant() const {
  D4 m(*this);
  const auto& a = m.a;
  double det = 0;
  for (int c = 0; c < 4; ++c) {
    int k[3], n = 0;
    for (int j = 0; j < 4; ++j)
      if (j != c) k[n++] = j;
    double minor = Det3(a[1][k[0]], a[1][k[1]], a[1][k[2]], a[2][k[0]], a[2][k[1]], a[2][k[2]], a[3][k[0]], a[3][k[1]],
                        a[3][k[2]]);
    det += ((c & 1) ? -1.0 : 1.0) * a[0][c] * minor;
  }
  return static_cast<float>(det);
}

// Divides the transposed cofactor matrix by the determinant, all in double until ToMatrix.
Matrix4x4 Matrix4x4::Invert(const Matrix4x4& matrix) {
  D4 m(matrix);
  const auto& a = m.a;
  double cof[4][4];
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      int rr[3], cc[3], nr = 0, nc = 0;
      for (int j = 0; j < 4; ++j) {
        // rr and cc collect the three rows and columns left after striking out r and c.
        if (j != r) rr[nr++] = j;
        if (j != c) cc[nc++] = j;
      }
      double minor = Det3(a[rr[0]][cc[0]], a[rr[0]][cc[1]], a[rr[0]][cc[2]], a[rr[1]][cc[0]], a[rr[1]][cc[1]],
                          a[rr[1]][cc[2]], a[rr[2]][cc[0]], a[rr[2]][cc[1]], a[rr[2]][cc[2]]);
      cof[r][c] = (((r + c) & 1) ? -1.0 : 1.0) * minor;
    }
  }
  // Reuses the row 0 cofactors, so the determinant costs no extra expansion.
  double det = a[0][0] * cof[0][0] + a[0][1] * cof[0][1] + a[0][2] * cof[0][2] + a[0][3] * cof[0][3];
  D4 inv;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) inv.a[r][c] = cof[c][r] / det;
  return inv.ToMatrix();
}

// Fills a separate matrix, so the overload with a result reference can be given its own input.
Matrix4x4 Matrix4x4::Transpose(const Matrix4x4& matrix) {
  Matrix4x4 t;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) t(r, c) = matrix(c, r);
  return t;
}
Matrix4x4 Matrix4x4::Add(const Matrix4x4& a, const Matrix4x4& b) {
  Matrix4x4 m;
  for (int i = 0; i < 16; ++i) m[i] = a[i] + b[i];
  return m;
}
Matrix4x4 Matrix4x4::Sub(const Matrix4x4& a, const Matrix4x4& b) {
  Matrix4x4 m;
  for (int i = 0; i < 16; ++i) m[i] = a[i] - b[i];
  return m;
}
Matrix4x4 Matrix4x4::Multiply(const Matrix4x4& matrix1, const Matrix4x4& matrix2) {
  D4 a(matrix1), b(matrix2), r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      r.a[i][j] = a.a[i][0] * b.a[0][j] + a.a[i][1] * b.a[1][j] + a.a[i][2] * b.a[2][j] + a.a[i][3] * b.a[3][j];
  return r.ToMatrix();
}
Matrix4x4 Matrix4x4::Negate(const Matrix4x4& matrix) {
  Matrix4x4 m;
  for (int i = 0; i < 16; ++i) m[i] = -matrix[i];
  return m;
}

bool Matrix4x4::Equals(const Matrix4x4& o) const {
  for (int i = 0; i < 4; ++i)
    if (!GetColumn(i).Equals(o.GetColumn(i))) return false;
  return true;
}
// Must stay consistent with Equals, since hashed containers use the two together. Both go through
// the Vector4 columns, and the columns are mixed in differently so that their order matters.
int32_t Matrix4x4::GetHashCode() const {
  return GetColumn(0).GetHashCode() ^ HashShl(GetColumn(1).GetHashCode(), 2) ^ HashSar(GetColumn(2).GetHashCode(), 2) ^
         HashSar(GetColumn(3).GetHashCode(), 1);
}
std::string Matrix4x4::ToString() const { return ToString("F5"); }
// Values are separated by tabs and each row ends in a newline, the last one included.
std::string Matrix4x4::ToString(std::string_view format) const {
  std::string out;
  for (int r = 0; r < 4; ++r)
    out += MathText::Compose("{0}\t{1}\t{2}\t{3}\n",
                             {MathText::Number((*this)(r, 0), format), MathText::Number((*this)(r, 1), format),
                              MathText::Number((*this)(r, 2), format), MathText::Number((*this)(r, 3), format)});
  return out;
}

}  // namespace Net
