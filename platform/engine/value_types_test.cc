/*
 * Tests the engine value types, judging rotations mainly by where they send a vector, so a
 * quaternion and its negation count as the same turn. Vector results go through one tolerance
 * helper, while exact comparison is kept for integers and for float values that are represented
 * exactly. The colour cases run format, parse and byte conversion separately, then join them in a
 * round trip.
 */
#include "platform/engine/value_types.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>

namespace Engine {
namespace {

// Compares each component with an absolute tolerance, since the float vectors define no ==.
// Chained turns gather more rounding error, so some callers pass 1e-5 instead of the default.
void ExpectNear(Vector3 v, Vector3 want, float eps = 1e-6f) {
  EXPECT_NEAR(v.x, want.x, eps);
  EXPECT_NEAR(v.y, want.y, eps);
  EXPECT_NEAR(v.z, want.z, eps);
}

TEST(EngineValueTypes, EulerTurnsZThenXThenY) {
  ExpectNear(Quaternion::Euler(90, 0, 0) * Vector3::Forward(), {0, -1, 0});
  ExpectNear(Quaternion::Euler(0, 90, 0) * Vector3::Forward(), {1, 0, 0});
  ExpectNear(Quaternion::Euler(0, 0, 90) * Vector3(1, 0, 0), {0, 1, 0});
  // (1, 0, 0): Z 90 gives (0, 1, 0), X 90 then (0, 0, 1), Y 90 then (1, 0, 0).
  // Any other order ends elsewhere.
  ExpectNear(Quaternion::Euler(90, 90, 90) * Vector3(1, 0, 0), {1, 0, 0}, 1e-5f);
  // Z 90 gives (-1, 0, 0), X 90 leaves that alone, and Y 90 turns it to (0, 0, 1).
  ExpectNear(Quaternion::Euler(90, 90, 90) * Vector3(0, 1, 0), {0, 0, 1}, 1e-5f);
}

TEST(EngineValueTypes, ProductAppliesRightOperandFirst) {
  Quaternion qx = Quaternion::Euler(90, 0, 0), qy = Quaternion::Euler(0, 90, 0);
  Vector3 v(0, 0, 1);
  // This vector tells the two orders apart: qx first gives (0, -1, 0), which qy leaves alone,
  // while qy first would give (1, 0, 0).
  ExpectNear((qy * qx) * v, qy * (qx * v), 1e-6f);
  Quaternion inv = Quaternion::Inverse(qy);
  ExpectNear(inv * (qy * v), v, 1e-6f);
}

TEST(EngineValueTypes, InterpolationClampsAndNormalises) {
  Quaternion a = Quaternion::Identity(), b = Quaternion::Euler(0, 90, 0);
  // Both functions can share these expectations because t is 0.5: by symmetry a normalised linear
  // blend meets the spherical one at the midpoint, though not in general elsewhere.
  for (auto lerp : {&Quaternion::Slerp, &Quaternion::Lerp}) {
    Quaternion below = lerp(a, b, -1.0f), above = lerp(a, b, 2.0f);
    EXPECT_FLOAT_EQ(below.w, 1.0f);
    EXPECT_FLOAT_EQ(above.y, b.y);
    EXPECT_FLOAT_EQ(above.w, b.w);
    Quaternion mid = lerp(a, b, 0.5f);
    EXPECT_NEAR(Quaternion::Dot(mid, mid), 1.0f, 1e-6f);
    ExpectNear(mid * Vector3::Forward(), Quaternion::Euler(0, 45, 0) * Vector3::Forward(), 1e-5f);
    // The shorter arc: -b is the same rotation.
    Quaternion nb(-b.x, -b.y, -b.z, -b.w);
    // Dot(a, nb) is about -0.707, so the blend has to flip one sign. Without the flip the midpoint
    // would be a turn of -135 degrees about Y instead of 45.
    ExpectNear(lerp(a, nb, 0.5f) * Vector3::Forward(), mid * Vector3::Forward(), 1e-5f);
  }
  // A zero-length blend normalises to the identity.
  Quaternion z = Quaternion::Lerp(Quaternion(), Quaternion(), 0.5f);
  // A default quaternion is all zeros, not the identity, so a w of 1 can come only from the
  // fallback for short lengths.
  EXPECT_EQ(z.w, 1.0f);
}

TEST(EngineValueTypes, VectorLerpClampsAndConstants) {
  Vector3 a(0, 0, 0), b(2, 4, -8);
  ExpectNear(Vector3::Lerp(a, b, 0.25f), {0.5f, 1, -2});
  ExpectNear(Vector3::Lerp(a, b, -3), a);
  ExpectNear(Vector3::Lerp(a, b, 7), b);
  Vector2 v2 = Vector2::Lerp({0, 0}, {1, 1}, 2);
  EXPECT_EQ(v2.x, 1.0f);
  Vector4 v4 = Vector4::Lerp(Vector4::Zero(), Vector4::One(), 0.5f);
  EXPECT_EQ(v4.w, 0.5f);
  ExpectNear(Vector3::Forward(), {0, 0, 1});
  ExpectNear(Vector3::One(), {1, 1, 1});
  ExpectNear(Vector3::Zero(), {0, 0, 0});
}

TEST(EngineValueTypes, ColourTextsFormat) {
  EXPECT_EQ(ColorToHexRGBA(Color(1, 0, 0, 1)), "FF0000FF");
  // 0.5 * 255 = 127.5 rounds half to even: 128; out-of-range channels clamp.
  EXPECT_EQ(ColorToHexRGBA(Color(0.5f, 2.0f, -1.0f, 0.0f)), "80FF0000");
  // The 0x0F channel shows that a leading zero is kept.
  EXPECT_EQ(Color32ToHexRGB(Color32(0x12, 0xAB, 0x0F, 0x01)), "12AB0F");
  Color32 c = Color32::FromColor(Color(0.5f, 0.5f, 0.5f, 0.5f));
  EXPECT_EQ(c, Color32(128, 128, 128, 128));
  EXPECT_FLOAT_EQ(Color32(255, 0, 51, 0).ToColor().b, 0.2f);
}

TEST(EngineValueTypes, ColourTextsParse) {
  struct Case {
    const char* text;
    bool ok;
    Color32 want;
    bool alpha;
  } cases[] = {
      {"#FF0000", true, {255, 0, 0, 255}, false},
      {"#ff000080", true, {255, 0, 0, 128}, true},
      {"#F0A", true, {255, 0, 170, 255}, false},
      {"#F0A8", true, {255, 0, 170, 136}, true},
      {"FF0000", false, {}, false},
      {"#", false, {}, false},
      {"#12345", false, {}, false},
      {"#1234567", false, {}, false},
      {"#GG0000", false, {}, false},
      {"#FF0000FF00", false, {}, false},
      {"", false, {}, false},
      {"# FF000", false, {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto p = ParseHexColor(c.text);
    ASSERT_EQ(p.has_value(), c.ok);
    if (!c.ok) continue;
    // Compared as bytes, because byte / 255 is inexact in float but rounds back to the same byte.
    // A short digit doubles: A becomes AA, 170, and 8 becomes 88, 136.
    EXPECT_EQ(Color32::FromColor(p->color), c.want);
    EXPECT_EQ(p->hasAlpha, c.alpha);
  }
  // Format and parse agree.
  Color src(0.2f, 0.4f, 0.6f, 0.8f);
  // The formatter writes no "#", but the parser demands one. These channels become 51, 102, 153
  // and 204, so the text is "#336699CC".
  auto back = ParseHexColor("#" + ColorToHexRGBA(src));
  ASSERT_TRUE(back);
  EXPECT_EQ(Color32::FromColor(back->color), Color32::FromColor(src));
}

TEST(EngineValueTypes, LayoutAndIntegerTypes) {
  EXPECT_EQ(Vector3Int(1, 2, 3), Vector3Int(1, 2, 3));
  EXPECT_EQ(RectInt(1, 2, 3, 4).height, 4);
  EXPECT_EQ(Vector2Int(5, 6).y, 6);
  RectOffset o(1, 2, 3, 4);
  EXPECT_EQ(o.left + o.right + o.top + o.bottom, 10);
  Rect r(1, 2, -3, 4);
  EXPECT_EQ(r.width, -3.0f);
}

}  // namespace
}  // namespace Engine
