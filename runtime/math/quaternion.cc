/*
 * Implements rotation quaternions in two families: one forms its products in float, the other
 * works in double and narrows to float when it stores the result. Axis triples and look directions
 * become quaternions by way of a Matrix4x4, while QuaternionToMatrix followed by MatrixToEuler
 * leads back to angles. No state is kept between calls. Several methods take their inputs
 * unnormalised, so scale carries through, and the handling of zero length differs between
 * overloads of the same name.
 */
#include "runtime/math/quaternion.h"

#include <cmath>

#include "platform/core/errors.h"
#include "runtime/math/math_text.h"

namespace Net {
namespace {

Quaternion FromDoubles(double x, double y, double z, double w) {
  return {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z), static_cast<float>(w)};
}

// Casting the first factor makes each product a double; two 24-bit float mantissas fit in its 53
// bits, so only the additions round.
double DDot(const Quaternion& a, const Quaternion& b) {
  return static_cast<double>(a.x) * b.x + static_cast<double>(a.y) * b.y + static_cast<double>(a.z) * b.z +
         static_cast<double>(a.w) * b.w;
}

bool Finite(float f) { return std::isfinite(f); }

}  // namespace

Quaternion::Quaternion(float angle, const Vector3& rkAxis) {
  float s = Mathf::Sin(angle * 0.5f);
  x = rkAxis.x * s;
  y = rkAxis.y * s;
  z = rkAxis.z * s;
  w = Mathf::Cos(angle * 0.5f);
}

Quaternion::Quaternion(const Vector3& xaxis, const Vector3& yaxis, const Vector3& zaxis) {
  // CreateFromRotationMatrix reads only the upper 3x3 block, which the three columns fill. The
  // axes must be perpendicular and of unit length, since nothing here corrects them.
  Matrix4x4 m = Matrix4x4::identity();
  m.SetColumn(0, Vector4(xaxis.x, xaxis.y, xaxis.z, 0));
  m.SetColumn(1, Vector4(yaxis.x, yaxis.y, yaxis.z, 0));
  m.SetColumn(2, Vector4(zaxis.x, zaxis.y, zaxis.z, 0));
  *this = CreateFromRotationMatrix(m);
}

Quaternion::Quaternion(float yaw, float pitch, float roll) : Quaternion(CreateFromYawPitchRoll(yaw, pitch, roll)) {}

float& Quaternion::operator[](int index) {
  switch (index) {
    case 0:
      return x;
    case 1:
      return y;
    case 2:
      return z;
    case 3:
      return w;
  }
  throw IndexOutOfRangeError("Invalid Quaternion index!");
}
// The same lookup; nothing is written through the reference.
float Quaternion::operator[](int index) const { return const_cast<Quaternion&>(*this)[index]; }

Quaternion operator*(const Quaternion& l, const Quaternion& r) {
  return {l.w * r.x + l.x * r.w + l.y * r.z - l.z * r.y, l.w * r.y + l.y * r.w + l.z * r.x - l.x * r.z,
          l.w * r.z + l.z * r.w + l.x * r.y - l.y * r.x, l.w * r.w - l.x * r.x - l.y * r.y - l.z * r.z};
}

// Expands the same nine terms as QuaternionToMatrix and multiplies p as a column. Rotate repeats
// them in double, so a change of sign or handedness has to be made in all three.
Vector3 operator*(const Quaternion& q, const Vector3& p) {
  float x = q.x, y = q.y, z = q.z, w = q.w;
  float m00 = 1.0f - 2.0f * (y * y + z * z), m01 = 2.0f * (x * y - z * w), m02 = 2.0f * (x * z + y * w);
  float m10 = 2.0f * (x * y + z * w), m11 = 1.0f - 2.0f * (x * x + z * z), m12 = 2.0f * (y * z - x * w);
  float m20 = 2.0f * (x * z - y * w), m21 = 2.0f * (y * z + x * w), m22 = 1.0f - 2.0f * (x * x + y * y);
  return {m00 * p.x + m01 * p.y + m02 * p.z, m10 * p.x + m11 * p.y + m12 * p.z, m20 * p.x + m21 * p.y + m22 * p.z};
}

Quaternion Quaternion::Euler(float ex, float ey, float ez) {
  auto half = [](float deg, double& s, double& c) {
    // The conversion to radians is done in float and only then widened, so CreateFromYawPitchRoll
    // can differ from this in the last bits.
    double r = static_cast<double>(Mathf::Deg2Rad(deg)) * 0.5;
    s = std::sin(r);
    c = std::cos(r);
  };
  double sx, cx, sy, cy, sz, cz;
  half(ex, sx, cx);
  half(ey, sy, cy);
  half(ez, sz, cz);
  Quaternion qx = FromDoubles(sx, 0, 0, cx);
  Quaternion qy = FromDoubles(0, sy, 0, cy);
  Quaternion qz = FromDoubles(0, 0, sz, cz);
  return (qy * qx) * qz;
}

