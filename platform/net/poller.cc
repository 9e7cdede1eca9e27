/*
 * Wraps a level-triggered epoll set whose entries carry the caller's owner value in place of the
 * descriptor. An eventfd sits in the same set under a reserved owner, so Wake can end a Wait by
 * writing to it. Wait drains that eventfd itself and passes the other entries to the callback.
 */
#include "platform/net/poller.h"

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>

#include "platform/core/errors.h"

namespace Net {

namespace {

// Reserved: a descriptor added with this owner would be taken for the wake eventfd and never reach
// the callback.
constexpr uint64_t kWakeOwner = ~uint64_t{0};

uint32_t ToEpoll(uint32_t events) {
  uint32_t e = 0;
  if (events & Poller::Readable) e |= EPOLLIN | EPOLLRDHUP;
  if (events & Poller::Writable) e |= EPOLLOUT;
  return e;
}

std::error_code Last() { return std::error_code(errno, std::generic_category()); }

}  // namespace

Poller::Poller() {
  epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
  if (epoll_ < 0) throw IOError("epoll_create1 failed: " + Last().message());
  wake_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  // The destructor does not run when a constructor throws, so the epoll descriptor is closed by
  // hand.
  if (wake_ < 0) {
    ::close(epoll_);
    throw IOError("eventfd failed: " + Last().message());
  }
  epoll_event ev{};
  ev.events = EPOLLIN;
  ev.data.u64 = kWakeOwner;
  ::epoll_ctl(epoll_, EPOLL_CTL_ADD, wake_, &ev);
}

Poller::~Poller() {
  ::close(wake_);
  ::close(epoll_);
}

std::error_code Poller::Add(int fd, uint32_t events, uint64_t owner) {
  epoll_event ev{};
  ev.events = ToEpoll(events);
  ev.data.u64 = owner;
  return ::epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &ev) == 0 ? std::error_code() : Last();
}

std::error_code Poller::Modify(int fd, uint32_t events, uint64_t owner) {
  epoll_event ev{};
  ev.events = ToEpoll(events);
  ev.data.u64 = owner;
  return ::epoll_ctl(epoll_, EPOLL_CTL_MOD, fd, &ev) == 0 ? std::error_code() : Last();
}

std::error_code Poller::Remove(int fd) {
  epoll_event ev{};
  return ::epoll_ctl(epoll_, EPOLL_CTL_DEL, fd, &ev) == 0 ? std::error_code() : Last();
}

int Poller::Wait(int timeoutMs, const std::function<void(uint64_t, uint32_t)>& ready) {
  epoll_event events[64];
  // At most 64 entries come back per call; descriptors left over stay ready for the next one. A
  // failed wait gives -1, so the loop is skipped and the result is 0.
  const int n = ::epoll_wait(epoll_, events, 64, timeoutMs);
  int handled = 0;
  for (int i = 0; i < n; ++i) {
    if (events[i].data.u64 == kWakeOwner) {
      // One read resets the counter, so several wakes before it collapse into one. Without it the
      // eventfd would stay readable and end every later Wait at once.
      uint64_t v = 0;
      [[maybe_unused]] ssize_t r = ::read(wake_, &v, sizeof v);
      continue;
    }
    uint32_t e = 0;
    // epoll reports EPOLLHUP and EPOLLERR even when not asked for, so an owner watching only
    // Writable can still be told Readable.
    if (events[i].events & (EPOLLIN | EPOLLRDHUP | EPOLLHUP | EPOLLERR)) e |= Readable;
    if (events[i].events & EPOLLOUT) e |= Writable;
    ready(events[i].data.u64, e);
    ++handled;
  }
  return handled;
}

void Poller::Wake() noexcept {
  const uint64_t one = 1;
  [[maybe_unused]] ssize_t r = ::write(wake_, &one, sizeof one);
}

}  // namespace Net
