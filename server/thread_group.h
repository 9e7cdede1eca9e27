#pragma once
// The worker groups of a server. ThreadGroup<> is the base every group
// shares (an id and the worker thread); ThreadGroup<Player> adds the list
// of players the group's worker serves. A player enters and leaves a group
// only through its Group setter.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "collections/fast_list_safe.h"
#include "platform/threading/thread.h"

namespace Net::Server {

class NetPlayer;

template <class Player = void>
class ThreadGroup;

template <>
class ThreadGroup<void> {
 public:
  virtual ~ThreadGroup() = default;

  int32_t Id = 0;
  // The worker; no thread in manual-pump mode.
  Net::Thread* Thread = nullptr;

  virtual void Add(const std::shared_ptr<NetPlayer>&) {}
  virtual void Remove(const std::shared_ptr<NetPlayer>&) {}
  // "线程组ID:{0} 线程ID:{1}"
  virtual std::string ToString() const;
  // The players the group serves, copied.
  virtual std::vector<std::shared_ptr<NetPlayer>> Snapshot() const { return {}; }
  // Bumped by every Add and Remove: a worker retakes its snapshot when
  // this differs from the value it took it at.
  uint64_t Changes() const noexcept { return changes_.load(std::memory_order_acquire); }

 protected:
  std::string ThreadIdText() const;
  void Changed() noexcept { changes_.fetch_add(1, std::memory_order_acq_rel); }

 private:
  std::atomic<uint64_t> changes_{0};
};

template <class Player>
class ThreadGroup : public ThreadGroup<void> {
 public:
  Net::System::FastListSafe<std::shared_ptr<Player>> Clients;

  void Add(const std::shared_ptr<NetPlayer>& player) override {
    if (auto p = std::dynamic_pointer_cast<Player>(player)) {
      Clients.Add(std::move(p));
      Changed();
    }
  }
  void Remove(const std::shared_ptr<NetPlayer>& player) override {
    if (auto p = std::dynamic_pointer_cast<Player>(player)) {
      Clients.Remove(p);
      Changed();
    }
  }
  std::vector<std::shared_ptr<NetPlayer>> Snapshot() const override {
    auto items = Clients.ToArray();
    return std::vector<std::shared_ptr<NetPlayer>>(items.begin(), items.end());
  }
  // "线程组ID:{0} 线程ID:{1} 玩家数量:{2}"
  std::string ToString() const override;
};

std::string FormatThreadGroup(int32_t id, const std::string& threadId, int32_t players);

template <class Player>
std::string ThreadGroup<Player>::ToString() const {
  return FormatThreadGroup(Id, ThreadIdText(), Clients.Count());
}

}  // namespace Net::Server