Vector3 Quaternion::eulerAngles() const {
  Vector3 e = MatrixToEuler(QuaternionToMatrix(*this));
  return {e.x * 180.0f / 3.1415927f, e.y * 180.0f / 3.1415927f, e.z * 180.0f / 3.1415927f};
}

float Quaternion::Angle(const Quaternion& a, const Quaternion& b) {
  float d = Dot(a, b);
  // For unit inputs this cuts off angles below about 0.16 degrees, so rounding in the dot does not
  // show up as a small angle.
  if (d > 0.999999f) return 0.0f;
  // Abs measures q and -q as the same rotation; Min keeps a dot rounded above 1 inside the domain
  // of Acos.
  return Mathf::Acos(Mathf::Min(Mathf::Abs(d), 1.0f)) * 2.0f * 57.29578f;
}

Quaternion Quaternion::Normalize(const Quaternion& q) {
  float m = Mathf::Sqrt(Dot(q, q));
  // Too short to divide by, so a zero quaternion becomes (0, 0, 0, 1). The two-argument overload
  // has no such test.
  if (m < 0.00001f) return identity();
  return {q.x / m, q.y / m, q.z / m, q.w / m};
}

Vector3 Quaternion::Internal_MakePositive(Vector3 euler) {
  for (int i = 0; i < 3; ++i) {
    // Moves a component by one turn at most: -400 becomes -40. Values just outside the range, such
    // as -0.003, stay as they are, so the result can be slightly negative.
    if (euler[i] < -0.005729578f)
      euler[i] += 360.0f;
    else if (euler[i] > 359.99426f)
      euler[i] -= 360.0f;
  }
  return euler;
}

Quaternion Quaternion::FromToRotation(const Vector3& a, const Vector3& b) {
  Vector3 na = a.normalized(), nb = b.normalized();
  float d = Vector3::Dot(na, nb);
  Quaternion q;
  // For nearly opposite directions the divisor s below goes to 0, so a half turn about a
  // perpendicular axis is used instead.
  if (d < -0.999f) {
    Vector3 axis = Vector3::Cross(Vector3(0, 0, 1), na);
    // The first cross product vanishes as na nears the Z axis; X is then almost perpendicular to
    // na and gives a usable axis.
    if (axis.sqrMagnitude() < 0.01f) axis = Vector3::Cross(Vector3(1, 0, 0), na);
    axis.Normalize();
    q = Quaternion(3.1415927f, axis);
  } else {
    Vector3 c = Vector3::Cross(na, nb);
    // s is twice the cosine of the half angle and c is as long as the sine of the full angle, so c
    // / s has the length of the half-angle sine. At d = 0, s is 1.414 and w is 0.707.
    float s = Mathf::Sqrt((1.0f + d) * 2.0f);
    q = {c.x / s, c.y / s, c.z / s, s / 2.0f};
  }
  q.Normalize();
  return q;
}

Quaternion Quaternion::LookRotation(const Vector3& cameraPosition, const Vector3& cameraTarget,
                                    const Vector3& cameraUpVector) {
  return MathDetail::ExtractRotation(CreateLookAt(cameraPosition, cameraTarget, cameraUpVector));
}

Matrix4x4 Quaternion::CreateLookAt(const Vector3& cameraPosition, const Vector3& cameraTarget,
                                   const Vector3& cameraUpVector) {
  Vector3 f = Vector3::Normalize(cameraTarget - cameraPosition);
  // The up vector need not be perpendicular to f or of unit length, but if it is parallel to f the
  // cross product is zero and no right axis is defined.
  Vector3 r = Vector3::Normalize(Vector3::Cross(cameraUpVector, f));
  Vector3 u = Vector3::Cross(f, r);
  Matrix4x4 m;
  m.m00 = r.x, m.m10 = r.y, m.m20 = r.z;
  m.m01 = u.x, m.m11 = u.y, m.m21 = u.z;
  m.m02 = f.x, m.m12 = f.y, m.m22 = f.z;
  // The translation goes in the bottom row, outside the 3x3 block that ExtractRotation reads.
  m.m30 = -Vector3::Dot(r, cameraPosition);
  m.m31 = -Vector3::Dot(u, cameraPosition);
  m.m32 = -Vector3::Dot(f, cameraPosition);
  m.m33 = 1.0f;
  return m;
}

