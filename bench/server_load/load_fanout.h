#pragma once
// The fan-out scenario's server-side figures, shared by our server and the
// peers: tick durations and ticks per second, reported on one "STATS" line
// when the driver writes "STATS" on the server's stdin ("RESET" clears the
// durations). Also the batch payload the peers build: the layout of an
// OperationList body (bitmap 03, frame, count, then the operation bodies as
// the clients sent them), so the driver counts every side the same way.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "server/testdata/fanout_driver.h"

namespace Net::Bench {

// The scene period of every side: 33 ms, the server's SyncSceneTime.
inline constexpr int kTickMs = 33;

class TickRecorder {
 public:
  void Add(double us) {
    std::lock_guard g(lock_);
    ticks_.push_back(us);
    const auto now = std::chrono::steady_clock::now();
    if (now >= secondEnd_) {
      lastSecond_ = thisSecond_;
      thisSecond_ = 0;
      secondEnd_ = now + std::chrono::seconds(1);
    }
    ++thisSecond_;
  }
  void Reset() {
    std::lock_guard g(lock_);
    ticks_.clear();
  }
  int TicksLastSecond() {
    std::lock_guard g(lock_);
    return lastSecond_;
  }
  // "STATS fps=<n> ticks=<n> tick_p50_us=<v> tick_p99_us=<v> tick_max_us=<v>" and `extra`.
  std::string Line(int fps, const std::string& extra) {
    std::vector<double> t;
    {
      std::lock_guard g(lock_);
      t = ticks_;
    }
    std::sort(t.begin(), t.end());
    auto at = [&](double q) { return t.empty() ? 0.0 : t[std::min(t.size() - 1, static_cast<size_t>(q * (t.size() - 1) + 0.5))]; };
    char buf[256];
    std::snprintf(buf, sizeof buf, "STATS fps=%d ticks=%zu tick_p50_us=%.0f tick_p99_us=%.0f tick_max_us=%.0f", fps,
                  t.size(), at(0.5), at(0.99), t.empty() ? 0.0 : t.back());
    return std::string(buf) + extra + "\n";
  }

 private:
  std::mutex lock_;
  std::vector<double> ticks_;
  int thisSecond_ = 0, lastSecond_ = 0;
  std::chrono::steady_clock::time_point secondEnd_{};
};

inline void PutCompact(std::vector<uint8_t>& out, uint64_t v) {
  uint8_t n = 0;
  uint8_t b[8];
  while (v != 0) {
    b[n++] = static_cast<uint8_t>(v);
    v >>= 8;
  }
  out.push_back(n);
  out.insert(out.end(), b, b + n);
}

// The operation bodies of one client's OperationList payload (the list
// head skipped), or false when it does not read.
inline bool OperationBodies(const uint8_t* p, size_t size, const uint8_t*& bodies, size_t& bytes, uint64_t& count) {
  size_t pos = 0;
  if (size < 1) return false;
  const uint8_t bits = p[pos++];
  uint64_t frame = 0;
  count = 0;
  if ((bits & 1) && !Net::Testing::ReadCompact(p, size, pos, frame)) return false;
  if ((bits & 2) && !Net::Testing::ReadCompact(p, size, pos, count)) return false;
  bodies = p + pos;
  bytes = size - pos;
  return true;
}

// A batch payload: frame `frame` with `count` operations whose bodies are `bodies`.
inline std::vector<uint8_t> BatchPayload(uint32_t frame, uint64_t count, const std::vector<uint8_t>& bodies) {
  std::vector<uint8_t> out;
  out.reserve(bodies.size() + 12);
  out.push_back(3);
  PutCompact(out, frame);
  PutCompact(out, count);
  out.insert(out.end(), bodies.begin(), bodies.end());
  return out;
}

}  // namespace Net::Bench
