#include "runtime/util/random_safe.h"

#include <cmath>
#include <random>
#include <utility>

#include "platform/core/errors.h"
#include "platform/time/clock.h"

namespace Net {

namespace {

constexpr int32_t kMBig = 2147483647;
constexpr int32_t kMSeed = 161803398;

// 32-bit wrapping arithmetic, as the peers compute the state.
inline int32_t WrapSub(int32_t a, int32_t b) noexcept {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
inline int32_t WrapAdd(int32_t a, int32_t b) noexcept {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

// Truncation toward zero, saturating where the peers' conversion has no
// defined result (NaN gives 0).
int32_t TruncToInt(float v) noexcept {
  if (!(v == v)) return 0;
  if (v >= 2147483648.0f) return INT32_MAX;
  if (v <= -2147483648.0f) return INT32_MIN;
  return static_cast<int32_t>(v);
}

float RangeOf(RandomSafe& g, float minValue, float maxValue) {
  const float low = minValue < maxValue ? minValue : maxValue;
  const float high = minValue < maxValue ? maxValue : minValue;
  const int32_t lo = TruncToInt(low * 10000.0f);
  const int32_t hi = TruncToInt(high * 10000.0f);
  float r = low;
  for (int i = 0; i < RandomHelper::kFloatRangeAttempts; ++i) {
    const int32_t k = g.Next(lo, hi);
    r = static_cast<float>(k) * 0.0001f;
    if (low <= r && r <= high) return r;
  }
  if (!(r >= low)) return low;
  return r > high ? high : r;
}

std::mutex& SharedLock() {
  static auto* m = new std::mutex();
  return *m;
}
std::shared_ptr<RandomSafe>& SharedSlot() {
  static auto* slot = new std::shared_ptr<RandomSafe>();
  return *slot;
}

}  // namespace

RandomSafe::RandomSafe() : RandomSafe(static_cast<int32_t>(RealTickClock().NowMs())) {}

RandomSafe::RandomSafe(int32_t Seed) {
  const int32_t s = Seed == INT32_MIN ? kMBig : (Seed < 0 ? -Seed : Seed);
  int32_t mj = WrapSub(kMSeed, s);
  SeedArray[55] = mj;
  int32_t mk = 1;
  for (int i = 1; i < 55; ++i) {
    const int ii = (21 * i) % 55;
    SeedArray[ii] = mk;
    mk = WrapSub(mj, mk);
    if (mk < 0) mk = WrapAdd(mk, kMBig);
    mj = SeedArray[ii];
  }
  for (int k = 1; k < 5; ++k) {
    for (int i = 1; i < 56; ++i) {
      SeedArray[i] = WrapSub(SeedArray[i], SeedArray[1 + (i + 30) % 55]);
      if (SeedArray[i] < 0) SeedArray[i] = WrapAdd(SeedArray[i], kMBig);
    }
  }
  inext = 0;
  inextp = 21;
}

int32_t RandomSafe::InternalSample() {
  std::lock_guard<std::mutex> g(lock_);
  return InternalSampleUnlocked();
}

int32_t RandomSafe::InternalSampleUnlocked() noexcept {
  int32_t locINext = inext;
  int32_t locINextp = inextp;
  if (++locINext >= 56) locINext = 1;
  if (++locINextp >= 56) locINextp = 1;
  int32_t v = WrapSub(SeedArray[locINext], SeedArray[locINextp]);
  if (v == kMBig) v--;
  if (v < 0) v = WrapAdd(v, kMBig);
  SeedArray[locINext] = v;
  inext = locINext;
  inextp = locINextp;
  return v;
}

double RandomSafe::Sample() { return InternalSample() * (1.0 / kMBig); }

double RandomSafe::GetSampleForLargeRange() {
  int32_t result = InternalSample();
  const bool negative = InternalSample() % 2 == 0;
  if (negative) result = -result;  // result ≤ 2147483646: no overflow
  double d = result;
  d += (kMBig - 1);
  d /= 2.0 * static_cast<uint32_t>(kMBig) - 1;
  return d;
}

int32_t RandomSafe::Next() { return InternalSample(); }

int32_t RandomSafe::Next(int32_t minValue, int32_t maxValue) {
  if (minValue > maxValue) throw ArgumentOutOfRangeError("minValue", "'minValue' cannot be greater than maxValue.");
  const int64_t range = static_cast<int64_t>(maxValue) - minValue;
  if (range <= INT32_MAX) return static_cast<int32_t>(Sample() * static_cast<double>(range)) + minValue;
  return static_cast<int32_t>(static_cast<int64_t>(GetSampleForLargeRange() * static_cast<double>(range)) + minValue);
}

int32_t RandomSafe::Next(int32_t maxValue) {
  if (maxValue < 0) throw ArgumentOutOfRangeError("maxValue", "'maxValue' must be greater than zero.");
  return static_cast<int32_t>(Sample() * maxValue);
}

double RandomSafe::NextDouble() { return Sample(); }

void RandomSafe::NextBytes(const Array<uint8_t>& buffer) {
  if (buffer.IsNull()) throw ArgumentNullError("buffer");
  NextBytes(buffer.span());
}

void RandomSafe::NextBytes(std::span<uint8_t> buffer) {
  for (auto& b : buffer) b = static_cast<uint8_t>(InternalSample() % 256);
}

std::shared_ptr<RandomSafe> RandomHelper::Shared() {
  std::lock_guard<std::mutex> g(SharedLock());
  auto& slot = SharedSlot();
  if (!slot) {
    std::random_device rd;
    slot = std::make_shared<RandomSafe>(static_cast<int32_t>(rd()));
  }
  return slot;
}

void RandomHelper::InitSeed(int32_t Seed) {
  auto fresh = std::make_shared<RandomSafe>(Seed);
  std::shared_ptr<RandomSafe> old;
  {
    std::lock_guard<std::mutex> g(SharedLock());
    old = std::exchange(SharedSlot(), std::move(fresh));
  }
  // `old` is released outside the lock; draws holding it finish on it.
}

int32_t RandomHelper::Range(int32_t minValue, int32_t maxValue) {
  if (minValue > maxValue) std::swap(minValue, maxValue);
  return Shared()->Next(minValue, maxValue);
}

float RandomHelper::Range(float minValue, float maxValue) { return RangeOf(*Shared(), minValue, maxValue); }

int32_t RandomHelper::Range1(int32_t minValue, int32_t maxValue) {
  if (minValue > maxValue) std::swap(minValue, maxValue);
  return Next(minValue, maxValue);
}

float RandomHelper::Range1(float minValue, float maxValue) { return RangeOf(*this, minValue, maxValue); }

}  // namespace Net
