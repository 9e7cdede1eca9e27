#pragma once
// A process-wide pool of reusable objects: one first-in-first-out queue per
// static type, all under one re-entrant lock (a type's constructor may
// dequeue). Objects come back in the state their owner left them.

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <typeindex>
#include <unordered_map>

namespace Main {

class ClassObjectPool {
 public:
  ClassObjectPool() = default;
  ClassObjectPool(const ClassObjectPool&) = delete;
  ClassObjectPool& operator=(const ClassObjectPool&) = delete;

  // The oldest pooled T, or a new one; creates T's queue on first use.
  template <typename T>
  std::shared_ptr<T> Dequeue() {
    static_assert(std::is_default_constructible_v<T>, "Dequeue needs a default-constructible type");
    std::lock_guard<std::recursive_mutex> g(mu_);
    auto& queue = m_ClassObjectPoolDic[std::type_index(typeid(T))];
    if (!queue.empty()) {
      std::shared_ptr<void> o = std::move(queue.front());
      queue.pop_front();
      return std::static_pointer_cast<T>(o);
    }
    return std::make_shared<T>();
  }

  // Pools the object under its static type when that type has a queue;
  // otherwise the object is dropped.
  template <typename T>
  void Enqueue(std::shared_ptr<T> object) {
    if (!object) return;
    std::lock_guard<std::recursive_mutex> g(mu_);
    auto it = m_ClassObjectPoolDic.find(std::type_index(typeid(T)));
    if (it != m_ClassObjectPoolDic.end()) it->second.push_back(std::static_pointer_cast<void>(std::move(object)));
  }

  // How many objects of T Release keeps.
  template <typename T>
  void SetResideCount(uint8_t count) {
    std::lock_guard<std::recursive_mutex> g(mu_);
    m_ClassObjectCount[std::type_index(typeid(T))] = count;
  }

  // Drops the oldest objects of each queue beyond its resident count.
  void Release();
  void OnUpdate() {}
  // Removes every queue; types are pooled again once dequeued anew.
  void Dispose();

  // A copy of the resident counts.
  std::unordered_map<std::type_index, uint8_t> ClassObjectCount() const;
  // Objects pooled for T now (0 without a queue).
  template <typename T>
  size_t PooledCount() const {
    std::lock_guard<std::recursive_mutex> g(mu_);
    auto it = m_ClassObjectPoolDic.find(std::type_index(typeid(T)));
    return it == m_ClassObjectPoolDic.end() ? 0 : it->second.size();
  }

 private:
  mutable std::recursive_mutex mu_;
  std::unordered_map<std::type_index, uint8_t> m_ClassObjectCount;
  // Node-based, so a queue reference stays valid while T's constructor
  // creates other queues.
  std::unordered_map<std::type_index, std::deque<std::shared_ptr<void>>> m_ClassObjectPoolDic;
};

}  // namespace Main
