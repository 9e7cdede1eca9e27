#pragma once
// Net::Setting<T>: one process-wide, typed setting with a documented default,
// readable from any thread. Each subsystem declares its settings in one
// header of its folder (unit, default, purpose); tests set them directly or
// through ScopedSetting.

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/core/errors.h"

namespace Net {

enum class SettingFlags { None = 0, Secret = 1 };

namespace detail {
template <typename T>
constexpr bool AtomicSetting() {
  if constexpr (std::is_trivially_copyable_v<T>)
    return std::atomic<T>::is_always_lock_free;
  else
    return false;
}
template <typename T>
inline constexpr bool kAtomicSetting = AtomicSetting<T>();
}  // namespace detail

template <typename T>
class Setting {
 public:
  // `min`/`max`, when given, bound what Set accepts (ArgumentOutOfRangeError).
  constexpr Setting(std::string_view name, T def, std::optional<T> min = std::nullopt,
                    std::optional<T> max = std::nullopt, SettingFlags flags = SettingFlags::None)
      : name_(name), default_(def), min_(min), max_(max), flags_(flags), value_(def) {}

  Setting(const Setting&) = delete;
  Setting& operator=(const Setting&) = delete;

  std::string_view Name() const noexcept { return name_; }
  const T& Default() const noexcept { return default_; }
  // Secret settings (passwords, keys) are never shown in a text, log or error.
  bool IsSecret() const noexcept { return flags_ == SettingFlags::Secret; }

  T Get() const {
    if constexpr (detail::kAtomicSetting<T>) {
      return value_.load(std::memory_order_acquire);
    } else {
      std::lock_guard<std::mutex> g(lock_);
      return value_;
    }
  }
  T operator()() const { return Get(); }

  void Set(T v) {
    bool outside = (min_ && v < *min_) || (max_ && *max_ < v);
    // NaN compares false with everything: a ranged setting refuses it too.
    if constexpr (std::is_floating_point_v<T>) outside = outside || ((min_ || max_) && v != v);
    if (outside) {
      throw ArgumentOutOfRangeError(std::string(name_), "Setting value is outside its allowed range.");
    }
    if constexpr (detail::kAtomicSetting<T>) {
      value_.store(v, std::memory_order_release);
    } else {
      std::lock_guard<std::mutex> g(lock_);
      value_ = std::move(v);
    }
  }
  void Reset() { Set(default_); }

 private:
  std::string_view name_;
  T default_;
  std::optional<T> min_, max_;
  SettingFlags flags_;
  std::conditional_t<detail::kAtomicSetting<T>, std::atomic<T>, T> value_;
  mutable std::conditional_t<detail::kAtomicSetting<T>, bool, std::mutex> lock_{};
};

// Sets a setting for one scope and restores the previous value after it.
template <typename T>
class ScopedSetting {
 public:
  ScopedSetting(Setting<T>& s, T v) : s_(s), old_(s.Get()) { s_.Set(std::move(v)); }
  ~ScopedSetting() { s_.Set(old_); }
  ScopedSetting(const ScopedSetting&) = delete;
  ScopedSetting& operator=(const ScopedSetting&) = delete;

 private:
  Setting<T>& s_;
  T old_;
};

}  // namespace Net