Matrix4x4 Quaternion::QuaternionToMatrix(const Quaternion& q) {
  float x = q.x, y = q.y, z = q.z, w = q.w;
  Matrix4x4 m = Matrix4x4::identity();
  m.m00 = 1.0f - 2.0f * (y * y + z * z);
  m.m01 = 2.0f * (x * y - z * w);
  m.m02 = 2.0f * (x * z + y * w);
  m.m10 = 2.0f * (x * y + z * w);
  m.m11 = 1.0f - 2.0f * (x * x + z * z);
  m.m12 = 2.0f * (y * z - x * w);
  m.m20 = 2.0f * (x * z - y * w);
  m.m21 = 2.0f * (y * z + x * w);
  m.m22 = 1.0f - 2.0f * (x * x + y * y);
  return m;
}

Vector3 Quaternion::MatrixToEuler(const Matrix4x4& m) {
  Vector3 v;
  // For the Y * X * Z order, m12 is minus the sine of the X angle. Strictly between the limits the
  // cosine of X is positive and cancels out of both Atan2 ratios.
  if (m.m12 < 1.0f) {
    if (m.m12 > -1.0f) {
      v.x = Mathf::Asin(-m.m12);
      v.y = Mathf::Atan2(m.m02, m.m22);
      v.z = Mathf::Atan2(m.m10, m.m11);
    } else {
      // At X = 90 degrees only the difference of the Y and Z angles can be read from the matrix,
      // so Z is set to 0 and Y takes y - z.
      v.x = 1.5707964f;
      v.y = Mathf::Atan2(m.m01, m.m00);
      v.z = 0.0f;
    }
  } else {
    // At X = -90 degrees Y takes the sum y + z. A NaN m12 also ends here, because the first
    // comparison fails.
    v.x = -1.5707964f;
    v.y = Mathf::Atan2(-m.m01, m.m00);
    v.z = 0.0f;
  }
  // The angles lie in [-pi, pi], so one added turn is enough. A tiny negative value can round up
  // to the full turn itself.
  for (int i = 0; i < 3; ++i) {
    if (v[i] < 0.0f)
      v[i] += 6.2831855f;
    else if (v[i] > 6.2831855f)
      v[i] -= 6.2831855f;
  }
  return v;
}

Quaternion Quaternion::MatrixToQuaternion(const Matrix4x4& m) {
  Quaternion q;
  float t = m.m00 + m.m11 + m.m22;
  if (t > 0.0f) {
    float s = Mathf::Sqrt(t + 1.0f);
    q.w = s / 2.0f;
    float k = 0.5f / s;
    q.x = (m.m21 - m.m12) * k;
    q.y = (m.m02 - m.m20) * k;
    q.z = (m.m10 - m.m01) * k;
  } else {
    static constexpr int kNext[3] = {1, 2, 0};
    // With a trace of 0 or less, w may be near 0 and a poor divisor. The largest diagonal element
    // picks the largest of x, y and z, which for a rotation is at least 0.5, so s is at least 1.
    int i = 0;
    if (m.m11 > m.m00) i = 1;
    if (m.m22 > m(i, i)) i = 2;
    int j = kNext[i], k = kNext[j];
    float s = Mathf::Sqrt(m(i, i) - m(j, j) - m(k, k) + 1.0f);
    q[i] = s / 2.0f;
    float f = 0.5f / s;
    q.w = (m(k, j) - m(j, k)) * f;
    q[j] = (m(j, i) + m(i, j)) * f;
    q[k] = (m(k, i) + m(i, k)) * f;
  }
  float len = Mathf::Sqrt(Dot(q, q));
  return {q.x / len, q.y / len, q.z / len, q.w / len};
}

float Quaternion::LengthSquared() const { return static_cast<float>(DDot(*this, *this)); }
// The root is taken of the double sum, so components near 1e20, whose squares overflow float,
// still give a finite length.
float Quaternion::Length() const { return static_cast<float>(std::sqrt(DDot(*this, *this))); }

void Quaternion::Normalize(const Quaternion& q, Quaternion& result) {
  // A zero q gives k = infinity and then 0 * infinity = NaN. The result is written last, so it may
  // be the same object as q.
  double k = 1.0 / std::sqrt(DDot(q, q));
  result = FromDoubles(q.x * k, q.y * k, q.z * k, q.w * k);
}

