/*
 * Fixes the wire format of the segment codec byte by byte and the rules of the window around it. A
 * table of forms drives three parameterised tests, for round trips, truncated reads and writes
 * without enough room, on the plain and the packed segment alike. The other tests take up compact
 * reads, strings, raw blocks, offset windows, pool flags, closing and overload choice. A recurring
 * rule is that a failed call leaves the position, and for writes the bytes, unchanged.
 */
#include "runtime/buffers/segment.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "runtime/buffers/segment2.h"

namespace Net::System {
namespace {

using Bytes = std::vector<uint8_t>;

// The values show how the enumeration hash depends on the width: -1 over a signed byte takes one
// payload byte, -1 over a short takes four, and 0x100000001 over a long folds to 1 ^ 1 = 0.
enum class E32 : int32_t { A = 5 };
enum class E8 : int8_t { M = -1 };
enum class E16 : int16_t { M = -1 };
enum class E64 : int64_t { X = 0x100000001 };

// The segment is unpooled and its window covers the whole array, so a read can start at once
// without a Flush().
std::shared_ptr<Segment> Make(bool packed, const Bytes& bytes) {
  auto a = Net::Array<uint8_t>::FromVector(bytes);
  if (packed) return Segment2::Create(a, false);
  return Segment::Create(a, false);
}
// A fill such as 0xAA lets a test tell untouched bytes from written zeros.
std::shared_ptr<Segment> Blank(bool packed, int n, uint8_t fill = 0) {
  return Make(packed, Bytes(static_cast<size_t>(n), fill));
}
// Valid only for segments with offset 0, since it copies from the start of the array.
Bytes Written(const Segment& s) { return Bytes(s.Buffer().begin(), s.Buffer().begin() + s.Position()); }
// Takes ints so that the tables can list bytes without a cast for each one.
Bytes B(std::initializer_list<int> v) {
  Bytes out;
  for (int x : v) out.push_back(static_cast<uint8_t>(x));
  return out;
}
Bytes Cat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
Bytes Of(const Net::Array<uint8_t>& a) { return Bytes(a.begin(), a.end()); }
Bytes FF(int n) { return Bytes(static_cast<size_t>(n), 0xFF); }

// One wire form: how to write it, its bytes on each kind, and how to read it
// back. `*Block` is the smallest buffer length (write) or byte count (read)
// at which a failure is the block error instead of the index error; -1: never.
struct Form {
  const char* name;
  std::function<void(Segment&)> write;
  std::function<void(Segment&)> readBack;
  Bytes plain;
  Bytes packed;
  // Forms() fills these by position: plain write, plain read, packed write, packed read. The
  // string "A" gives 1, 3, 2, 2, so a plain write raises the block error from a buffer of one
  // byte, and a plain read from three bytes.
  int plainWriteBlock = -1, plainReadBlock = -1, packedWriteBlock = -1, packedReadBlock = -1;
};

// Negative with a scale of 2. The three words differ, so two of them swapped on the wire would
// show.
const Decimal kDec = Decimal::FromWords(0x80020000u, 1, 2, 3);

// Compact numbers are a count byte followed by that many low bytes, lowest first: 300 is 0x12C and
// becomes {2, 0x2C, 1}, while zero is the single byte 0. In the rows for strings, the plain kind
// writes the length in two bytes, so "A" starts {2, 1, 0}, and the packed kind writes it
// compactly, as {1, 1}.
std::vector<Form> Forms() {
  return {
      {"ushort 0", [](Segment& s) { s.Write(uint16_t{0}); }, [](Segment& s) { EXPECT_EQ(s.ReadUInt16(), 0); }, B({0}),
       B({0})},
      {"ushort 256", [](Segment& s) { s.Write(uint16_t{256}); }, [](Segment& s) { EXPECT_EQ(s.ReadUInt16(), 256); },
       B({2, 0, 1}), B({2, 0, 1})},
      {"ushort 65535", [](Segment& s) { s.Write(uint16_t{65535}); },
       [](Segment& s) { EXPECT_EQ(s.ReadUInt16(), 65535); }, B({2, 0xFF, 0xFF}), B({2, 0xFF, 0xFF})},
      {"short -2", [](Segment& s) { s.Write(int16_t{-2}); }, [](Segment& s) { EXPECT_EQ(s.ReadInt16(), -2); },
       B({2, 0xFE, 0xFF}), B({2, 0xFE, 0xFF})},
      {"char A", [](Segment& s) { s.Write(u'A'); }, [](Segment& s) { EXPECT_EQ(s.ReadChar(), u'A'); }, B({1, 0x41}),
       B({1, 0x41})},
      {"uint 255", [](Segment& s) { s.Write(255u); }, [](Segment& s) { EXPECT_EQ(s.ReadUInt32(), 255u); }, B({1, 0xFF}),
       B({1, 0xFF})},
      {"uint 300", [](Segment& s) { s.Write(300u); }, [](Segment& s) { EXPECT_EQ(s.ReadUInt32(), 300u); },
       B({2, 0x2C, 1}), B({2, 0x2C, 1})},
      {"uint 65536", [](Segment& s) { s.Write(65536u); }, [](Segment& s) { EXPECT_EQ(s.ReadUInt32(), 65536u); },
       B({3, 0, 0, 1}), B({3, 0, 0, 1})},
      {"int -1", [](Segment& s) { s.Write(-1); }, [](Segment& s) { EXPECT_EQ(s.ReadInt32(), -1); }, Cat(B({4}), FF(4)),
       Cat(B({4}), FF(4))},
      {"float 1", [](Segment& s) { s.Write(1.0f); }, [](Segment& s) { EXPECT_EQ(s.ReadSingle(), 1.0f); },
       B({4, 0, 0, 0x80, 0x3F}), B({4, 0, 0, 0x80, 0x3F})},
      {"long -1", [](Segment& s) { s.Write(int64_t{-1}); }, [](Segment& s) { EXPECT_EQ(s.ReadInt64(), -1); },
       Cat(B({8}), FF(8)), Cat(B({8}), FF(8))},
      {"ulong 0", [](Segment& s) { s.Write(uint64_t{0}); }, [](Segment& s) { EXPECT_EQ(s.ReadUInt64(), 0u); }, B({0}),
       B({0})},
      {"double 1", [](Segment& s) { s.Write(1.0); }, [](Segment& s) { EXPECT_EQ(s.ReadDouble(), 1.0); },
       B({8, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F}), B({8, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F})},
      {"DateTime", [](Segment& s) { s.Write(DateTime(300, DateTimeKind::Utc)); },
       [](Segment& s) {
         // Only the ticks are written, so a UTC time comes back with its kind unspecified.
         DateTime d = s.ReadDateTime();
         EXPECT_EQ(d.Ticks(), 300);
         EXPECT_EQ(d.Kind(), DateTimeKind::Unspecified);
       },
       B({2, 0x2C, 1}), B({2, 0x2C, 1})},
      {"TimeSpan -1", [](Segment& s) { s.Write(TimeSpan(-1)); },
       [](Segment& s) { EXPECT_EQ(s.ReadTimeSpan().Ticks(), -1); }, Cat(B({8}), FF(8)), Cat(B({8}), FF(8))},
      {"byte", [](Segment& s) { s.Write(uint8_t{0xFE}); }, [](Segment& s) { EXPECT_EQ(s.ReadByte(), 0xFE); }, B({0xFE}),
       B({0xFE})},
      {"sbyte", [](Segment& s) { s.WriteSByte(-1); }, [](Segment& s) { EXPECT_EQ(s.ReadSByte(), -1); }, B({0xFF}),
       B({0xFF})},
      {"bool", [](Segment& s) { s.Write(true); }, [](Segment& s) { EXPECT_TRUE(s.ReadBoolean()); }, B({1}), B({1})},
      {"decimal", [](Segment& s) { s.Write(kDec); },
       [](Segment& s) {
         // A decimal has no count byte; it is 16 bytes in the order flags, high, low, middle.
         Decimal d = s.ReadDecimal();
         EXPECT_EQ(d.Flags(), kDec.Flags());
         EXPECT_EQ(d.High(), 1u);
         EXPECT_EQ(d.Low(), 2u);
         EXPECT_EQ(d.Middle(), 3u);
       },
       B({0, 0, 2, 0x80, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0}), B({0, 0, 2, 0x80, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0})},
      {"string A", [](Segment& s) { s.Write("A"); }, [](Segment& s) { EXPECT_EQ(s.ReadString(), "A"); },
       B({2, 1, 0, 0x41}), B({1, 1, 0x41}), 1, 3, 2, 2},
      {"string empty", [](Segment& s) { s.Write(""); }, [](Segment& s) { EXPECT_EQ(s.ReadString(), ""); }, B({0}),
       B({0})},
      {"string 2-byte char", [](Segment& s) { s.Write("\xC3\xA9"); },
       [](Segment& s) { EXPECT_EQ(s.ReadString(), "\xC3\xA9"); }, B({2, 2, 0, 0xC3, 0xA9}), B({1, 2, 0xC3, 0xA9}), 1, 3,
       2, 2},
      {"enum int", [](Segment& s) { s.Write(E32::A); }, [](Segment& s) { EXPECT_EQ(s.ReadEnum<E32>(), E32::A); },
       B({1, 5}), B({1, 5})},
      {"enum sbyte -1", [](Segment& s) { s.Write(E8::M); }, [](Segment& s) { EXPECT_EQ(s.ReadEnum<E8>(), E8::M); },
       B({1, 0xFF}), B({1, 0xFF})},
      {"enum short -1", [](Segment& s) { s.Write(E16::M); }, [](Segment& s) { EXPECT_EQ(s.ReadEnum<E16>(), E16::M); },
       Cat(B({4}), FF(4)), Cat(B({4}), FF(4))},
      {"enum long", [](Segment& s) { s.Write(E64::X); },
       [](Segment& s) { EXPECT_EQ(static_cast<int64_t>(s.ReadEnum<E64>()), 0); }, B({0}), B({0})},
  };
}

class FormTest : public ::testing::TestWithParam<bool> {};

TEST_P(FormTest, EveryFormWritesItsBytesAndReadsBack) {
  const bool packed = GetParam();
  for (const Form& f : Forms()) {
    SCOPED_TRACE(f.name);
    // 32 bytes leave room for the longest form, and the fill keeps stray writes from passing as
    // zeros.
    auto s = Blank(packed, 32, 0xAA);
    f.write(*s);
    EXPECT_EQ(Written(*s), packed ? f.packed : f.plain);
    s->Flush();
    f.readBack(*s);
    // The read must use up exactly the bytes of the form, or the next value would start in the
    // wrong place.
    EXPECT_EQ(s->Position(), static_cast<int32_t>((packed ? f.packed : f.plain).size()));
  }
}

// Cuts each form at every length short of the full one and expects an error with the position
// still at 0, even when the count byte had been read.
TEST_P(FormTest, TruncatedReadsRaiseAndKeepPosition) {
  const bool packed = GetParam();
  for (const Form& f : Forms()) {
    const Bytes& full = packed ? f.packed : f.plain;
    const int block = packed ? f.packedReadBlock : f.plainReadBlock;
    for (size_t len = 0; len < full.size(); ++len) {
      SCOPED_TRACE(std::string(f.name) + " cut at " + std::to_string(len));
      auto s = Make(packed, Bytes(full.begin(), full.begin() + static_cast<ptrdiff_t>(len)));
      // Plain "A" is {2, 1, 0, 0x41}. Cut at 0, 1 or 2 the length itself is incomplete and the
      // index error is raised; cut at 3 the length is known but the text is not there, which is
      // the block error.
      if (block >= 0 && static_cast<int>(len) >= block)
        EXPECT_THROW(f.readBack(*s), ArgumentError);
      else
        EXPECT_THROW(f.readBack(*s), IndexOutOfRangeError);
      EXPECT_EQ(s->Position(), 0);
    }
  }
}

// Gives each form every buffer size that is too small for it.
TEST_P(FormTest, WritesThatDoNotFitLeaveBytesAndPosition) {
  const bool packed = GetParam();
  for (const Form& f : Forms()) {
    const Bytes& full = packed ? f.packed : f.plain;
    const int block = packed ? f.packedWriteBlock : f.plainWriteBlock;
    for (size_t len = 0; len < full.size(); ++len) {
      SCOPED_TRACE(std::string(f.name) + " room " + std::to_string(len));
      auto s = Blank(packed, static_cast<int>(len), 0xAA);
      if (block >= 0 && static_cast<int>(len) >= block)
        EXPECT_THROW(f.write(*s), ArgumentError);
      else
        EXPECT_THROW(f.write(*s), IndexOutOfRangeError);
      EXPECT_EQ(s->Position(), 0);
      // The fill must be whole again, so a failed write may not leave even its count byte behind.
      EXPECT_EQ(Bytes(s->Buffer().begin(), s->Buffer().end()), Bytes(len, 0xAA));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, FormTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Packed" : "Plain"; });

TEST(SegmentRead, CompactReadRules) {
  // A count above 4 folds its extra bytes onto the low ones.
  auto s = Make(false, B({5, 1, 0, 0, 0, 2}));
  // The fifth byte, 2, lands on the lowest byte, 1, and makes 3. All six bytes are used up.
  EXPECT_EQ(s->ReadUInt32(), 3u);
  EXPECT_EQ(s->Position(), 6);
  s = Make(false, B({9, 1, 0, 0, 0, 0, 0, 0, 0, 2}));
  // The same for 64 bits, where the ninth byte is the first extra one.
  EXPECT_EQ(s->ReadUInt64(), 3u);
  // A 16-bit read keeps the low bits of a 32-bit value.
  s = Make(false, B({3, 1, 0, 1}));
  // The bytes hold 0x10001, of which the low 16 bits are 1.
  EXPECT_EQ(s->ReadUInt16(), 1);
  // Only the byte 1 is true.
  s = Make(false, B({2, 1, 0}));
  EXPECT_FALSE(s->ReadBoolean());
  EXPECT_TRUE(s->ReadBoolean());
  EXPECT_FALSE(s->ReadBoolean());
  // A count byte whose bytes run past the buffer.
  s = Make(false, B({255, 1, 2}));
  // 255 bytes are announced and two are there; the position stays before the count byte.
  EXPECT_THROW(s->ReadUInt64(), IndexOutOfRangeError);
  EXPECT_EQ(s->Position(), 0);
}

TEST(SegmentString, NullEmptyMultiByteAndIllFormed) {
  auto s = Blank(false, 64);
  s->Write(static_cast<const char*>(nullptr));
  s->Write(std::optional<std::string>());
  s->Write("");
  // A null pointer, an empty optional and an empty string each give a single zero byte, so a
  // reader cannot tell them apart.
  EXPECT_EQ(Written(*s), B({0, 0, 0}));
  s->Flush();
  EXPECT_EQ(s->ReadString(), "");
  EXPECT_EQ(s->ReadString(), "");

  // Multi-byte text counts its UTF-8 bytes.
  const std::string text = "\xE4\xB8\xAD\xF0\x9F\x98\x80";  // 中😀
  for (bool packed : {false, true}) {
    auto t = Blank(packed, 64);
    t->Write(text);
    t->Flush();
    EXPECT_EQ(t->ReadString(), text);
  }

  // Received ill-formed bytes become U+FFFD.
  s = Make(false, B({2, 3, 0, 0xFF, 0x41, 0xC3}));
  // 0xFF cannot start a sequence, and 0xC3 starts a two-byte one that the text ends too early;
  // each becomes one U+FFFD and the 0x41 between them is kept.
  EXPECT_EQ(s->ReadString(),
            "\xEF\xBF\xBD"
            "A"
            "\xEF\xBF\xBD");
  // Ill-formed text to write is repaired first.
  s = Blank(false, 16);
  s->Write(std::string_view("\xFF", 1));
  // The length is 3, not 1, because it counts the bytes after the repair.
  EXPECT_EQ(Written(*s), B({2, 3, 0, 0xEF, 0xBF, 0xBD}));
}

TEST(SegmentString, LimitOf65535Bytes) {
  auto s = Blank(false, 70000, 0xAA);
  s->Write(std::string(65535, 'x'));
  // One count byte, two length bytes and 65535 bytes of text.
  EXPECT_EQ(s->Position(), 65538);
  EXPECT_EQ((*s)[1], 0xFF);
  EXPECT_EQ((*s)[2], 0xFF);
  s->Position(0);
  // A copy of the whole buffer, so that the failed write below can be shown to have changed
  // nothing.
  auto before = Bytes(s->Buffer().begin(), s->Buffer().end());
  // 65536 no longer fits in the two length bytes of the plain kind, though the buffer has room for
  // it.
  EXPECT_THROW(s->Write(std::string(65536, 'y')), ArgumentError);
  EXPECT_EQ(s->Position(), 0);
  EXPECT_EQ(Bytes(s->Buffer().begin(), s->Buffer().end()), before);
  // The packed length is a full 32-bit value.
  auto p = Blank(true, 70000);
  p->Write(std::string(65536, 'y'));
  p->Flush();
  EXPECT_EQ(p->ReadString().size(), 65536u);
}

TEST(SegmentRead, DateTimeOutsideItsRange) {
  auto s = Blank(false, 32);
  // Both values are valid 64-bit numbers; only the conversion to a date refuses them.
  s->Write(static_cast<uint64_t>(DateTime::MaxTicks) + 1);
  s->Write(uint64_t{0x8000000000000000});
  s->Flush();
  EXPECT_THROW(s->ReadDateTime(), ArgumentOutOfRangeError);
  EXPECT_EQ(s->Position(), 0);
  // The failed read did not move on, so the first value is skipped as a plain number to reach the
  // second.
  s->ReadUInt64();
  EXPECT_THROW(s->ReadDateTime(), ArgumentOutOfRangeError);
}

TEST(SegmentBlocks, WritesAndReads) {
  auto s = Blank(false, 32, 0xAA);
  const uint32_t word = 0x04030201;
  // A pointer and a size write the raw bytes with no length in front.
  s->Write(&word, 4);
  auto arr = Net::Array<uint8_t>{7, 8, 9};
  s->Write(arr);
  // With false the length is left out, so a reader has to know it.
  s->Write(arr, false);
  s->Write(Net::Array<int8_t>{-1}, true);
  s->Write(arr, 1, 2);
  // In order: four raw bytes, {1, 3} and the array, the array alone, {1, 1, 0xFF} for the signed
  // byte array, and the two bytes from index 1; 17 bytes in all.
  EXPECT_EQ(Written(*s), B({1, 2, 3, 4, 1, 3, 7, 8, 9, 7, 8, 9, 1, 1, 0xFF, 8, 9}));

  // Index 4 is where the first array's compact length starts, just after the raw word.
  s->Position(4);
  EXPECT_EQ(s->ReadUInt32(), 3u);
  auto copy = s->Read(3);
  EXPECT_TRUE(ContentEquals(copy, arr));
  // Read() hands out a new array, while ReadAS() below gives a view over the segment's own.
  EXPECT_FALSE(copy == s->Buffer());
  ArraySegment view = s->ReadAS(3);
  EXPECT_TRUE(view.array == s->Buffer());
  EXPECT_EQ(view.Position(), 9);
  EXPECT_EQ(view.Length(), 3);
  EXPECT_EQ(view[0], 7);
  view[2] = 42;
  // The view starts at index 9, so its element 2 is the buffer's byte 11.
  EXPECT_EQ((*s)[11], 42);
  EXPECT_EQ(s->Position(), 12);
  EXPECT_TRUE(s->Read(0).Length() == 0);

  // Counts that are negative or run past the end.
  for (int32_t bad : {-1, 21, INT32_MAX}) {
    // 20 bytes remain after position 12, so 21 is the smallest count that fails, and INT32_MAX
    // would overflow if it were simply added to the position.
    EXPECT_THROW(s->Read(bad), ArgumentError);
    EXPECT_THROW(s->ReadAS(bad), ArgumentError);
    EXPECT_EQ(s->Position(), 12);
  }
  // Two bytes from index 2 would end at 4 in an array of 3.
  EXPECT_THROW(s->Write(arr, 2, 2), ArgumentError);
  EXPECT_THROW(s->Write(arr, -1, 1), ArgumentError);
  // A null array and a null pointer raise different errors.
  EXPECT_THROW(s->Write(Net::Array<uint8_t>()), NullReferenceError);
  EXPECT_THROW(s->Write(nullptr, 1), ArgumentNullError);

  // The length fits but the bytes do not: the block error, nothing written.
  auto t = Blank(false, 4, 0xAA);
  // Two length bytes and three of data need five, one more than the buffer has.
  EXPECT_THROW(t->Write(Net::Array<uint8_t>{1, 2, 3}), ArgumentError);
  EXPECT_EQ(t->Position(), 0);
  EXPECT_EQ((*t)[0], 0xAA);
  ArraySegment whole = ArraySegment::FromArray(arr);
  EXPECT_EQ(whole.Position(), 0);
  EXPECT_EQ(whole.Length(), 3);
  // Converting the view gives back the same array, not a copy.
  EXPECT_TRUE(static_cast<Net::Array<uint8_t>>(whole) == arr);
}

TEST(SegmentWindow, FlushSetLengthToArray) {
  auto s = Blank(false, 16);
  s->Init();  // as the pool hands it out
  EXPECT_EQ(s->Count(), 0);
  s->Write(300u);
  s->Write(uint8_t{9});
  // ToArray flushes first, so every written byte is there.
  EXPECT_EQ(Of(s->ToArray()), B({2, 0x2C, 1, 9}));
  EXPECT_EQ(s->Count(), 4);
  EXPECT_EQ(s->Position(), 4);
  s->Position(2);
  // The position, 2, is behind the count, 4, and does not shrink it; only a position beyond the
  // count raises it, as the flush at 6 shows. With true the position then goes back to the start.
  s->Flush(true);
  EXPECT_EQ(s->Count(), 4);
  EXPECT_EQ(s->Position(), 0);
  s->Position(6);
  s->Flush(false);
  EXPECT_EQ(s->Count(), 6);
  EXPECT_EQ(s->Position(), 6);
  // A shorter length pulls the position back to the new end, while a longer one leaves it where it
  // is.
  s->SetLength(3);
  EXPECT_EQ(s->Count(), 3);
  EXPECT_EQ(s->Position(), 3);
  s->SetLength(10);
  EXPECT_EQ(s->Position(), 3);
  // Moves the count and the position together.
  s->SetPositionLength(5);
  EXPECT_EQ(s->Count(), 5);
  EXPECT_EQ(s->Position(), 5);
  EXPECT_EQ(s->ToString(), "byte[16] index:0 count:5 size:5");
  // The second argument puts the position back to the start after the copy.
  auto out = s->ToArray(false, true);
  EXPECT_EQ(out.Length(), 5);
  EXPECT_EQ(s->Position(), 0);
}

TEST(SegmentWindow, OffsetWindowsMeasureFromOffset) {
  auto buf = Net::Array<uint8_t>{10, 11, 12, 13, 14, 15, 16, 17, 18, 19};
  auto s = Segment::Create(buf, 5, 2, false);
  EXPECT_EQ(s->Position(), 5);
  EXPECT_EQ((*s)[0], 10);  // the indexer is absolute
  // Reading starts at the offset, so the first byte is the one at index 5.
  EXPECT_EQ(s->ReadByte(), 15);
  s->Position(8);
  s->Flush(false);
  // The position, 8, is absolute and the count is measured from the offset: 8 - 5 = 3.
  EXPECT_EQ(s->Count(), 3);
  EXPECT_EQ(Of(s->ToArray()), B({15, 16, 17}));
  s->SetPositionLength(4);
  // 5 + 4 = 9.
  EXPECT_EQ(s->Position(), 9);
  s->SetLength(1);
  // The new end is 5 + 1 = 6, so the position comes back from 9.
  EXPECT_EQ(s->Position(), 6);
  s->Flush(true);
  EXPECT_EQ(s->Position(), 5);
  // The size printed is the count minus the index, here 1 - 5 = -4.
  EXPECT_EQ(s->ToString(), "byte[10] index:5 count:1 size:-4");
  // A count past the end of the buffer cannot be copied out.
  s->Count(6);
  EXPECT_THROW(s->ToArray(), ArgumentError);

  EXPECT_THROW(Segment::Create(Net::Array<uint8_t>(), 0, 0), ArgumentNullError);
  // 8 + 3 = 11 is one past the end of the array.
  EXPECT_THROW(Segment::Create(buf, 8, 3), ArgumentOutOfRangeError);
  EXPECT_THROW(Segment::Create(buf, -1, 1), ArgumentOutOfRangeError);
}

TEST(SegmentWindow, FactoriesAndFlags) {
  auto buf = Net::Array<uint8_t>(8);
  auto pooled = Segment::Create(buf);
  // Without the flag a segment is made as a pooled one that is in use; with false it carries the
  // returned mark from the start.
  EXPECT_TRUE(pooled->isRecovery);
  EXPECT_FALSE(pooled->isDespose);
  EXPECT_EQ(pooled->Length(), 8);
  EXPECT_EQ(pooled->Count(), 8);
  EXPECT_TRUE(pooled->Buffer() == buf);
  pooled->Close();  // keeps the test free of the leak check
  auto plain = Segment::Create(buf, false);
  EXPECT_FALSE(plain->isRecovery);
  EXPECT_TRUE(plain->isDespose);
  // An unpooled segment already has the mark, and Dispose() leaves it set.
  plain->Dispose();
  EXPECT_TRUE(plain->isDespose);
}

TEST(SegmentWindow, CloseLetsTheArrayGo) {
  auto s = Blank(false, 8);
  // A second reference to the array, to show that Close() drops the segment's own and does not
  // clear the bytes.
  auto held = s->Buffer();
  s->Write(7);
  s->Close();
  EXPECT_TRUE(s->Buffer().IsNull());
  EXPECT_FALSE(s->isRecovery);
  EXPECT_TRUE(s->isDespose);
  // Write(7) stored {1, 7}, so the value is at index 1.
  EXPECT_EQ(held[1], 7);  // a holder keeps the bytes alive
  // The count survives closing although the array is gone, so it does not show whether the segment
  // can be used.
  EXPECT_EQ(s->ToString(), "byte[0] index:0 count:8 size:8");
  EXPECT_THROW(s->Write(1), NullReferenceError);
  EXPECT_THROW(s->ReadInt32(), NullReferenceError);
  EXPECT_THROW(s->ReadString(), NullReferenceError);
  // Even a read of zero bytes raises once the segment is closed.
  EXPECT_THROW(s->Read(0), NullReferenceError);
  EXPECT_THROW(s->ToArray(), NullReferenceError);
  EXPECT_THROW((*s)[0], NullReferenceError);
  s->Dispose();  // nothing
  EXPECT_TRUE(s->isDespose);
}

// C++ char, long long and other types outside the codec pick no overload.
template <typename T>
concept Writable = requires(Segment& s, const T& v) {
  // Satisfied only when overload resolution finds one usable Write for the type, so the checks
  // below run at compile time and a wrongly accepted type stops the build.
  s.Write(v);
};
static_assert(!Writable<char>);
static_assert(!Writable<wchar_t>);
static_assert(!Writable<std::vector<char>>);
// A pointer converts to bool by the rules of C++, so it has to be kept out on purpose or it would
// be written as one byte.
static_assert(!Writable<int*>);
static_assert(Writable<std::string>);
static_assert(Writable<E8>);
static_assert(Writable<std::vector<E16>>);

TEST(SegmentWrite, OverloadsPickTheirForms) {
  auto s = Blank(false, 32);
  s->Write("ab");  // a literal is a string, not a bool
  s->Write(std::string("c"));
  s->Write(uint16_t{1});
  s->Write(int8_t{-2});
  // Two strings with two-byte lengths, then 1 in compact form, then -2 as a single raw byte: the
  // 8-bit types carry no count byte.
  EXPECT_EQ(Written(*s), B({2, 2, 0, 'a', 'b', 2, 1, 0, 'c', 1, 1, 0xFE}));
}

}  // namespace
}  // namespace Net::System
