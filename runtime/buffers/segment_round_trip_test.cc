// A writer and a reader through the pool, as the frame code uses them.
#include <gtest/gtest.h>

#include <vector>

#include "runtime/buffers/buffer_pool.h"
#include "runtime/buffers/segment2.h"

namespace Net::System {
namespace {

// Over a byte, so the array form below writes one raw byte for each element.
enum class Mode : uint8_t { Off = 0, On = 1 };

// Writes one value of each kind in a fixed order. ReadEverything must be changed along with it,
// because the bytes carry no type marks and one read out of step spoils the rest.
void WriteEverything(Segment& s) {
  s.Write(true);
  s.Write(uint8_t{200});
  s.Write(int8_t{-100});
  s.Write(int16_t{-30000});
  s.Write(uint16_t{60000});
  s.Write(u'\u4E2D');
  s.Write(-123456789);
  s.Write(4000000000u);
  s.Write(int64_t{-1} << 40);
  s.Write(uint64_t{0});
  s.Write(3.25f);
  s.Write(-2.5e300);
  s.Write(DateTime(2024, 2, 29, 12, 0, 0));
  // Minus one hour: 3600 seconds of 10,000,000 ticks each.
  s.Write(TimeSpan(-36000000000));
  // The flags word carries a scale of 3, so the low word 123456 stands for 123.456.
  s.Write(Decimal::FromWords(0x00030000u, 0, 123456, 0));
  s.Write("\xE4\xB8\xAD\xE6\x96\x87 text");
  s.Write(static_cast<const char*>(nullptr));
  s.Write(Mode::On);
  s.Write(Net::Array<uint8_t>{1, 2, 3});
  s.Write(Net::Array<int32_t>{-1, 0, 1});
  s.Write(Net::List<std::string>{"a", "", "bc"});
  s.Write(std::vector<double>{0.5});
  s.WriteArray(Net::Array<Mode>{Mode::Off, Mode::On});
  s.WriteValue(int16_t{7});
}

// Takes the values back in the order WriteEverything wrote them.
void ReadEverything(Segment& s) {
  EXPECT_TRUE(s.ReadBoolean());
  EXPECT_EQ(s.ReadByte(), 200);
  EXPECT_EQ(s.ReadSByte(), -100);
  EXPECT_EQ(s.ReadInt16(), -30000);
  EXPECT_EQ(s.ReadUInt16(), 60000);
  EXPECT_EQ(s.ReadChar(), u'\u4E2D');
  EXPECT_EQ(s.ReadInt32(), -123456789);
  EXPECT_EQ(s.ReadUInt32(), 4000000000u);
  EXPECT_EQ(s.ReadInt64(), int64_t{-1} << 40);
  EXPECT_EQ(s.ReadUInt64(), 0u);
  EXPECT_EQ(s.ReadFloat(), 3.25f);
  EXPECT_EQ(s.ReadDouble(), -2.5e300);
  EXPECT_EQ(s.ReadDateTime().Ticks(), DateTime(2024, 2, 29, 12, 0, 0).Ticks());
  EXPECT_EQ(s.ReadTimeSpan().Ticks(), -36000000000);
  EXPECT_EQ(s.ReadDecimal().Low(), 123456u);
  EXPECT_EQ(s.ReadString(), "\xE4\xB8\xAD\xE6\x96\x87 text");
  // The null pointer was written as an empty string, and that is how it comes back.
  EXPECT_EQ(s.ReadString(), "");
  EXPECT_EQ(s.ReadEnum<Mode>(), Mode::On);
  EXPECT_TRUE(ContentEquals(s.ReadByteArray(), Net::Array<uint8_t>{1, 2, 3}));
  EXPECT_TRUE(ContentEquals(s.ReadInt32Array(), Net::Array<int32_t>{-1, 0, 1}));
  auto strs = s.ReadStringList();
  ASSERT_EQ(strs.Count(), 3);
  EXPECT_EQ(strs[2], "bc");
  EXPECT_EQ(s.ReadDoubleGeneric<std::vector<double>>(), std::vector<double>{0.5});
  EXPECT_TRUE(ContentEquals(s.ReadArray<Mode>(), Net::Array<Mode>{Mode::Off, Mode::On}));
  EXPECT_EQ(s.ReadValue<int16_t>(), 7);
}

class RoundTrip : public ::testing::TestWithParam<SegmentVersion> {
 protected:
  // The version is static to the pool and would otherwise carry over into later tests.
  void TearDown() override { BufferPool::Version(SegmentVersion::Version1); }
};

TEST_P(RoundTrip, WriterToReaderThroughThePool) {
  BufferPool::Version(GetParam());
  auto w = BufferPool::Take();
  ASSERT_EQ(w->Length(), 65536);
  EXPECT_EQ(dynamic_cast<Segment2*>(w.get()) != nullptr, GetParam() == SegmentVersion::Version2);
  WriteEverything(*w);
  const int32_t written = w->Position();
  // Sets the count to what was written and, with false, leaves the position at the end.
  w->Flush(false);
  EXPECT_EQ(w->Count(), written);
  // Shows whether the pool still holds the segment without keeping it alive.
  auto weak = std::weak_ptr<Segment>(w);
  // Copies the bytes out and, with true, returns the segment to the pool, so w must not be used
  // for further writes.
  Net::Array<uint8_t> bytes = w->ToArray(true);
  EXPECT_EQ(bytes.Length(), written);
  EXPECT_TRUE(w->isDespose);
  w.reset();
  EXPECT_FALSE(weak.expired());  // waiting in the pool

  // The reader works on the copied array, because the writer's own array is back with the pool.
  std::shared_ptr<Segment> r = GetParam() == SegmentVersion::Version2
                                   ? std::shared_ptr<Segment>(Segment2::Create(bytes, 0, written, false))
                                   : Segment::Create(bytes, 0, written, false);
  ReadEverything(*r);
  EXPECT_EQ(r->Position(), r->Offset() + r->Count());
  BufferPool::Push(r);  // not the pool's: ignored
  EXPECT_TRUE(r->isDespose);

  // The same bytes inside a larger received buffer, read through a window.
  std::vector<uint8_t> framed(7, 0xEE);
  // Seven filler bytes stand in front and one behind, so the window starts at index 7 and ends
  // before the last byte.
  framed.insert(framed.end(), bytes.begin(), bytes.end());
  framed.push_back(0xEE);
  auto buf = Net::Array<uint8_t>::FromVector(framed);
  std::shared_ptr<Segment> win = GetParam() == SegmentVersion::Version2
                                     ? std::shared_ptr<Segment>(Segment2::Create(buf, 7, written, false))
                                     : Segment::Create(buf, 7, written, false);
  ReadEverything(*win);
  // The position counts from the start of the array, so it ends at 7 + written with the trailing
  // filler unread.
  EXPECT_EQ(win->Position(), 7 + written);

  // The waiting writer segment goes after two sweeps.
  BufferPool::Sweep();
  BufferPool::Sweep();
  ASSERT_FALSE(weak.expired());
  // The object is still referenced, but the sweeps have made it let go of its array.
  EXPECT_TRUE(weak.lock()->Buffer().IsNull());
}

INSTANTIATE_TEST_SUITE_P(Versions, RoundTrip, ::testing::Values(SegmentVersion::Version1, SegmentVersion::Version2),
                         [](const auto& info) { return info.param == SegmentVersion::Version1 ? "Plain" : "Packed"; });

}  // namespace
}  // namespace Net::System
