#include "launcher/mmo_memory_stream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/core/errors.h"

namespace {

TEST(MMO_MemoryStream, NumbersRoundTripLittleEndian) {
  MMO_MemoryStream ms;
  ms.WriteShort(-2);
  ms.WriteUShort(0xABCD);
  ms.WriteInt(std::numeric_limits<int32_t>::min());
  ms.WriteUInt(0xDEADBEEF);
  ms.WriteLong(-3);
  ms.WriteULong(0x0102030405060708ull);
  ms.WriteFloat(1.5f);
  ms.WriteDouble(-0.25);
  ms.WriteBool(true);
  ms.WriteBool(false);
  auto bytes = ms.ToArray();
  ASSERT_EQ(bytes.size(), 2u + 2 + 4 + 4 + 8 + 8 + 4 + 8 + 2);
  EXPECT_EQ(bytes[2], 0xCD);
  EXPECT_EQ(bytes[3], 0xAB);
  EXPECT_EQ(bytes[20], 0x08);  // ULong's lowest byte first

  MMO_MemoryStream in(bytes);
  EXPECT_EQ(in.ReadShort(), -2);
  EXPECT_EQ(in.ReadUShort(), 0xABCD);
  EXPECT_EQ(in.ReadInt(), std::numeric_limits<int32_t>::min());
  EXPECT_EQ(in.ReadUInt(), 0xDEADBEEFu);
  EXPECT_EQ(in.ReadLong(), -3);
  EXPECT_EQ(in.ReadULong(), 0x0102030405060708ull);
  EXPECT_EQ(in.ReadFloat(), 1.5f);
  EXPECT_EQ(in.ReadDouble(), -0.25);
  EXPECT_TRUE(in.ReadBool());
  EXPECT_FALSE(in.ReadBool());
  EXPECT_EQ(in.Remaining(), 0u);
  EXPECT_THROW(in.ReadBool(), Net::IOError);
}

TEST(MMO_MemoryStream, ReadsPastTheEndThrowAndKeepThePosition) {
  const std::vector<uint8_t> three{1, 2, 3};
  MMO_MemoryStream in(three);
  in.ReadByte();
  EXPECT_THROW(in.ReadInt(), Net::IOError);
  EXPECT_THROW(in.ReadULong(), Net::IOError);
  EXPECT_EQ(in.Position(), 1);
  EXPECT_EQ(in.ReadUShort(), 0x0302);
  // A fixed stream does not grow.
  EXPECT_THROW(in.WriteByte(9), Net::NotSupportedError);
  in.Position(0);
  in.WriteByte(9);
  EXPECT_EQ(in.ToArray()[0], 9);
}

TEST(MMO_MemoryStream, Utf8Strings) {
  MMO_MemoryStream ms;
  ms.WriteUTF8String(std::nullopt);
  ms.WriteUTF8String("");
  ms.WriteUTF8String("héllo");
  ms.WriteUTF8String(std::string(65535, 'a'));
  EXPECT_EQ(ms.Length(), 2 + 2 + 2 + 6 + 2 + 65535);
  const int64_t before = ms.Length();
  try {
    ms.WriteUTF8String(std::string(65536, 'a'));
    ADD_FAILURE();
  } catch (const Net::InvalidCastError& e) {
    EXPECT_EQ(e.Message(), "字符串超出范围");
  }
  EXPECT_EQ(ms.Length(), before);

  MMO_MemoryStream in(ms.ToArray());
  EXPECT_EQ(in.ReadUTF8String(), "");
  EXPECT_EQ(in.ReadUTF8String(), "");
  EXPECT_EQ(in.Position(), 4);  // count 0 reads no bytes
  EXPECT_EQ(in.ReadUTF8String(), "héllo");
  EXPECT_EQ(in.ReadUTF8String().size(), 65535u);

  // Ill-formed bytes become U+FFFD.
  const std::vector<uint8_t> bad{2, 0, 0xFF, 'a'};
  MMO_MemoryStream b(bad);
  EXPECT_EQ(b.ReadUTF8String(),
            "\xEF\xBF\xBD"
            "a");
  // A count past the end throws and consumes nothing.
  const std::vector<uint8_t> cut{5, 0, 'a'};
  MMO_MemoryStream c(cut);
  EXPECT_THROW(c.ReadUTF8String(), Net::IOError);
  EXPECT_EQ(c.Position(), 0);
}

}  // namespace
