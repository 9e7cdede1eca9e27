#include <gtest/gtest.h>

#include "platform/core/errors.h"
#include "runtime/math/color.h"
#include "runtime/math/color32.h"
#include "runtime/math/rect.h"

namespace Net {
namespace {

TEST(ColorConversion, TruncationVersusHalfEvenRounding) {
  Color half(0.5f, 0.5f, 0.5f, 0.5f);
  Color32 c32 = half;
  EXPECT_EQ(c32.r, 127);
  EXPECT_EQ(c32.a, 127);
  Engine::Color32 e32 = half;
  EXPECT_EQ(e32, Engine::Color32(128, 128, 128, 128));
  Color32 fromEngine = Engine::Color(0.5f, 1.5f, -1, 0.999f);
  EXPECT_EQ(fromEngine.r, 127);
  EXPECT_EQ(fromEngine.g, 255);
  EXPECT_EQ(fromEngine.b, 0);
  EXPECT_EQ(fromEngine.a, 254);
  EXPECT_TRUE(fromEngine.hex.empty());
  Color back = Color32(51, 0, 255, 255);
  EXPECT_EQ(back, Color(0.2f, 0, 1, 1));
  EXPECT_TRUE(back.hex.empty());
  Vector4 v = Color::yellow();
  EXPECT_TRUE(v.Equals(Vector4(1, 0.92156863f, 0.015686275f, 1)));
  EXPECT_EQ(Color(Vector4(1, 2, 3, 4)), Color(1, 2, 3, 4));
}

TEST(ColorConversion, EngineHexWinsOverEditedChannels) {
  Color c = Engine::Color(0.3f, 0.6f, 0.9f, 1.0f);
  EXPECT_EQ(c.hex, "4C99E6FF");  // 0.3f * 255 is 76.5: half to even
  EXPECT_EQ(c.r, 0.3f);          // channels copied as they were
  Engine::Color back = c;
  EXPECT_EQ(back.r, 76 / 255.0f);  // quantised through the text
  c.r = 1.0f;
  back = c;
  EXPECT_EQ(back.r, 76 / 255.0f);  // the hex still wins
  Engine::Color32 b32 = c;
  EXPECT_EQ(b32, Engine::Color32(76, 153, 230, 255));
  Engine::Color plain = Color(1.0f, 0.6f, 0.9f, 1.0f);  // built by a constructor
  EXPECT_EQ(plain.r, 1.0f);
  Color arithmetic = c * 1.0f;
  EXPECT_TRUE(arithmetic.hex.empty());
  c.hex = "nothex";  // unparsable: the channels
  back = c;
  EXPECT_EQ(back.r, 1.0f);
  EXPECT_EQ(c, Color(1.0f, 0.6f, 0.9f, 1.0f));  // equality ignores hex
}

TEST(ColorConversion, Color32HexKeepsItsOwnAlpha) {
  Color32 c = Engine::Color32(10, 20, 30, 128);
  EXPECT_EQ(c.hex, "0A141E");
  Engine::Color32 back = c;
  EXPECT_EQ(back, Engine::Color32(10, 20, 30, 128));  // alpha not lost on the round trip
  Engine::Color ec = c;
  EXPECT_EQ(ec.a, 128 / 255.0f);
  EXPECT_EQ(ec.r, 10 / 255.0f);
  c.r = 200;  // hex wins over the edited byte
  back = c;
  EXPECT_EQ(back.r, 10);
  c.hex = "0A141E40";  // a hex with alpha gives its own
  back = c;
  EXPECT_EQ(back.a, 0x40);
  c.hex = "#bad";  // unparsable: the bytes
  back = c;
  EXPECT_EQ(back, Engine::Color32(200, 20, 30, 128));
  Color32 plain(1, 2, 3, 4);
  back = plain;
  EXPECT_EQ(back, Engine::Color32(1, 2, 3, 4));
}

TEST(ColorOps, LerpHsvAndText) {
  EXPECT_EQ(Color32::Lerp(Color32(0, 0, 0, 0), Color32(255, 255, 255, 255), 0.5f).r, 127);
  EXPECT_EQ(Color32::Lerp(Color32(0, 0, 0, 0), Color32(255, 255, 255, 255), 3).g, 255);
  EXPECT_EQ(Color32::LerpUnclamped(Color32(0, 0, 0, 0), Color32(200, 0, 0, 0), 1.5f).r, 300 & 0xFF);
  EXPECT_EQ(Color::Lerp(Color::black(), Color::white(), 2), Color::white());
  EXPECT_EQ(Color::HSVToRGB(0, 0, 0.3f), Color(0.3f, 0.3f, 0.3f, 1));
  float h, s, v;
  Color::RGBToHSV(Color::blue(), h, s, v);
  EXPECT_EQ(h, 4.0f / 6.0f);
  EXPECT_EQ(s, 1.0f);
  EXPECT_EQ(v, 1.0f);
  Color::RGBToHSV(Color::gray(), h, s, v);
  EXPECT_EQ(h, 0.0f);
  EXPECT_EQ(s, 0.0f);
  EXPECT_EQ(v, 0.5f);
  Color::RGBToHSV(Color(1, 0, 0.5f, 1), h, s, v);  // red dominant, negative hue wraps
  EXPECT_FLOAT_EQ(h, 1.0f - 0.5f / 6.0f);
  EXPECT_EQ(Color::HSVToRGB(0.5f, 1, 1), Color::cyan());
  EXPECT_EQ(Color::HSVToRGB(1.0f, 1, 1), Color::red());  // i = 6
  EXPECT_EQ(Color::HSVToRGB(0.5f, 0.5f, 2, false), Color(1, 1, 1, 1));
  EXPECT_EQ(Color::HSVToRGB(0.5f, 0.5f, 2), Color(1, 2, 2, 1));
  EXPECT_EQ(Color(0.2f, 0.4f, 0.8f, 1).maxColorComponent(), 0.8f);
  EXPECT_EQ(Color(1, 0.5f, 0.25f, 1).RGBMultiplied(2), Color(2, 1, 0.5f, 1));
  EXPECT_EQ(Color(1, 1, 1, 0.5f).AlphaMultiplied(0.5f), Color(1, 1, 1, 0.25f));
  EXPECT_EQ(Color::red().ToString(), "RGBA(1.000, 0.000, 0.000, 1.000)");
  EXPECT_EQ(Color(0.0005f, 0, 0, 1).ToString(), "RGBA(0.001, 0.000, 0.000, 1.000)");
  EXPECT_EQ(Color32(1, 2, 3, 255).ToString(), "RGBA(1, 2, 3, 255)");
  EXPECT_EQ(Color32(1, 2, 3, 255).ToString("D3"), "RGBA(001, 002, 003, 255)");
  EXPECT_THROW((void)Color()[4], IndexOutOfRangeError);
  const Color constColor(0.1f, 0.2f, 0.3f, 0.4f);
  EXPECT_EQ(constColor[2], 0.3f);
  EXPECT_THROW((void)constColor[-1], IndexOutOfRangeError);
  Engine::Color ec = Engine::Color(1, 1, 1, 1) - Color(0.5f, 0.5f, 0.5f, 0.5f);
  EXPECT_EQ(ec.a, 0.5f);
  EXPECT_TRUE(Color(1, 1, 1, 1) == Engine::Color(1, 1, 1, 1));
}

TEST(RectOps, HalfOpenContainmentAndInverse) {
  Rect r(0, 0, 10, 5);
  EXPECT_TRUE(r.Contains(Vector2(0, 0)));
  EXPECT_FALSE(r.Contains(Vector2(10, 2)));  // right edge is outside
  EXPECT_FALSE(r.Contains(Vector3(2, 5, 0)));
  EXPECT_TRUE(r.ContainsXZ(Vector3(2, 99, 4)));
  Rect inv(10, 0, -10, 5);
  EXPECT_FALSE(inv.Contains(Vector3(5, 1, 0)));
  EXPECT_TRUE(inv.Contains(Vector3(10, 1, 0), true));  // x inclusive
  EXPECT_FALSE(inv.Contains(Vector3(0, 1, 0), true));  // x + width exclusive
  EXPECT_TRUE(inv.Contains(Vector3(5, 1, 0), true));
  Rect mm = Rect::MinMaxRect(2, 3, 1, 1);
  EXPECT_EQ(mm, Rect(2, 3, -1, -2));
  EXPECT_EQ(Rect::OrderMinMax(mm), Rect(1, 1, 1, 2));
  EXPECT_FALSE(Rect(0, 0, 2, 2).Overlaps(Rect(3, 0, -2, 2)));
  EXPECT_TRUE(Rect(0, 0, 2, 2).Overlaps(Rect(3, 0, -2, 2), true));
  EXPECT_FALSE(Rect(0, 0, 2, 2).Overlaps(Rect(2, 0, 2, 2)));  // touching edges
}

TEST(RectOps, EdgesNormalisedPointsAndText) {
  Rect r(1, 2, 4, 6);
  r.xMin(2);
  EXPECT_EQ(r, Rect(2, 2, 3, 6));  // xMax kept
  r.yMax(4);
  EXPECT_EQ(r, Rect(2, 2, 3, 2));
  r.center(Vector2(0, 0));
  EXPECT_EQ(r, Rect(-1.5f, -1, 3, 2));
  EXPECT_EQ(r.right(), 1.5f);
  EXPECT_EQ(r.bottom(), 1.0f);
  Rect box(0, 0, 10, 20);
  EXPECT_TRUE(Rect::NormalizedToPoint(box, Vector2(0.5f, 2)).Equals(Vector2(5, 20)));
  EXPECT_TRUE(Rect::PointToNormalized(box, Vector2(-5, 5)).Equals(Vector2(0, 0.25f)));
  EXPECT_EQ(Rect(1, 2, 3, 4.125f).ToString(), "(x:1.00, y:2.00, width:3.00, height:4.13)");
  EXPECT_EQ(Rect(1, 2, 3, 4).ToString("F0"), "(x:1, y:2, width:3, height:4)");
  Engine::Rect e(1, 1, 1, 1);
  Rect sum = Rect(1, 2, 3, 4) + e;
  EXPECT_EQ(sum, Rect(2, 3, 4, 5));
  Engine::Rect prod = e * Rect(2, 2, 2, 2);
  EXPECT_EQ(prod.width, 2.0f);
  EXPECT_TRUE(e == Rect(1, 1, 1, 1));
  EXPECT_TRUE(Rect(-0.0f, 0, 0, 0).Equals(Rect::zero()));
  EXPECT_EQ(Rect(-0.0f, 0, 0, 0).GetHashCode(), Rect::zero().GetHashCode());
}

}  // namespace
}  // namespace Net
