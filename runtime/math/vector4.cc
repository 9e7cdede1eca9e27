#include "runtime/math/vector4.h"

#include <cmath>

#include "platform/core/errors.h"
#include "runtime/math/math_text.h"
#include "runtime/math/vector_ops.h"

namespace Net {
namespace {

double DDot(const Vector4& a, const Vector4& b) {
  return static_cast<double>(a.x) * b.x + static_cast<double>(a.y) * b.y + static_cast<double>(a.z) * b.z +
         static_cast<double>(a.w) * b.w;
}

}  // namespace

Vector2::operator Vector4() const { return {x, y, 0, 0}; }
Vector3::operator Vector4() const { return {x, y, z, 0}; }

float& Vector4::operator[](int index) {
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
  throw IndexOutOfRangeError("Invalid Vector4 index!");
}
// The same lookup; nothing is written through the reference.
float Vector4::operator[](int index) const { return const_cast<Vector4&>(*this)[index]; }

Vector4 Vector4::Normalize(const Vector4& a) {
  float m = a.magnitude();
  return m > 0.00001f ? a / m : zero();
}
float Vector4::Distance(const Vector4& a, const Vector4& b) { return (a - b).magnitude(); }
Vector4 Vector4::Min(const Vector4& l, const Vector4& r) {
  return {Mathf::Min(l.x, r.x), Mathf::Min(l.y, r.y), Mathf::Min(l.z, r.z), Mathf::Min(l.w, r.w)};
}
Vector4 Vector4::Max(const Vector4& l, const Vector4& r) {
  return {Mathf::Max(l.x, r.x), Mathf::Max(l.y, r.y), Mathf::Max(l.z, r.z), Mathf::Max(l.w, r.w)};
}
Vector4 Vector4::Lerp(const Vector4& a, const Vector4& b, float t) { return LerpUnclamped(a, b, Mathf::Clamp01(t)); }
Vector4 Vector4::LerpUnclamped(const Vector4& a, const Vector4& b, float t) {
  return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t};
}
Vector4 Vector4::MoveTowards(const Vector4& current, const Vector4& target, float maxDistanceDelta) {
  return VectorOps::MoveTowards(current, target, maxDistanceDelta);
}
Vector4 Vector4::Project(const Vector4& a, const Vector4& b) { return b * Dot(a, b) / Dot(b, b); }

Vector4 Vector4::Divide(const Vector4& a, float divider) {
  float f = 1.0f / divider;
  return {a.x * f, a.y * f, a.z * f, a.w * f};
}
void Vector4::Dot(const Vector4& a, const Vector4& b, float& result) { result = static_cast<float>(DDot(a, b)); }
float Vector4::Length() const { return static_cast<float>(std::sqrt(DDot(*this, *this))); }
float Vector4::LengthSquared() const { return static_cast<float>(DDot(*this, *this)); }
void Vector4::Distance(const Vector4& a, const Vector4& b, float& result) {
  result = static_cast<float>(std::sqrt(static_cast<double>(DistanceSquared(a, b))));
}
float Vector4::DistanceSquared(const Vector4& a, const Vector4& b) {
  double s = 0;
  for (int i = 0; i < 4; ++i) {
    double d = static_cast<double>(a[i]) - b[i];
    s += d * d;
  }
  return static_cast<float>(s);
}
void Vector4::Normalize(const Vector4& value, Vector4& result) {
  float s = value.LengthSquared();
  if (s < 0.00001f) {
    result = value;
    return;
  }
  float k = 1.0f / std::sqrt(s);
  result = value * k;
}
void Vector4::Min(const Vector4& a, const Vector4& b, Vector4& result) {
  for (int i = 0; i < 4; ++i) result[i] = a[i] < b[i] ? a[i] : b[i];
}
void Vector4::Max(const Vector4& a, const Vector4& b, Vector4& result) {
  for (int i = 0; i < 4; ++i) result[i] = a[i] > b[i] ? a[i] : b[i];
}
Vector4 Vector4::Clamp(const Vector4& v, const Vector4& min, const Vector4& max) {
  Vector4 r;
  for (int i = 0; i < 4; ++i) {
    float c = v[i] > max[i] ? max[i] : v[i];
    r[i] = c < min[i] ? min[i] : c;
  }
  return r;
}
void Vector4::Lerp(const Vector4& v1, const Vector4& v2, float amount, Vector4& result) {
  result = v1 + (v2 - v1) * amount;
}
Vector4 Vector4::SmoothStep(const Vector4& v1, const Vector4& v2, float amount) {
  double t = amount > 1.0f ? 1.0 : (amount < 0.0f ? 0.0 : amount);
  float s = static_cast<float>(t * t * (3.0 - 2.0 * t));
  return v1 + (v2 - v1) * s;
}
Vector4 Vector4::Hermite(const Vector4& v1, const Vector4& t1, const Vector4& v2, const Vector4& t2, float amount) {
  double s = amount, s2 = s * s, s3 = s2 * s;
  double h1 = 2 * s3 - 3 * s2 + 1, h2 = -2 * s3 + 3 * s2, h3 = s3 - 2 * s2 + s, h4 = s3 - s2;
  Vector4 r;
  for (int i = 0; i < 4; ++i) r[i] = static_cast<float>(v1[i] * h1 + v2[i] * h2 + t1[i] * h3 + t2[i] * h4);
  return r;
}

int32_t Vector4::GetHashCode() const {
  return FloatHash(x) ^ HashShl(FloatHash(y), 2) ^ HashSar(FloatHash(z), 2) ^ HashSar(FloatHash(w), 1);
}
std::string Vector4::ToString() const { return ToString("F1"); }
std::string Vector4::ToString(std::string_view format) const {
  return MathText::Compose("({0}, {1}, {2}, {3})", {MathText::Number(x, format), MathText::Number(y, format),
                                                    MathText::Number(z, format), MathText::Number(w, format)});
}

bool operator==(const Vector4& a, const Vector4& b) {
  float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z, dw = a.w - b.w;
  return dx * dx + dy * dy + dz * dz + dw * dw < Vector4::kEpsilon * Vector4::kEpsilon;
}
bool operator==(const Engine::Vector4& a, const Vector4& b) {
  float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z, dw = a.w - b.w;
  return dx * dx + dy * dy + dz * dz + dw * dw < Vector4::kEpsilon * Vector4::kEpsilon;
}

}  // namespace Net
