#pragma once
// RandomSafe: the framework's seeded generator (a subtractive generator over
// 55 words), bit-exact with the peers: the packet scrambler's keystream comes
// from it, so two peers seeded alike must draw alike. State arithmetic wraps
// in 32 bits as the peers' does. Every draw takes the generator's lock, so one
// instance may be shared by threads; operations that draw several times lock
// once per draw.
//
// RandomHelper keeps one process-wide generator behind static range
// functions; InitSeed replaces it, and draws already running finish on the
// old one.

#include <cstdint>
#include <memory>
#include <mutex>
#include <span>

#include "platform/core/array.h"

namespace Net {

class RandomSafe {
 public:
  // Seeded with the platform's millisecond tick.
  RandomSafe();
  explicit RandomSafe(int32_t Seed);
  virtual ~RandomSafe() = default;
  RandomSafe(const RandomSafe&) = delete;
  RandomSafe& operator=(const RandomSafe&) = delete;

  // In the peers' slot order.
  // [0, 1): InternalSample() × (1 / 2147483647).
  virtual double Sample();
  // 0 to 2147483646.
  virtual int32_t Next();
  // [minValue, maxValue), minValue when equal; ArgumentOutOfRangeError
  // naming "minValue" when minValue > maxValue.
  virtual int32_t Next(int32_t minValue, int32_t maxValue);
  // [0, maxValue); ArgumentOutOfRangeError naming "maxValue" when negative.
  virtual int32_t Next(int32_t maxValue);
  virtual double NextDouble();
  // Each byte the low 8 bits of one draw; ArgumentNullError naming "buffer"
  // for a null array.
  virtual void NextBytes(const Array<uint8_t>& buffer);
  void NextBytes(std::span<uint8_t> buffer);

 protected:
  int32_t InternalSample();
  double GetSampleForLargeRange();

  int32_t SeedArray[56] = {};
  int32_t inext = 0;
  int32_t inextp = 0;

 private:
  friend class EncryptHelper;
  // One step of the state without the lock, for a generator that one call
  // owns alone (the scrambler's).
  int32_t InternalSampleUnlocked() noexcept;
  // Next(0, 255) without the lock: the same arithmetic as the locked form.
  int32_t NextByteUnlocked() noexcept {
    return static_cast<int32_t>(InternalSampleUnlocked() * (1.0 / 2147483647) * static_cast<double>(255));
  }

  std::mutex lock_;
};

class RandomHelper : public RandomSafe {
 public:
  RandomHelper() = default;
  explicit RandomHelper(int32_t seed) : RandomSafe(seed) {}

  // Replaces the shared generator by RandomSafe(Seed).
  static void InitSeed(int32_t Seed);
  // Bounds swapped when minValue > maxValue; then [low, high) of the shared
  // generator (low when equal).
  static int32_t Range(int32_t minValue, int32_t maxValue);
  // A multiple of 0.0001 within [low, high], drawn from the truncated bounds
  // × 10000. When 64 draws in a row fall outside (no such multiple lies
  // between the bounds), the last draw is clamped into [low, high].
  static float Range(float minValue, float maxValue);
  // The same on this instance's own generator.
  int32_t Range1(int32_t minValue, int32_t maxValue);
  float Range1(float minValue, float maxValue);

  // The current shared generator (created on first use, seeded from the
  // system's random source).
  static std::shared_ptr<RandomSafe> Shared();

  static constexpr int kFloatRangeAttempts = 64;
};

}  // namespace Net
