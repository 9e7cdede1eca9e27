#pragma once
// SyncField<V>: the declared type of a plain synchronized field. Game code
// reads and writes it on the engine thread while the network thread checks
// and applies it, so every access is whole: an atomic for trivially
// copyable values of up to 8 bytes, a small lock otherwise. The registry
// sees the field as a V (it is a reflected wrapper), and the SyncVar mark
// makes its accessor from the member pointer.

#include <atomic>
#include <mutex>
#include <type_traits>
#include <utility>

namespace Net::Share {

template <typename V>
inline constexpr bool kSyncFieldAtomic = std::is_trivially_copyable_v<V> && sizeof(V) <= 8;

template <typename V>
class SyncField {
 public:
  using ReflectedValue = V;

  SyncField() = default;
  SyncField(V value) : value_(std::move(value)) {}  // NOLINT: a field initialises from its value
  SyncField(const SyncField& other) : value_(other.Get()) {}
  SyncField& operator=(const SyncField& other) {
    if (this != &other) Set(other.Get());
    return *this;
  }
  SyncField& operator=(V value) {
    Set(std::move(value));
    return *this;
  }

  V Get() const {
    std::lock_guard<std::mutex> g(lock_);
    return value_;
  }
  void Set(V value) {
    std::lock_guard<std::mutex> g(lock_);
    value_ = std::move(value);
  }
  // Compares without copying the value out.
  template <typename Eq>
  bool Equals(const V& other, Eq eq) const {
    std::lock_guard<std::mutex> g(lock_);
    return eq(value_, other);
  }

 private:
  mutable std::mutex lock_;
  V value_{};
};

template <typename V>
requires kSyncFieldAtomic<V>
class SyncField<V> {
 public:
  using ReflectedValue = V;

  SyncField() = default;
  SyncField(V value) : value_(value) {}  // NOLINT: a field initialises from its value
  SyncField(const SyncField& other) : value_(other.Get()) {}
  SyncField& operator=(const SyncField& other) {
    Set(other.Get());
    return *this;
  }
  SyncField& operator=(V value) {
    Set(value);
    return *this;
  }

  V Get() const { return value_.load(std::memory_order_acquire); }
  void Set(V value) { value_.store(value, std::memory_order_release); }
  template <typename Eq>
  bool Equals(const V& other, Eq eq) const {
    return eq(Get(), other);
  }

 private:
  std::atomic<V> value_{V{}};
};

}  // namespace Net::Share
