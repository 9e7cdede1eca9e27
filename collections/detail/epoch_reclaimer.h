#pragma once
// Deferred freeing of nodes that lock-free code may still be reading.
//
// Short operations run inside a Guard: they register in the counter of the
// current epoch's parity (striped by thread over cache lines), and re-check
// the epoch after registering. A
// retired node (already unlinked, so no new reader can reach it) is tagged
// with the epoch read after its unlinking; it may be freed once the epoch has
// advanced twice past its tag. The epoch advances from e to e + 1 only while
// no reader of epoch e - 1 is registered, so two advances mean that every
// guard that could have seen the node has ended.
//
// Long-lived readers (snapshots) do not use guards. The owner counts them
// and passes `idle` to Collect: a node is also held until a Collect, started
// after its retirement, has seen that count at 0. That is sound because a
// snapshot raises the count before it reads any node pointer.
//
// Node needs the fields `reclaim_next` (Node*), `reclaim_epoch` (uint64_t)
// and `reclaim_clear` (bool). No operation takes a lock. Collects may run at
// once: each takes the whole list with one exchange, so their nodes are
// disjoint, and pushes back what it cannot free yet.

#include <array>
#include <atomic>
#include <cstdint>

namespace Net::System::detail {

template <class Node>
class EpochReclaimer {
 public:
  class [[nodiscard]] Guard {
   public:
    explicit Guard(EpochReclaimer& r) : r_(&r), slot_(r.Enter()) {}
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
    ~Guard() { r_->active_[slot_].v.fetch_sub(1); }

   private:
    EpochReclaimer* r_;
    uint32_t slot_;  // parity * kStripes + stripe
  };

  EpochReclaimer() = default;
  EpochReclaimer(const EpochReclaimer&) = delete;
  EpochReclaimer& operator=(const EpochReclaimer&) = delete;
  // Frees every node still held; nothing may run meanwhile.
  ~EpochReclaimer() {
    Node* n = retired_.exchange(nullptr);
    while (n != nullptr) {
      Node* next = n->reclaim_next;
      delete n;
      n = next;
    }
  }

  // Hands over a node that no new reader can reach.
  void Retire(Node* n) noexcept {
    n->reclaim_epoch = epoch_.load();
    n->reclaim_clear = false;
    Node* head = retired_.load();
    do {
      n->reclaim_next = head;
    } while (!retired_.compare_exchange_weak(head, n));
    held_.fetch_add(1);
  }

  // Frees the retired nodes that nothing can reach any more. `idle()` tells
  // whether no snapshot is running; it is asked after the nodes are taken.
  template <class Idle>
  void Collect(Idle&& idle) noexcept {
    Node* list = retired_.exchange(nullptr);
    if (list != nullptr) {
      const bool clear = idle();
      TryAdvance();
      TryAdvance();
      const uint64_t epoch = epoch_.load();
      Node* keep = nullptr;
      Node* keep_last = nullptr;
      int64_t freed = 0;
      while (list != nullptr) {
        Node* next = list->reclaim_next;
        if (clear) list->reclaim_clear = true;
        if (list->reclaim_clear && epoch >= list->reclaim_epoch + 2) {
          delete list;
          ++freed;
        } else {
          list->reclaim_next = keep;
          if (keep == nullptr) keep_last = list;
          keep = list;
        }
        list = next;
      }
      if (keep != nullptr) {
        Node* head = retired_.load();
        do {
          keep_last->reclaim_next = head;
        } while (!retired_.compare_exchange_weak(head, keep));
      }
      held_.fetch_sub(freed);
    }
  }

  // Nodes retired and not yet freed.
  int64_t Held() const noexcept { return held_.load(); }

 private:
  struct alignas(64) Counter {
    std::atomic<int64_t> v{0};
  };

  // Each thread counts itself in its own stripe, so threads do not share one
  // counter's cache line.
  static uint32_t Stripe() noexcept {
    static std::atomic<uint32_t> next{0};
    thread_local const uint32_t stripe = next.fetch_add(1, std::memory_order_relaxed) % kStripes;
    return stripe;
  }
  uint32_t Enter() noexcept {
    const uint32_t stripe = Stripe();
    for (;;) {
      const uint64_t e = epoch_.load();
      const auto slot = static_cast<uint32_t>(e & 1) * kStripes + stripe;
      active_[slot].v.fetch_add(1);
      if (epoch_.load() == e) return slot;
      active_[slot].v.fetch_sub(1);
    }
  }
  // Advances from e when no reader of e - 1 is registered. A stripe read as 0
  // stays 0 for that epoch: no reader can register in it any more.
  void TryAdvance() noexcept {
    uint64_t e = epoch_.load();
    const uint32_t base = static_cast<uint32_t>((e + 1) & 1) * kStripes;
    for (uint32_t i = 0; i < kStripes; ++i) {
      if (active_[base + i].v.load() != 0) return;
    }
    epoch_.compare_exchange_strong(e, e + 1);
  }

  static constexpr uint32_t kStripes = 8;
  alignas(64) std::atomic<uint64_t> epoch_{2};
  std::array<Counter, 2 * kStripes> active_{};
  alignas(64) std::atomic<Node*> retired_{nullptr};
  std::atomic<int64_t> held_{0};
};

}  // namespace Net::System::detail
