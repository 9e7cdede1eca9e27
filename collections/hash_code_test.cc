/*
 * Checks the key traits against worked values: the hash of each integer width, the text hash, and
 * the hash, equality and null rules for objects and pointers. The small types declared first
 * select particular branches of HashCode and KeyEquals, and static_assert checks the compile-time
 * traits.
 */
#include "collections/hash_code.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

namespace Net {
namespace {

enum class Small : int16_t { A = -1 };

// There is no operator== here, so KeyEquals compiles for this type only through Equals. Equality
// looks at the last digit alone: 7 and 17 are equal although their hash codes are 21 and 51.
struct OwnHash {
  int v;
  int32_t GetHashCode() const { return v * 3; }
  bool Equals(const OwnHash& o) const { return v % 10 == o.v % 10; }
};

struct StdHashed {
  uint64_t v;
  bool operator==(const StdHashed&) const = default;
};

}  // namespace
}  // namespace Net

// The specialization has to stand outside Net and before the first use of HashCode with this type,
// which is why the namespaces are closed and reopened around it.
template <>
struct std::hash<Net::StdHashed> {
  size_t operator()(const Net::StdHashed& s) const noexcept { return static_cast<size_t>(s.v); }
};

namespace Net {
namespace {

TEST(HashCodeTest, PeerValuesOfIntegers) {
  EXPECT_EQ(HashCode<int32_t>{}(-1), -1);
  EXPECT_EQ(HashCode<int32_t>{}(2147483647), 2147483647);
  // 2147483649 is 0x80000001, which reads as -2147483647 when the same bits are taken as signed.
  EXPECT_EQ(HashCode<uint32_t>{}(2147483649u), -2147483647);
  EXPECT_EQ(HashCode<uint16_t>{}(65535), 65535);
  EXPECT_EQ(HashCode<int16_t>{}(-1), -1);
  EXPECT_EQ(HashCode<int16_t>{}(2), 0x20002);
  // Sign extension gives 0xFFFFFFFF; xor with itself shifted left by 8, 0xFFFFFF00, leaves 0xFF.
  EXPECT_EQ(HashCode<int8_t>{}(-1), 255);
  EXPECT_EQ(HashCode<uint8_t>{}(200), 200);
  EXPECT_EQ(HashCode<char16_t>{}(u'A'), 0x410041);
  EXPECT_EQ(HashCode<bool>{}(true), 1);
  EXPECT_EQ(HashCode<bool>{}(false), 0);
  // Both 32-bit halves are 1, and their xor cancels to 0.
  EXPECT_EQ(HashCode<int64_t>{}((int64_t{1} << 32) + 1), 0);
  EXPECT_EQ(HashCode<int64_t>{}(-1), 0);
  EXPECT_EQ(HashCode<uint64_t>{}(0x100000002ull), 3);
  // The enum hashes as its underlying int16_t: both halves of the result are 0xFFFF, hence -1.
  EXPECT_EQ(HashCode<Small>{}(Small::A), -1);
}

// The text hash reads 8 bytes per step with an overlapping tail: every byte
// of every length up to 40 must reach the result, and so must the length
// (a trailing zero byte).
TEST(HashCodeTest, TextHashTakesEveryByteAndTheLength) {
  EXPECT_EQ(HashCode<std::string>{}("中文"), HashCode<std::string_view>{}("中文"));
  EXPECT_NE(HashCode<std::string>{}("OnLogin"), HashCode<std::string>{}("OnLogout"));
  EXPECT_EQ(HashCode<std::string>{}(""), -652681949);
  EXPECT_EQ(HashCode<std::string>{}("OnPlayerLogin"), 1870238697);
  for (size_t len = 1; len <= 40; ++len) {
    std::string text;
    for (size_t i = 0; i < len; ++i) text += static_cast<char>('A' + i % 26);
    const int32_t h = HashCode<std::string>{}(text);
    for (size_t at = 0; at < len; ++at) {
      std::string other = text;
      other[at] = static_cast<char>(other[at] ^ 0x01);
      EXPECT_NE(HashCode<std::string>{}(other), h) << len << " " << at;
    }
    EXPECT_NE(HashCode<std::string>{}(text + std::string(1, '\0')), h) << len;
  }
}

TEST(HashCodeTest, ObjectsPointersAndNulls) {
  EXPECT_EQ(HashCode<OwnHash>{}({7}), 21);
  EXPECT_TRUE(KeyEquals<OwnHash>{}({7}, {17}));
  EXPECT_EQ(HashCode<StdHashed>{}({0x100000002ull}), 3);

  auto a = std::make_shared<int>(1);
  auto b = a;
  EXPECT_EQ(HashCode<std::shared_ptr<int>>{}(a), HashCode<std::shared_ptr<int>>{}(b));
  EXPECT_EQ(HashCode<int*>{}(a.get()), HashCode<std::shared_ptr<int>>{}(a));
  EXPECT_FALSE(KeyEquals<std::shared_ptr<int>>{}(a, std::make_shared<int>(1)));
  EXPECT_TRUE(KeyEquals<std::shared_ptr<int>>{}(a, b));

  EXPECT_TRUE(IsNullKey(std::shared_ptr<int>()));
  EXPECT_TRUE(IsNullKey(static_cast<int*>(nullptr)));
  EXPECT_TRUE(IsNullKey(Array<int>()));
  // An empty array is still a valid key; the default-constructed one is the null.
  EXPECT_FALSE(IsNullKey(Array<int>::Empty()));
  EXPECT_FALSE(IsNullKey(0));
  static_assert(kNullableKey<std::shared_ptr<int>> && kNullableKey<Array<int>> && kNullableKey<const char*>);
  static_assert(!kNullableKey<std::string> && !kNullableKey<int32_t>);
  static_assert(kHashIdentifiesKey<int32_t> && kHashIdentifiesKey<uint32_t> && kHashIdentifiesKey<uint16_t>);
  static_assert(!kHashIdentifiesKey<int64_t> && !kHashIdentifiesKey<std::string> && !kHashIdentifiesKey<int16_t>);
}

}  // namespace
}  // namespace Net
