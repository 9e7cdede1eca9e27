/*
 * Pins down the exact bytes and the record state of packed segments. Most tests write values,
 * compare the bytes up to Position, rewind with Flush and read back in the order of writing;
 * others cover windows and refused operations.
 */
#include "runtime/buffers/segment2.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Net::System {
namespace {

using Bytes = std::vector<uint8_t>;

std::shared_ptr<Segment2> Fresh(int n, uint8_t fill = 0) {
  auto s = Segment2::Create(Net::Array<uint8_t>::FromVector(Bytes(static_cast<size_t>(n), fill)), false);
  s->Init();
  return s;
}
// Counts from index 0 of Buffer, so it must run before a rewinding Flush.
Bytes Written(const Segment& s) { return Bytes(s.Buffer().begin(), s.Buffer().begin() + s.Position()); }

TEST(Segment2, MixedWidthsShareARecord) {
  auto s = Fresh(16);
  s->Write(uint16_t{5});
  s->Write(300u);
  s->Write(uint64_t{0});
  // 5 puts count 1 in bits 1 and 2, 300 puts count 2 in bits 3 to 5: 1 + 8 = 0x09. The 4-bit field
  // no longer fits, so the last 0x00 is a second record.
  EXPECT_EQ(Written(*s), (Bytes{0x09, 0x05, 0x2C, 0x01, 0x00}));
  s->Flush();
  EXPECT_EQ(s->RecordIndex(), 0);
  EXPECT_EQ(s->RecordBitIndex(), 0);
  EXPECT_EQ(s->ReadUInt16(), 5);
  EXPECT_EQ(s->ReadUInt32(), 300u);
  EXPECT_EQ(s->ReadUInt64(), 0u);
  EXPECT_EQ(s->Position(), 5);
}

TEST(Segment2, RecordsFillAndOpen) {
  auto s = Fresh(16);
  for (int i = 0; i < 4; ++i) s->Write(uint16_t{1});
  EXPECT_EQ(Written(*s), (Bytes{0x55, 1, 1, 1, 1}));
  EXPECT_EQ(s->RecordBitIndex(), 9);
  s->Write(uint16_t{1});
  EXPECT_EQ(s->RecordIndex(), 5);
  EXPECT_EQ(Written(*s), (Bytes{0x55, 1, 1, 1, 1, 0x01, 1}));

  auto z = Fresh(16);
  for (int i = 0; i < 3; ++i) z->Write(uint64_t{0});
  // Two 4-bit fields fill the first record and the third zero opens another; zeros add no value
  // bytes.
  EXPECT_EQ(Written(*z), (Bytes{0, 0}));
  z->Flush();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(z->ReadUInt64(), 0u);
  EXPECT_EQ(z->Position(), 2);
}

TEST(Segment2, Strings) {
  auto s = Fresh(16);
  s->Write("");
  EXPECT_EQ(Written(*s), (Bytes{0}));
  auto t = Fresh(16);
  t->Write("ab");
  EXPECT_EQ(Written(*t), (Bytes{0x01, 0x02, 0x61, 0x62}));
  t->Write(static_cast<const char*>(nullptr));
  // After "ab" and the null string the bit index is 7, so this 3-bit field opens a second record.
  t->Write("c");
  t->Flush();
  EXPECT_EQ(t->ReadString(), "ab");
  EXPECT_EQ(t->ReadString(), "");
  EXPECT_EQ(t->ReadString(), "c");
}

TEST(Segment2, ReusedBufferGetsCleanRecordBytes) {
  // A buffer full of an earlier user's bytes.
  auto s = Fresh(16, 0xEE);
  s->Write(0u);
  s->Write(uint16_t{0});
  // The two zeros used bits 1 to 5, so count 1 lands in bits 6 to 8 as 0x20.
  s->Write(7u);
  // The record byte holds only the fields written; the value byte follows.
  EXPECT_EQ(Written(*s), (Bytes{0x20, 0x07}));
  s->Flush();
  EXPECT_EQ(s->ReadUInt32(), 0u);
  EXPECT_EQ(s->ReadUInt16(), 0);
  EXPECT_EQ(s->ReadUInt32(), 7u);
}

TEST(Segment2, RecordsAcrossFlush) {
  auto s = Fresh(32);
  s->Write(1u);
  s->Write(uint8_t{0xAB});  // raw bytes sit between packed values
  s->Write(2u);
  s->Flush(false);  // keeps writing in the same record
  s->Write(uint16_t{3});
  // Three counts of 1 start at bits 1, 4 and 7: 1 + 8 + 64 = 0x49.
  EXPECT_EQ(Written(*s), (Bytes{0x49, 1, 0xAB, 2, 3}));
  s->Flush(true);
  EXPECT_EQ(s->ReadUInt32(), 1u);
  EXPECT_EQ(s->ReadByte(), 0xAB);
  EXPECT_EQ(s->ReadUInt32(), 2u);
  EXPECT_EQ(s->ReadUInt16(), 3);
  EXPECT_EQ(s->Count(), 5);
}

TEST(Segment2, WindowRecordStateStartsAtOffset) {
  Bytes raw(12, 0x77);
  auto buf = Net::Array<uint8_t>::FromVector(raw);
  auto s = Segment2::Create(buf, 4, 4, false);
  EXPECT_EQ(s->RecordIndex(), 4);
  s->Write(uint16_t{1});
  s->Write(uint16_t{2});
  s->Flush(true);
  EXPECT_EQ(s->RecordIndex(), 4);
  EXPECT_EQ(s->ReadUInt16(), 1);
  EXPECT_EQ(s->ReadUInt16(), 2);
  // The record and its two values take indexes 4 to 6, so index 7 keeps its fill although it lies
  // inside the window.
  for (int i : {0, 1, 2, 3, 7, 8, 9, 10, 11}) EXPECT_EQ(buf[i], 0x77) << i;
  EXPECT_EQ(buf[4], 0x05);
}

TEST(Segment2, RawBytesBeforeTheFirstPackedValue) {
  auto s = Fresh(16);
  s->Write(true);
  s->Write(uint8_t{0xFF});
  s->Write(uint16_t{5});
  s->Write("x");
  // The first packed value opens its own record behind the raw bytes.
  EXPECT_EQ(Written(*s), (Bytes{1, 0xFF, 0x05, 5, 1, 'x'}));
  s->Flush();
  EXPECT_TRUE(s->ReadBoolean());
  EXPECT_EQ(s->ReadByte(), 0xFF);
  EXPECT_EQ(s->ReadUInt16(), 5);
  EXPECT_EQ(s->ReadString(), "x");
}

TEST(Segment2, FailedPackedOperationsKeepState) {
  auto s = Fresh(3, 0xAA);
  s->Write(uint16_t{1});                                 // record + 1 byte
  // Position 2 plus 3 bytes passes the capacity of 3, and the check comes before any byte is
  // stored.
  EXPECT_THROW(s->Write(70000u), IndexOutOfRangeError);  // 3 bytes after the open record
  EXPECT_EQ(s->Position(), 2);
  EXPECT_EQ(s->RecordBitIndex(), 3);
  EXPECT_EQ((*s)[0], 0x01);
  EXPECT_EQ((*s)[2], 0xAA);
  s->Write(uint16_t{1});
  EXPECT_EQ((*s)[0], 0x05);

  // A record whose count runs past the end.
  auto r = Segment2::Create(Net::Array<uint8_t>{0x03, 0x01}, false);
  // The low 2 bits of 0x03 give count 3, but one byte follows the record. ReadString reads 3 bits
  // and gets the same count.
  EXPECT_THROW(r->ReadUInt16(), IndexOutOfRangeError);
  EXPECT_EQ(r->Position(), 0);
  EXPECT_EQ(r->RecordIndex(), 0);
  EXPECT_EQ(r->RecordBitIndex(), 0);
  EXPECT_THROW(r->ReadString(), IndexOutOfRangeError);
  EXPECT_EQ(r->Position(), 0);
  EXPECT_EQ(r->RecordBitIndex(), 0);
}

}  // namespace
}  // namespace Net::System
