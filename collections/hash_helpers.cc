#include "collections/hash_helpers.h"

#include <cmath>
#include <mutex>

#include "platform/core/errors.h"
#include "platform/crypto/secure_random.h"

namespace Net::System {
namespace {

constexpr int32_t kBufferSize = 1024;

struct EntropyState {
  std::mutex lock;
  std::array<uint8_t, kBufferSize> data{};
  int32_t currentIndex = kBufferSize;
  HashHelpers::RandomSource source;
};

EntropyState& State() {
  static auto* state = new EntropyState();  // never destroyed
  return *state;
}

}  // namespace

bool HashHelpers::IsPrime(int32_t candidate) noexcept {
  if ((candidate & 1) == 0) return candidate == 2;
  // The square root of a negative candidate is NaN, whose conversion is
  // undefined here; the peers then try no divisor at all, and so do we.
  if (candidate < 0) return true;
  auto limit = static_cast<int64_t>(std::sqrt(static_cast<double>(candidate)));
  for (int64_t divisor = 3; divisor <= limit; divisor += 2) {
    if (candidate % divisor == 0) return false;
  }
  return true;
}

int32_t HashHelpers::GetPrime(int32_t min) {
  if (min < 0) throw ArgumentError("Arg_HTCapacityOverflow");
  for (int32_t prime : primes) {
    if (prime >= min) return prime;
  }
  // Past the table: 64-bit arithmetic so the search cannot overflow near
  // INT32_MAX.
  for (int64_t i = static_cast<int64_t>(min) | 1; i < INT32_MAX; i += 2) {
    if (IsPrime(static_cast<int32_t>(i)) && (i - 1) % 101 != 0) return static_cast<int32_t>(i);
  }
  return min;
}

int32_t HashHelpers::ExpandPrime(int32_t oldSize) {
  // 2 * oldSize with the 32-bit wrap of the peers, computed without signed
  // overflow.
  auto newSize = static_cast<int32_t>(static_cast<uint32_t>(oldSize) * 2u);
  if (newSize > MaxPrimeArrayLength && oldSize < MaxPrimeArrayLength) return MaxPrimeArrayLength;
  return GetPrime(newSize);
}

int64_t HashHelpers::GetEntropy() {
  EntropyState& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  if (s.currentIndex == kBufferSize) {
    if (s.source)
      s.source(s.data);
    else
      SecureRandomBytes(s.data);
    s.currentIndex = 0;
  }
  uint64_t v = 0;
  for (int k = 7; k >= 0; --k) v = (v << 8) | s.data[static_cast<size_t>(s.currentIndex + k)];
  s.currentIndex += 8;
  return static_cast<int64_t>(v);
}

void HashHelpers::SetRandomSource(RandomSource source) {
  EntropyState& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  s.source = std::move(source);
  s.currentIndex = kBufferSize;
}

}  // namespace Net::System
