#pragma once
// Net::Event<R(Args...)>: a multicast event over Net::Delegate, as the
// peers' `On...` events are. Handlers run in the order they were added; one
// added twice runs twice. Remove takes out the last equal entry.
//
// The handler list is copy-on-write: Add and Remove build a new list and
// swap its pointer under a small lock, so any thread may change the event
// while others dispatch. A dispatch walks the list as it was when it began;
// a handler that adds or removes handlers (itself included) changes the
// next dispatch, not the running one.

#include <cstddef>
#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/core/delegate.h"

namespace Net {

template <typename Signature>
class Event;

template <typename R, typename... Args>
class Event<R(Args...)> {
 public:
  using Handler = Delegate<R(Args...)>;
  using List = std::vector<Handler>;

  Event() = default;
  // A copy starts with the same handlers; the two change apart afterwards.
  Event(const Event& other) : list_(other.Snapshot()) {}
  Event& operator=(const Event& other) {
    if (this != &other) Swap(other.Snapshot());
    return *this;
  }

  // Appends `handler`; a null handler changes nothing.
  void Add(Handler handler) {
    if (handler.IsNull()) return;
    std::shared_ptr<const List> old;  // released after the lock, declared before it
    std::lock_guard<std::mutex> guard(lock_);
    auto next = list_ ? std::make_shared<List>(*list_) : std::make_shared<List>();
    next->push_back(std::move(handler));
    old = std::exchange(list_, std::move(next));
  }

  // Removes the last entry equal to `handler`. Returns false, changing
  // nothing, when there is none.
  bool Remove(const Handler& handler) {
    if (handler.IsNull()) return false;
    std::shared_ptr<const List> old;  // released after the lock, declared before it
    std::lock_guard<std::mutex> guard(lock_);
    if (!list_) return false;
    for (size_t i = list_->size(); i-- > 0;) {
      if ((*list_)[i] == handler) {
        std::shared_ptr<List> next;
        if (list_->size() > 1) {
          next = std::make_shared<List>();
          next->reserve(list_->size() - 1);
          next->insert(next->end(), list_->begin(), list_->begin() + static_cast<std::ptrdiff_t>(i));
          next->insert(next->end(), list_->begin() + static_cast<std::ptrdiff_t>(i) + 1, list_->end());
        }
        old = std::exchange(list_, std::move(next));
        return true;
      }
    }
    return false;
  }

  // Removes every handler.
  void Clear() { Swap(nullptr); }

  size_t Count() const {
    auto list = Snapshot();
    return list ? list->size() : 0;
  }
  bool IsEmpty() const { return Count() == 0; }

  // The handlers as they are now; later changes do not touch it.
  std::shared_ptr<const List> Snapshot() const {
    std::lock_guard<std::mutex> guard(lock_);
    return list_;
  }

  // Calls every handler of the list as it is now, in order, and returns the
  // last one's result (R{} when there is none). A handler's exception ends
  // the dispatch and reaches the caller, as in the peers.
  R Invoke(Args... args) const {
    auto list = Snapshot();
    if constexpr (std::is_void_v<R>) {
      if (!list) return;
      for (const Handler& h : *list) h(args...);
    } else {
      R result{};
      if (!list) return result;
      for (const Handler& h : *list) result = h(args...);
      return result;
    }
  }
  R operator()(Args... args) const { return Invoke(std::forward<Args>(args)...); }

 private:
  void Swap(std::shared_ptr<const List> next) {
    std::shared_ptr<const List> old;
    {
      std::lock_guard<std::mutex> guard(lock_);
      old = std::exchange(list_, std::move(next));
    }
    // `old` is released outside the lock: its handlers' captures may run
    // arbitrary destructors.
  }

  mutable std::mutex lock_;
  std::shared_ptr<const List> list_;
};

}  // namespace Net
