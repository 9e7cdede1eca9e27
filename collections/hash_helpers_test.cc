#include "collections/hash_helpers.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/core/errors.h"

namespace Net::System {
namespace {

TEST(HashHelpersTest, GetPrime) {
  struct Case {
    int32_t min, prime;
  };
  const Case cases[] = {
      {0, 3},
      {1, 3},
      {3, 3},
      {4, 7},
      {8, 11},
      {7199368, 7199369},
      {7199369, 7199369},
      {7199370, 7199371},  // first prime past the table whose predecessor is no multiple of 101
  };
  for (const Case& c : cases) EXPECT_EQ(HashHelpers::GetPrime(c.min), c.prime) << c.min;
  // Near the top the 64-bit search cannot overflow; no candidate is left
  // below 2147483647, so the request itself comes back.
  EXPECT_EQ(HashHelpers::GetPrime(2147483646), 2147483646);
  EXPECT_EQ(HashHelpers::GetMinPrime(), 3);
  EXPECT_EQ(HashHelpers::primes.back(), 7199369);
}

TEST(HashHelpersTest, GetPrimeRefusesNegative) {
  for (int32_t bad : {-1, INT32_MIN}) {
    try {
      HashHelpers::GetPrime(bad);
      FAIL() << "no error for " << bad;
    } catch (const ArgumentError& e) {
      EXPECT_EQ(e.KindName(), "ArgumentError");
      EXPECT_EQ(e.Message(), "Arg_HTCapacityOverflow");
    }
  }
}

TEST(HashHelpersTest, ExpandPrime) {
  // Along the growth sequence, each step the first prime at least twice the
  // old size.
  int32_t size = 3;
  for (int step = 0; step < 20; ++step) {
    int32_t next = HashHelpers::ExpandPrime(size);
    EXPECT_GE(next, 2 * size);
    EXPECT_TRUE(HashHelpers::IsPrime(next));
    size = next;
  }
  EXPECT_EQ(HashHelpers::ExpandPrime(3), 7);
  EXPECT_EQ(HashHelpers::ExpandPrime(7), 17);
  // The cap.
  EXPECT_EQ(HashHelpers::ExpandPrime(1073217535), HashHelpers::MaxPrimeArrayLength);
  EXPECT_EQ(HashHelpers::ExpandPrime(1073741823), 2146435069);
  // The doubling wraps negative, and growth fails.
  for (int32_t wraps : {1073741824, INT32_MAX}) {
    try {
      HashHelpers::ExpandPrime(wraps);
      FAIL() << "no error for " << wraps;
    } catch (const ArgumentError& e) {
      EXPECT_EQ(e.Message(), "Arg_HTCapacityOverflow");
    }
  }
}

TEST(HashHelpersTest, IsPrime) {
  for (int32_t p : HashHelpers::primes) EXPECT_TRUE(HashHelpers::IsPrime(p)) << p;
  // Squares of primes: the divisor at the square root must be tried.
  for (int32_t p : {3, 5, 7, 11, 46337}) EXPECT_FALSE(HashHelpers::IsPrime(p * p)) << p;
  EXPECT_TRUE(HashHelpers::IsPrime(2));
  EXPECT_FALSE(HashHelpers::IsPrime(4));
  EXPECT_TRUE(HashHelpers::IsPrime(2147483647));
  EXPECT_TRUE(HashHelpers::IsPrime(1));   // by the rule, though never asked for
  EXPECT_TRUE(HashHelpers::IsPrime(-9));  // no divisor is tried for a negative candidate
}

TEST(HashHelpersTest, EntropyRefillsEvery128Calls) {
  int fills = 0;
  HashHelpers::SetRandomSource([&fills](std::span<uint8_t> out) {
    ++fills;
    for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<uint8_t>(i / 8 + fills);
  });
  for (int call = 1; call <= 128; ++call) {
    int64_t v = HashHelpers::GetEntropy();
    uint8_t b = static_cast<uint8_t>(call - 1 + 1);
    int64_t expect;
    uint8_t bytes[8];
    std::memset(bytes, b, 8);
    std::memcpy(&expect, bytes, 8);
    ASSERT_EQ(v, expect) << call;
  }
  EXPECT_EQ(fills, 1);
  HashHelpers::GetEntropy();  // the 129th call refills first
  EXPECT_EQ(fills, 2);
  for (int call = 130; call <= 256; ++call) HashHelpers::GetEntropy();
  EXPECT_EQ(fills, 2);
  HashHelpers::GetEntropy();
  EXPECT_EQ(fills, 3);
  HashHelpers::SetRandomSource(nullptr);
}

TEST(HashHelpersTest, EntropyIsLittleEndian) {
  HashHelpers::SetRandomSource([](std::span<uint8_t> out) {
    for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<uint8_t>(i % 8 + 1);
  });
  EXPECT_EQ(HashHelpers::GetEntropy(), 0x0807060504030201);
  HashHelpers::SetRandomSource(nullptr);
  // The real generator answers.
  int64_t a = HashHelpers::GetEntropy(), b = HashHelpers::GetEntropy();
  EXPECT_NE(a, b);
}

}  // namespace
}  // namespace Net::System
