#pragma once
// SafeDictionary<TKey,TValue>: a MyDictionary whose insertions and removals
// run under its own re-entrant monitor. The dictionary is BasicLockable:
// std::lock_guard g(dict) locks the dictionary itself and so excludes its
// insertions and removals. Lookups, Count, enumeration, CopyTo and the views
// take no lock when key and value have lock-free slots, and the monitor for
// their own duration otherwise. Clear takes no lock and must overlap no other
// operation. SyncRoot() is a separate object.

#include <mutex>

#include "collections/my_dictionary.h"

namespace Net::System {

template <typename TKey, typename TValue>
class SafeDictionary : public MyDictionary<TKey, TValue> {
  using Base = MyDictionary<TKey, TValue>;

 public:
  SafeDictionary() : Base(typename Base::SafeTag{}, &monitor_) {}
  SafeDictionary(const SafeDictionary&) = delete;
  SafeDictionary& operator=(const SafeDictionary&) = delete;

  bool TryRemove(const TKey& key, TValue& value) override {
    std::lock_guard<std::recursive_mutex> guard(monitor_);
    return Base::TryRemove(key, value);
  }

  void lock() { monitor_.lock(); }
  bool try_lock() { return monitor_.try_lock(); }
  void unlock() { monitor_.unlock(); }

 protected:
  bool Insert(const TKey& key, const TValue& value, bool tryAdd, TValue& oldValue) override {
    std::lock_guard<std::recursive_mutex> guard(monitor_);
    return Base::Insert(key, value, tryAdd, oldValue);
  }

 private:
  std::recursive_mutex monitor_;
};

}  // namespace Net::System
