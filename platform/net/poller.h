#pragma once
// Net::Poller: the readiness reactor of the server's I/O threads: an epoll
// set with an eventfd wake. Descriptors are added with the events to watch
// and an owner value; Wait calls back once per ready descriptor with its
// owner and the ready events, and returns early on Wake.
//
// Threads: Add, Modify, Remove and Wake may come from any thread; one
// thread at a time calls Wait.

#include <cstdint>
#include <functional>
#include <system_error>

namespace Net {

class Poller {
 public:
  // Events watched and reported. Readable also stands for the peer's end
  // and an error on the descriptor.
  static constexpr uint32_t Readable = 1;
  static constexpr uint32_t Writable = 2;

  // IOError when the system gives no epoll set or eventfd.
  Poller();
  ~Poller();
  Poller(const Poller&) = delete;
  Poller& operator=(const Poller&) = delete;

  std::error_code Add(int fd, uint32_t events, uint64_t owner);
  std::error_code Modify(int fd, uint32_t events, uint64_t owner);
  std::error_code Remove(int fd);

  // Waits up to timeoutMs (0: no wait, -1: no limit) and calls `ready`
  // per ready descriptor. The number of descriptors handled; 0 after a
  // time-out or a wake.
  int Wait(int timeoutMs, const std::function<void(uint64_t owner, uint32_t events)>& ready);
  // Ends the current or the next Wait early.
  void Wake() noexcept;

 private:
  int epoll_ = -1;
  int wake_ = -1;
};

}  // namespace Net
