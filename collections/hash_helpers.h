#pragma once
// Prime bucket counts for the hash containers, the collision threshold, and a
// buffered source of random 64-bit values.

#include <array>
#include <cstdint>
#include <functional>
#include <span>

namespace Net::System {

class HashHelpers {
 public:
  // The longest bucket chain an insertion may walk before the table is rebuilt.
  static constexpr int32_t HashCollisionThreshold = 100;
  // The largest size growth produces.
  static constexpr int32_t MaxPrimeArrayLength = 2146435069;

  static constexpr std::array<int32_t, 72> primes = {
      3,      7,       11,      17,      23,      29,      37,      47,      59,      71,      89,      107,
      131,    163,     197,     239,     293,     353,     431,     521,     631,     761,     919,     1103,
      1327,   1597,    1931,    2333,    2801,    3371,    4049,    4861,    5839,    7013,    8419,    10103,
      12143,  14591,   17519,   21023,   25229,   30293,   36353,   43627,   52361,   62851,   75431,   90523,
      108631, 130363,  156437,  187751,  225307,  270371,  324449,  389357,  467237,  560689,  672827,  807403,
      968897, 1162687, 1395263, 1674319, 2009191, 2411033, 2893249, 3471899, 4166287, 4999559, 5999471, 7199369,
  };

  // The bucket count for a requested capacity; ArgumentError
  // "Arg_HTCapacityOverflow" for a negative one.
  static int32_t GetPrime(int32_t min);
  // The bucket count after growth of a table holding `oldSize` entries.
  static int32_t ExpandPrime(int32_t oldSize);
  static bool IsPrime(int32_t candidate) noexcept;
  static constexpr int32_t GetMinPrime() noexcept { return primes[0]; }
  // The next 8 random bytes, little-endian; one fill of 1024 bytes serves
  // 128 calls.
  static int64_t GetEntropy();

  // Replaces the random source (tests count its fills); null restores the
  // platform's cryptographic generator. The buffer is marked exhausted.
  using RandomSource = std::function<void(std::span<uint8_t>)>;
  static void SetRandomSource(RandomSource source);
};

}  // namespace Net::System