Quaternion Quaternion::Inverse(const Quaternion& q) {
  // Dividing the conjugate by the squared length also inverts non-unit input: (0, 0, 0, 2) gives k
  // = 0.25 and w = 0.5.
  double k = 1.0 / DDot(q, q);
  return FromDoubles(-q.x * k, -q.y * k, -q.z * k, q.w * k);
}

Quaternion Quaternion::CreateFromAxisAngle(const Vector3& axis, float angle) {
  double h = static_cast<double>(angle) * 0.5;
  double s = std::sin(h);
  return FromDoubles(axis.x * s, axis.y * s, axis.z * s, std::cos(h));
}

Quaternion Quaternion::CreateFromYawPitchRoll(float yaw, float pitch, float roll) {
  double sy = std::sin(yaw * 0.5), cy = std::cos(yaw * 0.5);
  double sp = std::sin(pitch * 0.5), cp = std::cos(pitch * 0.5);
  double sr = std::sin(roll * 0.5), cr = std::cos(roll * 0.5);
  // The product (qy * qx) * qz written out, with pitch, yaw and roll as the X, Y and Z angles.
  return FromDoubles(cy * sp * cr + sy * cp * sr, sy * cp * cr - cy * sp * sr, cy * cp * sr - sy * sp * cr,
                     cy * cp * cr + sy * sp * sr);
}

Quaternion Quaternion::CreateFromRotationMatrix(const Matrix4x4& matrix) {
  Quaternion q;
  CreateFromRotationMatrix(matrix, q);
  return q;
}

void Quaternion::CreateFromRotationMatrix(const Matrix4x4& m, Quaternion& result) {
  double m00 = m.m00, m01 = m.m01, m02 = m.m02, m10 = m.m10, m11 = m.m11, m12 = m.m12, m20 = m.m20, m21 = m.m21,
         m22 = m.m22;
  double t = m00 + m11 + m22;
  if (t > 0) {
    double s = std::sqrt(t + 1);
    double k = 0.5 / s;
    result = FromDoubles((m21 - m12) * k, (m02 - m20) * k, (m10 - m01) * k, s / 2);
  } else if (m00 >= m11 && m00 >= m22) {
    double s = std::sqrt(1 + m00 - m11 - m22);
    double k = 0.5 / s;
    result = FromDoubles(s / 2, (m10 + m01) * k, (m20 + m02) * k, (m21 - m12) * k);
  } else if (m11 > m22) {
    // A half turn about Y has the diagonal (-1, 1, -1), so t = -1 leads here, s = 2 and y = 1.
    double s = std::sqrt(1 + m11 - m00 - m22);
    double k = 0.5 / s;
    result = FromDoubles((m01 + m10) * k, s / 2, (m12 + m21) * k, (m02 - m20) * k);
  } else {
    // Equal m11 and m22 land here, while MatrixToQuaternion prefers y, so the two can return
    // opposite signs for the same rotation.
    double s = std::sqrt(1 + m22 - m00 - m11);
    double k = 0.5 / s;
    result = FromDoubles((m02 + m20) * k, (m12 + m21) * k, s / 2, (m10 - m01) * k);
  }
}

void Quaternion::Dot(const Quaternion& a, const Quaternion& b, float& result) {
  result = static_cast<float>(DDot(a, b));
}

Quaternion Quaternion::Slerp(const Quaternion& q1, const Quaternion& q2, float amount) {
  double d = static_cast<float>(DDot(q1, q2));
  double t = amount, s1, s2;
  double ad = std::fabs(d);
  // sin(theta) goes to 0 for nearly parallel inputs, so linear weights take over. This also keeps
  // a dot above 1 away from acos.
  if (ad > 0.999999f) {
    s1 = 1.0 - t;
    s2 = t;
  } else {
    double theta = std::acos(ad);
    double inv = 1.0 / std::sin(theta);
    s1 = std::sin((1.0 - t) * theta) * inv;
    s2 = std::sin(t * theta) * inv;
  }
  if (d < 0) s2 = -s2;
  return FromDoubles(s1 * q1.x + s2 * q2.x, s1 * q1.y + s2 * q2.y, s1 * q1.z + s2 * q2.z, s1 * q1.w + s2 * q2.w);
}

namespace {

// a * q1 +/- amount * q2 and 1 / its length, all in double.
void LerpParts(const Quaternion& q1, const Quaternion& q2, float amount, double r[4], double& inv) {
  double t = amount, a = 1.0 - t;
  // Flipping q2 takes the shorter way round; without it, q and -q at amount 0.5 would cancel to
  // zero.
  double sign = DDot(q1, q2) >= 0 ? 1.0 : -1.0;
  for (int i = 0; i < 4; ++i) r[i] = a * q1[i] + sign * t * q2[i];
  inv = 1.0 / std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2] + r[3] * r[3]);
}

}  // namespace

