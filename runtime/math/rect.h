/*
 * Holds a rectangle as origin and size and derives the far edges on request, so the setters differ
 * in what they hold fixed: x, y, position and center move the whole rectangle, while the size, min
 * and max setters change its extent. It shares its memory layout with the engine's rectangle,
 * which permits implicit bit copies both ways and mixed operators. Two kinds of equality exist:
 * operator== follows float rules, while Equals, paired with GetHashCode, serves hashed containers
 * through the specialisations at the end.
 */
#pragma once
// Axis-aligned rectangle of the framework: left edge, top edge, width and
// height (width and height may be negative). `==` is exact per field.

#include <bit>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "runtime/math/engine_bridge.h"
#include "runtime/math/float_bits.h"
#include "runtime/math/vector2.h"
#include "runtime/math/vector3.h"

namespace Net {

struct Rect {
  // Field order and types are part of the contract with Engine::Rect, because the conversions
  // below copy raw bytes instead of naming fields.
  float m_XMin = 0;
  float m_YMin = 0;
  float m_Width = 0;
  float m_Height = 0;

  constexpr Rect() = default;
  constexpr Rect(float x_, float y_, float width_, float height_)
      : m_XMin(x_), m_YMin(y_), m_Width(width_), m_Height(height_) {}
  constexpr Rect(const Vector2& position_, const Vector2& size_) : Rect(position_.x, position_.y, size_.x, size_.y) {}
  // A bit copy neither checks nor reorders: negative sizes and NaN pass through in both
  // directions.
  Rect(const Engine::Rect& r) : Rect(std::bit_cast<Rect>(r)) {}  // NOLINT: implicit
  operator Engine::Rect() const { return std::bit_cast<Engine::Rect>(*this); }

  static Rect zero() { return {}; }
  // Edges (2, 3) to (10, 5) give width 8 and height 2. Swapped edges are kept as a negative size;
  // OrderMinMax turns such a rectangle round.
  static Rect MinMaxRect(float xmin, float ymin, float xmax, float ymax) {
    return {xmin, ymin, xmax - xmin, ymax - ymin};
  }
  void Set(float x_, float y_, float width_, float height_) { *this = Rect(x_, y_, width_, height_); }

  float x() const { return m_XMin; }
  // Moves the rectangle with its width unchanged, so the right edge moves too; xMin(v) is the
  // setter that keeps the right edge.
  void x(float v) { m_XMin = v; }
  float y() const { return m_YMin; }
  void y(float v) { m_YMin = v; }
  float width() const { return m_Width; }
  void width(float v) { m_Width = v; }
  float height() const { return m_Height; }
  void height(float v) { m_Height = v; }
  Vector2 position() const { return {m_XMin, m_YMin}; }
  void position(const Vector2& v) { m_XMin = v.x, m_YMin = v.y; }
  Vector2 size() const { return {m_Width, m_Height}; }
  void size(const Vector2& v) { m_Width = v.x, m_Height = v.y; }
  Vector2 center() const { return {m_XMin + m_Width * 0.5f, m_YMin + m_Height * 0.5f}; }
  // Size stays fixed: with width 8, a new center x of 10 puts m_XMin at 6.
  void center(const Vector2& v) { m_XMin = v.x - m_Width * 0.5f, m_YMin = v.y - m_Height * 0.5f; }
  // Setting xMin, yMin or min moves that edge and keeps the opposite one.
  float xMin() const { return m_XMin; }
  void xMin(float v) {
    // Read the far edge before m_XMin changes. From x 2, width 8, xMin(4) keeps the edge at 10 and
    // gives width 6; read afterwards, the edge would be 12 and the rectangle would slide instead.
    float oldMax = xMax();
    m_XMin = v;
    m_Width = oldMax - m_XMin;
  }
  float yMin() const { return m_YMin; }
  void yMin(float v) {
    float oldMax = yMax();
    m_YMin = v;
    m_Height = oldMax - m_YMin;
  }
  Vector2 min() const { return {xMin(), yMin()}; }
  void min(const Vector2& v) { xMin(v.x), yMin(v.y); }
  // Setting xMax, yMax or max changes the size and keeps x, y.
  float xMax() const { return m_Width + m_XMin; }
  // A value left of m_XMin is accepted and makes the width negative.
  void xMax(float v) { m_Width = v - m_XMin; }
  float yMax() const { return m_Height + m_YMin; }
  void yMax(float v) { m_Height = v - m_YMin; }
  Vector2 max() const { return {xMax(), yMax()}; }
  void max(const Vector2& v) { xMax(v.x), yMax(v.y); }
  float left() const { return m_XMin; }
  float right() const { return m_XMin + m_Width; }
  // top is the smaller y for a positive height, so these names assume y growing downwards.
  float top() const { return m_YMin; }
  float bottom() const { return m_YMin + m_Height; }

