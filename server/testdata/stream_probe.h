#pragma once
// Test support: a stream server for transport tests. The raw messages of
// logged-in players are recorded (and echoed when `echo` is set: the same
// command and bytes back); lost players are counted. With a clock it runs
// in manual pump (Pump() is one pass of everything); without one it runs
// its threads. Safe for the transport's threads.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <span>
#include <utility>
#include <vector>

#include "platform/time/clock.h"
#include "server/server_core.h"

namespace Net::Testing {

template <class Server>
class ProbeOf : public Server {
  using PlayerPtr = Net::Server::PlayerPtr;

 public:
  explicit ProbeOf(Net::ManualTickClock* clock = nullptr) {
    this->RunOptions.manualPump = clock != nullptr;
    this->RunOptions.tickClock = clock;
    this->MaxThread = 2;
    this->OnRevdBufferHandle.Add([this](const PlayerPtr& p, const Net::Share::RPCModel& m) {
      {
        std::lock_guard g(lock_);
        seen_.emplace_back(p->UserID, m.cmd);
      }
      if (echo)
        this->Send(p, m.cmd,
                   Net::Array<uint8_t>::FromSpan(
                       std::span<const uint8_t>(m.buffer.data() + m.index, static_cast<size_t>(m.count))));
    });
  }

  bool echo = false;
  std::atomic<int> sendFailures{0};
  std::atomic<int> lost{0};

  std::vector<std::pair<int32_t, uint8_t>> Seen() {
    std::lock_guard g(lock_);
    return seen_;
  }

  // Waits up to 20 s until `n` players were lost in all.
  bool WaitLost(int n) {
    std::unique_lock g(lock_);
    return lostChanged_.wait_for(g, std::chrono::seconds(20), [&] { return lost.load() >= n; });
  }

  void Pump() {
    this->AcceptStep();
    if constexpr (requires { this->IoStep(0, 0); }) {
      for (size_t i = 0; i < this->IoThreadCount(); ++i) this->IoStep(i, 0);
    }
    auto groups = this->ThreadGroups;
    for (auto& g : groups) this->WorkerPass(*g);
  }

 protected:
  void OnSendFailed(const PlayerPtr&, const Net::Array<uint8_t>&) override { ++sendFailures; }
  void OnConnectLost(const PlayerPtr& p) override {
    Server::OnConnectLost(p);
    std::lock_guard g(lock_);
    ++lost;
    lostChanged_.notify_all();
  }

 private:
  std::mutex lock_;
  std::condition_variable lostChanged_;
  std::vector<std::pair<int32_t, uint8_t>> seen_;
};

}  // namespace Net::Testing
