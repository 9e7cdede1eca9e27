#pragma once
// A key and its value, as the hash map stores and enumerates them.

namespace Net::System {

template <typename TKey, typename TValue>
struct KeyValuePair {
  TKey key{};
  TValue value{};

  const TKey& Key() const noexcept { return key; }
  const TValue& Value() const noexcept { return value; }

  friend bool operator==(const KeyValuePair&, const KeyValuePair&) = default;
};

}  // namespace Net::System
