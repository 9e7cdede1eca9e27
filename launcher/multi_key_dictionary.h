#pragma once
// A map with two keys: T1 to maps from T2 to T3.

#include <unordered_map>

namespace Main {

template <typename T1, typename T2, typename T3>
class MultiKeyDictionary : public std::unordered_map<T1, std::unordered_map<T2, T3>> {
 public:
  // The inner map of the key, added empty when missing (operator[]).
  using std::unordered_map<T1, std::unordered_map<T2, T3>>::operator[];

  // Adds nothing.
  bool ContainsKey(const T1& key1, const T2& key2) const {
    auto it = this->find(key1);
    return it != this->end() && it->second.find(key2) != it->second.end();
  }
};

}  // namespace Main
