/*
 * Fixes the matrix conventions that other code depends on: storage order, column vectors, rotation
 * direction, error texts, equality rules and text layout. Results that pass through trigonometry
 * or normalizing are mostly compared within a tolerance, while layout, copied values and simple
 * arithmetic are compared exactly. Several checks run the same operation through the float and the
 * double path, or through a quaternion and a matrix, and expect them to agree.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "platform/core/errors.h"
#include "runtime/math/math_test_support.h"
#include "runtime/math/matrix4x4.h"

namespace Net {
namespace {

using MathTest::ExpectNear;
using MathTest::IndexErrorMessage;

// The index printed on failure is row + 4 * column, so 14 means m23. The tolerance is absolute,
// not relative to the element.
void ExpectNear(const Matrix4x4& a, const Matrix4x4& b, float tol = 1e-5f) {
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(a[i], b[i], tol) << i;
}

TEST(Matrix4x4Layout, StorageOrderAndRowByRowConstructor) {
  Matrix4x4 t = Matrix4x4::Translate(Vector3(1, 2, 3));
  EXPECT_EQ(t[12], 1.0f);
  EXPECT_EQ(t[13], 2.0f);
  EXPECT_EQ(t[14], 3.0f);
  EXPECT_EQ(t.m03, 1.0f);
  // Each value equals 4 * row + column, so a misplaced element reveals where it came from.
  Matrix4x4 m(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  EXPECT_EQ(m.m01, 1.0f);
  EXPECT_EQ(m.m10, 4.0f);
  EXPECT_EQ(m[1], 4.0f);  // flat index = row + 4 * column
  EXPECT_EQ(m[4], 1.0f);
  EXPECT_EQ(m(2, 3), 11.0f);
  EXPECT_TRUE(m.GetRow(1).Equals(Vector4(4, 5, 6, 7)));
  EXPECT_TRUE(m.GetColumn(1).Equals(Vector4(1, 5, 9, 13)));
  // Elements of one column are neighbours in memory, which matters to code that reads the matrix
  // as 16 raw floats.
  EXPECT_EQ(&m.m00 + 1, &m.m10);
  // Here the arguments are columns, so the third value lands in m20, not in m02 as it would with
  // the row-by-row constructor.
  Matrix4x4 c(Vector4(1, 2, 3, 4), Vector4(), Vector4(), Vector4());
  EXPECT_EQ(c.m20, 3.0f);
  Matrix4x4 r = Matrix4x4::identity();
  // left has no storage of its own: the setter writes the negated vector to column 0.
  r.left(Vector3(1, 0, 0));
  EXPECT_TRUE(r.right().Equals(Vector3(-1, 0, 0)));
}

TEST(Matrix4x4Layout, IndexErrors) {
  Matrix4x4 m = Matrix4x4::identity();
  EXPECT_EQ(IndexErrorMessage([&] { (void)m[16]; }), "Invalid matrix index!");
  // Column 4 of row 0 is flat index 16, so the flat range check catches it.
  EXPECT_EQ(IndexErrorMessage([&] { (void)m(0, 4); }), "Invalid matrix index!");
  EXPECT_EQ(IndexErrorMessage([&] { (void)m.GetColumn(4); }), "Invalid column index!");
  EXPECT_EQ(IndexErrorMessage([&] { (void)m.GetRow(-1); }), "Invalid row index!");
  // (4, 0) alone would be flat index 4, a valid element, so SetRow has to reject the row before
  // its first write.
  EXPECT_EQ(IndexErrorMessage([&] { m.SetRow(4, Vector4(9, 9, 9, 9)); }), "Invalid matrix index!");
  EXPECT_TRUE(m.Equals(Matrix4x4::identity()));  // nothing written
}

TEST(Matrix4x4Transform, TrsOrderAndPoints) {
  Vector3 p(5, 6, 7);
  ExpectNear(Matrix4x4::TRS(p, Quaternion::identity(), Vector3(2, 2, 2)).MultiplyPoint3x4(Vector3(1, 0, 0)),
             p + Vector3(2, 0, 0));
  // Scale, then rotate, then move.
  Matrix4x4 trs = Matrix4x4::TRS(p, Quaternion::Euler(0, 90, 0), Vector3(2, 1, 1));
  // (1, 0, 0) is scaled to (2, 0, 0), turned to (0, 0, -2) and then moved by p. Rotating before
  // scaling would leave a length of 1, because the factor 2 applies only to x.
  ExpectNear(trs.MultiplyPoint3x4(Vector3(1, 0, 0)), p + Vector3(0, 0, -2));
  ExpectNear(Matrix4x4::TransformPosition(trs, Vector3(1, 0, 0)), p + Vector3(0, 0, -2));
  // The same matrix without p, since vectors ignore the translation.
  ExpectNear(trs.MultiplyVector(Vector3(1, 0, 0)), Vector3(0, 0, -2));
  ExpectNear(trs.forward(), Vector3(1, 0, 0));  // column 2
  Matrix4x4 proj = Matrix4x4::identity();
  proj.m32 = 1;  // w = z + 1
  // At z = 1 the divisor is 2, so the three coordinates are halved.
  ExpectNear(proj.MultiplyPoint(Vector3(2, 4, 1)), Vector3(1, 2, 0.5f));
  Vector4 v = Matrix4x4::Translate(p) * Vector4(1, 1, 1, 1);
  EXPECT_TRUE(v.Equals(Vector4(6, 7, 8, 1)));
  // Right-handed axis rotations for column vectors.
  ExpectNear(Matrix4x4::CreateRotationY(Mathf::PI / 2).MultiplyVector(Vector3(0, 0, 1)), Vector3(1, 0, 0));
  ExpectNear(Matrix4x4::CreateRotationX(Mathf::PI / 2).MultiplyVector(Vector3(0, 1, 0)), Vector3(0, 0, 1));
  ExpectNear(Matrix4x4::CreateRotationZ(Mathf::PI / 2).MultiplyVector(Vector3(1, 0, 0)), Vector3(0, 1, 0));
  // Compares the direct axis-angle formula with the route through a quaternion.
  ExpectNear(Matrix4x4::CreateFromAxisAngle(Vector3(0, 1, 0), 0.7f),
             Matrix4x4::CreateFromQuaternion(Quaternion::CreateFromAxisAngle(Vector3(0, 1, 0), 0.7f)));
  ExpectNear(Matrix4x4::CreateFromQuaternion(Quaternion::Euler(10, 20, 30)),
             Matrix4x4::Rotate(Quaternion::Euler(10, 20, 30)));
  // Looser than the default because the float and double products round differently and the
  // elements reach 12.
  ExpectNear(Matrix4x4::Multiply(trs, trs), trs * trs, 1e-4f);
}

TEST(Matrix4x4Transform, ViewAndOrthographic) {
  Matrix4x4 view = Matrix4x4::CreateLookAt(Vector3(0, 0, 5), Vector3::zero(), Vector3::up());
  ExpectNear(view.MultiplyPoint3x4(Vector3::zero()), Vector3(0, 0, -5));  // looks along -z
  ExpectNear(view.MultiplyPoint3x4(Vector3(1, 0, 0)), Vector3(1, 0, -5));
  // 2 / 4 = 0.5 and 2 / 2 = 1; the depth range is 1 - 3 = -2, so m22 and m23 are both 1 / -2.
  Matrix4x4 o = Matrix4x4::CreateOrthographic(4, 2, 1, 3);
  EXPECT_EQ(o.m00, 0.5f);
  EXPECT_EQ(o.m11, 1.0f);
  EXPECT_EQ(o.m22, -0.5f);
  EXPECT_EQ(o.m23, -0.5f);
  EXPECT_EQ(o.m33, 1.0f);
  EXPECT_EQ(o.m03, 0.0f);
}

TEST(Matrix4x4Algebra, DecomposeInvertDeterminant) {
  Vector3 s, t;
  Quaternion q;
  // A mirror on one axis cannot be a rotation, so Decompose negates the three axes: the scale
  // comes back as -1 throughout and the rotation as a half turn about X.
  Matrix4x4::Scale(Vector3(-1, 1, 1)).Decompose(s, q, t);
  EXPECT_TRUE(s.Equals(Vector3(-1, -1, -1)));
  EXPECT_TRUE(q.Equals(Quaternion(1, 0, 0, 0)));
  Quaternion rot = Quaternion::Euler(10, 20, 30);
  Matrix4x4::TRS(Vector3(1, 2, 3), rot, Vector3(2, 3, 4)).Decompose(s, q, t);
  ExpectNear(s, Vector3(2, 3, 4), 1e-5f);
  EXPECT_TRUE(t.Equals(Vector3(1, 2, 3)));
  // q and -q are the same rotation, so only the magnitude of the dot product is compared.
  EXPECT_GT(std::fabs(Quaternion::Dot(q, rot)), 0.999999f);

  Matrix4x4 m = Matrix4x4::TRS(Vector3(1, 2, 3), rot, Vector3(2, 3, 4));
  ExpectNear(m * m.inverse(), Matrix4x4::identity(), 1e-5f);
  // 2 * 3 * 4 = 24; rotation and translation do not change the determinant.
  EXPECT_NEAR(m.Determinant(), 24.0f, 1e-4f);
  // Unguarded: a singular matrix gives IEEE results, no error.
  Matrix4x4 inv = Matrix4x4::Invert(Matrix4x4::zero());
  EXPECT_TRUE(std::isnan(inv.m00));
  Matrix4x4 flat = Matrix4x4::Scale(Vector3(1, 1, 0));
  EXPECT_EQ(flat.Determinant(), 0.0f);
  Matrix4x4 finv;
  Matrix4x4::Invert(flat, finv);
  // The cofactor for m00 is 0 and so is the determinant; the check accepts either non-finite
  // outcome.
  EXPECT_TRUE(std::isinf(finv.m00) || std::isnan(finv.m00));
  EXPECT_TRUE(Matrix4x4::Transpose(m).GetRow(0).Equals(m.GetColumn(0)));
  EXPECT_TRUE((m - m).Equals(Matrix4x4::zero()));
  EXPECT_TRUE((-m + m).Equals(Matrix4x4::zero()));
}

TEST(Matrix4x4Equality, ColumnToleranceExactEqualsAndIdentity) {
  Matrix4x4 a = Matrix4x4::identity(), b = a;
  // This and the value tested next are adjacent floats, so together they pin the comparison as
  // strictly less than.
  b.m23 = 9.99999884e-06f;
  EXPECT_TRUE(a == b);
  EXPECT_FALSE(a.Equals(b));
  b.m23 = 9.99999975e-06f;  // squared distance is kEpsilon squared: not below
  EXPECT_TRUE(a != b);
  EXPECT_TRUE(a.isIdentity());
  EXPECT_FALSE(b.isIdentity());
  Matrix4x4 nz = a;
  // -0 equals 0, so Equals holds and the hashes must match too, or a hashed container could miss
  // the key.
  nz.m01 = -0.0f;
  EXPECT_EQ(nz.GetHashCode(), a.GetHashCode());
  EXPECT_TRUE(nz.Equals(a));
}

TEST(Matrix4x4Text, ToStringRowByRow) {
  EXPECT_EQ(Matrix4x4::identity().ToString(),
            "1.00000\t0.00000\t0.00000\t0.00000\n0.00000\t1.00000\t0.00000\t0.00000\n"
            "0.00000\t0.00000\t1.00000\t0.00000\n0.00000\t0.00000\t0.00000\t1.00000\n");
  Matrix4x4 m(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  // The text follows the constructor's order even though storage runs down the columns.
  EXPECT_EQ(m.ToString("F0"), "0\t1\t2\t3\n4\t5\t6\t7\n8\t9\t10\t11\n12\t13\t14\t15\n");
}

}  // namespace
}  // namespace Net
