/*
 * Pins down the bit helpers and the text-to-value parsers of NetConvertBase by their exact
 * results. Bits are numbered 1 to 8 from the least significant, and a range takes its start but
 * not its end. Hand-picked cases come first; then a pair of slow one-bit-at-a-time functions
 * serves as the yardstick for a sweep over ranges. The parsing tests separate three outcomes: a
 * value, a null object for an unsupported type or part count, and an exception for bad text.
 */
#include "runtime/buffers/net_convert_base.h"

#include <gtest/gtest.h>

#include "platform/engine/value_types.h"
#include "platform/reflection/registry.h"

namespace Net::Serialize {
namespace {

// Bit n has the weight 1 << (n - 1), so setting bit 3 of 0 gives 4 and clearing it in 255 gives
// 251. Indexes outside 1 to 8 must leave the byte as it was, which the rows starting from 7 check.
TEST(NetConvertBase, SingleBits) {
  struct Case {
    uint8_t data;
    int32_t index;
    bool flag;
    uint8_t result;
  } cases[] = {{0, 3, true, 4}, {255, 3, false, 251}, {0, 1, true, 1}, {0, 8, true, 128}, {255, 8, false, 127},
               {7, 0, true, 7}, {7, 0, false, 7},     {7, 9, true, 7}, {7, -1, false, 7}, {7, 100, false, 7}};
  for (const Case& c : cases) {
    uint8_t d = c.data;
    NetConvertBase::SetBit(d, c.index, c.flag);
    EXPECT_EQ(d, c.result) << int(c.data) << " " << c.index;
  }
  EXPECT_TRUE(NetConvertBase::GetBit(4, 3));
  EXPECT_FALSE(NetConvertBase::GetBit(4, 2));
  // Index 0 is expected to read as set even in a zero byte, whereas 9 and 255 must read as clear
  // even in a full one.
  EXPECT_TRUE(NetConvertBase::GetBit(0, 0));
  EXPECT_TRUE(NetConvertBase::GetBit(128, 8));
  EXPECT_FALSE(NetConvertBase::GetBit(255, 9));
  EXPECT_FALSE(NetConvertBase::GetBit(255, 255));
}

TEST(NetConvertBase, BitRanges) {
  uint8_t d = 0;
  // The range 3 to 6 covers bits 3, 4 and 5. Value 2 is binary 010, so just bit 4 is set, which
  // gives 8.
  NetConvertBase::SetByteBits(d, 3, 6, 2);
  EXPECT_EQ(d, 8);
  d = 255;
  NetConvertBase::SetByteBits(d, 3, 6, 2);
  // Zero bits of the value clear their targets: bits 3 and 5 go, and 255 - 4 - 16 = 235.
  EXPECT_EQ(d, 235);
  d = 0x5A;
  NetConvertBase::SetByteBits(d, 5, 5, 0xFF);  // empty range
  NetConvertBase::SetByteBits(d, 6, 2, 0xFF);
  EXPECT_EQ(d, 0x5A);
  NetConvertBase::SetByteBits(d, 7, 12, 0xFF);  // bits past 8 name nothing
  EXPECT_EQ(d, 0xDA);
  EXPECT_EQ(NetConvertBase::GetByteBits(9, 3, 6), 2);
  EXPECT_EQ(NetConvertBase::GetByteBits(9, 1, 3), 1);
  EXPECT_EQ(NetConvertBase::GetByteBits(0xFF, 5, 5), 0);
  EXPECT_EQ(NetConvertBase::GetByteBits(0xFF, 7, 3), 0);
  EXPECT_EQ(NetConvertBase::GetByteBits(0xFF, 1, 9), 0xFF);
  EXPECT_EQ(NetConvertBase::GetByteBits(0xFF, 0, 20), 0xFE);  // bit 0 names nothing
  // Every field of every width round-trips.
  for (int w = 1; w <= 4; ++w) {
    // The end is exclusive, so start + w may reach 9 for a field that includes bit 8.
    for (int start = 1; start + w <= 9; ++start) {
      for (int v = 0; v < (1 << w); ++v) {
        uint8_t x = 0xA5;
        NetConvertBase::SetByteBits(x, static_cast<uint8_t>(start), static_cast<uint8_t>(start + w),
                                    static_cast<uint8_t>(v));
        EXPECT_EQ(NetConvertBase::GetByteBits(x, static_cast<uint8_t>(start), static_cast<uint8_t>(start + w)), v);
      }
    }
  }
}

// The bit-by-bit reading of the range operations.
uint8_t ReferenceSet(uint8_t data, int start, int end, uint8_t value) {
  // The value's bit counter advances even over skipped positions, so with start 0 the lowest value
  // bit is lost and the second lands on bit 1.
  for (int bit = start, from = 1; bit < end; ++bit, ++from) {
    if (bit < 1 || bit > 8) continue;
    // Past the value's eighth bit the source counts as 0. Range 0 to 9 with 0xFF therefore sets
    // bits 1 to 7 and clears bit 8, giving 0x7F.
    bool on = from <= 8 && (value >> (from - 1)) & 1;
    data = on ? static_cast<uint8_t>(data | (1 << (bit - 1))) : static_cast<uint8_t>(data & ~(1 << (bit - 1)));
  }
  return data;
}
// Positions outside the byte read as 0 but still use up a result bit, which is why 0xFF over 0 to
// 20 gives 0xFE.
uint8_t ReferenceGet(uint8_t data, int start, int end) {
  unsigned out = 0;
  for (int bit = start, to = 0; bit < end && to < 8; ++bit, ++to)
    if (bit >= 1 && bit <= 8 && ((data >> (bit - 1)) & 1)) out |= 1u << to;
  return static_cast<uint8_t>(out);
}

// Bounds run past both ends of the byte and include reversed ranges, so clipping and neighbouring
// bits are compared too, not just the field itself.
TEST(NetConvertBase, BitRangesMatchBitByBit) {
  for (int start = 0; start <= 10; ++start) {
    for (int end = 0; end <= 12; ++end) {
      for (uint8_t data : {0x00, 0xFF, 0xA5, 0x3C}) {
        ASSERT_EQ(NetConvertBase::GetByteBits(data, static_cast<uint8_t>(start), static_cast<uint8_t>(end)),
                  ReferenceGet(data, start, end));
        for (int v = 0; v < 256; ++v) {
          uint8_t d = data;
          NetConvertBase::SetByteBits(d, static_cast<uint8_t>(start), static_cast<uint8_t>(end),
                                      static_cast<uint8_t>(v));
          ASSERT_EQ(d, ReferenceSet(data, start, end, static_cast<uint8_t>(v))) << start << " " << end << " " << v;
        }
      }
    }
  }
}

TEST(NetConvertBase, StringToValue) {
  EXPECT_EQ(NetConvertBase::StringToValue("System.Int32", "42").To<int32_t>(), 42);
  EXPECT_EQ(NetConvertBase::StringToValue().To<int32_t>(), 0);
  // Numbers may have spaces around them, but a string keeps its own.
  EXPECT_EQ(NetConvertBase::StringToValue(TypeOf<int64_t>(), " -7 ").To<int64_t>(), -7);
  EXPECT_EQ(NetConvertBase::StringToValue("System.String", " a b ").To<std::string>(), " a b ");
  EXPECT_EQ(NetConvertBase::StringToValue("System.Boolean", "true").To<bool>(), true);
  EXPECT_EQ(NetConvertBase::StringToValue("System.Byte", "255").To<uint8_t>(), 255);
  EXPECT_EQ(NetConvertBase::StringToValue("System.Double", "1.5").To<double>(), 1.5);
  EXPECT_EQ(NetConvertBase::StringToValue("System.Single", "0.1").To<float>(), 0.1f);
  // Three UTF-8 bytes that make one UTF-16 unit count as a single character.
  EXPECT_EQ(NetConvertBase::StringToValue("System.Char", "\xE4\xB8\xAD").To<char16_t>(), u'\u4E2D');
  EXPECT_TRUE(NetConvertBase::StringToValue("System.Object", "1").IsNull());
  // A name without its namespace is unknown and gives null instead of an exception.
  EXPECT_TRUE(NetConvertBase::StringToValue("Int32", "1").IsNull());
  EXPECT_THROW(NetConvertBase::StringToValue("System.Int32", "x"), FormatError);
  EXPECT_THROW(NetConvertBase::StringToValue("System.Byte", "256"), OverflowError);
  EXPECT_THROW(NetConvertBase::StringToValue("System.Char", "ab"), FormatError);
  EXPECT_THROW(NetConvertBase::StringToValue("System.Char", ""), FormatError);
}

TEST(NetConvertBase, EngineValues) {
  auto v = NetConvertBase::To_Vector234_Rect_Quaternion_Color().To<Engine::Vector3>();
  EXPECT_EQ(v.x, 0.1f);
  EXPECT_EQ(v.y, 0.5f);
  EXPECT_EQ(v.z, 1.0f);
  // Two parts cannot fill three components, and the result is null, not a partly filled vector.
  EXPECT_TRUE(NetConvertBase::ToVector2_3_4("Engine.Vector3", "(1, 2)").IsNull());
  EXPECT_TRUE(NetConvertBase::ToVector2_3_4("Engine.Matrix", "(1, 2, 3)").IsNull());
  auto v2 = NetConvertBase::StringToValue("Engine.Vector2", "((3,4))").To<Engine::Vector2>();
  EXPECT_EQ(v2.y, 4.0f);
  auto q = NetConvertBase::ToQuaternion().To<Engine::Quaternion>();
  EXPECT_EQ(q.w, 1.0f);
  auto c32 = NetConvertBase::StringToValue("Engine.Color32", "RGBA(255, 0, 0, 255)").To<Engine::Color32>();
  EXPECT_EQ(c32, Engine::Color32(255, 0, 0, 255));
  auto r = NetConvertBase::ToRect("Engine.Rect", "(x:1, y:2, width:3, height:4)").To<Engine::Rect>();
  EXPECT_EQ(r.x, 1.0f);
  EXPECT_EQ(r.y, 2.0f);
  EXPECT_EQ(r.width, 3.0f);
  EXPECT_EQ(r.height, 4.0f);
  auto c = NetConvertBase::ToColor("Engine.Color", "RGBA(0.5, 0.25, 1.000, 1.000)").To<Engine::Color>();
  EXPECT_EQ(c.g, 0.25f);
  auto v4 = NetConvertBase::ToRect("Engine.Vector4", " (1,2,3,4) ").To<Engine::Vector4>();
  EXPECT_EQ(v4.w, 4.0f);
  // Every engine name handles every engine type; only the defaults differ.
  EXPECT_EQ(NetConvertBase::ToColor().To<Engine::Color>().a, 1.0f);
  EXPECT_THROW(NetConvertBase::ToVector2_3_4("Engine.Vector3", "(1, x, 3)"), FormatError);
  EXPECT_THROW(NetConvertBase::ToColor("Engine.Color32", "(1, 2, 3, 300)"), OverflowError);
  EXPECT_THROW(NetConvertBase::ToVector2_3_4("Engine.Vector2", "(1,)"), FormatError);  // empty parts are kept
  // Three parts do not suit a two-component type, so null is returned before the empty parts could
  // raise FormatError as in the line above.
  EXPECT_TRUE(NetConvertBase::ToVector2_3_4("Engine.Vector2", "(1,,)").IsNull());
}

}  // namespace
}  // namespace Net::Serialize