Quaternion Quaternion::Lerp(const Quaternion& q1, const Quaternion& q2, float amount) {
  double r[4], inv;
  LerpParts(q1, q2, amount, r, inv);
  Quaternion q = FromDoubles(r[0] * inv, r[1] * inv, r[2] * inv, r[3] * inv);
  // Two zero inputs make inv infinite and the components NaN; the answer is then zero, not
  // identity.
  if (std::isnan(q.x) || std::isnan(q.y) || std::isnan(q.z) || std::isnan(q.w)) return zero();
  return q;
}

void Quaternion::Lerp(const Quaternion& q1, const Quaternion& q2, float amount, Quaternion& result) {
  double r[4], inv;
  LerpParts(q1, q2, amount, r, inv);
  if (!std::isfinite(inv)) {
    result = zero();
    return;
  }
  result = FromDoubles(r[0] * inv, r[1] * inv, r[2] * inv, r[3] * inv);
}

void Quaternion::Angle(const Quaternion& a, const Quaternion& b, float& result) {
  double d = std::fabs(DDot(a, b));
  // Small angles are kept, with no cut to 0 as in the float overload. A NaN dot fails the
  // comparison, becomes 1.0 and gives angle 0.
  result = static_cast<float>(std::acos(d < 1.0 ? d : 1.0) * 2.0 * 57.29578f);
}

Vector3 Quaternion::Rotate(const Quaternion& q, const Vector3& p) {
  double x = q.x, y = q.y, z = q.z, w = q.w;
  double m00 = 1 - 2 * (y * y + z * z), m01 = 2 * (x * y - z * w), m02 = 2 * (x * z + y * w);
  double m10 = 2 * (x * y + z * w), m11 = 1 - 2 * (x * x + z * z), m12 = 2 * (y * z - x * w);
  double m20 = 2 * (x * z - y * w), m21 = 2 * (y * z + x * w), m22 = 1 - 2 * (x * x + y * y);
  return {static_cast<float>(m00 * p.x + m01 * p.y + m02 * p.z), static_cast<float>(m10 * p.x + m11 * p.y + m12 * p.z),
          static_cast<float>(m20 * p.x + m21 * p.y + m22 * p.z)};
}

Quaternion Quaternion::Multiply(const Quaternion& l, const Quaternion& r) {
  double x1 = l.x, y1 = l.y, z1 = l.z, w1 = l.w, x2 = r.x, y2 = r.y, z2 = r.z, w2 = r.w;
  return FromDoubles(w1 * x2 + x1 * w2 + y1 * z2 - z1 * y2, w1 * y2 + y1 * w2 + z1 * x2 - x1 * z2,
                     w1 * z2 + z1 * w2 + x1 * y2 - y1 * x2, w1 * w2 - x1 * x2 - y1 * y2 - z1 * z2);
}

// std::hash uses this beside Equals, so values that Equals accepts must hash alike.
int32_t Quaternion::GetHashCode() const {
  return FloatHash(x) ^ HashShl(FloatHash(y), 2) ^ HashSar(FloatHash(z), 2) ^ HashSar(FloatHash(w), 1);
}
std::string Quaternion::ToString() const { return ToString("F1"); }
std::string Quaternion::ToString(std::string_view format) const {
  return MathText::Compose("({0}, {1}, {2}, {3})", {MathText::Number(x, format), MathText::Number(y, format),
                                                    MathText::Number(z, format), MathText::Number(w, format)});
}

namespace MathDetail {

Quaternion ExtractRotation(const Matrix4x4& m) {
  float w = Mathf::Sqrt(m.m00 + 1.0f + m.m11 + m.m22) * 0.5f;
  float x = (m.m21 - m.m12) / (4.0f * w);
  float y = (m.m02 - m.m20) / (4.0f * w);
  float z = (m.m10 - m.m01) / (4.0f * w);
  // A half turn has trace -1, so w is 0 and the divisions give NaN or infinity; the branch
  // extraction can still recover the axis.
  if (w != 0.0f && Finite(w) && Finite(x) && Finite(y) && Finite(z)) return {x, y, z, w};
  Quaternion q = Quaternion::CreateFromRotationMatrix(m);
  if (std::isnan(q.x) || std::isnan(q.y) || std::isnan(q.z) || std::isnan(q.w)) return Quaternion::zero();
  if (q.w < 0.0f) q = -q;
  return q;
}

}  // namespace MathDetail

}  // namespace Net
