#pragma once
// Test support: a stream server with a small stand-in of the receive and
// send paths, for transport tests. Frames are reassembled per player;
// entries of a player not logged in go to the login table, others are
// recorded (and answered when `echo` is set: the same command and bytes
// back); the send queue leaves one message per frame. With a clock it runs
// in manual pump (Pump() is one pass of everything); without one it runs
// its threads. Safe for the transport's threads.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <span>
#include <utility>
#include <vector>

#include "net/protocol/frame_codec.h"
#include "net/protocol/package_adapters.h"
#include "platform/time/clock.h"
#include "runtime/buffers/segment_guard.h"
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

  void ResolveBuffer(const PlayerPtr& p, Net::System::Segment& seg) override {
    std::vector<Net::Share::RPCModel> todo;
    {
      std::lock_guard g(lock_);
      auto& in = stream_[p.get()];
      in.insert(in.end(), seg.Buffer().data() + seg.Position(), seg.Buffer().data() + seg.Offset() + seg.Count());
      while (in.size() >= 5) {
        const uint32_t l = uint32_t{in[0]} | uint32_t{in[1]} << 8 | uint32_t{in[2]} << 16 | uint32_t{in[3]} << 24;
        if (in.size() < 5 + l) break;
        auto frame = Net::Array<uint8_t>::FromSpan(std::span<const uint8_t>(in.data(), 5 + l));
        Net::Adapter::DataAdapter adapter;
        Net::Share::FrameCodec::ReadFrame(
            frame, 0, static_cast<int32_t>(5 + l), adapter, {p->UserID, {}}, nullptr,
            [&](Net::Share::RPCModel& m, Net::System::Segment&) {
              Net::Share::RPCModel copy(m.cmd, Net::Array<uint8_t>::FromSpan(std::span<const uint8_t>(
                                                   m.buffer.data() + m.index, static_cast<size_t>(m.count))));
              todo.push_back(std::move(copy));
            });
        in.erase(in.begin(), in.begin() + 5 + l);
      }
    }
    for (auto& m : todo) {
      if (this->IsInternalCommand(p, m)) continue;
      if (!p->Login.load()) {
        this->UnLoginRequest(p, m);
        continue;
      }
      {
        std::lock_guard g(lock_);
        seen_.emplace_back(p->UserID, m.cmd);
      }
      if (echo) this->Send(p, m.cmd, m.buffer);
    }
  }

  void SendDirect(const PlayerPtr& p) override {
    if (!p->Connected.load()) return;
    Net::Share::RPCModel m;
    while (p->RpcModels.TryDequeue(m)) {
      auto seg = Net::System::SegmentGuard::Take();
      Net::Adapter::DataAdapter adapter;
      Net::Share::FrameCodec::Begin(*seg, 0);
      Net::Share::FrameCodec::WriteEntry(
          *seg, false, m.cmd, std::span<const uint8_t>(m.buffer.data() + m.index, static_cast<size_t>(m.count)));
      this->SendByteData(p, Net::Share::FrameCodec::Seal(*seg, adapter));
    }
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
  std::map<Net::Server::NetPlayer*, std::vector<uint8_t>> stream_;
  std::vector<std::pair<int32_t, uint8_t>> seen_;
};

}  // namespace Net::Testing
