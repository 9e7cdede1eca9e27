#pragma once
// Key traits shared by the hash containers: a 32-bit hash code, key
// equality, whether a key type is identified by its hash alone, and null
// keys.
//
// - Integers, bool, char16_t and enums give the peers' hash values.
// - Text gives a multiply-mix over 8-byte little-endian words of its UTF-8
//   bytes, folded to 32 bits: fixed across standard libraries and
//   platforms. Nothing stored or sent depends on it (only bucket places).
// - Raw pointers, std::shared_ptr and Net::Array give a mixed address;
//   their equality is identity.
// - A type with GetHashCode() and Equals() members uses those; a type that
//   only specialises std::hash is folded to 32 bits.

#include <bit>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/core/array.h"

namespace Net {

namespace detail {

inline int32_t MixAddress(const void* p) noexcept {
  auto x = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p));
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdULL;
  x ^= x >> 33;
  x *= 0xc4ceb9fe1a85ec53ULL;
  x ^= x >> 33;
  return static_cast<int32_t>(static_cast<uint32_t>(x));
}

inline uint64_t LoadWordLE(const unsigned char* p, size_t n = 8) noexcept {
  uint64_t v = 0;
  std::memcpy(&v, p, n);
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v) >> (8 * (8 - n));
  return v;
}

// 8 bytes per step; the tail is one overlapping word (or two 4-byte loads,
// or three bytes), so every length costs at most one extra step.
inline int32_t TextHash(std::string_view text) noexcept {
  constexpr uint64_t kMul = 0xff51afd7ed558ccdULL;
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const size_t len = text.size();
  uint64_t h = 0x9E3779B97F4A7C15ULL ^ (static_cast<uint64_t>(len) * 0xC2B2AE3D27D4EB4FULL);
  size_t n = len;
  while (n >= 8) {
    h = (h ^ LoadWordLE(p)) * kMul;
    h ^= h >> 29;
    p += 8;
    n -= 8;
  }
  if (n > 0) {
    uint64_t w;
    if (len >= 8) {
      w = LoadWordLE(p + n - 8) >> (8 * (8 - n));
    } else if (n >= 4) {
      w = LoadWordLE(p, 4) | (LoadWordLE(p + n - 4, 4) << 32);
    } else {
      w = static_cast<uint64_t>(p[0]) | (static_cast<uint64_t>(p[n / 2]) << 8) | (static_cast<uint64_t>(p[n - 1]) << 16);
    }
    h = (h ^ w) * kMul;
    h ^= h >> 29;
  }
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53ULL;
  h ^= h >> 33;
  return static_cast<int32_t>(static_cast<uint32_t>(h));
}

template <typename T>
struct KeyIsSharedPtr : std::false_type {};
template <typename T>
struct KeyIsSharedPtr<std::shared_ptr<T>> : std::true_type {};

template <typename T>
struct KeyIsNetArray : std::false_type {};
template <typename T>
struct KeyIsNetArray<Array<T>> : std::true_type {};

template <typename T>
concept KeyHasOwnHashAndEquals = requires(const T& a, const T& b) {
  { a.GetHashCode() } -> std::convertible_to<int32_t>;
  { a.Equals(b) } -> std::convertible_to<bool>;
};

template <typename T>
concept KeyHasStdHash = requires(const T& a) {
  { std::hash<T>{}(a) } -> std::convertible_to<size_t>;
};

}  // namespace detail

// The 32-bit hash code of a key.
template <typename T>
struct HashCode {
  int32_t operator()(const T& v) const {
    if constexpr (std::is_same_v<T, bool>) {
      return v ? 1 : 0;
    } else if constexpr (std::is_enum_v<T>) {
      return HashCode<std::underlying_type_t<T>>{}(static_cast<std::underlying_type_t<T>>(v));
    } else if constexpr (std::is_same_v<T, char16_t>) {
      auto c = static_cast<uint32_t>(static_cast<std::make_unsigned_t<T>>(v));
      return static_cast<int32_t>(c | (c << 16));
    } else if constexpr (std::is_same_v<T, int8_t> || std::is_same_v<T, signed char>) {
      auto x = static_cast<uint32_t>(static_cast<int32_t>(v));
      return static_cast<int32_t>(x ^ (x << 8));
    } else if constexpr (std::is_same_v<T, int16_t>) {
      auto x = static_cast<uint32_t>(static_cast<int32_t>(v));
      return static_cast<int32_t>((x & 0xFFFFu) | (x << 16));
    } else if constexpr (std::is_integral_v<T> && sizeof(T) <= 4) {
      // uint8, uint16, int32; uint32 as its bit pattern read as signed.
      return static_cast<int32_t>(static_cast<uint32_t>(v));
    } else if constexpr (std::is_integral_v<T> && sizeof(T) == 8) {
      auto x = static_cast<uint64_t>(v);
      return static_cast<int32_t>(static_cast<uint32_t>(x) ^ static_cast<uint32_t>(x >> 32));
    } else if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, std::string_view>) {
      return detail::TextHash(v);
    } else if constexpr (std::is_pointer_v<T>) {
      return detail::MixAddress(static_cast<const void*>(v));
    } else if constexpr (detail::KeyIsSharedPtr<T>::value) {
      return detail::MixAddress(static_cast<const void*>(v.get()));
    } else if constexpr (detail::KeyIsNetArray<T>::value) {
      return detail::MixAddress(static_cast<const void*>(v.data()));
    } else if constexpr (detail::KeyHasOwnHashAndEquals<T>) {
      return static_cast<int32_t>(v.GetHashCode());
    } else if constexpr (detail::KeyHasStdHash<T>) {
      auto x = static_cast<uint64_t>(std::hash<T>{}(v));
      return static_cast<int32_t>(static_cast<uint32_t>(x) ^ static_cast<uint32_t>(x >> 32));
    } else {
      static_assert(sizeof(T) == 0, "no hash code for this key type");
      return 0;
    }
  }
};

// Key equality: Equals() where the type has GetHashCode()/Equals(), else ==
// (identity for pointers, shared_ptr and Net::Array).
template <typename T>
struct KeyEquals {
  bool operator()(const T& a, const T& b) const {
    if constexpr (detail::KeyHasOwnHashAndEquals<T>)
      return static_cast<bool>(a.Equals(b));
    else
      return a == b;
  }
};

// The key types that are identified by their masked hash code alone: two
// such keys whose low 31 hash bits agree are one key.
template <typename T>
inline constexpr bool kHashIdentifiesKey =
    std::is_same_v<T, uint16_t> || std::is_same_v<T, int32_t> || std::is_same_v<T, uint32_t>;

// Key types that can be null.
template <typename T>
inline constexpr bool kNullableKey =
    std::is_pointer_v<T> || detail::KeyIsSharedPtr<T>::value || detail::KeyIsNetArray<T>::value;

template <typename T>
bool IsNullKey(const T& key) noexcept {
  if constexpr (std::is_pointer_v<T> || detail::KeyIsSharedPtr<T>::value)
    return key == nullptr;
  else if constexpr (detail::KeyIsNetArray<T>::value)
    return key.IsNull();
  else
    return false;
}

}  // namespace Net
