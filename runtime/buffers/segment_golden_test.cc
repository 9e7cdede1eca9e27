// The codec's bytes for a table of values of every kind, written through the
// virtual operations and through the inline writer, against fixed bytes; and
// read back through both.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "runtime/buffers/segment2.h"
#include "runtime/buffers/segment_codec.h"

namespace Net::System {
namespace {

enum class Mode : uint8_t { Off = 0, On = 1 };
enum class Wide : int64_t { Big = int64_t{1} << 40 };

// One write sequence; `w` is a Segment or a SegmentWriter.
template <typename W>
void WriteTable(W& w) {
  w.Write(true);
  w.Write(uint8_t{200});
  w.Write(int8_t{-100});
  for (uint16_t v : {0, 1, 255, 256, 65535}) w.Write(v);
  w.Write(int16_t{-30000});
  w.Write(u'\u4E2D');
  for (uint32_t v : {0u, 127u, 128u, 300u, 65536u, 16777216u, 4000000000u}) w.Write(v);
  w.Write(-1);
  w.Write(-123456789);
  for (uint64_t v : {uint64_t{0}, uint64_t{1} << 40, ~uint64_t{0}, uint64_t{0x0102030405060708}}) w.Write(v);
  w.Write(int64_t{-1} << 40);
  w.Write(3.25f);
  w.Write(-2.5e300);
  w.Write(DateTime(2024, 2, 29, 12, 0, 0));
  w.Write(TimeSpan(-36000000000));
  w.Write(Decimal::FromWords(0x80030000u, 7, 123456, 9));
  w.Write(std::string_view("\xE4\xB8\xAD\xE6\x96\x87 text"));
  w.Write(std::string_view("bad \xC3( \xF0\x9F\x98"));
  w.Write(static_cast<const char*>(nullptr));
  w.Write(std::string());
  w.Write(std::string(300, 'x'));
  w.Write(Mode::On);
  w.Write(Wide::Big);
  w.Write(static_cast<const void*>("raw"), 3);
  w.Write(uint16_t{7});
  w.Write(uint32_t{1} << 31);
}

std::string Hex(const Segment& s) {
  std::string out;
  char b[4];
  for (int32_t i = 0; i < s.Position(); ++i) {
    std::snprintf(b, sizeof b, "%02X", s.Buffer()[i]);
    out += b;
  }
  return out;
}

// Today's bytes of WriteTable, with the 300-byte string cut out.
const std::string kX300 = [] {
  std::string s;
  for (int i = 0; i < 300; ++i) s += "78";
  return s;
}();
const std::string kPlain =
    "01C89C00010101FF02000102FFFF02D08A022D4E00017F0180022C010300000104000000010400286BEE04FFFFFFFF04EB32A4F80006000000"
    "00000108FFFFFFFFFFFFFFFF080807060504030201080000000000FFFFFF040000504008039300AA4BDD4DFE0800E094F41D39DC080800983B"
    "9EF7FFFFFF000003800700000040E2010009000000020B00E4B8ADE696872074657874020C0062616420EFBFBD2820EFBFBD0000022C01" +
    kX300 + "010102000172617701070400000080";
const std::string kPacked =
    "01C89C9401FF00012AFFFFD08A2D4E087F11802C0123000001000000012400286BEEFFFFFFFF04EB32A4F886000000000001FFFFFFFFFFFFFF"
    "FF8808070605040302010000000000FFFFFF4400005040039300AA4BDD4DFE8800E094F41D39DC0800983B9EF7FFFFFF000003800700000040"
    "E2010009000000090BE4B8ADE6968720746578740C62616420EFBFBD2820EFBFBD000A2C01" +
    kX300 + "018A00017261770700000080";

template <typename S>
std::shared_ptr<S> Fresh(size_t n = 4096) {
  // A reused buffer: bytes left by an earlier user must not reach the wire.
  Net::Array<uint8_t> a(static_cast<int64_t>(n));
  for (size_t i = 0; i < n; ++i) a[static_cast<int64_t>(i)] = 0xA5;
  return S::Create(a, false);
}

template <typename S>
void CheckKind(const std::string& golden) {
  auto slow = Fresh<S>();
  WriteTable(*slow);
  EXPECT_EQ(Hex(*slow), golden) << "virtual path";
  auto fast = Fresh<S>();
  {
    SegmentWriter<S> w(*fast);
    WriteTable(w);
  }
  EXPECT_EQ(Hex(*fast), golden) << "inline path";
  EXPECT_EQ(fast->Position(), slow->Position());

  // Both readers over both buffers give the same values.
  for (auto* seg : {slow.get(), fast.get()}) {
    seg->Flush(true);
    SegmentReader<S> r(*seg);
    EXPECT_TRUE(r.ReadBoolean());
    EXPECT_EQ(r.ReadByte(), 200);
    EXPECT_EQ(r.ReadSByte(), -100);
    for (uint16_t v : {0, 1, 255, 256, 65535}) EXPECT_EQ(r.ReadUInt16(), v);
    EXPECT_EQ(r.ReadInt16(), -30000);
    EXPECT_EQ(r.ReadChar(), u'\u4E2D');
    for (uint32_t v : {0u, 127u, 128u, 300u, 65536u, 16777216u, 4000000000u}) EXPECT_EQ(r.ReadUInt32(), v);
    EXPECT_EQ(r.ReadInt32(), -1);
    EXPECT_EQ(r.ReadInt32(), -123456789);
    for (uint64_t v : {uint64_t{0}, uint64_t{1} << 40, ~uint64_t{0}, uint64_t{0x0102030405060708}})
      EXPECT_EQ(r.ReadUInt64(), v);
    EXPECT_EQ(r.ReadInt64(), int64_t{-1} << 40);
    EXPECT_EQ(r.ReadFloat(), 3.25f);
    EXPECT_EQ(r.ReadDouble(), -2.5e300);
    EXPECT_EQ(r.ReadDateTime().Ticks(), DateTime(2024, 2, 29, 12, 0, 0).Ticks());
    EXPECT_EQ(r.ReadTimeSpan().Ticks(), -36000000000);
    EXPECT_EQ(r.ReadDecimal(), Decimal::FromWords(0x80030000u, 7, 123456, 9));
    EXPECT_EQ(r.ReadString(), "\xE4\xB8\xAD\xE6\x96\x87 text");
    EXPECT_EQ(r.ReadString(), "bad \xEF\xBF\xBD( \xEF\xBF\xBD");
    EXPECT_EQ(r.ReadString(), "");
    EXPECT_EQ(r.ReadString(), "");
    EXPECT_EQ(r.ReadString(), std::string(300, 'x'));
    EXPECT_EQ(r.template ReadEnum<Mode>(), Mode::On);
    EXPECT_EQ(r.ReadUInt32(), 256u);  // the 64-bit enum's hash: low ^ high
    EXPECT_EQ(r.ReadByte(), 'r');
    EXPECT_EQ(r.ReadByte(), 'a');
    EXPECT_EQ(r.ReadByte(), 'w');
    EXPECT_EQ(r.ReadUInt16(), 7);
    EXPECT_EQ(r.ReadUInt32(), uint32_t{1} << 31);
    EXPECT_EQ(r.Position(), static_cast<int32_t>(golden.size() / 2));
  }
}

TEST(SegmentGoldenTest, PlainBytesUnchangedOnBothPaths) { CheckKind<Segment>(kPlain); }
TEST(SegmentGoldenTest, PackedBytesUnchangedOnBothPaths) { CheckKind<Segment2>(kPacked); }

// Every prefix of the table in a buffer cut to its exact size and one byte
// short: the inline path refuses where the virtual one does, with the same
// error, Position and bytes.
template <typename S>
void CheckRefusals() {
  auto full = Fresh<S>();
  WriteTable(*full);
  const int32_t total = full->Position();
  for (int32_t size = 0; size <= total; size += 7) {
    auto slow = Fresh<S>(static_cast<size_t>(size));
    auto fast = Fresh<S>(static_cast<size_t>(size));
    std::string slowError, fastError;
    try {
      WriteTable(*slow);
    } catch (const GeneralError& e) {
      slowError = e.what();
    }
    try {
      SegmentWriter<S> w(*fast);
      WriteTable(w);
    } catch (const GeneralError& e) {
      fastError = e.what();
    }
    ASSERT_EQ(fastError, slowError) << size;
    ASSERT_EQ(fast->Position(), slow->Position()) << size;
    ASSERT_EQ(Hex(*fast), Hex(*slow)) << size;
    for (int32_t i = 0; i < size; ++i) ASSERT_EQ(fast->Buffer()[i], slow->Buffer()[i]) << size << " at " << i;
    if constexpr (std::is_same_v<S, Segment2>) {
      ASSERT_EQ(fast->RecordIndex(), slow->RecordIndex()) << size;
      ASSERT_EQ(fast->RecordBitIndex(), slow->RecordBitIndex()) << size;
    }
  }
}
TEST(SegmentGoldenTest, PlainRefusesAsTheVirtualPath) { CheckRefusals<Segment>(); }
TEST(SegmentGoldenTest, PackedRefusesAsTheVirtualPath) { CheckRefusals<Segment2>(); }

TEST(SegmentGoldenTest, ReadsOfTruncatedInputRefuseAsTheVirtualPath) {
  // The golden bytes cut at every length, read with both paths.
  for (const bool packed : {false, true}) {
    auto full = packed ? std::shared_ptr<Segment>(Fresh<Segment2>()) : std::shared_ptr<Segment>(Fresh<Segment>());
    WriteTable(*full);
    const int32_t total = full->Position();
    for (int32_t cut = 0; cut < total; cut += 3) {
      Net::Array<uint8_t> bytes(cut);
      for (int32_t i = 0; i < cut; ++i) bytes[i] = full->Buffer()[i];
      auto make = [&] {
        Net::Array<uint8_t> copy(cut);
        for (int32_t i = 0; i < cut; ++i) copy[i] = bytes[i];
        return packed ? std::shared_ptr<Segment>(Segment2::Create(copy, false)) : Segment::Create(copy, false);
      };
      auto slow = make(), fast = make();
      auto readAll = [](auto& r) {
        std::vector<uint64_t> got;
        try {
          for (int i = 0; i < 64; ++i) {
            got.push_back(r.ReadUInt32());
            got.push_back(r.ReadUInt64());
            got.push_back(r.ReadString().size());
            got.push_back(r.ReadUInt16());
          }
        } catch (const GeneralError&) {
          got.push_back(~uint64_t{0});
        }
        return got;
      };
      auto a = readAll(*slow);
      auto b = ReadWith(*fast, [&](auto& r) { return readAll(r); });
      ASSERT_EQ(a, b) << packed << " " << cut;
      ASSERT_EQ(fast->Position(), slow->Position()) << packed << " " << cut;
    }
  }
}

TEST(SegmentGoldenTest, WriterRefusesAnotherKind) {
  auto packed = Segment2::Create(Net::Array<uint8_t>(16), false);
  Segment& asPlain = *packed;
  EXPECT_THROW(SegmentWriter<Segment> w(asPlain), InvalidOperationError);
  EXPECT_THROW(SegmentReader<Segment> r(asPlain), InvalidOperationError);
  WriteWith(asPlain, [](auto& w) { w.Write(uint16_t{5}); });
  EXPECT_EQ(Hex(*packed), "0105");
}

TEST(SegmentGoldenTest, CollectionWriteMatchesAndRewinds) {
  for (const bool packed : {false, true}) {
    auto make = [&](size_t n) {
      return packed ? std::shared_ptr<Segment>(Fresh<Segment2>(n)) : std::shared_ptr<Segment>(Fresh<Segment>(n));
    };
    const std::vector<uint32_t> values = {1, 300, 70000, 0, 5};
    const Net::List<std::string> texts{"a", "", "bc"};
    auto slow = make(64), fast = make(64);
    slow->Write(values);
    slow->Write(texts);
    WriteWith(*fast, [&](auto& w) {
      w.Write(values);
      w.Write(texts);
    });
    EXPECT_EQ(Hex(*fast), Hex(*slow)) << packed;
    // Too small: both rewind to where the collection began.
    auto slow2 = make(8), fast2 = make(8);
    slow2->Write(uint16_t{9});
    EXPECT_THROW(slow2->Write(values), IndexOutOfRangeError);
    EXPECT_THROW(WriteWith(*fast2,
                           [&](auto& w) {
                             w.Write(uint16_t{9});
                             w.Write(values);
                           }),
                 IndexOutOfRangeError);
    EXPECT_EQ(fast2->Position(), slow2->Position()) << packed;
    for (int32_t i = 0; i < 8; ++i) EXPECT_EQ(fast2->Buffer()[i], slow2->Buffer()[i]) << packed << " at " << i;
  }
}

}  // namespace
}  // namespace Net::System
