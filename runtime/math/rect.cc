/*
 * Implements the hit tests, overlap tests, coordinate mapping, hashing and text output of a
 * rectangle stored as origin plus size. The far edges are sums of origin and a possibly negative
 * size, so plain Contains finds no point in a flipped rectangle. With allowInverse, Contains
 * accepts the flipped range itself, while Overlaps first reorders both rectangles through
 * OrderMinMax.
 */
#include "runtime/math/rect.h"

#include "runtime/math/math_text.h"

namespace Net {

bool Rect::Contains(const Vector2& p) const { return p.x >= xMin() && p.x < xMax() && p.y >= yMin() && p.y < yMax(); }

bool Rect::Contains(const Vector3& p, bool allowInverse) const {
  if (!allowInverse) return Contains(p);
  // x 10 with width -4 gives xMin 10 and xMax 6: 10 is inside, 6 is not.
  bool xs = (m_Width < 0.0f && p.x <= xMin() && p.x > xMax()) || (m_Width >= 0.0f && p.x >= xMin() && p.x < xMax());
  bool ys = (m_Height < 0.0f && p.y <= yMin() && p.y > yMax()) || (m_Height >= 0.0f && p.y >= yMin() && p.y < yMax());
  return xs && ys;
}

Rect Rect::OrderMinMax(Rect rect) {
  if (rect.xMin() > rect.xMax()) {
    // Must come before the negation, since xMax() reads m_Width: x 10, width -4 becomes x 6, width
    // 4.
    rect.m_XMin = rect.xMax();
    rect.m_Width = -rect.m_Width;
  }
  if (rect.yMin() > rect.yMax()) {
    rect.m_YMin = rect.yMax();
    rect.m_Height = -rect.m_Height;
  }
  return rect;
}

bool Rect::Overlaps(const Rect& o) const {
  // Strict comparisons: rectangles that merely share an edge do not overlap.
  return o.xMax() > xMin() && o.xMin() < xMax() && o.yMax() > yMin() && o.yMin() < yMax();
}

bool Rect::Overlaps(const Rect& other, bool allowInverse) const {
  if (!allowInverse) return Overlaps(other);
  return OrderMinMax(*this).Overlaps(OrderMinMax(other));
}

Vector2 Rect::NormalizedToPoint(const Rect& r, const Vector2& n) {
  return {Mathf::Lerp(r.xMin(), r.xMax(), n.x), Mathf::Lerp(r.yMin(), r.yMax(), n.y)};
}

Vector2 Rect::PointToNormalized(const Rect& r, const Vector2& p) {
  return {Mathf::InverseLerp(r.xMin(), r.xMax(), p.x), Mathf::InverseLerp(r.yMin(), r.yMax(), p.y)};
}

int32_t Rect::GetHashCode() const {
  // A plain XOR would cancel equal fields and ignore their order, hence the differing shifts.
  return FloatHash(m_XMin) ^ HashShl(FloatHash(m_Width), 2) ^ HashSar(FloatHash(m_YMin), 2) ^
         HashSar(FloatHash(m_Height), 1);
}

std::string Rect::ToString() const { return ToString("F2"); }
std::string Rect::ToString(std::string_view format) const {
  return MathText::Compose("(x:{0}, y:{1}, width:{2}, height:{3})",
                           {MathText::Number(m_XMin, format), MathText::Number(m_YMin, format),
                            MathText::Number(m_Width, format), MathText::Number(m_Height, format)});
}

}  // namespace Net