  // Half-open: x in [xMin, xMax), y in [yMin, yMax).
  bool Contains(const Vector2& point) const;
  bool Contains(const Vector3& point) const { return Contains(Vector2(point.x, point.y)); }
  // Tests a point on the ground plane: its z is compared with the rectangle's y range and its y is
  // ignored.
  bool ContainsXZ(const Vector3& point) const { return Contains(Vector2(point.x, point.z)); }
  // With allowInverse a negative extent contains (x + width, x] on its axis.
  bool Contains(const Vector3& point, bool allowInverse) const;
  static Rect OrderMinMax(Rect rect);
  bool Overlaps(const Rect& other) const;
  bool Overlaps(const Rect& other, bool allowInverse) const;
  static Vector2 NormalizedToPoint(const Rect& rectangle, const Vector2& normalizedRectCoordinates);
  static Vector2 PointToNormalized(const Rect& rectangle, const Vector2& point);

  // Exact per field, NaN equal to NaN.
  bool Equals(const Rect& o) const {
    return FloatEquals(m_XMin, o.m_XMin) && FloatEquals(m_YMin, o.m_YMin) && FloatEquals(m_Width, o.m_Width) &&
           FloatEquals(m_Height, o.m_Height);
  }
  int32_t GetHashCode() const;
  std::string ToString() const;
  std::string ToString(std::string_view format) const;
};

// Four floats without padding. std::bit_cast needs equal sizes, but neither assertion checks that
// the engine's fields come in the same order.
static_assert(sizeof(Rect) == 16 && std::is_standard_layout_v<Rect>);
static_assert(sizeof(Engine::Rect) == sizeof(Rect));

// Exact comparison of x, y, width, height.
inline bool operator==(const Rect& a, const Rect& b) {
  return a.m_XMin == b.m_XMin && a.m_YMin == b.m_YMin && a.m_Width == b.m_Width && a.m_Height == b.m_Height;
}
inline bool operator!=(const Rect& a, const Rect& b) { return !(a == b); }
// Converting the engine operand first selects the overload for two Net rectangles, so this does
// not call itself.
inline bool operator==(const Engine::Rect& a, const Rect& b) { return Rect(a) == b; }
inline bool operator==(const Rect& a, const Engine::Rect& b) { return a == Rect(b); }
inline bool operator!=(const Engine::Rect& a, const Rect& b) { return !(a == b); }
inline bool operator!=(const Rect& a, const Engine::Rect& b) { return !(a == b); }

// Mixed with the engine's rectangle, component-wise over (x, y, width,
// height); the result has the left operand's type.
#define BRENNICK_RECT_OP(op)                                                                 \
  inline Rect operator op(const Rect& a, const Engine::Rect& b) {                            \
    return {a.m_XMin op b.x, a.m_YMin op b.y, a.m_Width op b.width, a.m_Height op b.height}; \
  }                                                                                          \
  inline Engine::Rect operator op(const Engine::Rect& a, const Rect& b) {                    \
    return {a.x op b.m_XMin, a.y op b.m_YMin, a.width op b.m_Width, a.height op b.m_Height}; \
  }
// Sizes are combined like positions, so + is not a union: (1, 2, 3, 4) + (10, 10, 10, 10) is (11,
// 12, 13, 14).
BRENNICK_RECT_OP(+)
BRENNICK_RECT_OP(-)
BRENNICK_RECT_OP(*)
BRENNICK_RECT_OP(/)
#undef BRENNICK_RECT_OP

}  // namespace Net

template <>
struct std::hash<Net::Rect> {
  // Going through uint32_t keeps a negative hash from being sign-extended when size_t is 64 bits
  // wide.
  size_t operator()(const Net::Rect& r) const noexcept { return static_cast<uint32_t>(r.GetHashCode()); }
};
template <>
struct std::equal_to<Net::Rect> {
  // Replaces the default, which would use operator==: under that, a key holding NaN would never
  // match itself and could not be found again.
  bool operator()(const Net::Rect& a, const Net::Rect& b) const noexcept { return a.Equals(b); }
};
