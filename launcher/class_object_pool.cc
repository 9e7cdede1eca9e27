/*
 * Trims and empties the pool's per-type queues, both under the pool's lock. The resident counts
 * live in a map apart from the queues, so Dispose leaves them in force for queues created later.
 */
#include "launcher/class_object_pool.h"

#include <utility>
#include <vector>

namespace Main {

void ClassObjectPool::Release() {
  std::vector<std::shared_ptr<void>> dropped;  // destroyed outside the lock
  std::lock_guard<std::recursive_mutex> g(mu_);
  for (auto& [key, queue] : m_ClassObjectPoolDic) {
    auto c = m_ClassObjectCount.find(key);
    size_t keep = c == m_ClassObjectCount.end() ? 0 : c->second;
    // Objects leave from the front, so five pooled with a count of 2 lose the oldest three.
    while (queue.size() > keep) {
      dropped.push_back(std::move(queue.front()));
      queue.pop_front();
    }
  }
}

void ClassObjectPool::Dispose() {
  // Declared before the guard, so the old queues are destroyed after the unlock.
  std::unordered_map<std::type_index, std::deque<std::shared_ptr<void>>> old;
  std::lock_guard<std::recursive_mutex> g(mu_);
  old.swap(m_ClassObjectPoolDic);
}

std::unordered_map<std::type_index, uint8_t> ClassObjectPool::ClassObjectCount() const {
  std::lock_guard<std::recursive_mutex> g(mu_);
  return m_ClassObjectCount;
}

}  // namespace Main
