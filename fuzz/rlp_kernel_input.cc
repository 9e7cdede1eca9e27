// Arbitrary sequences of kernel segments into a reliable-UDP kernel, with
// Update and Receive in between, bracketed by two liveness checks: a
// compliant message is delivered before the arbitrary segments and again
// after Dispose() of both kernels, so a kernel that refuses everything
// fails the run.
//
// Input: chunks of one length byte n and n bytes; the top bit of the
// length byte sends the chunk to the sender's kernel instead of the
// receiver's. Checks: nothing crashes; every pooled segment goes back to
// the pool (the pool's leak report aborts).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <utility>
#include <vector>

#include "net/rlp/rlp_kernel.h"
#include "runtime/buffers/buffer_pool.h"
#include "runtime/buffers/segment_guard.h"

namespace {

using Net::Share::RlpKernel;

void Abort(std::string_view) { std::abort(); }

struct Pair {
  Net::ManualTickClock clock{1000};
  RlpKernel a{clock}, b{clock};
  std::vector<Net::Array<uint8_t>> toA, toB;
  Pair() {
    a.OnSender([this](Net::Array<uint8_t> s) { toB.push_back(std::move(s)); });
    b.OnSender([this](Net::Array<uint8_t> s) { toA.push_back(std::move(s)); });
    a.MTU(64);
    b.MTU(64);
  }
  int Drain() {
    int n = 0;
    for (;;) {
      Net::System::SegmentGuard m;
      if (b.Receive(m) <= 0) break;
      ++n;
    }
    return n;
  }
  // One compliant message from a to b; aborts when it is not delivered.
  void Live() {
    Net::Array<uint8_t> m(200);
    for (int32_t i = 0; i < m.Length(); ++i) m[i] = static_cast<uint8_t>(i);
    a.Send(m);
    for (int round = 0; round < 200; ++round) {
      a.Update();
      b.Update();
      for (auto& s : std::exchange(toB, {})) b.Input(s, 0, s.Length());
      for (auto& s : std::exchange(toA, {})) a.Input(s, 0, s.Length());
      if (Drain() > 0) return;
      clock.Advance(1000);
    }
    std::abort();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool once = [] {
    Net::System::BufferPool::Log(true);
    Net::System::BufferPool::SetErrorLog(&Abort);
    return true;
  }();
  (void)once;
  if (size > 1 << 16) return 0;
  {
    Pair p;
    p.Live();
    size_t at = 0;
    int step = 0;
    while (at < size) {
      const uint8_t head = data[at++];
      const size_t n = std::min<size_t>(head & 0x7F, size - at);
      auto chunk = Net::Array<uint8_t>::FromSpan(std::span<const uint8_t>(data + at, n));
      at += n;
      RlpKernel& to = (head & 0x80) ? p.a : p.b;
      if (n > 0) to.Input(chunk, 0, static_cast<int32_t>(n));
      if (++step % 4 == 0) {
        p.clock.Advance(250);
        p.a.Update();
        p.b.Update();
        p.Drain();
      }
      p.toA.clear();
      p.toB.clear();
    }
    p.Drain();
    p.a.Dispose();
    p.b.Dispose();
    p.Live();
  }
  return 0;
}
